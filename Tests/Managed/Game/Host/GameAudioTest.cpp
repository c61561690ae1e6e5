/*
 * Gives game tests real audio without a sound device. Install points three globals (kit factory,
 * manager context slot, script call table) at the test's audio, and Remove clears them in reverse.
 * In between, tone clips are synthesised as WAV data and handed to scripts as managed arrays.
 */
#include "Tests/Managed/Game/Host/GameAudioTest.h"

#include <gtest/gtest.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <memory>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/RegisterAudioClasses.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/AudioBindings.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Platform/AudioKit/AudioTestData.h"

bool GameAudioSupport::Install()
{
    AudioManager::SetKitFactory([]() -> std::unique_ptr<AudioKit> {
        AudioKitOptions options;
        options.output = kAudioOutputManual;
        options.sampleRate = kRate;
        return CreateAudioKit(options);
    });
    m_Manager = static_cast<AudioManager*>(m_Made.Produce(ClassID(AudioManager)));
    SetManagerPtrInContext(ManagerContext::kAudioManager, m_Manager);
    m_Manager->AwakeFromLoad(kAwakeFromMainThreadLoad);
    SetScriptAudioCalls(&GetAudioScriptCallTable());
    return m_Manager->GetKit() != nullptr;
}

void GameAudioSupport::Remove()
{
    SetScriptAudioCalls(nullptr);
    SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
    AudioManager::SetKitFactory(nullptr);
}

AudioClip* GameAudioSupport::Tone(float frequency, float seconds)
{
    AudioClip* clip = m_Made.Produce<AudioClip>();
    clip->m_3D = false;
    clip->m_Type = kAudioTypeWAV;
    // Mono 16-bit samples at half amplitude; the count truncates, so 0.5 s gives int(0.5 * 22050)
    // = 11025.
    clip->SetAudioData(MakeWAV(MakeSine(1, kRate, int(seconds * kRate), frequency, 0.5f), 1, kRate, 16));
    EXPECT_TRUE(clip->LoadSound());
    return clip;
}

MonoArray* GameAudioSupport::Clips(const std::vector<AudioClip*>& clips)
{
    // The element class comes from the first clip, so an empty vector must not be passed.
    MonoClass* clipClass = mono_object_get_class(ObjectToMonoObject(clips[0]));
    MonoArray* array = mono_array_new(mono_domain_get(), clipClass, clips.size());
    for (size_t i = 0; i < clips.size(); ++i)
        mono_array_setref(array, i, ObjectToMonoObject(clips[i]));
    return array;
}

void GameAudioTest::SetUp()
{
    GameTest::SetUp();
    // A failed install returns here, leaving m_Manager null.
    ASSERT_TRUE(m_Audio.Install());
    m_Manager = m_Audio.Manager();
}

void GameAudioTest::TearDown()
{
    // Runs first because it calls the scripts' DestroyMade, which may still need the audio calls
    // and manager.
    GameTest::TearDown();
    m_Audio.Remove();
}
