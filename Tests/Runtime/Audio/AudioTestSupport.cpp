#include "Tests/Runtime/Audio/AudioTestSupport.h"

#include <type_traits>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/RegisterAudioClasses.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/RegisterPersistClasses.h"
#include "Tests/Runtime/Misc/ComponentRuleTestSupport.h"

namespace
{

// The filters and reverb zones are off the engine's class list: only tests
// enter them, under their own class IDs. Register callbacks run in class-ID
// order, so each enters the abstract AudioFilter (181) first when it is its base.
template <class T>
void RegisterUnlistedAudioClassNow()
{
    if constexpr (std::is_same<typename T::Super, AudioFilter>::value)
        RegisterUnlistedAudioClassNow<AudioFilter>();
    ObjectFactory* factory = nullptr;
    if constexpr (!std::is_abstract<T>::value)
        factory = &ProduceObject<T>;
    Object::RegisterClass(T::GetClassIDStatic(), T::Super::GetClassIDStatic(), T::GetClassStringStatic(), sizeof(T),
                          factory, std::is_abstract<T>::value);
}

template <class T>
void RegisterUnlistedAudioClass()
{
    RegisterClassCallbacks(T::GetClassIDStatic(), &RegisterUnlistedAudioClassNow<T>, nullptr, nullptr);
}

} // namespace

void AudioManagerTest::SetUp()
{
    static bool s_Registered = false;
    if (!s_Registered)
    {
        s_Registered = true;
        RegisterPersistClasses();
        RegisterAudioClasses();
        RegisterUnlistedAudioClass<AudioFilter>();
        RegisterUnlistedAudioClass<AudioLowPassFilter>();
        RegisterUnlistedAudioClass<AudioHighPassFilter>();
        RegisterUnlistedAudioClass<AudioEchoFilter>();
        RegisterUnlistedAudioClass<AudioChorusFilter>();
        RegisterUnlistedAudioClass<AudioDistortionFilter>();
        RegisterUnlistedAudioClass<AudioReverbFilter>();
        RegisterUnlistedAudioClass<AudioReverbZone>();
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
    ObjectMakingTest::TearDown();
    SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
    AudioManager::SetKitFactory(nullptr);
}

AudioManager& AudioManagerTest::StartManager()
{
    manager->AwakeFromLoad(kAwakeFromMainThreadLoad);
    return *manager;
}
