// The binding conventions through test internal calls, and the host's
// argument-matching call into scripts.

#include <gtest/gtest.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/TextAsset.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// Gives the one test runtime that Get returns by reference, so the calls in these tests work on
// the same loaded scripts.
ScriptingTestRuntime& Runtime()
{
    return ScriptingTestRuntime::Get();
}

// The cast is unchecked, so pass only results of script methods that return a string. A refused
// internal call arrives here as text too, for example "System.NullReferenceException: ", with
// nothing after the colon when the exception carries no message.
std::string ToString(MonoObject* text)
{
    return MonoStringToCpp(reinterpret_cast<MonoString*>(text));
}

class InternalCallTest : public ObjectMakingTest
{
protected:
    // A fatal failure in SetUp makes gtest skip the test's body, so no test goes on to invoke
    // methods of an image that did not load.
    void SetUp() override { ASSERT_NE(Runtime().TestScriptsImage(), nullptr); }

    // Hands the object over as an ordinary argument of a script method, which is what lets a test
    // use null as self. A reference goes into the argument array as the object pointer itself,
    // unlike a value type, which goes in by address.
    std::string SelfInstanceID(MonoObject* self)
    {
        void* arguments[] = {self};
        return ToString(Runtime().InvokeTestMethod("Calls", "SelfInstanceID", arguments));
    }
};

TEST_F(InternalCallTest, SelfResolvesOnlyToALiveObjectOfTheCallsClass)
{
    TextAsset* asset = Make<TextAsset>();
    MonoObject* wrapper = ObjectToMonoObject(asset);
    EXPECT_EQ(SelfInstanceID(wrapper), std::to_string(asset->GetInstanceID()));
    EXPECT_EQ(SelfInstanceID(nullptr), "System.NullReferenceException: ");
    // The Transform is alive and has a wrapper of its own, but it is no TextAsset, so the call
    // answers just as it does for null.
    EXPECT_EQ(SelfInstanceID(ObjectToMonoObject(Make<Transform>())), "System.NullReferenceException: ");

    // The strong handle keeps the wrapper reachable after its native object is destroyed, so the
    // last call gets a valid managed object with nothing behind it. False means the wrapper is not
    // pinned. The handle must be freed at the end, or it would root the wrapper for the rest of
    // the process.
    uint32_t holder = mono_gchandle_new(wrapper, false);
    DestroySingleObject(asset);
    EXPECT_EQ(SelfInstanceID(wrapper), "System.NullReferenceException: ");
    mono_gchandle_free(holder);
}

// Contrast with self: a wrapper of the wrong class given as an argument raises nothing and reads
// as no object, so the script gets the ID 0 back.
TEST_F(InternalCallTest, AnObjectArgumentOfAnotherClassIsNoObject)
{
    TextAsset* asset = Make<TextAsset>();
    void* matching[] = {ObjectToMonoObject(asset)};
    void* other[] = {ObjectToMonoObject(Make<Transform>())};
    // The script returns a boxed int. mono_object_unbox gives a pointer into that box, so the
    // value is read at once and nothing has to be freed.
    EXPECT_EQ(*static_cast<int32_t*>(mono_object_unbox(Runtime().InvokeTestMethod("Calls", "ArgumentID", matching))),
              asset->GetInstanceID());
    EXPECT_EQ(*static_cast<int32_t*>(mono_object_unbox(Runtime().InvokeTestMethod("Calls", "ArgumentID", other))), 0);
}

TEST_F(InternalCallTest, TextAssetsGiveTheirTextUntilDestroyed)
{
    TextAsset* asset = Make<TextAsset>();
    // \xC3\xA9 is one accented letter in two UTF-8 bytes. It has to survive the way into a managed
    // UTF-16 string and back, as does the line break.
    asset->SetScriptText("caf\xC3\xA9\nline two");
    MonoObject* wrapper = ObjectToMonoObject(asset);
    void* arguments[] = {wrapper};
    EXPECT_EQ(ToString(Runtime().InvokeTestMethod("Calls", "TextOf", arguments)), "caf\xC3\xA9\nline two");
    EXPECT_EQ(ToString(Runtime().InvokeTestMethod("Calls", "StringOf", arguments)), "caf\xC3\xA9\nline two");

    // As for self above, the handle holds the wrapper while the asset goes away. The same
    // arguments array is used again, so the only difference from the calls that succeeded is the
    // destroyed native object.
    uint32_t holder = mono_gchandle_new(wrapper, false);
    DestroySingleObject(asset);
    EXPECT_EQ(ToString(Runtime().InvokeTestMethod("Calls", "TextOf", arguments)), "System.NullReferenceException: ");
    EXPECT_EQ(ToString(Runtime().InvokeTestMethod("Calls", "StringOf", arguments)), "System.NullReferenceException: ");
    mono_gchandle_free(holder);
}

TEST_F(InternalCallTest, StringsValueTypesAndBooleansCross)
{
    void* text[] = {CreateMonoString("h\xC3\xA9llo")};
    EXPECT_EQ(ToString(Runtime().InvokeTestMethod("Calls", "Echo", text)), "h\xC3\xA9llo");
    // Null goes across as a string argument without an exception and ends as empty text on the
    // host's side.
    void* noText[] = {nullptr};
    EXPECT_EQ(ToString(Runtime().InvokeTestMethod("Calls", "Echo", noText)), "");

    float x = 1.5f;
    float factor = 4.0f;
    // Value types are passed by address, so x and factor must live until the call returns. 1.5 * 4
    // is 6 exactly in binary, which is why plain equality is enough for the float result.
    void* scale[] = {&x, &factor};
    EXPECT_EQ(*static_cast<float*>(mono_object_unbox(Runtime().InvokeTestMethod("Calls", "ScaledX", scale))), 6.0f);

    for (MonoBoolean value : {MonoBoolean(0), MonoBoolean(1)})
    {
        // The argument is the address of a MonoBoolean, and the result is read back through the
        // same type. Going through int would give the wrong width, as a managed bool crosses as a
        // single byte.
        void* arguments[] = {&value};
        MonoObject* negated = Runtime().InvokeTestMethod("Calls", "Negated", arguments);
        EXPECT_EQ(*static_cast<MonoBoolean*>(mono_object_unbox(negated)), value ? 0 : 1);
    }
}

// CallMethodWithArgument: what each parameter accepts as it is, what the
// managed side converts, and what is refused.
struct ArgumentCase
{
    // Becomes the last part of the test's name through the generator at the end of the suite, so
    // it must be unique and made of letters, digits or underscores.
    const char* name;
    const char* method;
    const char* argument;  // "int", "float", "string", "object", "vector", "none"
    // Differs from the text "none", which is a real string returned by the script. Null here means
    // that no object comes back.
    const char* result;    // null: the call yields null
    const char* logged;    // a text of the one logged entry, or null
};

// InternalCallTest is already a gtest fixture, so only the parameter interface is added. The SetUp
// check and Make are inherited.
class CallMethodWithArgumentTest : public InternalCallTest, public ::testing::WithParamInterface<ArgumentCase>
{
protected:
    // Makes the managed argument for a case's word. Boxing copies the value, so returning a box of
    // a local is fine. A word not listed here, "none" among them, gives null, which the call under
    // test treats as no argument.
    MonoObject* Argument(const std::string& kind)
    {
        MonoDomain* domain = mono_domain_get();
        const CommonScriptingClasses& common = Runtime().LoadedManager().GetCommonClasses();
        int32_t integer = 3;
        float real = 2.5f;
        // Three floats in the order of the managed vector's fields, since boxing copies the raw
        // bytes. The 7 in front is the one that "vector 7" shows.
        float vector[3] = {7.0f, 0.0f, 0.0f};
        if (kind == "int")
            return mono_value_box(domain, mono_get_int32_class(), &integer);
        if (kind == "float")
            return mono_value_box(domain, mono_get_single_class(), &real);
        if (kind == "vector")
            return mono_value_box(domain, common.vector3, vector);
        if (kind == "string")
            return reinterpret_cast<MonoObject*>(CreateMonoString("text"));
        if (kind == "object")
            return ObjectToMonoObject(Make<TextAsset>());
        return nullptr;
    }
};

// Looks up the case's method on a new ArgumentTarget, calls it with the made argument, then checks
// both the result and the log. A call that goes through must log nothing, and a refused one must
// yield null and log exactly one entry.
TEST_P(CallMethodWithArgumentTest, PassesConvertsOrRefuses)
{
    const ArgumentCase& call = GetParam();
    MonoClass* targetClass = Runtime().LoadedManager().FindClassInAllImages("ScriptingTests", "ArgumentTarget");
    ASSERT_NE(targetClass, nullptr);
    MonoObject* target = CreateManagedObject(targetClass);
    // A parameter count of -1 matches a method with any number of parameters. The cases need this,
    // as their methods take none, one or two.
    MonoMethod* method = mono_class_get_method_from_name(targetClass, call.method, -1);
    ASSERT_NE(method, nullptr);

    LogCapture log;
    MonoObject* result = CallMethodWithArgument(targetClass, target, method, Argument(call.argument), nullptr);
    if (call.result != nullptr)
        EXPECT_EQ(ToString(result), call.result);
    else
        EXPECT_EQ(result, nullptr);
    EXPECT_EQ(log.Size(), call.logged != nullptr ? 1u : 0u);
    if (call.logged != nullptr)
    {
        // The entry is shown only if there is one, so a failure with an empty log does not index
        // past its end.
        EXPECT_TRUE(log.Contains(call.logged)) << (log.Size() ? log.Entries()[0].message : "");
    }
}

// The int cases show the paths side by side: boxed 3 goes to TakesInt as it is, becomes "float 3"
// for TakesFloat, is ignored by NoArgument, and is refused by TakesTwo because one argument cannot
// fill two parameters. A null argument counts as none, so TakesInt then reports "no parameters".
INSTANTIATE_TEST_SUITE_P(
    InternalCall, CallMethodWithArgumentTest,
    ::testing::Values(
        ArgumentCase{"NoParameter", "NoArgument", "none", "none", nullptr},
        ArgumentCase{"NoParameterIgnoresTheArgument", "NoArgument", "int", "none", nullptr},
        ArgumentCase{"SamePrimitive", "TakesInt", "int", "int 3", nullptr},
        ArgumentCase{"FloatFromBoxedIntThroughReflection", "TakesFloat", "int", "float 3", nullptr},
        ArgumentCase{"SameValueType", "TakesVector", "vector", "vector 7", nullptr},
        ArgumentCase{"String", "TakesString", "string", "string text", nullptr},
        ArgumentCase{"AnythingAsObject", "TakesObject", "int", "object 3", nullptr},
        ArgumentCase{"StaticThroughReflection", "StaticTakesFloat", "int", "static float 3", nullptr},
        ArgumentCase{"UnconvertibleClass", "TakesComponent", "object", nullptr, "MissingMethodException"},
        ArgumentCase{"MissingArgument", "TakesInt", "none", nullptr,
                     "Calling function TakesInt with no parameters but the function requires 1."},
        ArgumentCase{"TooManyParameters", "TakesTwo", "int", nullptr,
                     "Calling function TakesTwo with 1 parameter but the function requires 2."}),
    [](const ::testing::TestParamInfo<ArgumentCase>& info) { return info.param.name; });

TEST_F(InternalCallTest, CallsWithoutAMethodOrInstanceAreReportedAndYieldNull)
{
    LogCapture log;
    EXPECT_EQ(CallMethodWithArgument(nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(MonoCallMethod(nullptr, nullptr), nullptr);
    // SetupCoroutine is found but the method is not, so this ends in the same message as the two
    // null methods above. That makes the three entries counted next.
    EXPECT_EQ(CallStaticMethodByName("SetupCoroutine", "NoSuchMethod", nullptr), nullptr);
    EXPECT_EQ(log.Count("Failed to call function because it was null"), 3);
    // A missing class is reported with its own text naming both class and method, and a null
    // instance with another naming the method. The count above is taken before these calls.
    EXPECT_EQ(CallStaticMethodByName("NoSuchClass", "Run", nullptr), nullptr);
    EXPECT_TRUE(log.Contains("Couldn't call method Run because the class NoSuchClass couldn't be found."));
    EXPECT_EQ(CallMethodByName(nullptr, "NoArgument", nullptr, nullptr), nullptr);
    EXPECT_TRUE(log.Contains("Failed to call function NoArgument because the instance was null"));
}

} // namespace
