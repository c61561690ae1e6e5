#pragma once
// What the game's benchmarks share about their scripts: the runtime with
// the game's classes known as scripts, and the managed bytes a pass
// allocates. The clock and the physics world are GameFrameSupport.h's.

#include <mono/metadata/class.h>

#include <cstddef>

#include "Runtime/Dynamics/RegisterPhysicsClasses.h"
#include "Runtime/Export/CameraBindings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/Runtime/Camera/RenderingClassesSupport.h"
#include "Tests/Runtime/Mono/ManagedAllocationCount.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

// The rendering and physics classes, the runtime for frames with the
// cameras' script calls, and each named class of the game's assembly made a
// script; false when one is missing.
inline bool PrepareGameScripts(const char* const* names, size_t count)
{
    RegisterRenderingClasses();
    RegisterPhysicsClasses();
    MonoManager& manager = ScriptingTestRuntime::Get().LoadedManagerForFrames();
    SetScriptCameraCalls(&GetCameraScriptCallTable());
    MonoImage* game = manager.GetAssemblyImage(4);
    for (size_t i = 0; i < count; ++i)
    {
        MonoClass* klass = game != nullptr ? mono_class_from_name(game, "", names[i]) : nullptr;
        if (klass == nullptr || CreateScriptForClass(klass) == nullptr)
            return false;
    }
    return true;
}

// The managed bytes one call of pass allocates, averaged over passes calls
// (allocation counting enabled before the runtime started).
template <class Pass> double ManagedBytesPerPass(int passes, Pass pass)
{
    StartManagedAllocationCount();
    for (int i = 0; i < passes; ++i)
        pass();
    StopManagedAllocationCount();
    return double(CountedManagedAllocationBytes()) / passes;
}
