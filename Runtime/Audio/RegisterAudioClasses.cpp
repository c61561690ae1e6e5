#include "Runtime/Audio/RegisterAudioClasses.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Misc/PlayerLoopSeams.h"

void RegisterAudioClasses()
{
    RegisterClassImplementation<AudioManager>();
    RegisterClassImplementation<AudioClip>();
}

void InstallAudioPlayerLoopHooks()
{
    PlayerLoopSeams::Audio& audio = GetPlayerLoopSeams().audio;
    audio.fixedUpdate = [](Object& manager) { static_cast<AudioManager&>(manager).FixedUpdate(); };
    audio.update = [](Object& manager) { static_cast<AudioManager&>(manager).Update(); };
    audio.setPause = [](Object& manager, bool paused) { static_cast<AudioManager&>(manager).SetPause(paused); };
}
