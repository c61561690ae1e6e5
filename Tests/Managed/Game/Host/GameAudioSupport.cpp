/*
 * Sets up and takes down a manually rendered audio kit for tests, and makes tone clips to play on
 * it. Installing goes in order: kit factory, manager, context, awake, script calls. Removal clears
 * the three global hooks but leaves the manager to the MadeObjects that produced it.
 */
#include "Tests/Managed/Game/Host/GameAudioSupport.h"

#include <memory>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/RegisterAudioClasses.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/AudioBindings.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Platform/AudioKit/AudioTestData.h"

AudioManager* InstallLoopbackAudio(MadeObjects& made, int sampleRate)
{
    // Set before the manager awakes; the rate is captured by value because the factory outlives
    // this call.
    AudioManager::SetKitFactory([sampleRate]() -> std::unique_ptr<AudioKit> {
        AudioKitOptions options;
        options.output = kAudioOutputManual;
        options.sampleRate = sampleRate;
        return CreateAudioKit(options);
    });
    AudioManager* manager = static_cast<AudioManager*>(made.Produce(ClassID(AudioManager)));
    SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
    manager->AwakeFromLoad(kAwakeFromMainThreadLoad);
    SetScriptAudioCalls(&GetAudioScriptCallTable());
    // Even on null the hooks stay installed, so RemoveLoopbackAudio is still needed.
    return manager->GetKit() != nullptr ? manager : nullptr;
}

void RemoveLoopbackAudio()
{
    SetScriptAudioCalls(nullptr);
    SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
    AudioManager::SetKitFactory(nullptr);
}

AudioClip* MakeToneClip(MadeObjects& made, int sampleRate, float frequency, float seconds)
{
    AudioClip* clip = made.Produce<AudioClip>();
    clip->m_3D = false;
    clip->m_Type = kAudioTypeWAV;
    // The sample count is truncated: 0.5 s at 44100 gives 22050.
    clip->SetAudioData(MakeWAV(MakeSine(1, sampleRate, int(seconds * sampleRate), frequency, 0.5f), 1, sampleRate, 16));
    return clip->LoadSound() ? clip : nullptr;
}
