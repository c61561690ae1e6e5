#pragma once
// The device-independent input state: every key code's held, went-down and
// went-up bits, the mouse, joystick positions, the text typed this frame, the
// GUI text field's flags, the quit request, and the named virtual axes that
// turn keys, mouse movement and joysticks into smoothed values in [-1, 1].
//
// This device has no keyboard, mouse or joystick: the touch layer drives the
// mouse through EmulateMouseWithTouches, which also feeds the GUI its mouse
// events. The axes are a project setting, stored with key names; the 17
// defaults only fill a new manager. Main thread only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <array>
#include <bitset>
#include <string>
#include <vector>

class InputManager;

enum
{
    // Codes 0 (no key) to 529.
    kKeyCodeCount = 530,
    kFirstMouseButtonKey = 323,
    kJoystickCount = 10,
    kJoystickAxisCount = 20,
};

// The key-name table, built once per process: the name of a code ("" when
// the code has none) and the code of a name (0 when no code has it).
const std::string& KeyCodeToName(int code);
int KeyNameToCode(const std::string& name);

class InputAxis
{
public:
    DECLARE_SERIALIZE(InputAxis)

    enum Type
    {
        kKeyOrButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
        kWindowShake = 3,
    };

    explicit InputAxis(const std::string& name = std::string());

    void SetupKeyAxis(int positive, int negative, int altPositive, int altNegative);
    void SetupButton(int positive, int altPositive);
    void SetupMouseAxis(int axis);
    void SetupWindowShakeAxis(int axis);
    void SetupJoystickAxis(int axis);

    // One frame of smoothing over deltaTime seconds.
    void Update(const InputManager& input, float deltaTime);

    std::string m_Name;
    std::string m_DescriptiveName;
    std::string m_DescriptiveNegativeName;
    int m_PositiveKey;
    int m_NegativeKey;
    int m_AltPositiveKey;
    int m_AltNegativeKey;
    int m_JoyNum;
    int m_Type;
    float m_Value;    // not stored
    float m_RawValue; // not stored
    int m_Axis;
    float m_Gravity;
    float m_Dead;
    float m_Sensitivity;
    bool m_Snap;
    bool m_Invert;

private:
    void UpdateKeys(const InputManager& input, float deltaTime);
    void UpdateJoystick(float position);
};

class InputManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()

public:
    typedef std::vector<InputAxis> Axes;

    InputManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // Loaded input starts from nothing held.
    void CheckConsistency() override;
    // Back to the 17 default axes.
    void Reset() override;

    // ---- Keys (callers keep codes in 0 to 529; others are ignored) ------------

    // Held, or went down this frame: a key pressed and released within one
    // frame still reads true in that frame.
    bool GetKey(int key) const;
    bool GetKeyDownThisFrame(int key) const;
    bool GetKeyUpThisFrame(int key) const;
    void SetKeyState(int key, bool down);
    // Any key of any axis of that name (case-sensitive); false for no such axis.
    bool GetButtonByName(const std::string& name) const;
    // 0 outside the 10 joysticks of 20 axes.
    float GetJoystickAxisValue(int joyNum, int axis) const;
    // Nothing on this device moves a joystick; tests and a future source do.
    void SetJoystickAxisValue(int joyNum, int axis, float value);

    // ---- Per frame -------------------------------------------------------------

    // Axes over the time manager's delta time (0 without one).
    void UpdateAxes();
    void UpdateAxes(float deltaTime);
    // Clears the went-down and went-up keys, the mouse delta, the window shake
    // and the text typed this frame.
    void EndFrame();
    // Everything back to rest: axis values, keys, joysticks, mouse delta, shake.
    void ClearAllInput();

    // ---- Plain state -------------------------------------------------------------

    Axes& GetAxes() { return m_Axes; }
    const Axes& GetAxes() const { return m_Axes; }
    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }
    const Vector3f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector3f& delta) { m_MouseDelta = delta; }
    const Vector2f& GetWindowShake() const { return m_WindowShake; }
    const std::string& GetInputString() const { return m_InputString; }
    void SetInputString(const std::string& text) { m_InputString = text; }
    const std::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const std::string& text) { m_CompositionString = text; }
    const Vector2f& GetTextFieldCursorPosition() const { return m_TextFieldCursorPosition; }
    void SetTextFieldCursorPosition(const Vector2f& position) { m_TextFieldCursorPosition = position; }
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool input) { m_TextFieldInput = input; }
    bool GetQuitRequested() const { return m_QuitRequested; }
    void SetQuitRequested(bool requested) { m_QuitRequested = requested; }

protected:
    ~InputManager() override;

private:
    void BuildDefaultAxes();
    static bool InRange(int key) { return key >= 0 && key < kKeyCodeCount; }

    Axes m_Axes;
    // Fixed sets: clearing them each frame costs no allocation.
    typedef std::bitset<kKeyCodeCount> KeySet;
    KeySet m_KeysHeld;
    KeySet m_KeysDown;
    KeySet m_KeysUp;
    Vector3f m_MouseDelta; // z: the scroll wheel
    Vector2f m_MousePosition; // pixels, origin bottom left
    Vector2f m_WindowShake;
    std::array<std::array<float, kJoystickAxisCount>, kJoystickCount> m_JoystickPositions;
    std::string m_InputString;
    std::string m_CompositionString;
    Vector2f m_TextFieldCursorPosition;
    bool m_TextFieldInput;
    bool m_QuitRequested;
};

// The manager of context index 1; null before start-up.
InputManager& GetInputManager();
InputManager* GetInputManagerPtr();

// After the touch layer closed its input frame: mouse buttons 0 to 2 from
// the live touches, the mouse at the touches' average, and the GUI's mouse
// move, drag, down and up events.
void EmulateMouseWithTouches();
// Forgets the emulation's memory of the last frame (live count, position,
// button states); the touch layer's start-up calls it.
void ResetMouseEmulation();

// Fills the player loop's input hooks.
void InstallInputPlayerLoopHooks();
