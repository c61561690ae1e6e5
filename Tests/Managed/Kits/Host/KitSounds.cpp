/*
 * Puts an audio manager on a recording kit into the context and connects the scripts' audio calls
 * to it; Remove takes these registrations back in reverse order. Speakers are audio sources with a
 * small loaded clip.
 */
#include "Tests/Managed/Kits/Host/KitSounds.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/RegisterAudioClasses.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/AudioBindings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Runtime/Audio/RecordingAudioKit.h"

void KitSounds::Install(MadeObjects& made)
{
    // Set before the manager is produced and woken, so that it gets the recording kit. The
    // returned unique_ptr owns the kit and m_Kit only observes it. The lambda holds this object's
    // address until Remove clears the factory.
    AudioManager::SetKitFactory([this]() -> std::unique_ptr<AudioKit> {
        m_Kit = new RecordingAudioKit;
        m_Kit->soundLengthMs = 1000;
        return std::unique_ptr<AudioKit>(m_Kit);
    });
    m_Audio = made.Produce<AudioManager>();
    SetManagerPtrInContext(ManagerContext::kAudioManager, m_Audio);
    m_Audio->AwakeFromLoad(kAwakeFromMainThreadLoad);
    SetScriptAudioCalls(&GetAudioScriptCallTable());
}

void KitSounds::Remove()
{
    SetScriptAudioCalls(nullptr);
    SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
    AudioManager::SetKitFactory(nullptr);
}

AudioSource* KitSounds::AddSpeaker(GameObject& owner, MadeObjects& made)
{
    AudioClip* clip = made.Produce<AudioClip>();
    clip->m_Type = kAudioTypeWAV;
    clip->SetAudioData(std::vector<uint8_t>(64, 7));
    // A non-fatal check, because gtest's ASSERT macros return void and cannot stand in a function
    // that returns a pointer.
    EXPECT_TRUE(clip->LoadSound());
    auto* speaker = static_cast<AudioSource*>(AddComponentAndLogFailure(owner, ClassID(AudioSource)));
    if (speaker != nullptr)
        speaker->SetClip(clip);
    return speaker;
}
