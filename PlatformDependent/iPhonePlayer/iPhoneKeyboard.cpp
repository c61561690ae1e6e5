/*
 * Drives one shared keyboard record through showing, typing, rotation and hiding. ShowKeyboard
 * picks the text view or the text field with its toolbar and makes it first responder, which calls
 * KeyboardDidShow at once to lay out the views and mark them visible; HideKeyboard undoes this and
 * raises the done flag. Text is copied from the delegate into the input view on each show, and
 * comes back only through Return or GetText. Script keyboards hold just their options and act on
 * this same state.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneKeyboard.h"

#include <memory>

// Sections: state - the platform's keyboard - notifications - show and hide
// - typing - script keyboards.

namespace
{

// ---- State -------------------------------------------------------------------

std::unique_ptr<KeyboardDelegate> s_Delegate;
Rectf s_KeyboardArea;
// Indexed by orientation 1 to 4; element 0 is not used.
bool s_Autorotate[5] = {true, false, false, false, false};
float s_ScreenWidth = 320.0f, s_ScreenHeight = 480.0f;

const float kToolbarHeight = 48.0f;
const float kTextViewHeight = 100.0f;
// The done button and the margins beside the text field.
const float kFieldInset = 36.0f + 50.0f;

// ---- The platform's keyboard ----------------------------------------------------

// What the keyboard-did-show notification carries.
struct KeyboardShowInfo
{
    float centerX, centerY;
    float width, height;
};

void KeyboardDidShow(const KeyboardShowInfo* info);
void KeyboardWillHide();

// The stand-in keyboard: portrait 320 x 216, landscape 480 x 162, at the bottom.
void BecomeFirstResponder(KeyboardView& view)
{
    view.firstResponder = true;
    // A square screen counts as portrait, since only a width greater than the height selects the
    // landscape size.
    bool landscape = s_ScreenWidth > s_ScreenHeight;
    float width = landscape ? 480.0f : 320.0f;
    float height = landscape ? 162.0f : 216.0f;
    KeyboardShowInfo info = {s_ScreenWidth / 2.0f, s_ScreenHeight - height / 2.0f, width, height};
    KeyboardDidShow(&info);
}

void ResignFirstResponder(KeyboardView& view)
{
    // Without this test, resigning a view that never answered would run the hide notification and
    // clear the state of a keyboard it does not own.
    if (!view.firstResponder)
        return;
    view.firstResponder = false;
    KeyboardWillHide();
}

// ---- Notifications ----------------------------------------------------------------

void KeyboardDidShow(const KeyboardShowInfo* info)
{
    KeyboardDelegate* delegate = s_Delegate.get();
    // ShowKeyboard assigns inputView and toolbar together, so testing inputView covers the toolbar
    // used below.
    if (info == nullptr || delegate == nullptr || delegate->inputView == nullptr)
        return;
    // The notification gives a centre. On a 320 x 480 screen the centre (160, 372) and size 320 x
    // 216 give left 0 and top 264; the toolbar then sits at y 216, and a multi-line text view at y
    // 116.
    float left = info->centerX - info->width / 2.0f;
    float top = info->centerY - info->height / 2.0f;
    s_KeyboardArea = Rectf(left, top, info->width, info->height);
    // The application frame is the whole screen here, so the status bar
    // correction is 0.
    const float statusBarCorrection = 0.0f;
    if (delegate->multiline)
    {
        delegate->toolbar->frame = Rectf(0.0f, top - kToolbarHeight, info->width, kToolbarHeight);
        delegate->textView.frame = Rectf(0.0f, top - kToolbarHeight - kTextViewHeight, info->width, kTextViewHeight);
        delegate->textView.hidden = false;
    }
    else
    {
        delegate->toolbar->frame =
            Rectf(0.0f, top - kToolbarHeight - statusBarCorrection, info->width, kToolbarHeight);
        // A 320-point keyboard leaves 320 - 86 = 234 points for the field.
        delegate->textField.frame.width = info->width - kFieldInset;
    }
    delegate->toolbar->hidden = false;
    delegate->active = true;
    delegate->visible = true;
}

void KeyboardWillHide()
{
    // Cleared before the delegate check, so the area is empty after a hide even when no delegate
    // exists.
    s_KeyboardArea = Rectf();
    KeyboardDelegate* delegate = s_Delegate.get();
    if (delegate == nullptr || delegate->inputView == nullptr)
        return;
    delegate->toolbar->hidden = true;
    delegate->active = false;
    delegate->visible = false;
}

void ApplySettings(KeyboardView& view, int type, bool autocorrection, bool secure, bool alert)
{
    view.keyboardType = type;
    view.autocorrectionType = autocorrection ? 0 : 1;
    view.secure = secure;
    view.appearance = alert ? 1 : 0;
}

// The done buttons and the text field's return key.
void FinishWithText(const std::string& text)
{
    // Stored before hiding because HideKeyboard does not copy the view's text, and the next show
    // refills the view from the delegate.
    s_Delegate->text = text;
    HideKeyboard();
}

} // namespace

// ---- Show and hide -------------------------------------------------------------------

void CreateKeyboardViews()
{
    if (s_Delegate != nullptr)
        return;
    s_Delegate.reset(new KeyboardDelegate());
    KeyboardDelegate& delegate = *s_Delegate;
    delegate.textView.frame = Rectf(0.0f, 480.0f, 480.0f, 30.0f);
    delegate.textView.hidden = true;
    delegate.viewToolbar.frame = Rectf(0.0f, 160.0f, 320.0f, 64.0f);
    delegate.viewToolbar.hidden = true;
    delegate.textField.frame = Rectf(0.0f, 0.0f, 480.0f, 30.0f);
    delegate.fieldToolbar.frame = Rectf(0.0f, 160.0f, 320.0f, 64.0f);
    delegate.fieldToolbar.hidden = true;
}

KeyboardDelegate* GetKeyboardDelegate()
{
    return s_Delegate.get();
}

void ShowKeyboard(int type, bool autocorrection, bool multiline, bool secure, bool alert,
                  const std::string& placeholder)
{
    CreateKeyboardViews();
    KeyboardDelegate& delegate = *s_Delegate;
    // Has to come before the fields below change: HideKeyboard uses the old multiline flag, input
    // view and toolbar to take the previous views out of the shell's view.
    if (delegate.active)
        HideKeyboard();
    delegate.multiline = multiline;
    if (multiline)
    {
        delegate.textView.text = delegate.text;
        ApplySettings(delegate.textView, type, autocorrection, secure, alert);
        delegate.inputView = &delegate.textView;
        delegate.toolbar = &delegate.viewToolbar;
        delegate.textView.inShellView = true;
        delegate.viewToolbar.inShellView = true;
    }
    else
    {
        delegate.textField.placeholder = placeholder;
        delegate.textField.text = delegate.text;
        ApplySettings(delegate.textField, type, autocorrection, secure, alert);
        delegate.inputView = &delegate.textField;
        delegate.toolbar = &delegate.fieldToolbar;
        // The toolbar holds the text field.
        delegate.fieldToolbar.inShellView = true;
    }
    BecomeFirstResponder(*delegate.inputView);
    // Reset here because the HideKeyboard call above may have set it, and a keyboard now showing
    // is not done.
    delegate.done = false;
    delegate.active = true;
}

void HideKeyboard()
{
    if (s_Delegate == nullptr)
        return;
    // ResignFirstResponder runs this again when the view is first responder; the repeat only
    // writes the same values. The direct call covers a view that has already resigned.
    KeyboardWillHide();
    KeyboardDelegate& delegate = *s_Delegate;
    if (delegate.inputView != nullptr)
    {
        ResignFirstResponder(*delegate.inputView);
        // Only the text view was placed in the shell's view by itself; the text field leaves with
        // its toolbar.
        if (delegate.multiline)
            delegate.inputView->inShellView = false;
    }
    if (delegate.toolbar != nullptr)
        delegate.toolbar->inShellView = false;
    // Set whenever the delegate exists, even if no keyboard was showing.
    delegate.done = true;
}

void HideKeyboardIfCreated()
{
    if (s_Delegate != nullptr)
        HideKeyboard();
}

bool IsKeyboardVisible()
{
    return s_Delegate != nullptr && s_Delegate->visible;
}

bool IsKeyboardDone()
{
    return s_Delegate != nullptr && s_Delegate->done;
}

void HideKeyboardForRotation()
{
    // KeyboardDidShow sets visible only after its null checks, so a visible keyboard has an input
    // view and a toolbar to use here.
    if (!IsKeyboardVisible())
        return;
    if (s_Delegate->multiline)
        s_Delegate->inputView->hidden = true;
    // The visible flag stays true, because RestoreKeyboardAfterRotation returns early without it.
    s_Delegate->toolbar->hidden = true;
}

void RestoreKeyboardAfterRotation()
{
    if (!IsKeyboardVisible())
        return;
    KeyboardDelegate& delegate = *s_Delegate;
    if (delegate.multiline)
        delegate.inputView->hidden = false;
    delegate.toolbar->hidden = false;
    // Answering again makes the platform announce the keyboard anew, so the
    // layout follows the new orientation.
    ResignFirstResponder(*delegate.inputView);
    // Lays out from the stored screen size, so SetKeyboardScreenSize must have received the new
    // size by now. The done flag is untouched, since the resign above goes through
    // KeyboardWillHide and not HideKeyboard.
    BecomeFirstResponder(*delegate.inputView);
}

Rectf GetKeyboardArea()
{
    return s_KeyboardArea;
}

void SetKeyboardAutorotateTo(int orientation, bool allowed)
{
    if (orientation >= 1 && orientation <= 4)
        s_Autorotate[orientation] = allowed;
}

bool GetKeyboardAutorotateTo(int orientation)
{
    return orientation >= 1 && orientation <= 4 && s_Autorotate[orientation];
}

// Does not move a keyboard already showing; the size counts from the next time a view becomes
// first responder.
void SetKeyboardScreenSize(float width, float height)
{
    s_ScreenWidth = width;
    s_ScreenHeight = height;
}

void DestroyKeyboardViews()
{
    // Pointers obtained earlier from GetKeyboardDelegate dangle after this.
    s_Delegate.reset();
    s_KeyboardArea = Rectf();
    for (int i = 1; i <= 4; ++i)
        s_Autorotate[i] = false;
    s_ScreenWidth = 320.0f;
    s_ScreenHeight = 480.0f;
}

// ---- Typing ---------------------------------------------------------------------------

void TypeIntoKeyboard(const std::string& text)
{
    // Appends to the view alone; the delegate's text stays as it was until Return or GetText
    // copies it over.
    if (IsKeyboardVisible())
        s_Delegate->inputView->text += text;
}

void PressKeyboardReturn()
{
    if (IsKeyboardVisible())
        FinishWithText(s_Delegate->inputView->text);
}

// ---- Script keyboards ------------------------------------------------------------------

OnScreenKeyboard::OnScreenKeyboard(const std::string& text, int keyboardType, bool autocorrection, bool multiline,
                                   bool secure, bool alert, const std::string& placeholder)
    : m_KeyboardType(keyboardType), m_Placeholder(placeholder), m_Autocorrection(autocorrection),
      m_Multiline(multiline), m_Secure(secure), m_Alert(alert)
{
    // The order matters: the delegate must exist before its text is set, and the text must be set
    // before SetActive, because ShowKeyboard copies it into the view.
    CreateKeyboardViews();
    s_Delegate->text = text;
    SetActive(true);
}

void OnScreenKeyboard::SetActive(bool active)
{
    if (active)
        ShowKeyboard(m_KeyboardType, m_Autocorrection, m_Multiline, m_Secure, m_Alert, m_Placeholder);
    else
        HideKeyboard();
}

void OnScreenKeyboard::SetText(const std::string& text)
{
    CreateKeyboardViews();
    KeyboardView& view = m_Multiline ? s_Delegate->textView : s_Delegate->textField;
    view.text = text;
    // Written to both places so that an empty text takes effect: GetText falls back to the
    // delegate's text when the view is empty and would otherwise return the old one.
    s_Delegate->text = text;
}

std::string OnScreenKeyboard::GetText() const
{
    if (s_Delegate == nullptr)
        return std::string();
    const KeyboardView& view = m_Multiline ? s_Delegate->textView : s_Delegate->textField;
    // Although const, this updates the shared delegate, so a later show starts with the text read
    // here. With an empty view and "ab" in the delegate, the result is "ab".
    if (!view.text.empty())
        s_Delegate->text = view.text;
    return s_Delegate->text;
}
