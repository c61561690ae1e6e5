/*
 * Sets up the engine's classes once and then gives each test its own audio manager and delayed
 * call manager in the context slots. SetUp only installs the kit factory; the kit itself is not
 * there until StartManager has awakened the manager. A test can therefore still choose the real
 * kit after SetUp. TearDown undoes the slots and the factory, which outlive the fixture.
 */
#include "Tests/Runtime/Audio/AudioTestSupport.h"

#include "Runtime/Audio/RegisterAudioClasses.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/RegisterPersistClasses.h"
#include "Tests/Runtime/Audio/UnlistedAudioClasses.h"
#include "Tests/Runtime/Misc/ComponentRuleTestSupport.h"

void AudioManagerTest::SetUp()
{
    // The class registry belongs to the whole process while a fixture is made for every test, so
    // registration must not run twice.
    static bool s_Registered = false;
    if (!s_Registered)
    {
        s_Registered = true;
        RegisterPersistClasses();
        RegisterAudioClasses();
        RegisterUnlistedAudioClasses();
        // Velocity update modes look for rigid bodies.
        RegisterClassImplementation<TestRigidbody>();
        // Class initialisation installs the sources' and listeners' message handlers.
        LogCapture quiet;
        InitializeEngine();
        InitializeAllClasses();
        InitializeMessageHandlers();
    }
    AudioManager::SetKitFactory([this]() -> std::unique_ptr<AudioKit> {
        if (useRealKit)
        {
            AudioKitOptions options;
            options.output = kAudioOutputManual;
            return CreateAudioKit(options);
        }
        // Set only on this path: with the real kit `kit` stays null.
        kit = new RecordingAudioKit;
        return std::unique_ptr<AudioKit>(kit);
    });
    manager = Make<AudioManager>();
    SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
    // Play-on-awake queues its start there.
    delayedCalls = Make<DelayedCallManager>();
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, delayedCalls);
}

void AudioManagerTest::TearDown()
{
    // Destroys the made objects first, while both slots still lead to their managers.
    ObjectMakingTest::TearDown();
    SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
    // The factory captures this fixture and must not outlive it.
    AudioManager::SetKitFactory(nullptr);
}

AudioManager& AudioManagerTest::StartManager()
{
    manager->AwakeFromLoad(kAwakeFromMainThreadLoad);
    return *manager;
}
