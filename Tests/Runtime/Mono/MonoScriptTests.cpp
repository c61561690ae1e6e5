// Script assets over the test scripts: classification, the method cache's
// validation of callbacks and message methods, and scripts made at run time.

#include <thread>

#include <gtest/gtest.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// Binds script assets to classes of the test assembly and checks what binding leaves behind. A
// script gets a type and, if it can be instantiated, a method cache whose slots hold the accepted
// callbacks and message methods; refused methods leave a null slot and a logged error. Components
// then answer message queries in line with that cache. Most tests go through MakeScript or
// AddScript, while the last two bind on another thread and from a class directly. The alias is
// needed because the fixture below takes the name MonoScript.
typedef ::MonoScript ScriptAsset;

class MonoScript : public ScriptComponentTest
{
protected:
    // Message methods share the cache with the fixed callbacks, so a message's slot is its ID
    // counted from kScriptMessageSlotsStart.
    static int MessageSlot(const char* messageName)
    {
        return kScriptMessageSlotsStart + GetMessageHandler().MessageNameToID(messageName);
    }
    // Tells which class in the hierarchy supplied a slot's method. An empty slot gives an empty
    // string, so a failed comparison prints a name and not a null.
    static const char* DeclaringClass(const ScriptAsset& script, int slot)
    {
        MonoMethod* method = script.GetMethodCache()[slot];
        return method != nullptr ? mono_class_get_name(mono_method_get_class(method)) : "";
    }
};

struct TypeCase
{
    const char* className;
    // The same class can classify differently by this flag: LifeCycle is a behaviour without it
    // and not derived with it.
    bool isEditorScript;
    int expectedType;
};

TEST_F(MonoScript, ClassifiesTheBoundClass)
{
    const TypeCase cases[] = {
        {"LifeCycle", false, kScriptTypeMonoBehaviour},
        {"PlainAsset", false, kScriptTypeScriptableObject},
        {"NotAScript", false, kScriptTypeNotDerived},
        {"LifeCycle", true, kScriptTypeNotDerived},
        {"PlainAsset", true, kScriptTypeEditorScriptableObject},
        {"NoSuchClass", false, kScriptTypeClassNotFound},
        {"AbstractScript", false, kScriptTypeClassIsAbstract},
    };
    for (const TypeCase& testCase : cases)
    {
        ScriptAsset* script = MakeScript(testCase.className, testCase.isEditorScript);
        EXPECT_EQ(script->GetScriptType(), testCase.expectedType) << testCase.className;
        // A type that cannot be instantiated must leave the cache empty, so check the type before
        // indexing a slot.
        bool hasCache = IsInstantiableScriptType(testCase.expectedType);
        EXPECT_EQ(script->GetMethodCache().empty(), !hasCache) << testCase.className;
    }
    // Produced without a class name, so no binding has been tried; that differs from a class that
    // was looked for and not found.
    EXPECT_EQ(m_Made.Produce<ScriptAsset>()->GetScriptType(), kScriptTypeNotInitialized) << "until bound";
}

struct SlotCase
{
    const char* className;
    // Slots that must hold a method after binding; those in the next list must be null.
    std::vector<int> filled;
    std::vector<int> empty;
    const char* error;  // logged while binding, or null for none
};

TEST_F(MonoScript, ValidatesCallbacksAndMessageMethodsOnce)
{
    // Message IDs are assigned by the handler, so the slots are worked out at run time.
    const int collisionEnter = MessageSlot("OnCollisionEnter");
    const int collisionStay = MessageSlot("OnCollisionStay");
    const int pause = MessageSlot("OnApplicationPause");
    // PlainStart fills both start slots, while a coroutine start fills only kScriptStart. A
    // collision message accepts a parameter of the general object type but not Component.
    const SlotCase cases[] = {
        {"UpdateTakesParameter", {}, {kScriptUpdate}, "Script error: Update() can not take parameters."},
        {"EnumeratorOnEnable", {}, {kScriptOnEnable}, "Script error: OnEnable() can not be a coroutine."},
        {"PlainStart", {kScriptPlainStart, kScriptStart}, {kScriptPlainMain, kScriptMain}, nullptr},
        {"EnumeratorStart", {kScriptStart}, {kScriptPlainStart}, nullptr},
        {"CollisionWithComponent", {}, {collisionEnter},
         "Script error: OnCollisionEnter\nThis message parameter has to be of type: Collision\n"
         "The message will be ignored."},
        {"CollisionWithObject", {collisionStay}, {}, nullptr},
        {"PauseWithBool", {pause}, {}, nullptr},
        {"PauseWithInt", {}, {pause},
         "Script error: OnApplicationPause\nThis message parameter has to be of type: \n"
         "The message will be ignored."},
    };
    for (const SlotCase& testCase : cases)
    {
        // Opened before the script is made, because the errors are logged during binding, and
        // renewed so that one case's errors do not count in the next.
        LogCapture log;
        ScriptAsset* script = MakeScript(testCase.className);
        // A refused method does not spoil the script: it still classifies as a behaviour.
        ASSERT_EQ(script->GetScriptType(), kScriptTypeMonoBehaviour) << testCase.className;
        for (int slot : testCase.filled)
            EXPECT_NE(script->GetMethodCache()[slot], nullptr) << testCase.className << " slot " << slot;
        for (int slot : testCase.empty)
            EXPECT_EQ(script->GetMethodCache()[slot], nullptr) << testCase.className << " slot " << slot;
        if (testCase.error != nullptr)
            EXPECT_EQ(log.Count(testCase.error), 1) << testCase.className;
        else
            EXPECT_EQ(log.Size(), 0u) << testCase.className;
    }
}

struct MessageCase
{
    const char* className;
    // Covers only messages with a flag of their own. PauseWithBool expects 0 here and still
    // handles its message.
    int supportedMessages;
    // The one message of the three tried that the component takes, or null if it takes none.
    const char* handled;
};

TEST_F(MonoScript, ComponentsReportTheMessagesTheirScriptTakes)
{
    const MessageCase cases[] = {
        {"CollisionWithObject", kHasCollisionStay, "OnCollisionStay"},
        {"CollisionWithComponent", kHasCollisionEnterExit, nullptr},  // declared, but refused by the cache
        {"PauseWithBool", 0, "OnApplicationPause"},
        {"LifeCycle", 0, nullptr},
    };
    for (const MessageCase& testCase : cases)
    {
        LogCapture quiet;
        ::MonoBehaviour* behaviour = AddScript(testCase.className);
        EXPECT_EQ(behaviour->GetSupportedMessages(), testCase.supportedMessages) << testCase.className;
        MessageData none;
        for (const char* message : {"OnCollisionEnter", "OnCollisionStay", "OnApplicationPause"})
        {
            // A null name makes this false for each message; otherwise exactly one of the three is
            // expected.
            bool handled = testCase.handled != nullptr && std::string(message) == testCase.handled;
            EXPECT_EQ(::MonoBehaviour::CanHandleMessage(behaviour, GetMessageHandler().MessageNameToID(message), none),
                      handled)
                << testCase.className << " " << message;
        }
    }
}

TEST_F(MonoScript, ABaseScriptsMethodServesUnlessRedeclared)
{
    ScriptAsset* script = MakeScript("DerivedScript");
    // DerivedScript does not redeclare Update, so the slot falls back to the base script's method,
    // while its own Awake wins.
    EXPECT_STREQ(DeclaringClass(*script, kScriptUpdate), "BaseScript");
    EXPECT_STREQ(DeclaringClass(*script, kScriptAwake), "DerivedScript");
    // Lookup by name must agree with the cache on the same method, not merely one of the same
    // name.
    EXPECT_EQ(script->FindMethod("Awake"), script->GetMethodCache()[kScriptAwake]);
    EXPECT_EQ(script->FindMethod("GetInstanceID"), nullptr) << "the engine's own classes are not searched";
}

TEST_F(MonoScript, ParameterlessVoidCallbacksAreCalledDirectly)
{
    ScriptAsset* script = MakeScript("EnumeratorStart");
    // A direct call needs a method with no parameters and no result, so this slot is filled but
    // not marked for it.
    EXPECT_FALSE(script->GetDirectCallSlots()[kScriptStart]) << "a coroutine start returns a value";
    script = MakeScript("LifeCycle");
    for (int slot : {kScriptUpdate, kScriptAwake, kScriptOnEnable, kScriptOnDestroy})
        EXPECT_TRUE(script->GetDirectCallSlots()[slot]) << slot;
}

TEST_F(MonoScript, BindsOnAnAttachedLoadingThread)
{
    // Made without MakeScript so that the binding is left to the loading thread.
    ScriptAsset* script = m_Made.Produce<ScriptAsset>();
    script->SetClass("LifeCycle", "ScriptingTests", kTestScriptsAssembly);
    // The thread must be attached before it binds, since binding works with managed classes, and
    // it detaches before it ends.
    std::thread loader([script] {
        AttachCurrentThreadToMono();
        script->AwakeFromLoadThreaded();
        DetachCurrentThreadFromMono();
    });
    // Joining first ensures that the main thread reads a finished binding.
    loader.join();
    EXPECT_EQ(script->GetScriptType(), kScriptTypeMonoBehaviour);
    EXPECT_TRUE(script->GetDirectCallSlots()[kScriptUpdate]);
}

TEST_F(MonoScript, AScriptMadeForAClassNamesItsAssemblyInFull)
{
    MonoClass* klass = mono_class_from_name(ScriptingTestRuntime::Get().TestScriptsImage(), "ScriptingTests",
                                            "StartOnly");
    ASSERT_NE(klass, nullptr);
    ScriptAsset* script = CreateScriptForClass(klass);
    ASSERT_NE(script, nullptr);
    // The script was not made through m_Made, so its ID is registered there for cleanup.
    m_Made.Keep(script->GetInstanceID());
    EXPECT_EQ(script->GetAssemblyName(),
              "ScriptingTestScripts, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    EXPECT_EQ(script->GetScriptFullClassName(), "ScriptingTests.StartOnly");
    EXPECT_EQ(script->GetClass(), klass) << "bound through the full display name";
    EXPECT_EQ(script->GetScriptType(), kScriptTypeMonoBehaviour);
    EXPECT_EQ(GetMonoManagerPtr()->FindScriptByClass(klass), script);
    // The lookup by name takes the class name alone, without its namespace.
    EXPECT_EQ(GetMonoManagerPtr()->FindScriptByClassName("StartOnly"), script);
}

} // namespace
