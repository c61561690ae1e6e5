// The device internal calls through the runtime: touches with their range
// check, a script keyboard as a native-record holder, the device facts.

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "PlatformDependent/iPhonePlayer/iPhoneKeyboard.h"
#include "Runtime/Export/iPhoneBindings.h"
#include "Runtime/Scripting/DeferredRelease.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// Runs one method of the script class DeviceCalls and turns the string it returns into a C++ one.
// An exception thrown by the script fails the test under the method's name, but does not stop it,
// so the result is converted either way.
std::string CallDevice(const char* method, void** arguments = nullptr)
{
    MonoObject* exception = nullptr;
    MonoObject* result = ScriptingTestRuntime::Get().InvokeTestMethod("DeviceCalls", method, arguments, &exception);
    EXPECT_EQ(nullptr, exception) << method;
    return MonoStringToCpp(reinterpret_cast<MonoString*>(result));
}

class DeviceBindingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, though TearDown still runs.
        ASSERT_NE(ScriptingTestRuntime::Get().TestScriptsImage(), nullptr);
        CreateScreenManager();
        // The height enters the expected touches: scripts count y from the bottom, so a touch at
        // 20 from the top reads 480 - 20 = 460.
        GetScreenManager().SetScreenSize(320, 480);
        InitTouchInput();
    }
    void TearDown() override
    {
        ShutdownTouchInput();
        DestroyScreenManager();
        // The keyboard views are shared by the tests, so one left open would show up in the next.
        DestroyKeyboardViews();
    }
};

TEST_F(DeviceBindingsTest, ScriptsReadTheClosedFramesTouchesAndNoFurther)
{
    // With no touch yet, even the first index is past the end.
    EXPECT_EQ("0", CallDevice("Touches"));
    EXPECT_EQ("Index out of bounds.", CallDevice("TouchPastTheEnd"));

    PlatformTouch touches[2] = {{1, Vector2f(10, 20), Vector2f(10, 20), kTouchBegan, 0.0, 2},
                                {2, Vector2f(30, 40), Vector2f(30, 40), kTouchBegan, 0.0, 1}};
    ProcessTouchEvents(touches, 2, touches, 2);
    // Scripts see the touches once the frame is closed. The platform's touches 1 and 2 read as 0
    // and 1, and y = 40 becomes 480 - 40 = 440.
    EndTouchFrame();
    EXPECT_EQ("2 [0 10,460 2 Began] [1 30,440 1 Began]", CallDevice("Touches"));
    EXPECT_EQ("Index out of bounds.", CallDevice("TouchPastTheEnd"));
}

TEST_F(DeviceBindingsTest, AKeyboardHoldsItsRecordUntilDestroyed)
{
    void* text[] = {CreateMonoString("secret")};
    MonoObject* keyboard = ScriptingTestRuntime::Get().InvokeTestMethod("DeviceCalls", "OpenKeyboard", text);
    ASSERT_NE(nullptr, keyboard);
    ASSERT_NE(nullptr, iPhoneKeyboardRecord(keyboard));
    EXPECT_TRUE(IsKeyboardVisible());
    EXPECT_TRUE(GetKeyboardDelegate()->textField.secure);
    void* holder[] = {keyboard};
    EXPECT_EQ("secret open", CallDevice("KeyboardState", holder));

    // Typing appends to the text the keyboard opened with, and return changes the state from open
    // to done while the text stays.
    TypeIntoKeyboard("!");
    PressKeyboardReturn();
    EXPECT_EQ("secret! done", CallDevice("KeyboardState", holder));

    // The finalizer's call: afterwards the holder reads as no keyboard.
    iPhoneKeyboard_CUSTOM_Destroy(keyboard);
    EXPECT_EQ(nullptr, iPhoneKeyboardRecord(keyboard));
    EXPECT_EQ(" open", CallDevice("KeyboardState", holder));
    // Activating a holder without a record must not bring a keyboard up.
    iPhoneKeyboard_Set_Custom_PropActive(keyboard, 1);
    EXPECT_FALSE(IsKeyboardVisible());
}

// The finalizer's release, which a script may call by reflection from its
// own threads, called on three threads at once: the record is freed once.
TEST_F(DeviceBindingsTest, ThreadsLettingGoOfOneKeyboardFreeItOnce)
{
    // The overlap depends on timing, so one round proves little.
    for (int round = 0; round < 200; ++round)
    {
        MonoObject* keyboard = ScriptingTestRuntime::Get().InvokeTestMethod("DeviceCalls", "OpenPlainKeyboard", nullptr);
        ASSERT_NE(nullptr, keyboard);
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < 3; ++i)
            threads.emplace_back([&] {
                // Starting a thread takes time; spinning on the flag holds the early ones back, so
                // that the three calls fall together.
                while (!go.load())
                {
                }
                iPhoneKeyboard_CUSTOM_Destroy(keyboard);
            });
        go = true;
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(nullptr, iPhoneKeyboardRecord(keyboard));
        // Runs the releases left for the main thread within the same round, so a record queued
        // twice would be freed twice here.
        ReleaseDeferredRecords();
    }
}

TEST_F(DeviceBindingsTest, TheFiveArgumentOpenShowsNoAlertAndNoPlaceholder)
{
    // The alert keyboard goes first to leave appearance 1 and a placeholder behind; the plain one
    // must then reset both, not merely find them at their defaults.
    MonoObject* alert = ScriptingTestRuntime::Get().InvokeTestMethod("DeviceCalls", "OpenAlertKeyboard", nullptr);
    ASSERT_NE(nullptr, alert);
    EXPECT_EQ(1, GetKeyboardDelegate()->textField.appearance);
    EXPECT_EQ("name", GetKeyboardDelegate()->textField.placeholder);

    MonoObject* plain = ScriptingTestRuntime::Get().InvokeTestMethod("DeviceCalls", "OpenPlainKeyboard", nullptr);
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(0, GetKeyboardDelegate()->textField.appearance);
    EXPECT_EQ("", GetKeyboardDelegate()->textField.placeholder);
    iPhoneKeyboard_CUSTOM_Destroy(alert);
    iPhoneKeyboard_CUSTOM_Destroy(plain);
}

TEST_F(DeviceBindingsTest, DeviceFactsReachScripts)
{
    // The expectation comes from the same native getters, so it holds on whatever device or host
    // runs the test.
    std::string expected = std::to_string(iPhoneSettings_Get_Custom_PropGeneration()) + " " +
                           std::to_string(iPhoneSettings_Get_Custom_PropInternetReachability()) + " model";
    EXPECT_EQ(expected, CallDevice("Settings"));
}

} // namespace
