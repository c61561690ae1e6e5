#include "Tests/Runtime/Audio/AudioTestSupport.h"

#include "Runtime/Audio/RegisterAudioClasses.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/RegisterPersistClasses.h"
#include "Tests/Runtime/Misc/ComponentRuleTestSupport.h"

void AudioManagerTest::SetUp()
{
    static bool s_Registered = false;
    if (!s_Registered)
    {
        s_Registered = true;
        RegisterGameObjectClasses();
        RegisterPersistClasses();
        RegisterAudioClasses();
        // Velocity update modes look for rigid bodies.
        RegisterClassImplementation<TestRigidbody>();
        RegisterAllClasses();
        BuildClassRegistry();
    }
    AudioManager::SetKitFactory([this]() -> std::unique_ptr<AudioKit> {
        if (useRealKit)
        {
            AudioKitOptions options;
            options.output = kAudioOutputManual;
            return CreateAudioKit(options);
        }
        kit = new RecordingAudioKit;
        return std::unique_ptr<AudioKit>(kit);
    });
    manager = Make<AudioManager>();
    SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
}

void AudioManagerTest::TearDown()
{
    ObjectMakingTest::TearDown();
    SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
    AudioManager::SetKitFactory(nullptr);
}

AudioManager& AudioManagerTest::StartManager()
{
    manager->AwakeFromLoad(kAwakeFromMainThreadLoad);
    return *manager;
}
