// Calls by name into script components: SendMessage's argument conversions
// and its upward and broadcast forms, engine messages through the script
// component's general handler, Invoke, and the plug-ins' message queue.

#include <gtest/gtest.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <thread>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Mono/MonoMessages.h"
#include "Runtime/Scripting/ScriptMessageQueue.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/IndexedComponentCount.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptFramePasses.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// The Boxed overloads fix the managed type by the C++ type of the literal: 3 becomes an Int32,
// 2.9f a Single and -2.9 a Double. The conversion table relies on this to choose its source types.
MonoObject* Boxed(int value)
{
    return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value);
}

MonoObject* Boxed(float value)
{
    return mono_value_box(mono_domain_get(), mono_get_single_class(), &value);
}

MonoObject* Boxed(double value)
{
    return mono_value_box(mono_domain_get(), mono_get_double_class(), &value);
}

MonoObject* Text(const char* text)
{
    return reinterpret_cast<MonoObject*>(CreateMonoString(text));
}

class ScriptMessages : public ScriptFramePasses
{
protected:
    // A child game object of parent with a script of the class.
    GameObject* AddChild(GameObject& parent, const char* className)
    {
        GameObject* child = nullptr;
        AddScript(className, &child);
        // Parented after the script is added. Children keep the order of these calls, and the
        // broadcast test depends on that order.
        child->QueryComponent<Transform>()->SetParent(parent.QueryComponent<Transform>());
        return child;
    }

    // Sends through the message handler under the component's class ID, the way an engine message
    // travels, instead of calling the script method directly.
    void SendMessageNamed(const char* message, MonoBehaviour& behaviour, MessageData data = MessageData())
    {
        int messageID = GetMessageHandler().MessageNameToID(message);
        // A fatal assertion leaves this helper, not the calling test. It keeps a negative ID for
        // an unknown name away from HandleMessage.
        ASSERT_GE(messageID, 0) << message;
        GetMessageHandler().HandleMessage(&behaviour, ClassID(MonoBehaviour), messageID, data);
    }
};

struct ConversionCase
{
    const char* method;
    // A function and not a ready object, so the managed argument is created when its case runs.
    MonoObject* (*argument)();
    const char* calls;
    // Null means that the case must log nothing; otherwise this text must be the single entry in
    // the log.
    const char* logged;
};

// Fractions are cut toward zero, so 2.9f gives 2 and -2.9 gives -2, not -3. The send returns true
// in each case, even where reflection then finds no fitting method: the result tells that a
// receiver was found, not that the call succeeded.
TEST_F(ScriptMessages, SendMessageConvertsNumbersAndLeavesTheRestToReflection)
{
    GameObject* gameObject = nullptr;
    AddScript("Receiver", &gameObject);
    const ConversionCase cases[] = {
        {"TakeFloat", [] { return Boxed(3); }, "Receiver.float 3", nullptr},
        {"TakeInt", [] { return Boxed(2.9f); }, "Receiver.int 2", nullptr},
        {"TakeInt", [] { return Boxed(-2.9); }, "Receiver.int -2", nullptr},
        {"TakeFloat", [] { return Boxed(0.1); }, "Receiver.float 0.1", nullptr},
        // Beyond the int range a conversion saturates rather than being undefined.
        {"TakeInt", [] { return Boxed(1e20); }, "Receiver.int 2147483647", nullptr},
        // An int for a string goes to the managed reflection, which finds no such method.
        {"TakeString", [] { return Boxed(7); }, "",
         "MissingMethodException: Method 'ScriptingTests.Receiver.TakeString' not found."},
        {"TakeString", [] { return Text("text"); }, "Receiver.string text", nullptr},
        {"TakeNothing", [] { return Text("ignored"); }, "Receiver.nothing", nullptr},
    };
    for (const ConversionCase& testCase : cases)
    {
        // A fresh capture per case, so that the size check counts the entries of this case alone.
        LogCapture log;
        EXPECT_TRUE(SendScriptMessage(*gameObject, testCase.method, testCase.argument()));
        EXPECT_EQ(TakeCalls(), testCase.calls) << testCase.method;
        EXPECT_EQ(log.Size(), testCase.logged != nullptr ? 1u : 0u) << testCase.method;
        if (testCase.logged != nullptr)
        {
            EXPECT_EQ(log.Count(testCase.logged), 1);
        }
    }
}

// The argument count is checked before the call. TakeTwo gets one argument for two parameters and
// TakeInt none for one, so each logs its own message and the trace stays empty. Both sends still
// return true, because a method of that name exists.
TEST_F(ScriptMessages, AWrongArgumentCountIsReportedAndNothingIsCalled)
{
    GameObject* gameObject = nullptr;
    AddScript("Receiver", &gameObject);
    LogCapture log;
    EXPECT_TRUE(SendScriptMessage(*gameObject, "TakeTwo", Boxed(1)));
    EXPECT_TRUE(SendScriptMessage(*gameObject, "TakeInt", nullptr));
    EXPECT_EQ(log.Count("Failed to call function TakeTwo of class Receiver\nCalling function TakeTwo with 1 parameter "
                        "but the function requires 2."),
              1);
    EXPECT_EQ(log.Count("Failed to call function TakeInt of class Receiver\nCalling function TakeInt with no "
                        "parameters but the function requires 1."),
              1);
    EXPECT_EQ(TakeCalls(), "");
}

TEST_F(ScriptMessages, ReceiversAreFoundOnlyOnActiveObjectsAndTheirExceptionsAreLogged)
{
    GameObject* gameObject = nullptr;
    AddScript("Receiver", &gameObject);
    EXPECT_FALSE(SendScriptMessage(*gameObject, "NoSuchMethod", nullptr));
    LogCapture log;
    // A method that throws still counts as received; its exception ends up in the log and does not
    // reach the sender.
    EXPECT_TRUE(SendScriptMessage(*gameObject, "Explode", nullptr));
    EXPECT_EQ(log.Count("boom"), 1);
    // TakeNothing exists on the script, so the false below comes from the inactive object and not
    // from a missing method.
    gameObject->Deactivate(kNormalDeactivate);
    EXPECT_FALSE(SendScriptMessage(*gameObject, "TakeNothing", nullptr));
    EXPECT_EQ(TakeCalls(), "");
}

// The scripts that have the method, disabled ones too, in component order,
// also after a script component takes another script, whether the game
// object searches its list through its component index or walks it.
TEST_F(ScriptMessages, ASendReachesTheScriptsWithTheMethodInOrderAsTheirScriptsChange)
{
    for (const std::pair<const char*, int>& mode : IndexedAndWalked())
    {
        // Declared first in the loop body, so the mode stays in force for the whole iteration,
        // including the destruction of the child component.
        IndexedComponentCount indexed(mode.second);
        GameObject* gameObject = nullptr;
        MonoBehaviour* first = AddScript("NodeRoot", &gameObject);
        auto add = [&](const char* className)
        {
            std::string error;
            Component* added = AddComponent(*gameObject, ClassID(MonoBehaviour), MakeScript(className), &error);
            EXPECT_NE(added, nullptr) << error;
            return static_cast<MonoBehaviour*>(added);
        };
        MonoBehaviour* silent = add("Receiver");
        MonoBehaviour* child = add("NodeChild");
        // Disabled on purpose: its Ping must still show up as the last one in each of the Ping
        // traces below.
        add("NodeRoot")->SetEnabled(false);
        TakeCalls();
        EXPECT_TRUE(SendScriptMessage(*gameObject, "Ping", nullptr)) << mode.first;
        EXPECT_EQ(TakeCalls(), "NodeRoot.Ping NodeChild.Ping NodeRoot.Ping") << mode.first;

        // The scripts change in place while the components keep their positions. The second
        // component gains Ping and the first loses it, so the order becomes NodeSibling,
        // NodeChild, NodeRoot. A stale record of who has the method would still call the first or
        // miss the second.
        silent->SetScript(PPtr<MonoScript>(MakeScript("NodeSibling")));
        first->SetScript(PPtr<MonoScript>(MakeScript("Receiver")));
        TakeCalls();
        EXPECT_TRUE(SendScriptMessage(*gameObject, "Ping", nullptr)) << mode.first;
        EXPECT_EQ(TakeCalls(), "NodeSibling.Ping NodeChild.Ping NodeRoot.Ping") << mode.first;
        // The first component has this method since its script changed, and the second lost it in
        // the same step, so exactly one call is expected.
        EXPECT_TRUE(SendScriptMessage(*gameObject, "TakeNothing", nullptr)) << mode.first;
        EXPECT_EQ(TakeCalls(), "Receiver.nothing") << mode.first;
        EXPECT_FALSE(SendScriptMessage(*gameObject, "Pong", nullptr)) << mode.first;

        // Removing a component from the middle must leave the order of the others intact, with no
        // call to the destroyed one.
        DestroyObjectHighLevel(child);
        TakeCalls();
        EXPECT_TRUE(SendScriptMessage(*gameObject, "Ping", nullptr)) << mode.first;
        EXPECT_EQ(TakeCalls(), "NodeSibling.Ping NodeRoot.Ping") << mode.first;
    }
}

// The tree is a root with the children NodeChild and NodeSibling, and NodeGrandchild below
// NodeChild. Going up from the grandchild passes its parent and the root and leaves the sibling
// out. The broadcast finishes NodeChild's whole branch before it turns to the sibling.
TEST_F(ScriptMessages, UpwardsVisitsTheParentChainAndBroadcastTheChildrenDepthFirst)
{
    GameObject* root = nullptr;
    AddScript("NodeRoot", &root);
    GameObject* child = AddChild(*root, "NodeChild");
    GameObject* grandchild = AddChild(*child, "NodeGrandchild");
    AddChild(*root, "NodeSibling");
    TakeCalls();

    EXPECT_TRUE(SendScriptMessageUpwards(*grandchild, "Ping", nullptr));
    EXPECT_EQ(TakeCalls(), "NodeGrandchild.Ping NodeChild.Ping NodeRoot.Ping");
    EXPECT_TRUE(BroadcastScriptMessage(*root, "Ping", nullptr));
    EXPECT_EQ(TakeCalls(), "NodeRoot.Ping NodeChild.Ping NodeGrandchild.Ping NodeSibling.Ping");
    // No script in the tree has Pong, so a broadcast that finds no receiver returns false.
    EXPECT_FALSE(BroadcastScriptMessage(*root, "Pong", nullptr));
}

TEST_F(ScriptMessages, EngineMessagesReachDisabledScriptsUnlessTheyAskForEnabledOnes)
{
    MonoBehaviour* receiver = AddScript("Receiver");
    receiver->SetEnabled(false);
    TakeCalls();
    // Leaves no trace while the script is disabled, unlike the collision message after it. The
    // same send is repeated once the script is enabled.
    SendMessageNamed("OnWillRenderObject", *receiver);
    SendMessageNamed("OnCollisionEnter", *receiver, MessageData(static_cast<void*>(nullptr), kMessageDataCollision));
    EXPECT_EQ(TakeCalls(), "Receiver.collision null") << "no collision converter installed";
    receiver->SetEnabled(true);
    SendMessageNamed("OnWillRenderObject", *receiver);
    EXPECT_EQ(TakeCalls(), "Receiver.willRender");

    // The converter ignores its argument and returns a fixed string, so the trace shows that the
    // script receives the converter's result and not the raw pointer.
    SetScriptCollisionConverter([](void*) { return reinterpret_cast<MonoObject*>(CreateMonoString("converted")); });
    SendMessageNamed("OnCollisionEnter", *receiver, MessageData(static_cast<void*>(nullptr), kMessageDataCollision));
    // The converter is global, so it is removed as soon as the message has been sent.
    SetScriptCollisionConverter(nullptr);
    EXPECT_EQ(TakeCalls(), "Receiver.collision converted");
}

// The method takes a plain object, so the native float arrives as a boxed Single with its value
// 2.5 unchanged.
TEST_F(ScriptMessages, AnObjectParameterTakesANumberMessageBoxed)
{
    MonoBehaviour* receiver = AddScript("Receiver");
    TakeCalls();
    SendMessageNamed("OnJointBreak", *receiver, MessageData(2.5f, kMessageDataFloat));
    EXPECT_EQ(TakeCalls(), "Receiver.jointBreak Single 2.5");
}

TEST_F(ScriptMessages, AMessageMethodThatReturnsAnEnumeratorRunsAsACoroutine)
{
    MonoBehaviour* receiver = AddScript("Receiver");
    TakeCalls();
    // The first stretch of the coroutine runs inside the send itself, up to its first yield.
    SendMessageNamed("OnTriggerEnter", *receiver, MessageData(static_cast<Object*>(nullptr), kMessageDataCollider));
    EXPECT_EQ(TakeCalls(), "Receiver.trigger");
    // The rest resumes in the update pass of the next frame. Running two frames also shows that it
    // does not resume a second time.
    EXPECT_EQ(Frames(2), "1 update: Receiver.trigger later");
}

// ---- Invoke ---------------------------------------------------------------------------------------

TEST_F(ScriptMessages, InvokeRunsOnceAfterItsDelayAndRepeatingRunsAtItsRate)
{
    struct InvokeCase
    {
        const char* start;
        const char* trace;  // over 12 frames of 0.25 s
    };
    // At 0.25 s a frame, frame 4 is 1 s after the start, and the repeating case fires again at 2 s
    // and 3 s, which are frames 8 and 12. The calls appear under "fixed" because that pass runs
    // them. InvokeRepeatingZero fires a single time, and a missing method leaves no call at all.
    const InvokeCase cases[] = {
        {"InvokeOnce", "4 fixed: InvokeTarget.Fire"},
        {"InvokeRepeatingZero", "4 fixed: InvokeTarget.Fire"},
        {"InvokeEverySecond", "4 fixed: InvokeTarget.Fire; 8 fixed: InvokeTarget.Fire; 12 fixed: InvokeTarget.Fire"},
        {"InvokeMissing", ""},
    };
    for (const InvokeCase& testCase : cases)
    {
        MonoBehaviour* target = AddScript("InvokeTarget");
        // Without this the frame numbers would go on from the last case, and the second one would
        // start at frame 13.
        RestartClock();
        target->InvokeMethodOrCoroutineChecked(target->FindMethod(testCase.start), nullptr);
        EXPECT_EQ(Frames(12), testCase.trace) << testCase.start;
        // Also drops the calls still pending for this target. The repeating case would otherwise
        // go on firing into the InvokeMissing case, which expects an empty trace.
        DestroyObjectHighLevel(target->GetGameObject());
    }
}

TEST_F(ScriptMessages, CancelInvokeCancelsByNameAndATooSmallRateRaises)
{
    MonoBehaviour* target = AddScript("InvokeTarget");
    auto call = [&](const char* method) { target->InvokeMethodOrCoroutineChecked(target->FindMethod(method), nullptr); };
    call("InvokeEverySecond");
    call("CancelNull");
    // The repeating call survives CancelNull, as cancelling by the empty name does not match Fire.
    EXPECT_EQ(Frames(4), "4 fixed: InvokeTarget.Fire") << "a null name is the empty name";
    call("Cancel");
    // Covers frames 5 to 12, in which the cancelled call would have fired at 8 and 12.
    EXPECT_EQ(Frames(8), "");

    MonoObject* instance = target->GetInstance();
    MonoMethod* tryRepeating = target->FindMethod("TryRepeating");
    // Below the limit of 0.00001 named in the message, so the repeat request must be refused.
    float rate = 1e-6f;
    // mono_runtime_invoke takes a value-type argument by its address, so rate must stay alive
    // during the call.
    void* arguments[] = {&rate};
    MonoObject* exception = nullptr;
    MonoString* result = reinterpret_cast<MonoString*>(mono_runtime_invoke(tryRepeating, instance, arguments, &exception));
    // The exception text arrives as the method's return value, so it is the string and not the
    // exception variable that is compared.
    EXPECT_EQ(MonoStringToCpp(result), "KestromException: Invoke repeat rate has to be larger than 0.00001F)");
    EXPECT_EQ(Frames(8), "") << "nothing was queued";
}

// ---- The plug-ins' message queue ------------------------------------------------------------------

class ScriptMessageQueueTest : public ScriptMessages
{
protected:
    void SetUp() override
    {
        ScriptMessages::SetUp();
        // The queue outlives a test, so messages left by an earlier one are drained here. This
        // runs after the base set-up, since delivery may call into scripts.
        DeliverScriptMessages();
    }

    // The console lines of one drain.
    std::string Deliver()
    {
        ResetConsoleForTesting();
        // Opens the console for the drain; the reset afterwards takes this gate out again, so
        // other tests do not inherit it.
        SetConsoleGate([] { return true; });
        // Capturing must start before the drain, because the lines are printed while the messages
        // are delivered.
        testing::internal::CaptureStdout();
        DeliverScriptMessages();
        std::string lines = testing::internal::GetCapturedStdout();
        ResetConsoleForTesting();
        return lines;
    }
};

TEST_F(ScriptMessageQueueTest, MessagesOfTwoThreadsArriveInPushOrderInOneDrain)
{
    GameObject* gameObject = MakeGameObject("Echo");
    std::string error;
    AddComponent(*gameObject, ClassID(MonoBehaviour), MakeScript("Echoer"), &error);
    std::thread first([] { KestromSendMessage("Echo", "Hear", "one"); });
    // Joined before the second thread starts, which fixes the push order: "one", "two", then the
    // message from this thread. Without the joins the order would depend on scheduling.
    first.join();
    std::thread second([] { KestromSendMessage("Echo", "Hear", "two"); });
    second.join();
    // A null text arrives as an empty string, hence the trailing blank after the last "hear" in
    // the trace.
    KestromSendMessage("Echo", "Hear", nullptr);
    EXPECT_EQ(Deliver(), "");
    EXPECT_EQ(TakeCalls(), "Echoer.hear one Echoer.hear two Echoer.hear ");
}

TEST_F(ScriptMessageQueueTest, APushDuringTheDrainArrivesInIt)
{
    GameObject* gameObject = MakeGameObject("Echo");
    std::string error;
    AddComponent(*gameObject, ClassID(MonoBehaviour), MakeScript("Echoer"), &error);
    KestromSendMessage("Echo", "Hear", "first");
    // A single drain must deliver both messages: hearing "first" makes the script push "echo", and
    // that one joins the queue while it is being emptied.
    Deliver();
    EXPECT_EQ(TakeCalls(), "Echoer.hear first Echoer.hear echo");
}

TEST_F(ScriptMessageQueueTest, UnknownObjectsAndMissingReceiversArePrintedAndDropped)
{
    MakeGameObject("Echo");
    KestromSendMessage("GameCenterManager", "Hear", "x");
    KestromSendMessage("Echo", "Hear", "x");
    // Null names are treated as empty ones, which gives the line with two blanks between "object"
    // and "not found".
    KestromSendMessage(nullptr, nullptr, nullptr);
    EXPECT_EQ(Deliver(), "SendMessage: object GameCenterManager not found!\n"
                         "SendMessage: object Echo does not have receiver for function Hear!\n"
                         "SendMessage: object  not found!\n");
    // The failed messages were removed by the first drain, so they are not tried again.
    EXPECT_EQ(Deliver(), "") << "an empty queue prints nothing";
}

TEST_F(ScriptMessageQueueTest, WhilePausedMessagesWaitInOrderForTheNextFrame)
{
    GameObject* gameObject = MakeGameObject("Echo");
    std::string error;
    AddComponent(*gameObject, ClassID(MonoBehaviour), MakeScript("Echoer"), &error);
    InstallScriptLoopHooks(true);
    KestromSendMessage("Echo", "Hear", "a");
    KestromSendMessage("Echo", "Hear", "b");
    EXPECT_EQ(TakeCalls(), "") << "nothing before the loop's step";
    // Delivers through the installed hook in place of calling DeliverScriptMessages, so this also
    // checks that the hook leads to the queue. Both messages come out in push order.
    GetPlayerLoopSeams().scriptMessages.deliverQueuedScriptMessages();
    EXPECT_EQ(TakeCalls(), "Echoer.hear a Echoer.hear b");
}

TEST_F(ScriptMessageQueueTest, ArgumentsConvertToManagedValuesAndDeepArraysBecomeNull)
{
    ScriptMessageArgument number;
    number.type = ScriptMessageArgument::kInteger;
    number.intValue = 7;
    ScriptMessageArgument real;
    real.type = ScriptMessageArgument::kFloat;
    real.floatValue = 0.5f;
    ScriptMessageArgument array;
    array.type = ScriptMessageArgument::kArray;
    // Four kinds in one array: a null string becomes an empty String, while a default-made
    // argument becomes null.
    array.array = {number, real, ScriptMessageArgument::FromString(nullptr), ScriptMessageArgument()};

    // Nesting n levels of arrays around the number: the eleventh level is null.
    ScriptMessageArgument nested = number;
    // Wraps the number eleven times. Conversion keeps ten arrays and puts null where the eleventh
    // would be, so the trace shows ten bracket pairs around null and the 7 is never reached.
    for (int level = 0; level < 11; ++level)
    {
        ScriptMessageArgument outer;
        outer.type = ScriptMessageArgument::kArray;
        outer.array = {nested};
        nested = outer;
    }
    GameObject* gameObject = nullptr;
    AddScript("Receiver", &gameObject);
    TakeCalls();
    SendScriptMessage(*gameObject, "TakeArray", ConvertScriptMessageArgument(array));
    SendScriptMessage(*gameObject, "TakeArray", ConvertScriptMessageArgument(nested));
    EXPECT_EQ(TakeCalls(), "Receiver.array [Int32:7,Single:0.5,String:,null] "
                           "Receiver.array [[[[[[[[[[null]]]]]]]]]]");
}

} // namespace
