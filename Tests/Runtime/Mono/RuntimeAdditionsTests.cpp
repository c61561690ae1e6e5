// What the engine adds to the runtime: "__Internal" imports through the
// symbol registry and the class library's three internal calls.

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/MonoRuntimeAdditions.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// Each test calls methods of the managed class "Calls" through one helper and compares what they
// return, or print, with the native side's expectation. Results arrive as managed objects, so
// numbers and booleans are unboxed and strings converted before comparing. SetUp requires the test
// scripts' image to be there first.
class RuntimeAdditionsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(ScriptingTestRuntime::Get().TestScriptsImage(), nullptr); }

    MonoObject* Call(const char* method, void** arguments = nullptr)
    {
        return ScriptingTestRuntime::Get().InvokeTestMethod("Calls", method, arguments);
    }
};

TEST_F(RuntimeAdditionsTest, InternalImportsBindToTheLastRegisteredAddress)
{
    EXPECT_EQ(*static_cast<int32_t*>(mono_object_unbox(Call("RegisteredSymbol"))), 42);
}

TEST_F(RuntimeAdditionsTest, AnUnregisteredInternalImportFailsWithTheLinkersError)
{
    // The script method hands back the exception's type name as a string, so the failure is an
    // ordinary result here.
    EXPECT_EQ(MonoStringToCpp(reinterpret_cast<MonoString*>(Call("UnregisteredSymbol"))),
              "System.EntryPointNotFoundException");
    // The same failure seen natively: the lookup returns null and its error text names the symbol.
    std::string error;
    EXPECT_EQ(LookUpInternalSymbol("KestromTestUnregisteredAnswer", &error), nullptr);
    EXPECT_NE(error.find("KestromTestUnregisteredAnswer"), std::string::npos) << error;
}

TEST_F(RuntimeAdditionsTest, TheLogWriterPrintsTheTextAsItIs)
{
    // The "%d" is the point: text used as a format string would not come out unchanged.
    void* arguments[] = {CreateMonoString("value %d\n")};
    ::testing::internal::CaptureStdout();
    Call("WriteToLog", arguments);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "value %d\n");
}

TEST_F(RuntimeAdditionsTest, TheHostNameIsOneStringAndSocketSecurityIsOff)
{
    EXPECT_EQ(MonoStringToCpp(reinterpret_cast<MonoString*>(Call("HostName"))), "mono");
    EXPECT_TRUE(*static_cast<MonoBoolean*>(mono_object_unbox(Call("HostNameIsOneString"))));
    EXPECT_FALSE(*static_cast<MonoBoolean*>(mono_object_unbox(Call("SocketSecurity"))));
    SetSocketSecurityEnabled(true);
    EXPECT_TRUE(*static_cast<MonoBoolean*>(mono_object_unbox(Call("SocketSecurity"))));
    // The setting lives outside the fixture, so it is put back to off for later tests.
    SetSocketSecurityEnabled(false);
}

} // namespace
