/*
 * Keeps the state of keys, mouse, joysticks and window shake, and turns it into named axis values
 * once per frame. Setters record raw state, UpdateAxes lets every axis read it back through the
 * manager, and EndFrame then wipes the one-frame parts, so that order has to hold within a frame.
 * Touches are translated into mouse buttons, position and GUI events through the same setters,
 * with a process-wide record of the previous frame. Keys are integers in memory and names in
 * stored data, joined by a lookup table built once. The player loop reaches the manager through
 * installed hooks.
 */
#include "Runtime/Input/InputManager.h"

#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <map>

// Sections: key names - axes - stored form - the manager - mouse emulation -
// player loop hooks.

// ---- Key names ------------------------------------------------------------------

namespace
{

// Two-way map between key codes and names. Only codeToName is filled by hand; nameToCode is
// derived from it at the end of the constructor, so a new key has to be added before that step.
struct KeyNameTable
{
    std::map<int, std::string> codeToName;
    std::map<std::string, int> nameToCode;

    KeyNameTable()
    {
        AddNamedKeys();
        // Printable codes use their own character as the name, so 48 is "0". Code 37 is left
        // without a name, as are 65 to 90: letters are known by their lower-case codes only, "a"
        // being 97.
        for (int code = 33; code <= 64; ++code)
            if (code != 37)
                codeToName[code] = std::string(1, static_cast<char>(code));
        for (int code = 91; code <= 122; ++code)
            codeToName[code] = std::string(1, static_cast<char>(code));
        for (int n = 0; n < 96; ++n)
            codeToName[160 + n] = FormatString("world %d", n);
        for (int n = 0; n < 10; ++n)
            codeToName[256 + n] = FormatString("[%d]", n);
        for (int n = 1; n <= 15; ++n)
            codeToName[281 + n] = FormatString("f%d", n);
        for (int n = 0; n < 7; ++n)
            codeToName[kFirstMouseButtonKey + n] = FormatString("mouse %d", n);
        for (int button = 0; button < 20; ++button)
            codeToName[330 + button] = FormatString("joystick button %d", button);
        // Each joystick owns a block of 20 codes after the unnumbered block at 330. Joystick 2,
        // button 3 is 330 + 40 + 3 = 373.
        for (int joystick = 1; joystick < kJoystickCount; ++joystick)
            for (int button = 0; button < 20; ++button)
                codeToName[330 + 20 * joystick + button] = FormatString("joystick %d button %d", joystick, button);

        // The map is walked in ascending code order and emplace keeps the first entry, so if two
        // codes ever shared a name, the name would resolve to the lower code.
        for (const auto& entry : codeToName)
            nameToCode.emplace(entry.second, entry.first);
    }

    void AddNamedKeys()
    {
        static const struct
        {
            int code;
            const char* name;
        } kNamed[] = {
            {8, "backspace"}, {9, "tab"}, {12, "clear"}, {13, "return"}, {19, "pause"}, {27, "escape"},
            {32, "space"}, {127, "delete"}, {266, "[.]"}, {267, "[/]"}, {268, "[*]"}, {269, "[-]"},
            {270, "[+]"}, {271, "enter"}, {272, "equals"}, {273, "up"}, {274, "down"}, {275, "right"},
            {276, "left"}, {277, "insert"}, {278, "home"}, {279, "end"}, {280, "page up"},
            {281, "page down"}, {300, "numlock"}, {301, "caps lock"}, {302, "scroll lock"},
            {303, "right shift"}, {304, "left shift"}, {305, "right ctrl"}, {306, "left ctrl"},
            {307, "right alt"}, {308, "left alt"}, {309, "right cmd"}, {310, "left cmd"},
            {311, "left super"}, {312, "right super"}, {313, "alt gr"}, {314, "compose"}, {315, "help"},
            {316, "print screen"}, {317, "sys req"}, {318, "break"}, {319, "menu"}, {320, "power"},
            {321, "euro"}, {322, "undo"},
        };
        for (const auto& key : kNamed)
            codeToName[key.code] = key.name;
    }
};

const KeyNameTable& GetKeyNames()
{
    // Built on the first call and constant afterwards, so references to its strings stay valid for
    // the callers of KeyCodeToName.
    static const KeyNameTable table;
    return table;
}

} // namespace

// Gives an empty name for a code the table lacks. The result is a reference to static storage,
// never to a temporary.
const std::string& KeyCodeToName(int code)
{
    static const std::string kNoName;
    const KeyNameTable& table = GetKeyNames();
    auto found = table.codeToName.find(code);
    return found != table.codeToName.end() ? found->second : kNoName;
}

// Matching is exact and case-sensitive. An unknown name gives 0, the value the axes use for "no
// key assigned".
int KeyNameToCode(const std::string& name)
{
    const KeyNameTable& table = GetKeyNames();
    auto found = table.nameToCode.find(name);
    return found != table.nameToCode.end() ? found->second : 0;
}

// ---- Axes -----------------------------------------------------------------------------

InputAxis::InputAxis(const std::string& name)
    : m_Name(name), m_PositiveKey(0), m_NegativeKey(0), m_AltPositiveKey(0), m_AltNegativeKey(0), m_JoyNum(0),
      m_Type(kKeyOrButton), m_Value(0.0f), m_RawValue(0.0f), m_Axis(0), m_Gravity(0.0f), m_Dead(0.001f),
      m_Sensitivity(0.1f), m_Snap(false), m_Invert(false)
{
}

// With a sensitivity of 3 a held key takes a third of a second to go from 0 to 1, and a gravity of
// 3 brings it back in the same time.
void InputAxis::SetupKeyAxis(int positive, int negative, int altPositive, int altNegative)
{
    m_PositiveKey = positive;
    m_NegativeKey = negative;
    m_AltPositiveKey = altPositive;
    m_AltNegativeKey = altNegative;
    m_Type = kKeyOrButton;
    m_Gravity = 3.0f;
    m_Sensitivity = 3.0f;
    m_Snap = true;
}

// The large rates make the axis act as a switch: at a frame time of 0.016 the step is 16, which
// UpdateKeys clamps to 1 at once, and release drops to 0 just as fast.
void InputAxis::SetupButton(int positive, int altPositive)
{
    m_PositiveKey = positive;
    m_AltPositiveKey = altPositive;
    m_NegativeKey = 0;
    m_AltNegativeKey = 0;
    m_Type = kKeyOrButton;
    m_Gravity = 1000.0f;
    m_Sensitivity = 1000.0f;
    m_Snap = false;
}

// Axis 0 reads x, 1 reads y and any other number z, which the default scroll wheel axis uses. A
// movement of 10 gives a value of 1.
void InputAxis::SetupMouseAxis(int axis)
{
    m_Type = kMouseMovement;
    m_Axis = axis;
    m_Dead = 0.0f;
    m_Sensitivity = 0.1f;
}

void InputAxis::SetupWindowShakeAxis(int axis)
{
    m_Type = kWindowShake;
    m_Axis = axis;
    m_Dead = 0.0f;
    m_Sensitivity = 0.1f;
}

void InputAxis::SetupJoystickAxis(int axis)
{
    m_Type = kJoystickAxis;
    m_Axis = axis;
    m_Sensitivity = 1.0f;
    // Measured after sensitivity is applied, since UpdateJoystick scales the position first.
    m_Dead = 0.19f;
    m_Gravity = 0.0f;
    m_Snap = false;
    m_Invert = false;
}

// Moves m_Value gradually towards the pressed side, while m_RawValue jumps straight to -1, 0 or 1.
// With both sides pressed the raw value is 0 and m_Value stays where it was.
void InputAxis::UpdateKeys(const InputManager& input, float deltaTime)
{
    bool positive = input.GetKey(m_PositiveKey) || input.GetKey(m_AltPositiveKey);
    bool negative = input.GetKey(m_NegativeKey) || input.GetKey(m_AltNegativeKey);
    if (positive && negative)
        m_RawValue = 0.0f;
    else if (positive)
    {
        // Snapping spends this frame on the jump to 0; the climb begins with the next update.
        if (m_Snap && m_Value < 0.0f)
            m_Value = 0.0f;
        else
        {
            // Coming back from the other side is helped by gravity.
            m_Value += deltaTime * m_Sensitivity;
            // Without snap, from -0.5 with both rates at 3 and a frame of 0.1: sensitivity gives
            // -0.2, still negative, so gravity adds 0.3 and the value ends at 0.1.
            if (m_Value < 0.0f)
                m_Value += deltaTime * m_Gravity;
        }
        m_Value = std::min(m_Value, 1.0f);
        m_RawValue = 1.0f;
    }
    else if (negative)
    {
        if (m_Snap && m_Value > 0.0f)
            m_Value = 0.0f;
        else
        {
            m_Value -= deltaTime * m_Sensitivity;
            if (m_Value > 0.0f)
                m_Value -= deltaTime * m_Gravity;
        }
        m_Value = std::max(m_Value, -1.0f);
        m_RawValue = -1.0f;
    }
    else
    {
        m_RawValue = 0.0f;
        // Zero gravity means the axis keeps its last value after the keys are released.
        if (m_Gravity != 0.0f)
        {
            // The max and min below stop the fall at 0; otherwise a long frame would carry the
            // value over to the other side.
            float fall = deltaTime * m_Gravity;
            if (m_Value > 0.0f)
                m_Value = std::max(m_Value - fall, 0.0f);
            else if (m_Value < 0.0f)
                m_Value = std::min(m_Value + fall, 0.0f);
        }
    }
}

// Rescales what lies outside the dead zone so the output starts from 0 at its edge instead of
// jumping. With a dead zone of 0.19 and sensitivity 1, position 0.5 gives 0.31 / 0.81, about 0.38,
// and 1 still gives 1. The raw value ignores dead zone and sensitivity.
void InputAxis::UpdateJoystick(float position)
{
    m_RawValue = position;
    float value = position * m_Sensitivity;
    if (value > 1.0f)
        m_Value = 1.0f;
    else if (value < -1.0f)
        m_Value = -1.0f;
    else if (value > -m_Dead && value < m_Dead)
        m_Value = 0.0f;
    else if (value > 0.0f)
        m_Value = (value - m_Dead) / (1.0f - m_Dead);
    else
        m_Value = -((-value - m_Dead) / (1.0f - m_Dead));
}

// Key axes build on the previous m_Value, so an inverted one would ramp from the wrong sign if it
// were not flipped back first. The raw value needs no such step, because each case below writes it
// afresh.
void InputAxis::Update(const InputManager& input, float deltaTime)
{
    // The stored value stays inverted between frames; the update works on
    // the plain one.
    if (m_Invert)
        m_Value = -m_Value;
    switch (m_Type)
    {
    case kKeyOrButton:
        UpdateKeys(input, deltaTime);
        break;
    case kMouseMovement:
    {
        const Vector3f& delta = input.GetMouseDelta();
        m_RawValue = m_Axis == 0 ? delta.x : m_Axis == 1 ? delta.y : delta.z;
        // Not scaled by deltaTime, as the delta is already the movement of the whole frame, and
        // not clamped to the -1 to 1 range.
        m_Value = m_RawValue * m_Sensitivity;
        break;
    }
    case kJoystickAxis:
        UpdateJoystick(input.GetJoystickAxisValue(m_JoyNum, m_Axis));
        break;
    case kWindowShake:
        m_RawValue = m_Axis == 0 ? input.GetWindowShake().x : input.GetWindowShake().y;
        m_Value = m_RawValue * m_Sensitivity;
        break;
    default:
        break;
    }
    if (m_Invert)
    {
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
}

// ---- Stored form ---------------------------------------------------------------------

namespace
{

// The axis settings carry this flag in the type tree.
const TransferMetaFlags kAxisSettingFlag = 2048;

// Keys are stored by name. A field missing from a text source keeps the key.
template <class TransferFunction>
void TransferKeyName(TransferFunction& transfer, int& key, const char* name, TransferMetaFlags flags)
{
    // Starting from the current name is what preserves the key when the source has no such field:
    // the untouched name maps back to the same code.
    std::string keyName = KeyCodeToName(key);
    transfer.Transfer(keyName, name, flags);
    if constexpr (TransferFunction::IsReading())
        key = KeyNameToCode(keyName);
}

} // namespace

// The order of these calls is the order of the stored fields, so reordering them changes the
// layout. m_Value and m_RawValue are run-time state and are not stored.
template <class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_DescriptiveName, "descriptiveName");
    transfer.Transfer(m_DescriptiveNegativeName, "descriptiveNegativeName");
    TransferKeyName(transfer, m_NegativeKey, "negativeButton", kAxisSettingFlag);
    TransferKeyName(transfer, m_PositiveKey, "positiveButton", kAxisSettingFlag);
    TransferKeyName(transfer, m_AltNegativeKey, "altNegativeButton", kNoTransferFlags);
    TransferKeyName(transfer, m_AltPositiveKey, "altPositiveButton", kNoTransferFlags);
    transfer.Transfer(m_Gravity, "gravity");
    transfer.Transfer(m_Dead, "dead");
    transfer.Transfer(m_Sensitivity, "sensitivity", kAxisSettingFlag);
    transfer.Transfer(m_Snap, "snap");
    transfer.Transfer(m_Invert, "invert");
    // Restores alignment after the two bools, ahead of the integers.
    transfer.Align();
    transfer.TransferWithTypeName(m_Type, "type", "int", kAxisSettingFlag);
    transfer.TransferWithTypeName(m_Axis, "axis", "int");
    transfer.TransferWithTypeName(m_JoyNum, "joyNum", "int");
}

// The else is needed: with if constexpr it keeps the axis transfer from being instantiated at all
// for the remapping pass, which a plain return would not do.
template <class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The axes refer to no object.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
        transfer.Transfer(m_Axes, "m_Axes", kAxisSettingFlag);
}

IMPLEMENT_OBJECT_SERIALIZE(InputManager)

// ---- The manager -------------------------------------------------------------------

InputManager::InputManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode), m_MouseDelta(0.0f, 0.0f, 0.0f), m_MousePosition(0.0f, 0.0f),
      m_WindowShake(0.0f, 0.0f), m_TextFieldCursorPosition(0.0f, 0.0f), m_TextFieldInput(false),
      m_QuitRequested(false)
{
    GetKeyNames();
    BuildDefaultAxes();
    // The joystick positions are missing from the initializer list, so they get their starting
    // values here.
    for (auto& joystick : m_JoystickPositions)
        joystick.fill(0.0f);
}

InputManager::~InputManager() {}

// Dropping all input means a key that is physically down counts as up until SetKeyState reports it
// again.
void InputManager::CheckConsistency()
{
    Super::CheckConsistency();
    ClearAllInput();
}

void InputManager::Reset()
{
    Super::Reset();
    // BuildDefaultAxes only appends, so without this the defaults would be added a second time.
    m_Axes.clear();
    m_CompositionString.clear();
    BuildDefaultAxes();
}

void InputManager::BuildDefaultAxes()
{
    auto key = [](const char* name) { return KeyNameToCode(name); };
    // Use the returned reference before the next add, since growing the container may move the
    // axes.
    auto add = [this](const char* name) -> InputAxis& {
        m_Axes.emplace_back(name);
        return m_Axes.back();
    };
    add("Horizontal").SetupKeyAxis(key("right"), key("left"), key("d"), key("a"));
    add("Vertical").SetupKeyAxis(key("up"), key("down"), key("w"), key("s"));
    // A single emulated touch holds "mouse 0" and so presses Fire1; a second finger adds Fire2, a
    // third Fire3.
    add("Fire1").SetupButton(key("left ctrl"), key("mouse 0"));
    add("Fire2").SetupButton(key("left alt"), key("mouse 1"));
    add("Fire3").SetupButton(key("left cmd"), key("mouse 2"));
    add("Jump").SetupButton(key("space"), 0);
    add("Mouse X").SetupMouseAxis(0);
    add("Mouse Y").SetupMouseAxis(1);
    add("Mouse ScrollWheel").SetupMouseAxis(2);
    add("Window Shake X").SetupWindowShakeAxis(0);
    add("Window Shake Y").SetupWindowShakeAxis(1);
    // Names repeat on purpose of lookup: GetButtonByName checks every axis with a matching name,
    // so keyboard and joystick entries both count.
    add("Horizontal").SetupJoystickAxis(0);
    InputAxis& vertical = add("Vertical");
    vertical.SetupJoystickAxis(1);
    // A stick position of 1 on this axis is reported as -1.
    vertical.m_Invert = true;
    add("Fire1").SetupButton(key("joystick button 0"), 0);
    add("Fire2").SetupButton(key("joystick button 1"), 0);
    add("Fire3").SetupButton(key("joystick button 2"), 0);
    add("Jump").SetupButton(key("joystick button 3"), 0);
}

// Also true for a key pressed and released within one frame: its held bit is gone but its down bit
// lasts until EndFrame, so short taps are not lost.
bool InputManager::GetKey(int key) const
{
    return InRange(key) && (m_KeysHeld.test(key) || m_KeysDown.test(key));
}

bool InputManager::GetKeyDownThisFrame(int key) const
{
    return InRange(key) && m_KeysDown.test(key);
}

bool InputManager::GetKeyUpThisFrame(int key) const
{
    return InRange(key) && m_KeysUp.test(key);
}

// Edges are recorded only on a real change, so repeated down reports produce one press. A press
// and release in the same frame leave both the down and up bits set.
void InputManager::SetKeyState(int key, bool down)
{
    if (!InRange(key))
        return;
    bool held = m_KeysHeld.test(key);
    if (down && !held)
        m_KeysDown.set(key);
    else if (!down && held)
        m_KeysUp.set(key);
    m_KeysHeld.set(key, down);
}

// Any of the four keys of any axis with this name will do, whatever the axis type. An unknown name
// gives false.
bool InputManager::GetButtonByName(const std::string& name) const
{
    bool pressed = false;
    for (const InputAxis& axis : m_Axes)
        if (axis.m_Name == name)
            pressed = pressed || GetKey(axis.m_PositiveKey) || GetKey(axis.m_NegativeKey) ||
                      GetKey(axis.m_AltPositiveKey) || GetKey(axis.m_AltNegativeKey);
    return pressed;
}

float InputManager::GetJoystickAxisValue(int joyNum, int axis) const
{
    if (joyNum < 0 || joyNum >= kJoystickCount || axis < 0 || axis >= kJoystickAxisCount)
        return 0.0f;
    return m_JoystickPositions[joyNum][axis];
}

void InputManager::SetJoystickAxisValue(int joyNum, int axis, float value)
{
    if (joyNum >= 0 && joyNum < kJoystickCount && axis >= 0 && axis < kJoystickAxisCount)
        m_JoystickPositions[joyNum][axis] = value;
}

void InputManager::UpdateAxes()
{
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the delta is 0: key ramps stand still, while mouse, shake and
    // joystick axes, which ignore it, still update.
    UpdateAxes(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

void InputManager::UpdateAxes(float deltaTime)
{
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
}

// Has to run after everything that reads this frame's edges and deltas. Held keys, joystick
// positions and the mouse position carry over.
void InputManager::EndFrame()
{
    m_KeysDown.reset();
    m_KeysUp.reset();
    m_MouseDelta = Vector3f(0.0f, 0.0f, 0.0f);
    m_WindowShake = Vector2f(0.0f, 0.0f);
    m_InputString.clear();
}

// Sets no up bits, so a cleared key gives no release, not even when its release is reported later.
// The touch emulation's record is separate: a finger still down presses its button again on the
// next update.
void InputManager::ClearAllInput()
{
    for (InputAxis& axis : m_Axes)
        axis.m_Value = axis.m_RawValue = 0.0f;
    m_KeysHeld.reset();
    m_KeysDown.reset();
    m_KeysUp.reset();
    for (auto& joystick : m_JoystickPositions)
        joystick.fill(0.0f);
    m_MouseDelta = Vector3f(0.0f, 0.0f, 0.0f);
    m_WindowShake = Vector2f(0.0f, 0.0f);
}

// Requires that the manager exists; callers that can run without one use GetInputManagerPtr and
// test for null.
InputManager& GetInputManager()
{
    return *GetInputManagerPtr();
}

InputManager* GetInputManagerPtr()
{
    return static_cast<InputManager*>(GetManagerPtrFromContext(ManagerContext::kInputManager));
}

// ---- Mouse emulation ---------------------------------------------------------------

namespace
{

// What the emulation remembers between frames (process-wide).
struct MouseEmulation
{
    int previousLiveCount = 0;
    Vector2f lastPosition = Vector2f(0.0f, 0.0f);
    // Button state last sent to the GUI, not the manager's own. Only two buttons are tracked
    // because only those are sent as GUI events.
    bool buttonHeld[2] = {false, false};
};
MouseEmulation s_Mouse;

// Compared with a squared length, so it stands for a movement of 0.001.
const float kMinimumMoveSquared = 1e-6f;

// The number of fingers decides the buttons: two hold buttons 0 and 1, and going from two to one
// releases button 1 only. A button is released only if the previous count had covered it, so
// others are left alone.
void UpdateMouseButtons(InputManager& input, int liveCount)
{
    for (int button = 0; button < 3; ++button)
    {
        if (liveCount > button)
            input.SetKeyState(kFirstMouseButtonKey + button, true);
        else if (s_Mouse.previousLiveCount > button)
            input.SetKeyState(kFirstMouseButtonKey + button, false);
    }
    s_Mouse.previousLiveCount = liveCount;
}

void UpdateMousePosition(InputManager& input)
{
    unsigned count = GetActiveTouchCount();
    if (count == 0)
        return;
    Vector2f sum(0.0f, 0.0f);
    Touch touch;
    for (unsigned i = 0; i < count; ++i)
        if (GetTouch(i, touch))
            sum += touch.position;
    // The pointer sits at the mean of the touches: (100, 100) and (300, 100) give (200, 100). With
    // no touches it stays at its last place.
    Vector2f position = sum * (1.0f / static_cast<float>(count));
    Vector2f delta = position - s_Mouse.lastPosition;
    input.SetMousePosition(position);
    input.SetMouseDelta(Vector3f(delta.x, delta.y, 0.0f));
    s_Mouse.lastPosition = position;
}

InputEvent MakeMouseEvent(const InputManager& input, int liveCount)
{
    InputEvent event;
    ScreenManager* screen = GetScreenManagerPtr();
    float height = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
    // Flips y for the GUI: at a height of 1000, a y of 300 becomes 700.
    event.mousePosition = Vector2f(input.GetMousePosition().x, height - input.GetMousePosition().y);
    event.pressure = 1.0f;
    int clickCount = 1;
    Touch touch;
    // The highest tap count among the live touches wins, and it is never below 1.
    for (int i = 0; i < liveCount; ++i)
        if (GetTouch(static_cast<unsigned>(i), touch))
            clickCount = std::max(clickCount, static_cast<int>(touch.tapCount));
    event.clickCount = clickCount;
    return event;
}

// Queues movement ahead of button changes, reusing one event so that all share position and click
// count. Without a GUI manager buttonHeld stays as it was, so a change still in force is reported
// once one exists.
void QueueGUIMouseEvents(const InputManager& input, int liveCount)
{
    GUIManager* gui = GetGUIManagerPtr();
    if (gui == nullptr)
        return;
    InputEvent event = MakeMouseEvent(input, liveCount);
    const Vector3f& delta = input.GetMouseDelta();
    if (delta.x * delta.x + delta.y * delta.y + delta.z * delta.z > kMinimumMoveSquared)
    {
        event.type = InputEvent::kMouseMove;
        event.button = 0;
        if (input.GetKey(kFirstMouseButtonKey))
            event.type = InputEvent::kMouseDrag;
        // Tested second, so button 1 takes the drag when both are held.
        if (input.GetKey(kFirstMouseButtonKey + 1))
        {
            event.type = InputEvent::kMouseDrag;
            event.button = 1;
        }
        gui->QueueEvent(event);
    }
    for (int button = 0; button < 2; ++button)
    {
        bool held = input.GetKey(kFirstMouseButtonKey + button);
        if (held == s_Mouse.buttonHeld[button])
            continue;
        event.type = held ? InputEvent::kMouseDown : InputEvent::kMouseUp;
        event.button = button;
        gui->QueueEvent(event);
        s_Mouse.buttonHeld[button] = held;
    }
}

} // namespace

// The GUI step reads back the buttons, position and delta that the two steps before it stored, so
// it must come last. Call this ahead of UpdateAxes for the mouse axes to see the movement in the
// same frame.
void EmulateMouseWithTouches()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    int liveCount = GetLiveTouchCount();
    UpdateMouseButtons(*input, liveCount);
    UpdateMousePosition(*input);
    QueueGUIMouseEvents(*input, liveCount);
}

// Forgets the previous frame only; keys already held in the InputManager are not released by it.
void ResetMouseEmulation()
{
    s_Mouse = MouseEmulation();
}

// ---- Player loop hooks ----------------------------------------------------------------

namespace
{
// The cast is unchecked, so the hooks must be handed the InputManager itself.
InputManager& AsInputManager(Object& manager)
{
    return static_cast<InputManager&>(manager);
}
} // namespace

// processInput has to be called before nextFrame in each frame, as EndFrame zeroes the deltas the
// axes read. Touch emulation is not part of these hooks and needs its own call.
void InstallInputPlayerLoopHooks()
{
    PlayerLoopSeams::Input& input = GetPlayerLoopSeams().input;
    input.getPointerPosition = [](Object& manager) { return AsInputManager(manager).GetMousePosition(); };
    input.processInput = [](Object& manager) { AsInputManager(manager).UpdateAxes(); };
    input.getTextFieldInput = [](Object& manager) { return AsInputManager(manager).GetTextFieldInput(); };
    input.clearTextFieldInput = [](Object& manager) { AsInputManager(manager).SetTextFieldInput(false); };
    input.nextFrame = [](Object& manager) { AsInputManager(manager).EndFrame(); };
    input.resetInputAxes = [](Object& manager) { AsInputManager(manager).ClearAllInput(); };
}
