/*
 * Brings the engine core up in two ordered stages. The first binds implementations to class IDs,
 * then builds the registry from them and fills what depends on it. The second runs the class
 * callbacks, so it needs the first to have finished.
 */
#include "Runtime/BaseClasses/EngineInitialization.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/NotificationManager.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Threads/Thread.h"

void RegisterGameObjectClasses()
{
    RegisterClassImplementation<GameObject>();
    RegisterClassImplementation<Component>();
    RegisterClassImplementation<NamedObject>();
    RegisterClassImplementation<Behaviour>(&Behaviour::InitializeClass, &Behaviour::CleanupClass);
    RegisterClassImplementation<TagManager>();
    RegisterClassImplementation<NotificationManager>();
}

void InitializeEngine(void (*registerEngineClasses)())
{
    Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    // A function passed in replaces the default binding rather than adding to it:
    // RegisterGameObjectClasses is then not called from here.
    if (registerEngineClasses != nullptr)
        registerEngineClasses();
    else
        RegisterGameObjectClasses();
    RegisterAllClasses();
    BuildClassRegistry();
    InitializeMessageIdentifiers();
    ManagerContextInitializeClasses(GetManagerContext());
    RegisterDefaultTagsAndLayerMasks();
    // A game object read without a Transform gets one through this.
    SetAddComponentFunction(&AddComponentAndLogFailure);
}

void InitializeEngineGraphics()
{
    static bool s_Initialized = false;
    if (s_Initialized)
        return;
    // Set before the work, so a nested call from a class callback returns at once.
    s_Initialized = true;
    CreateJobScheduler();
    // Must precede the table build, which would otherwise miss handlers that these callbacks
    // register.
    InitializeAllClasses();
    InitializeMessageHandlers();
}
