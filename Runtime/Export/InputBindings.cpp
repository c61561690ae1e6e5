// The internal calls of KestromEngine.Input: keys, buttons, the mouse,
// typed text, touches and the device's orientation.

#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Export/iPhoneBindings.h"
#include "Runtime/Input/InputManager.h"

namespace
{

// Reads whether the key is held now. Code 0 stands for no key and answers false quietly; a
// negative code, or one at or above kKeyCodeCount, raises a managed exception instead.
MonoBoolean Input_GetKeyInt(int key)
{
    if (key == 0)
        return false;
    // The accepted codes are 1 to kKeyCodeCount - 1, as the count itself is already one past the
    // last.
    if (key < 0 || key >= kKeyCodeCount)
    {
        RaiseKestromException("Invalid KeyCode enum.");
        return false;
    }
    return GetInputManager().GetKey(key);
}

// The name is turned into a key code first, and 0 from that lookup means the name is unknown.
// Unlike GetKeyInt, this asks for the press of this frame, not for a key being held.
MonoBoolean Input_GetKeyDownString(MonoString* name)
{
    std::string keyName = MonoStringToCpp(name);
    int key = KeyNameToCode(keyName);
    if (key == 0)
    {
        RaiseKestromException("Input Key named: %s is unknown", keyName.c_str());
        return false;
    }
    return GetInputManager().GetKeyDownThisFrame(key);
}

MonoBoolean Input_GetButton(MonoString* buttonName)
{
    return GetInputManager().GetButtonByName(MonoStringToCpp(buttonName));
}

// Buttons past the mouse's keys read the keys that follow them; codes
// outside the key set read false.
MonoBoolean Input_GetMouseButton(int button)
{
    // Button 0 is kFirstMouseButtonKey itself and button 2 is two codes on. No range test is made
    // here, so an odd button number reaches GetKey as it is.
    return GetInputManager().GetKey(kFirstMouseButtonKey + button);
}

Vector3f Input_get_mousePosition()
{
    // The position is two-dimensional; z is filled with 0 because the managed property is a
    // three-part vector.
    const Vector2f& position = GetInputManager().GetMousePosition();
    return Vector3f(position.x, position.y, 0.0f);
}

// Each call builds a new managed string, so a script that reads it repeatedly in a frame allocates
// each time.
MonoString* Input_get_inputString()
{
    return CreateMonoString(GetInputManager().GetInputString());
}

int Input_get_deviceOrientation()
{
    return GetDeviceOrientation();
}

} // namespace

void RegisterInputBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("Input", "GetKeyInt", Input_GetKeyInt),
        KESTROM_CALL("Input", "GetKeyDownString", Input_GetKeyDownString),
        KESTROM_CALL("Input", "GetButton", Input_GetButton),
        KESTROM_CALL("Input", "GetMouseButton", Input_GetMouseButton),
        KESTROM_CALL("Input", "get_mousePosition", Input_get_mousePosition),
        KESTROM_CALL("Input", "get_inputString", Input_get_inputString),
        KESTROM_CALL("Input", "get_touchCount", iPhoneInput_Get_Custom_PropTouchCount),
        KESTROM_CALL("Input", "GetTouch", iPhoneInput_CUSTOM_GetTouch),
        KESTROM_CALL("Input", "get_deviceOrientation", Input_get_deviceOrientation),
    };
    RegisterInternalCallTable(kCalls);
}
