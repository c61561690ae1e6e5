// The on-screen keyboard: one delegate behind every script keyboard, its
// layout on the stand-in keyboard, and typing from the platform.

#include "PlatformDependent/iPhonePlayer/iPhoneKeyboard.h"

#include <gtest/gtest.h>

namespace
{

// Each test builds OnScreenKeyboard objects on the stack, drives them through their methods or the
// free functions the platform side calls, then checks the result on the shared delegate and the
// global visible, done and area queries. The delegate outlives the keyboard objects, so the
// fixture tears the views down after each test.
class KeyboardTest : public testing::Test
{
protected:
    void TearDown() override { DestroyKeyboardViews(); }
    // Dereferences without a check: the pointer is null until a keyboard has been constructed, so
    // call this only after that.
    static KeyboardDelegate& Delegate() { return *GetKeyboardDelegate(); }
};

TEST_F(KeyboardTest, ASingleLineFieldSitsOnTheKeyboardsTopEdge)
{
    OnScreenKeyboard keyboard("name", 1, false, false, false, true, "Your name");
    KeyboardDelegate& delegate = Delegate();
    EXPECT_TRUE(IsKeyboardVisible());
    EXPECT_FALSE(IsKeyboardDone());
    EXPECT_EQ(&delegate.textField, delegate.inputView);
    EXPECT_EQ(&delegate.fieldToolbar, delegate.toolbar);
    EXPECT_TRUE(delegate.fieldToolbar.inShellView);
    EXPECT_FALSE(delegate.fieldToolbar.hidden);
    EXPECT_EQ(Rectf(0, 480 - 216, 320, 216), GetKeyboardArea());
    // The toolbar's 48 points end where the keyboard begins: its top is 480 - 216 - 48 = 216, its
    // bottom 264.
    EXPECT_EQ(Rectf(0, 480 - 216 - 48, 320, 48), delegate.fieldToolbar.frame);
    EXPECT_EQ(234.0f, delegate.textField.frame.width);
    EXPECT_EQ(30.0f, delegate.textField.frame.height);
    EXPECT_EQ("name", delegate.textField.text);
    EXPECT_EQ("Your name", delegate.textField.placeholder);
    EXPECT_EQ(1, delegate.textField.autocorrectionType);
    EXPECT_EQ(1, delegate.textField.appearance);
}

TEST_F(KeyboardTest, AMultiLineViewIsAHundredPointsAboveItsToolbar)
{
    SetKeyboardScreenSize(480, 320);
    OnScreenKeyboard keyboard("", 0, true, true, true, false, "");
    KeyboardDelegate& delegate = Delegate();
    EXPECT_EQ(&delegate.textView, delegate.inputView);
    EXPECT_EQ(Rectf(0, 320 - 162, 480, 162), GetKeyboardArea());
    EXPECT_EQ(Rectf(0, 320 - 162 - 48, 480, 48), delegate.viewToolbar.frame);
    // 148 is the view's 100 points plus the toolbar's 48, so in landscape it spans 10 to 110 and
    // the toolbar 110 to 158.
    EXPECT_EQ(Rectf(0, 320 - 162 - 148, 480, 100), delegate.textView.frame);
    EXPECT_FALSE(delegate.textView.hidden);
    EXPECT_TRUE(delegate.textView.inShellView);
    EXPECT_TRUE(delegate.textView.secure);

    // The size changes between hiding and restoring, so the restore must lay out again for
    // portrait: the view's top moves from 10 to 116.
    HideKeyboardForRotation();
    EXPECT_TRUE(delegate.textView.hidden);
    EXPECT_TRUE(delegate.viewToolbar.hidden);
    SetKeyboardScreenSize(320, 480);
    RestoreKeyboardAfterRotation();
    EXPECT_FALSE(delegate.textView.hidden);
    EXPECT_EQ(Rectf(0, 480 - 216 - 148, 320, 100), delegate.textView.frame);
    EXPECT_TRUE(IsKeyboardVisible());
}

TEST_F(KeyboardTest, ASecondKeyboardHidesTheFirstAndBothReadOneDoneFlag)
{
    OnScreenKeyboard first("first", 0, true, false, false, false, "");
    OnScreenKeyboard second("second", 0, true, false, false, false, "");
    EXPECT_TRUE(IsKeyboardVisible());
    EXPECT_FALSE(IsKeyboardDone());
    EXPECT_EQ("second", Delegate().textField.text);
    // The first object holds no text of its own once the second has taken over the shared field.
    EXPECT_EQ("second", first.GetText());

    second.SetActive(false);
    EXPECT_TRUE(IsKeyboardDone());
    EXPECT_FALSE(IsKeyboardVisible());
    EXPECT_FALSE(Delegate().fieldToolbar.inShellView);
    EXPECT_EQ(Rectf(), GetKeyboardArea());
}

TEST_F(KeyboardTest, ReturnStoresTheTypedTextAndFinishes)
{
    OnScreenKeyboard keyboard("ab", 0, true, false, false, false, "");
    TypeIntoKeyboard("c");
    // Typing appends, and the two-byte é must come through whole.
    TypeIntoKeyboard("dé");
    PressKeyboardReturn();
    EXPECT_TRUE(IsKeyboardDone());
    EXPECT_FALSE(IsKeyboardVisible());
    EXPECT_EQ("abcdé", keyboard.GetText());
    EXPECT_EQ("abcdé", Delegate().text);

    // Hidden: typing goes nowhere.
    TypeIntoKeyboard("x");
    PressKeyboardReturn();
    EXPECT_EQ("abcdé", keyboard.GetText());

    // Text set while hidden has to reach the field on reactivation, which also clears the done
    // flag.
    keyboard.SetText("new");
    keyboard.SetActive(true);
    EXPECT_EQ("new", Delegate().textField.text);
    EXPECT_FALSE(IsKeyboardDone());
}

TEST_F(KeyboardTest, ALevelLoadHidesItAndNothingBreaksBeforeTheFirstKeyboard)
{
    // Must stay ahead of the first constructor: it checks that hiding and the queries cope with a
    // null delegate and don't create one.
    HideKeyboardIfCreated();
    EXPECT_EQ(nullptr, GetKeyboardDelegate());
    EXPECT_FALSE(IsKeyboardVisible());
    EXPECT_FALSE(IsKeyboardDone());

    OnScreenKeyboard keyboard("", 4, true, false, false, false, "");
    HideKeyboardIfCreated();
    EXPECT_TRUE(IsKeyboardDone());
    EXPECT_FALSE(IsKeyboardVisible());
}

TEST_F(KeyboardTest, AutorotationFlagsAreKeptForTheFourOrientations)
{
    SetKeyboardAutorotateTo(3, true);
    // 0 and 5 lie just outside the range 1 to 4, so both writes must be dropped and read back
    // false.
    SetKeyboardAutorotateTo(0, true);
    SetKeyboardAutorotateTo(5, true);
    for (int orientation = 0; orientation <= 5; ++orientation)
        EXPECT_EQ(orientation == 3, GetKeyboardAutorotateTo(orientation)) << orientation;
}

} // namespace
