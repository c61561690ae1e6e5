/*
 * Puts the audio classes on the engine's class list and points the player loop's audio hooks at
 * the audio manager, so the loop can drive audio through function slots that take a plain Object.
 */
#include "Runtime/Audio/RegisterAudioClasses.h"

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Misc/PlayerLoopSeams.h"

void RegisterAudioClasses()
{
    RegisterClassImplementation<AudioManager>();
    RegisterClassImplementation<AudioClip>();
    RegisterClassImplementation<AudioBehaviour>();
    RegisterClassImplementation<AudioSource>(&AudioSource::InitializeClass);
    RegisterClassImplementation<AudioListener>(&AudioListener::InitializeClass);
}

void InstallAudioPlayerLoopHooks()
{
    // Bound by reference, so the assignments below land in the shared hook table. Each hook
    // downcasts without a check, so it must be handed an AudioManager.
    PlayerLoopSeams::Audio& audio = GetPlayerLoopSeams().audio;
    audio.fixedUpdate = [](Object& manager) { static_cast<AudioManager&>(manager).FixedUpdate(); };
    audio.update = [](Object& manager) { static_cast<AudioManager&>(manager).Update(); };
    audio.setPause = [](Object& manager, bool paused) { static_cast<AudioManager&>(manager).SetPause(paused); };
    audio.stopOutput = [](Object& manager) { static_cast<AudioManager&>(manager).StopOutput(); };
}
