// Scripts' text fields and sliders over the real engine side: events come
// through the GUI manager's dispatch, the on-screen keyboard is the
// player's (typed into and finished as the platform's input does), and
// editors copy and paste through the shell's copy buffer.

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "PlatformDependent/iPhonePlayer/CopyBuffer.h"
#include "PlatformDependent/iPhonePlayer/iPhoneKeyboard.h"
#include "Runtime/Export/iPhoneBindings.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// "héllo" and a grinning face (a surrogate pair in the managed string).
const char* const kTyped = "h\xC3\xA9llo\xF0\x9F\x98\x80";

void DispatchAt(int type, float x, float y)
{
    InputEvent event;
    event.type = type;
    event.mousePosition = Vector2f(x, y);
    GetGUIManager().QueueEvent(event);
    GetGUIManager().ProcessQueuedEvents();
}

class GUITextField : public ScriptComponentTest
{
protected:
    void TearDown() override
    {
        // The script keyboard's record is freed here, not by a collection
        // that may come after the leak check.
        if (m_Keyboard != 0)
        {
            iPhoneKeyboard_CUSTOM_Destroy(mono_gchandle_get_target(m_Keyboard));
            mono_gchandle_free(m_Keyboard);
        }
        ScriptComponentTest::TearDown();
        DestroyKeyboardViews();
    }

    void TapField()
    {
        DispatchAt(InputEvent::kMouseDown, 40.0f, 30.0f);
        MonoObject* keyboard = ScriptingTestRuntime::Get().InvokeTestMethod("GUITextFieldProbe", "OpenKeyboard", nullptr);
        ASSERT_NE(keyboard, nullptr);
        ASSERT_EQ(m_Keyboard, 0u);
        m_Keyboard = mono_gchandle_new(keyboard, false);
    }

    uint32_t m_Keyboard = 0;

    static void UseField(const char* text, bool secure)
    {
        MonoBoolean isSecure = secure;
        void* arguments[] = {CreateMonoString(text), &isSecure};
        ScriptingTestRuntime::Get().InvokeTestMethod("GUITextFieldProbe", "Use", arguments);
    }

    // A tap on the field, the typing, Return, and the repaint that reads it.
    void TypeIntoField(const char* typed)
    {
        TapField();
        DispatchAt(InputEvent::kMouseUp, 40.0f, 30.0f);
        ASSERT_TRUE(IsKeyboardVisible());
        TypeIntoKeyboard(typed);
        GetGUIManager().Repaint();
        PressKeyboardReturn();
        GetGUIManager().Repaint();
    }
};

} // namespace

TEST_F(GUITextField, ATextFieldTakesMultiByteTextAndReturnIntact)
{
    UseField("", false);
    AddScript("GUITextFieldProbe");
    TakeCalls();
    TypeIntoField(kTyped);
    EXPECT_TRUE(IsKeyboardDone());
    EXPECT_EQ(TakeCalls(), std::string("GUITextFieldProbe.Changed:") + kTyped);
    GetGUIManager().Repaint();
    EXPECT_EQ(TakeCalls(), "") << "the done keyboard is read once";
}

TEST_F(GUITextField, ASecureFieldsTextNeverReachesTheLog)
{
    LogCapture log;
    UseField("hunter", true);
    AddScript("GUITextFieldProbe");
    TakeCalls();
    TapField();
    ASSERT_NE(GetKeyboardDelegate(), nullptr);
    EXPECT_TRUE(GetKeyboardDelegate()->textField.secure);
    EXPECT_EQ(GetKeyboardDelegate()->textField.text, "hunter");
    TypeIntoKeyboard("2");
    GetGUIManager().Repaint();
    PressKeyboardReturn();
    GetGUIManager().Repaint();
    EXPECT_EQ(TakeCalls(), "GUITextFieldProbe.Changed:7");
    EXPECT_FALSE(log.Contains("hunter"));
    EXPECT_EQ(GetCopyBuffer(), "");
}

TEST_F(GUITextField, CopyInOneEditorPastesInAnotherThroughTheShellsBuffer)
{
    SetCopyBuffer("");
    const std::string source = std::string("say ") + kTyped + " twice";
    int first = 4;
    int last = 4 + 7; // "héllo" and the pair: seven UTF-16 units
    void* arguments[] = {CreateMonoString(source), &first, &last, CreateMonoString("copy: ")};
    MonoObject* pasted = ScriptingTestRuntime::Get().InvokeTestMethod("GUICopyPaste", "CopyInOnePasteInAnother",
                                                                      arguments);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(GetCopyBuffer(), kTyped);
    EXPECT_EQ(MonoStringToCpp(reinterpret_cast<MonoString*>(pasted)), std::string("copy: ") + kTyped);
    SetCopyBuffer("");
}

namespace
{

class GUISlider : public ScriptComponentTest
{
protected:
    static float Value()
    {
        MonoObject* value = ScriptingTestRuntime::Get().InvokeTestMethod("GUISliderProbe", "Value", nullptr);
        return *static_cast<float*>(mono_object_unbox(value));
    }
};

} // namespace

TEST_F(GUISlider, APressJumpsTheValueAndADragCarriesIt)
{
    float start = 0.0f;
    void* arguments[] = {&start};
    ScriptingTestRuntime::Get().InvokeTestMethod("GUISliderProbe", "Use", arguments);
    AddScript("GUISliderProbe");
    // The default skin's thumb has no width: 200 pixels span the range.
    DispatchAt(InputEvent::kMouseDown, 90.0f, 110.0f);
    EXPECT_FLOAT_EQ(Value(), 0.25f);
    DispatchAt(InputEvent::kMouseDrag, 140.0f, 110.0f);
    EXPECT_FLOAT_EQ(Value(), 0.5f);
    DispatchAt(InputEvent::kMouseDrag, 400.0f, 110.0f);
    EXPECT_FLOAT_EQ(Value(), 1.0f) << "clamped at the end";
    DispatchAt(InputEvent::kMouseUp, 400.0f, 110.0f);
    DispatchAt(InputEvent::kMouseDrag, 90.0f, 110.0f);
    EXPECT_FLOAT_EQ(Value(), 1.0f) << "released";
}

// Without the game skin resource (its row in the resource table, no file
// to read it from) the miss is reported once, and scripts draw with a live
// skin made at run time whose scroll bars have a thickness.
class GUIGameSkin : public ScriptComponentTest
{
protected:
    static constexpr const char* kMissing =
        "The resource GameSkin/GameSkin.guiskin could not be loaded from the resource file!";

    static Object* FindRunTimeSkin()
    {
        std::vector<Object*> scripts;
        Object::FindObjectsOfType(ClassID(MonoBehaviour), &scripts);
        for (Object* script : scripts)
        {
            if (std::string(script->GetName()) == "GameSkin (made at run time)")
                return script;
        }
        return nullptr;
    }
};

TEST_F(GUIGameSkin, AGameSkinThatDoesNotLoadIsReportedOnceAndALiveSkinStandsIn)
{
    const char* const missing = kMissing;
    PathNamePersistentManager files(2);
    GetBuiltinResourceManager().InitializeResources();
    LogCapture log;
    AddScript("GUISkinProbe");
    TakeCalls();
    GetGUIManager().Repaint();
    EXPECT_EQ(TakeCalls(), "GUISkinProbe.live:GameSkin (made at run time):15:15:15");
    GetGUIManager().Repaint();
    EXPECT_EQ(TakeCalls(), "GUISkinProbe.live:GameSkin (made at run time):15:15:15") << "the same skin, kept";
    EXPECT_EQ(1, log.Count(missing));
}

// A skin that goes (as a script's Destroy would take it) is looked up again:
// the miss is reported again and a new live skin stands in, never the dead one.
TEST_F(GUIGameSkin, AGameSkinThatGoesIsLookedUpAgainAndANewLiveSkinStandsIn)
{
    PathNamePersistentManager files(2);
    GetBuiltinResourceManager().InitializeResources();
    LogCapture log;
    AddScript("GUISkinProbe");
    GetGUIManager().Repaint();
    TakeCalls();
    Object* skin = FindRunTimeSkin();
    ASSERT_NE(skin, nullptr);
    const int first = skin->GetInstanceID();
    DestroyObjectHighLevel(skin);
    GetGUIManager().Repaint();
    EXPECT_EQ(TakeCalls(), "GUISkinProbe.live:GameSkin (made at run time):15:15:15");
    ASSERT_NE(FindRunTimeSkin(), nullptr);
    EXPECT_NE(FindRunTimeSkin()->GetInstanceID(), first);
    EXPECT_EQ(2, log.Count(kMissing));
}
