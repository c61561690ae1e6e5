/*
 * Answers script calls about touches, the on-screen keyboard and the device, and registers them
 * class by class. A keyboard's managed holder keeps its native OnScreenKeyboard in its first
 * field: the constructor helper fills the field, the property calls read it through Record, and
 * Destroy takes it out and has it deleted on the main thread. CheckKeyboardScriptLayout has to
 * succeed before a keyboard can be made, since the helper reads the managed arguments in place as
 * a native struct. Touch and settings calls pass on what the device layer reports, except for a
 * generation set by SetScriptDeviceGeneration.
 */
#include "Runtime/Export/iPhoneBindings.h"

#include "PlatformDependent/iPhonePlayer/iPhoneDeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/iPhoneKeyboard.h"
#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Scripting/DeferredRelease.h"

#include "Runtime/Utilities/LogAssert.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstddef>

// ---- iPhoneInput -----------------------------------------------------------------

int iPhoneInput_Get_Custom_PropTouchCount()
{
    return static_cast<int>(GetActiveTouchCount());
}

Touch iPhoneInput_CUSTOM_GetTouch(int index)
{
    // Cleared first, because the out of range path returns it as it stands.
    Touch touch = {};
    // Negative values are sorted out before the cast to unsigned. With 2 active touches 0 and 1
    // pass; -1 and 2 raise the exception.
    if (index < 0 || static_cast<unsigned>(index) >= GetActiveTouchCount())
    {
        RaiseKestromException("Index out of bounds.");
        return touch;
    }
    // The fetch can fail even for an index that passed the test, and that is reported apart from a
    // bad index.
    if (!GetTouch(static_cast<unsigned>(index), touch))
        RaiseKestromException("Internal error.");
    return touch;
}

// ---- iPhoneKeyboard ------------------------------------------------------------------

// The holder's one field follows the object header (sequential layout).
OnScreenKeyboard*& iPhoneKeyboardRecord(MonoObject* holder)
{
    // A reference to the field itself, not a copy of the pointer: the constructor helper assigns
    // through it, and Destroy hands it to TakeRecord to be emptied.
    return FirstFieldOf<OnScreenKeyboard*>(holder);
}

namespace
{
// Null for a missing holder, and also for one whose keyboard was never made or is already
// destroyed; the property calls treat these alike.
OnScreenKeyboard* Record(MonoObject* self)
{
    return self != nullptr ? iPhoneKeyboardRecord(self) : nullptr;
}

// False until a layout check has passed, and the constructor helper makes no keyboard while it is
// false.
bool s_KeyboardLayoutMatches = false;
} // namespace

bool CheckKeyboardScriptLayout(MonoClass* keyboardClass)
{
    // Reset first, so that a check which ends early below does not leave the result of an earlier
    // one standing.
    s_KeyboardLayoutMatches = false;
    // The arguments type is searched in the image the keyboard class came from, so both belong to
    // the same script assembly.
    MonoClass* arguments =
        keyboardClass != nullptr ? mono_class_from_name(mono_class_get_image(keyboardClass), "KestromEngine",
                                                         "iPhoneKeyboard_InternalConstructorHelperArguments")
                                 : nullptr;
    if (arguments == nullptr)
        return false;
    using Record = ScriptKeyboardArguments;
    // The managed struct is read without conversion, so each field must sit at the native offset
    // and the sizes must agree. A field added or moved on one side alone would make the helper
    // take other bytes for a string pointer.
    s_KeyboardLayoutMatches = IsValueLayout(arguments,
                                            {{"text", offsetof(Record, text)},
                                             {"textPlaceholder", offsetof(Record, textPlaceholder)},
                                             {"keyboardType", offsetof(Record, keyboardType)},
                                             {"autocorrection", offsetof(Record, autocorrection)},
                                             {"multiline", offsetof(Record, multiline)},
                                             {"secure", offsetof(Record, secure)},
                                             {"alert", offsetof(Record, alert)}},
                                            sizeof(Record));
    // Logged for a layout that differs; a missing arguments type has already returned false
    // without a message.
    if (!s_KeyboardLayoutMatches)
        ErrorString("The managed keyboard arguments do not match the engine's record: script keyboards stay closed");
    return s_KeyboardLayoutMatches;
}

void iPhoneKeyboard_CUSTOM_iPhoneKeyboard_InternalConstructorHelper(MonoObject* self,
                                                                    const ScriptKeyboardArguments* arguments)
{
    // Returning here leaves the holder's field unfilled. The script's object still exists, but its
    // text reads as empty, its setters do nothing and it does not report done.
    if (self == nullptr || arguments == nullptr || !s_KeyboardLayoutMatches)
        return;
    // Both strings are copied into native ones here, so the keyboard does not depend on the
    // managed strings staying alive. The placeholder is the last constructor argument, away from
    // the text.
    iPhoneKeyboardRecord(self) =
        new OnScreenKeyboard(MonoStringToCpp(arguments->text), int(arguments->keyboardType),
                             arguments->autocorrection != 0, arguments->multiline != 0, arguments->secure != 0,
                             arguments->alert != 0, MonoStringToCpp(arguments->textPlaceholder));
}

// Takes void* to fit the release callback; the cast back is needed for the destructor to run.
// Deleting a null record does nothing, so a holder without a keyboard needs no test in Destroy.
void DeleteKeyboardRecord(void* record)
{
    delete static_cast<OnScreenKeyboard*>(record);
}

// The finalizer's release, which a script may also call by reflection from
// any thread: the record is taken once, and freed on the main thread, which
// reads it.
void iPhoneKeyboard_CUSTOM_Destroy(MonoObject* self)
{
    if (self != nullptr)
        ReleaseOnMainThread(&DeleteKeyboardRecord, TakeRecord(iPhoneKeyboardRecord(self)));
}

MonoString* iPhoneKeyboard_Get_Custom_PropText(MonoObject* self)
{
    // Without a keyboard the script gets an empty string, not null.
    OnScreenKeyboard* keyboard = Record(self);
    return CreateMonoString(keyboard != nullptr ? keyboard->GetText() : std::string());
}

void iPhoneKeyboard_Set_Custom_PropText(MonoObject* self, MonoString* text)
{
    if (OnScreenKeyboard* keyboard = Record(self))
        keyboard->SetText(MonoStringToCpp(text));
}

void iPhoneKeyboard_Set_Custom_PropActive(MonoObject* self, MonoBoolean active)
{
    if (OnScreenKeyboard* keyboard = Record(self))
        keyboard->SetActive(active != 0);
}

MonoBoolean iPhoneKeyboard_Get_Custom_PropDone(MonoObject* self)
{
    // IsKeyboardDone takes no keyboard, so holders that have a record all get the same answer; the
    // record only decides whether the question is asked.
    return Record(self) != nullptr && IsKeyboardDone();
}

// ---- iPhoneSettings -------------------------------------------------------------------

namespace
{
// Tests stand in other devices' generations; negative reads the device's own.
int s_ScriptDeviceGeneration = -1;
} // namespace

void SetScriptDeviceGeneration(int generation)
{
    s_ScriptDeviceGeneration = generation;
}

int iPhoneSettings_Get_Custom_PropGeneration()
{
    // 0 counts as a generation that was set, hence >= and not >: after setting 0 scripts read 0,
    // after setting -1 they read the device's own again.
    return s_ScriptDeviceGeneration >= 0 ? s_ScriptDeviceGeneration : GetDeviceGeneration();
}

int iPhoneSettings_Get_Custom_PropInternetReachability()
{
    return GetInternetReachability();
}

MonoString* iPhoneSettings_Get_Custom_PropModel()
{
    return CreateMonoString(GetDeviceModel());
}

// ---- Registration ------------------------------------------------------------------------

namespace
{
// The managed setters pass nothing but the flag, so the orientation is fixed at compile time: the
// keyboard table below makes four functions from this one, for 1 to 4, one for each autorotate
// property.
template <int kOrientation>
void SetKeyboardAutorotate(MonoBoolean allowed)
{
    SetKeyboardAutorotateTo(kOrientation, allowed != 0);
}
} // namespace

void RegisteriPhoneInputBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("iPhoneInput", "get_touchCount", iPhoneInput_Get_Custom_PropTouchCount),
        KESTROM_CALL("iPhoneInput", "GetTouch", iPhoneInput_CUSTOM_GetTouch),
    };
    RegisterInternalCallTable(kCalls);
}

void RegisteriPhoneKeyboardBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("iPhoneKeyboard", "iPhoneKeyboard_InternalConstructorHelper",
                     iPhoneKeyboard_CUSTOM_iPhoneKeyboard_InternalConstructorHelper),
        KESTROM_CALL("iPhoneKeyboard", "Destroy", iPhoneKeyboard_CUSTOM_Destroy),
        KESTROM_CALL("iPhoneKeyboard", "get_text", iPhoneKeyboard_Get_Custom_PropText),
        KESTROM_CALL("iPhoneKeyboard", "set_text", iPhoneKeyboard_Set_Custom_PropText),
        KESTROM_CALL("iPhoneKeyboard", "set_active", iPhoneKeyboard_Set_Custom_PropActive),
        KESTROM_CALL("iPhoneKeyboard", "get_done", iPhoneKeyboard_Get_Custom_PropDone),
        KESTROM_CALL("iPhoneKeyboard", "set_autorotateToPortrait", SetKeyboardAutorotate<1>),
        KESTROM_CALL("iPhoneKeyboard", "set_autorotateToPortraitUpsideDown", SetKeyboardAutorotate<2>),
        KESTROM_CALL("iPhoneKeyboard", "set_autorotateToLandscapeLeft", SetKeyboardAutorotate<3>),
        KESTROM_CALL("iPhoneKeyboard", "set_autorotateToLandscapeRight", SetKeyboardAutorotate<4>),
    };
    RegisterInternalCallTable(kCalls);
}

// Scripts can only read these; SetScriptDeviceGeneration is not in the table and is called from
// native code.
void RegisteriPhoneSettingsBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("iPhoneSettings", "get_generation", iPhoneSettings_Get_Custom_PropGeneration),
        KESTROM_CALL("iPhoneSettings", "get_internetReachability", iPhoneSettings_Get_Custom_PropInternetReachability),
        KESTROM_CALL("iPhoneSettings", "get_model", iPhoneSettings_Get_Custom_PropModel),
    };
    RegisterInternalCallTable(kCalls);
}
