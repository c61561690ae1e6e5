#pragma once
// The hooks through which the player's start-up, level loading, asset
// collection and shutdown reach the subsystems above this layer: the shell
// (folders, screen manager, preferences, input), the scripting host and
// rendering. As with PlayerLoopSeams, the owner of the work fills its hooks
// once at its own start-up (the shell in InstallShellPlayerHooks), and an
// empty hook is a subsystem that is not running: its step does nothing, or
// the default named beside it applies.
//
// Also here: the program's class-binding function, which start-up runs before
// the class registry is built.
//
// Main thread only, except where a hook says otherwise.

#include <string>

class Object;

struct PlayerSeams
{
    // Binds every engine class the program links to its class ID (factory,
    // size, callbacks): the program's RegisterEngineClasses. Empty: only the
    // object model's own classes are bound.
    void (*registerEngineClasses)();

    struct Shell
    {
        // Before any preference is read: the application folder becomes the
        // bundle path, and the user-defaults store opens in its folder.
        void (*prepareFolders)(const std::string& applicationFolder);
        void (*createScreenManager)();
        void (*destroyScreenManager)();
        // The integer preference under key, else defaultValue. Empty: defaultValue.
        int (*getPreferenceInt)(const char* key, int defaultValue);
        // Writes the user-defaults store to disk.
        void (*savePreferences)();
        // The input manager's quit-requested flag. Empty: the player keeps its own.
        void (*setQuitRequested)(bool requested);
        bool (*isQuitRequested)();
        void (*closeOnScreenKeyboard)();
        // Touches, accelerometer and orientation notifications, at shutdown.
        void (*inputShutdown)();
        // The time manager's clocks start again (after the first level), and
        // its time since level load starts from 0 (after every level).
        void (*resetTime)(Object& timeManager);
        void (*didFinishLoadingLevel)(Object& timeManager);
        // At quit: cursor shown, pointer outside, unlocked, lock not allowed.
        void (*releaseCursorForQuit)();
    } shell;

    struct Scripting
    {
        // One synchronous full collection of the managed heap.
        void (*collectManagedHeap)();
        // The loading thread joins the runtime's domain when it starts and leaves it when it ends.
        void (*attachLoadingThread)();
        void (*detachLoadingThread)();
        // At quit, before anything is torn down: ends the threads scripts
        // started (abandoning one stuck in script code after a grace), so
        // that only the runtime's finalizers still run beside the teardown.
        void (*closeRuntimeToOtherThreads)();
        // Shuts the runtime down, after the engine's cleanup.
        void (*cleanupRuntime)();
        // Asset collection: the unload notification of a script component
        // without a game object; true when it may be deleted. Empty: true.
        bool (*notifyScriptUnload)(Object& script);
        // Asset collection: rebuilds a script component's instance whose
        // managed wrapper was collected.
        void (*rebuildScriptInstance)(Object& script);
    } scripting;

    struct Rendering
    {
        void (*createRenderTextureManager)();
        void (*deleteRenderTextureManager)();
        // Frees the temporary render textures; the shader stages forget the grab textures taken from them.
        void (*releaseTemporaryRenderTextures)();
        // After a load: the screen becomes the target, every render texture is released.
        void (*releaseAllRenderTextures)();
        void (*flushCullers)();
        void (*createSharedRendererTransform)();
        void (*destroySharedRendererTransform)();
        void (*flushTextMeshes)();
        void (*resetDeviceState)();
        // Uploads the textures the loading thread read.
        void (*uploadThreadedTextures)();
        void (*setAnisotropicFilteringMode)(int mode);
        void (*setMasterTextureLimit)(int limit);
        void (*updateParticleSystems)();
        void (*updateAllRenderers)();
        // Seeds the particle animator's, ellipsoid emitter's, mesh emitter's and emitter's random states.
        void (*seedParticleRandoms)(unsigned animator, unsigned ellipsoid, unsigned mesh, unsigned emitter);
        // An additive load: shifts the loaded renderers' lightmap indexes and
        // appends the loaded LightmapSettings' lightmaps to the current ones.
        void (*mergeLightmaps)(Object& loadedLightmapSettings, const int* loadedObjects, int count);
        void (*initializeShaders)();
        void (*initializeDefaultShaders)();
        void (*cleanupShaders)();
        void (*initializeGUIClipState)();
        void (*cleanupGUIClipState)();
        // Every Material still registered releases its property sheet.
        void (*releaseMaterialPropertySheets)();
    } rendering;
};

// The one table; every hook null until its subsystem starts.
PlayerSeams& GetPlayerSeams();
// Empties every hook (engine shutdown, tests).
void ResetPlayerSeams();
