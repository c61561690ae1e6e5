// Script constructors and field initializers that the engine runs in the
// middle of its own work (ConstructorScripts.cs): adding a component,
// copying, filling a null nested field. Endless recursion through them is
// refused once; destroying what is being added or copied leaves the answer
// null and nothing freed in use.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFieldTransfer.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/StaticConstructorWatch.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptFramePasses.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

const char* const kTooDeeply = "scripts call back into the engine too deeply";
const char* const kUnmanagedOverflow = "Stack overflow";
const int kEndless = 1000000;

class ScriptConstructors : public ScriptFramePasses
{
protected:
    int IntOf(MonoObject* boxed) { return boxed != nullptr ? *static_cast<int*>(mono_object_unbox(boxed)) : -1; }
};

} // namespace

TEST_F(ScriptConstructors, RecursionThroughConstructorsEndsWithOneRefusal)
{
    ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
    GameObject* holder = nullptr;
    AddScript("CopiesHolderInField", &holder);
    // Adding recurses until the stack guard refuses; a nested field's
    // constructor runs while the copy walks its source, where copying is
    // refused at the first level.
    struct Case
    {
        const char* what;
        const char* method;
        bool withHolder;
        const char* refusal;
        int fewest;
        int most;
        // Each construction refused once (writing the source, reading the
        // copy, constructing it), else one refusal for the whole chain.
        bool refusedEach;
    };
    for (const Case& chain : {Case{"field initializer adding itself", "AddChain", false, kTooDeeply, 11, kEndless - 1, false},
                              Case{"nested field copying its holder", "CopyChain", true,
                                   "Object.Internal_CloneSingle was refused", 1, 3, true}})
    {
        LogCapture log;
        int limit = kEndless;
        void* addArguments[] = {&limit};
        void* copyArguments[] = {ObjectToMonoObject(holder), &limit};
        testing::internal::CaptureStderr();
        // As the engine calls a script (Update, a message): behind the guard.
        GuardedScriptCall asFromTheEngine("Build");
        const int made = IntOf(runtime.CallTestMethod("ConstructorCalls", chain.method,
                                                      chain.withHolder ? copyArguments : addArguments));
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_GE(made, chain.fewest) << chain.what;
        EXPECT_LE(made, chain.most) << chain.what;
        const int refusals = chain.refusedEach ? made : 1;
        EXPECT_EQ(log.Count(chain.refusal), refusals) << chain.what;
        EXPECT_EQ(log.CountOfType(LogType_Error) + log.CountOfType(LogType_Exception), refusals) << chain.what;
        EXPECT_EQ(errors.find(kUnmanagedOverflow), std::string::npos) << chain.what << ": " << errors;
    }
    // The player goes on: a frame runs, and a short chain is made whole.
    Frame();
    LogCapture log;
    int limit = 3;
    void* arguments[] = {&limit};
    EXPECT_EQ(IntOf(runtime.CallTestMethod("ConstructorCalls", "AddChain", arguments)), 3);
    EXPECT_EQ(log.CountOfType(LogType_Error), 0);
}

TEST_F(ScriptConstructors, DestroyingWhatIsAddedOrCopiedAnswersNull)
{
    EXPECT_EQ("", ScriptingTestRuntime::Get().TestMethodText("ConstructorCalls", "DestroyingConstructors"));
    Frame();
}

// A level's scripts are constructed on the loading thread: what their
// constructors destroy there is refused, never freed under the main thread.
TEST_F(ScriptConstructors, DestroyingOnTheLoadingThreadIsRefused)
{
    ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
    if (!Thread::IsMainThreadKnown())
        Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    ASSERT_TRUE(Thread::CurrentThreadIsMainThread());
    GameObject* target = MakeGameObject("Target");
    const int targetID = target->GetInstanceID();
    void* arguments[] = {ObjectToMonoObject(target)};
    runtime.CallTestMethod("ConstructorCalls", "ArmDestroying", arguments);
    MonoClass* klass = mono_class_from_name(runtime.TestScriptsImage(), kTestScriptsNamespace, "DestroysInConstructor");
    ASSERT_NE(klass, nullptr);

    LogCapture log;
    std::thread loading([klass] {
        AttachCurrentThreadToMono();
        MonoObject* exception = nullptr;
        RunDefaultConstructor(mono_object_new(mono_domain_get(), klass), &exception);
        EXPECT_EQ(exception, nullptr);
        DetachCurrentThreadFromMono();
    });
    loading.join();
    EXPECT_EQ(log.Count("may only be called from the main thread"), 1);
    EXPECT_TRUE(IsStillAlive(targetID, target));
    Frame();
    EXPECT_TRUE(IsStillAlive(targetID, target));
}

namespace
{

int IntField(MonoObject* object, const char* name)
{
    int value = -1;
    if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), name))
        mono_field_get_value(object, field, &value);
    return value;
}

void LetStaticConstructorsGo()
{
    ScriptingTestRuntime::Get().CallTestMethod("StaticConstructorGate", "LetGo", nullptr);
}

} // namespace

// The runtime holds a thread that touches a class until its static
// constructor returns on the thread running it, without a limit. The engine
// runs no constructor that would wait so for another thread's static
// constructor past the limit: a component added on the main thread is left
// without its script and a nested field's object is made without its field
// initializers, one error for each static constructor, and both are made
// whole once it has returned.
TEST_F(ScriptConstructors, AStaticConstructorThatDoesNotReturnOnTheLoadingThreadHoldsTheMainThreadOnlyUpToTheLimit)
{
    ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
    if (!Thread::IsMainThreadKnown())
        Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    MonoClass* component = mono_class_from_name(runtime.TestScriptsImage(), kTestScriptsNamespace, "AddedWhileHeld");
    MonoClass* nested = mono_class_from_name(runtime.TestScriptsImage(), kTestScriptsNamespace, "MadeWhileHeld");
    ASSERT_NE(component, nullptr);
    ASSERT_NE(nested, nullptr);
    SetStaticConstructorWaitLimit(0.1);

    // Lets go in any case, so that the code before the limit fails the test
    // rather than hanging.
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread rescue([&] {
        std::unique_lock<std::mutex> lock(mutex);
        ended.wait_for(lock, std::chrono::seconds(20), [&] { return done; });
        AttachCurrentThreadToMono();
        LetStaticConstructorsGo();
        DetachCurrentThreadFromMono();
    });
    std::thread loading([component] {
        AttachCurrentThreadToMono();
        MonoObject* exception = nullptr;
        RunDefaultConstructor(mono_object_new(mono_domain_get(), component), &exception);
        EXPECT_EQ(exception, nullptr);
        DetachCurrentThreadFromMono();
    });
    MonoObject* entered = runtime.CallTestMethod("StaticConstructorGate", "WaitUntilEntered", nullptr);
    ASSERT_TRUE(entered != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(entered)));

    {
        LogCapture log;
        std::string error;
        auto* added = static_cast<::MonoBehaviour*>(
            AddComponent(*MakeGameObject("Held"), ClassID(MonoBehaviour), MakeScript("AddedWhileHeld"), &error));
        EXPECT_TRUE(added == nullptr || added->GetInstance() == nullptr) << "constructed before its static constructor returned";
        MonoObject* made = CreateObjectWithDefaultConstructor(nested);
        ASSERT_NE(made, nullptr) << "read without its field initializers, not left out";
        EXPECT_EQ(IntField(made, "value"), 0);
        // Past the limit, refused at once and not logged again.
        auto* again = static_cast<::MonoBehaviour*>(
            AddComponent(*MakeGameObject("Held"), ClassID(MonoBehaviour), MakeScript("AddedWhileHeld"), &error));
        EXPECT_TRUE(again == nullptr || again->GetInstance() == nullptr);
        EXPECT_EQ(log.Count("The constructor of ScriptingTests.AddedWhileHeld is not run"), 1);
        EXPECT_EQ(log.Count("The constructor of ScriptingTests.MadeWhileHeld is not run"), 1);
    }

    LetStaticConstructorsGo();
    loading.join();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    ended.notify_all();
    rescue.join();
    SetStaticConstructorWaitLimit(kDefaultStaticConstructorWaitLimit);

    LogCapture log;
    MonoBehaviour* whole = AddScript("AddedWhileHeld");
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(whole->GetInstance(), nullptr);
    EXPECT_EQ(IntField(whole->GetInstance(), "value"), 7);
    EXPECT_EQ(IntField(CreateObjectWithDefaultConstructor(nested), "value"), 7);
    EXPECT_EQ(log.CountOfType(LogType_Error), 0);
}
