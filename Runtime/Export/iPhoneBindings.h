#pragma once
// The native side of the managed iPhoneInput, iPhoneKeyboard and
// iPhoneSettings calls: the touch table, the on-screen keyboard and the
// device facts. Exposed for tests; scripts reach them by name.

#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Scripting/ScriptingTypes.h"

#include <cstdint>

class OnScreenKeyboard;

int iPhoneInput_Get_Custom_PropTouchCount();
// Raises "Index out of bounds." outside the touches of the closed frame.
Touch iPhoneInput_CUSTOM_GetTouch(int index);

// The keyboard's record inside its managed holder; null after Destroy.
OnScreenKeyboard*& iPhoneKeyboardRecord(MonoObject* holder);

// The managed iPhoneKeyboard_InternalConstructorHelperArguments: sequential,
// so on this 64-bit host the two text references take 8 bytes each (40 bytes
// in all, 28 on the device). The constructor reads it by reference.
struct ScriptKeyboardArguments
{
    MonoString* text;
    MonoString* textPlaceholder;
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};
// Compares the mirror with the runtime's field offsets each time the common
// classes are set up; until they match, a script keyboard gets no record.
bool CheckKeyboardScriptLayout(MonoClass* keyboardClass);
void iPhoneKeyboard_CUSTOM_iPhoneKeyboard_InternalConstructorHelper(MonoObject* self,
                                                                    const ScriptKeyboardArguments* arguments);
// May run on the finalizer thread: frees only the record.
void iPhoneKeyboard_CUSTOM_Destroy(MonoObject* self);
MonoString* iPhoneKeyboard_Get_Custom_PropText(MonoObject* self);
void iPhoneKeyboard_Set_Custom_PropText(MonoObject* self, MonoString* text);
void iPhoneKeyboard_Set_Custom_PropActive(MonoObject* self, MonoBoolean active);
MonoBoolean iPhoneKeyboard_Get_Custom_PropDone(MonoObject* self);

int iPhoneSettings_Get_Custom_PropGeneration();
// The generation scripts read in place of the device's; a negative value
// gives the device's back. For tests of other models.
void SetScriptDeviceGeneration(int generation);
int iPhoneSettings_Get_Custom_PropInternetReachability();
MonoString* iPhoneSettings_Get_Custom_PropModel();
