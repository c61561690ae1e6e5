#pragma once
// The on-screen keyboard. One process-wide delegate owns a single-line text
// field in a toolbar and a multi-line text view with its own toolbar; every
// script keyboard (OnScreenKeyboard, which only remembers its options) drives
// that one delegate, so only one keyboard shows at a time and all script
// keyboards read its one done flag.
//
// The views here are records of what the platform's would hold (frame,
// hidden, in the shell's view, text, settings). The platform's keyboard is a
// stand-in: when an input view becomes first responder it announces a
// keyboard of 320 x 216 points (480 x 162 in landscape) at the bottom of the
// screen, and the delegate lays its toolbar out on the keyboard's top edge.
// Typing and Return come from the platform input while it shows. Main thread
// only; a script keyboard may be destroyed on any thread and then frees only
// its own record.

#include "Runtime/Math/Rect.h"

#include <string>

struct KeyboardView
{
    Rectf frame;
    bool hidden = false;
    bool inShellView = false;
    bool firstResponder = false;
    std::string text;
    std::string placeholder;
    int keyboardType = 0;
    int autocorrectionType = 0; // 0 default, 1 no
    bool secure = false;
    int appearance = 0;         // 0 default, 1 alert
};

struct KeyboardDelegate
{
    std::string text;
    KeyboardView textView;
    KeyboardView textField;
    KeyboardView* inputView = nullptr; // none before the first show
    KeyboardView viewToolbar;
    KeyboardView fieldToolbar;
    KeyboardView* toolbar = nullptr;
    bool multiline = false;
    bool active = false;
    bool done = false;
    bool visible = false;
};

// Creates the delegate and its views once; later calls do nothing.
void CreateKeyboardViews();
// Null before CreateKeyboardViews.
KeyboardDelegate* GetKeyboardDelegate();
void ShowKeyboard(int type, bool autocorrection, bool multiline, bool secure, bool alert,
                  const std::string& placeholder);
void HideKeyboard();
// For level loads: hides the keyboard when the delegate exists.
void HideKeyboardIfCreated();
bool IsKeyboardVisible();
bool IsKeyboardDone();
void HideKeyboardForRotation();
void RestoreKeyboardAfterRotation();
// Where the keyboard covers the screen, in points; empty while hidden.
Rectf GetKeyboardArea();
// Orientations 1 to 4 the keyboard may turn to.
void SetKeyboardAutorotateTo(int orientation, bool allowed);
bool GetKeyboardAutorotateTo(int orientation);

// The platform's typing while the keyboard shows: text goes into the input
// view; Return finishes the keyboard, as its done button does.
void TypeIntoKeyboard(const std::string& text);
void PressKeyboardReturn();

// The screen in points, for the stand-in keyboard's size and place; the
// shell sets it with the surface (320 x 480 until then).
void SetKeyboardScreenSize(float width, float height);

// Tests: the delegate, its views and the process-wide flags as at start.
void DestroyKeyboardViews();

class OnScreenKeyboard
{
public:
    // Shows the keyboard at once with text as its content.
    OnScreenKeyboard(const std::string& text, int keyboardType, bool autocorrection, bool multiline, bool secure,
                     bool alert, const std::string& placeholder);

    // true: shows with the delegate's current text; false: hides.
    void SetActive(bool active);
    void SetText(const std::string& text);
    std::string GetText() const;

private:
    int m_KeyboardType;
    std::string m_Placeholder;
    bool m_Autocorrection;
    bool m_Multiline;
    bool m_Secure;
    bool m_Alert;
};
