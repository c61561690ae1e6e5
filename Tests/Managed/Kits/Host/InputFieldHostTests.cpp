// The keyboard text field in the embedded host, behind the UI input manager
// with the text fixture's font (ASCII only): tapped by scripted touches
// through the ray test against its collider and typed by scripted keyboard
// lines, frame by frame (Scripts/InputFieldChecks.cs).

#include <gtest/gtest.h>

#include <string>

#include "PlatformDependent/iPhonePlayer/iPhoneKeyboard.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Kits/Host/KitFixtureTest.h"
#include "Tests/Managed/Kits/Host/KitSounds.h"
#include "Tests/Managed/Kits/Host/KitTouchScene.h"

namespace
{

const double kFieldFrame = 1.0 / 30.0;

// A tap on the field at the centre of the screen in frames 1 and 2.
std::string FieldTap()
{
    return KitTouch(1, "began", 240, 160) + KitTouch(2, "ended", 240, 160);
}

class InputField : public KitFixtureTest
{
protected:
    void SetUp() override
    {
        KitFixtureTest::SetUp();
        m_Scene.Install(m_Time, kScreenWidth, kScreenHeight);
        m_Sounds.Install(m_Made);
        MakeFirstPassScript("SpriteInputField");
    }

    // The font definition (2) and the material (4) of the text fixture;
    // the field started by one frame.
    void StartField(int maxLength, bool secure)
    {
        OpenFixture("text.assets", 4);
        m_Overflow = KitSounds::AddSpeaker(*MakeGameObject("Overflow"), m_Made);
        ASSERT_NE(nullptr, m_Overflow);
        MonoBoolean secureFlag = secure;
        void* arguments[] = {ObjectToMonoObject(Load(2)), ObjectToMonoObject(Load(4)),
                             ObjectToMonoObject(&MakeCamera(true)), ObjectToMonoObject(m_Overflow), &maxLength,
                             &secureFlag};
        ASSERT_EQ("", Check("MakeField", arguments));
        StepFrame(kFieldFrame);
    }

    void TearDown() override
    {
        EXPECT_EQ("", Check("ReleaseMeshes"));
        KitFixtureTest::TearDown();
        m_Scene.Remove();
        m_Sounds.Remove();
    }

    void Play(const std::string& lines, int frames) { PlayInput(lines, frames, kFieldFrame); }

    static std::string Check(const char* method, void** arguments = nullptr)
    {
        return Run("InputFieldChecks", method, arguments);
    }

    static const KeyboardView* InputView()
    {
        KeyboardDelegate* keyboard = GetKeyboardDelegate();
        return keyboard != nullptr ? keyboard->inputView : nullptr;
    }

    KitTouchScene m_Scene;
    KitSounds m_Sounds;
    AudioSource* m_Overflow = nullptr;
};

TEST_F(InputField, AScriptedTapOpensASingleLineKeyboardAndShowsTheCaret)
{
    StartField(0, false);
    Play(FieldTap(), 3);
    EXPECT_EQ("", Check("Focused"));
    EXPECT_TRUE(IsKeyboardVisible());
    ASSERT_NE(nullptr, InputView());
    EXPECT_EQ(&GetKeyboardDelegate()->textField, InputView()) << "the single-line view";
}

// "héllo😀": the font lacks é and the emoji; the field's text and its
// commit keep them, and the caret stands after the last glyph shown.
TEST_F(InputField, TextTheFontLacksReachesTheTextAndTheCommitIntact)
{
    StartField(0, false);
    Play(FieldTap() + KitTyped(3, "h\\u00e9llo\\ud83d\\ude00"), 4);
    const std::string typed = "h\xC3\xA9llo\xF0\x9F\x98\x80";
    EXPECT_EQ(typed, Check("Text"));
    EXPECT_EQ("commits: changes:1", Check("Heard")) << "no commit while focused";
    int shown = 4;
    void* arguments[] = {&shown};
    EXPECT_EQ("", Check("CaretAfterTheLastGlyphShown", arguments));
    Play(KitReturn(1), 2);
    EXPECT_EQ("commits:" + typed + " ", Check("Heard").substr(0, 9 + typed.size()));
    EXPECT_EQ("", Check("FocusEnded"));
    EXPECT_FALSE(IsKeyboardVisible());
}

TEST_F(InputField, AMaximumLengthKeepsTheFirstCharactersWithTheOverflowSoundAndNoHandler)
{
    StartField(5, false);
    Play(FieldTap() + KitTyped(3, "abcdef"), 4);
    EXPECT_EQ("abcde", Check("Text"));
    EXPECT_EQ("commits: changes:0", Check("Heard"));
    EXPECT_EQ(1u, m_Overflow->GetOneShots().size()) << "the overflow sound";
}

TEST_F(InputField, AMaximumLengthCutsNoPairInHalf)
{
    StartField(5, false);
    Play(FieldTap() + KitTyped(3, "abcd") + KitTyped(4, "\\ud83d\\ude00"), 5);
    EXPECT_EQ("abcd", Check("Text"));
    EXPECT_EQ("commits: changes:1", Check("Heard")) << "only \"abcd\" changed it";
    EXPECT_EQ(1u, m_Overflow->GetOneShots().size());
}

TEST_F(InputField, ALineBreakEndsASingleLineFieldWithOneCommit)
{
    StartField(0, false);
    Play(FieldTap() + KitTyped(3, "a\\nb"), 6);
    EXPECT_EQ("ab", Check("Text")) << "the break dropped";
    EXPECT_EQ("commits:ab changes:1", Check("Heard"));
    EXPECT_EQ("", Check("FocusEnded"));
    EXPECT_FALSE(IsKeyboardVisible());
}

TEST_F(InputField, ASecureFieldShowsAMaskAndLogsNoneOfItsText)
{
    LogCapture log;
    StartField(0, true);
    Play(FieldTap() + KitTyped(3, "s3cr\\u00e9t") + KitReturn(4), 5);
    EXPECT_EQ("s3cr\xC3\xA9t", Check("Text")) << "the field keeps the text";
    EXPECT_EQ("******", Check("LabelText"));
    EXPECT_EQ(0, log.Count("s3cr"));
}

// The edit-time refresh runs outside play only.
TEST_F(InputField, OutsidePlayTheOutlineRefreshesTheTextAreaFromItsMargins)
{
    StartField(0, false);
    SetWorldPlaying(false);
    EXPECT_EQ("", Check("EditTimeMarginsMoveTheOutlinedTextArea"));
    SetWorldPlaying(true);
}

} // namespace
