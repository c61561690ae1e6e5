// A script component's GUI calls: OnGUI with the current event inside a GUI
// pass of the managed GUI, and the control-ID list that the script's GUI
// code keeps between frames.

#include <cstring>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/GUI/GUIState.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ManagedException.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

// Carries a native input event into the managed GUI and brings back one answer, whether it was
// used. The event is copied into a fresh managed Event, the begin call, the script method and the
// end call run in that order, and then only the managed type is read back. The control-ID list
// passed along is held by a GC handle in a GUIState, and its m_Ref field points back at that
// record, so list and record must be taken apart together. Behaviours own one such record each,
// made on demand, while the windows pass uses the global one. The player loop enters through the
// hooks installed at the end.
const int kEventUsed = InputEvent::kUsed;

// The managed Event's fields that mirror the native event, in order.
struct EventField
{
    const char* name;
    // Bytes to copy, taken from the native member. The copy does not compare it with the managed
    // field, so both sides must keep the same width and layout.
    size_t size;
    const void* (*address)(const InputEvent& event);
};

// The lambda captures nothing, which is what lets it convert to the plain function pointer in the
// table.
#define KESTROM_EVENT_FIELD(managedName, member) \
    {managedName, sizeof(InputEvent::member), [](const InputEvent& event) -> const void* { return &event.member; }}

// Rows are matched by managed name, so a field the managed class lacks is skipped without
// disturbing the others. Only plain values belong here; the command string is a reference and is
// set separately.
const EventField kEventFields[] = {
    KESTROM_EVENT_FIELD("m_Type", type),
    KESTROM_EVENT_FIELD("m_MousePosition", mousePosition),
    KESTROM_EVENT_FIELD("m_Delta", delta),
    KESTROM_EVENT_FIELD("m_Button", button),
    KESTROM_EVENT_FIELD("m_Modifiers", modifiers),
    KESTROM_EVENT_FIELD("m_Pressure", pressure),
    KESTROM_EVENT_FIELD("m_ClickCount", clickCount),
    KESTROM_EVENT_FIELD("m_Character", character),
    KESTROM_EVENT_FIELD("m_KeyCode", keyCode),
};

#undef KESTROM_EVENT_FIELD

// The runtime's offset for a class instance counts from the start of the object, header included,
// so it is added to the object pointer itself. The result points into the object and is of use
// only while that object is alive.
char* FieldAddress(MonoObject* object, const char* name)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), name);
    return field != nullptr ? reinterpret_cast<char*>(object) + mono_field_get_offset(field) : nullptr;
}

// A managed Event holding a copy of the native event; null without the class.
MonoObject* CreateManagedEvent(const InputEvent& event)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* eventClass = manager != nullptr ? manager->GetCommonClasses().event : nullptr;
    MonoObject* managed = CreateManagedObject(eventClass);
    if (managed == nullptr)
        return nullptr;
    for (const EventField& field : kEventFields)
    {
        if (char* address = FieldAddress(managed, field.name))
            std::memcpy(address, field.address(event), field.size);
    }
    if (event.GetCommandString() != nullptr)
    {
        // A string field holds a managed reference, so it goes through the runtime's setter
        // instead of a byte copy.
        MonoClassField* command = mono_class_get_field_from_name(eventClass, "m_CommandName");
        if (command != nullptr)
            mono_field_set_value(managed, command, CreateMonoString(event.GetCommandString()));
    }
    return managed;
}

int ManagedEventType(MonoObject* managed)
{
    char* address = FieldAddress(managed, "m_Type");
    // The starting value is what callers get when the class has no m_Type field.
    int32_t type = InputEvent::kIgnore;
    if (address != nullptr)
        std::memcpy(&type, address, sizeof(type));
    return type;
}

// The IDList's field that holds its record's address.
void** IDListRecordField(MonoObject* idList)
{
    return reinterpret_cast<void**>(FieldAddress(idList, "m_Ref"));
}

// Adapts the hook's signature to DoGUI: layoutA becomes the begin flag, layoutB and windowsOrLast
// the two end flags, and extra the mode. Any nonzero layout value counts as true, so 2 acts like
// 1. The cast is unchecked, so the caller must pass a MonoBehaviour.
bool RunGUIHandler(Object& script, InputEvent& event, int layoutA, int layoutB, bool windowsOrLast, int extra)
{
    return static_cast<MonoBehaviour&>(script).DoGUI(event, layoutA != 0, layoutB != 0, windowsOrLast, extra);
}

// The managed GUI's Tab search and keyboard focus, when the engine assembly
// has them.
void CallGUIUtility(MonoMethod* CommonScriptingClasses::*method, void** arguments)
{
    MonoManager* manager = GetMonoManagerPtr();
    // The pointer to member selects the method slot, so one lookup and null test serves the three
    // wrappers below. Without a manager or the method, the call does nothing.
    MonoMethod* target = manager != nullptr ? manager->GetCommonClasses().*method : nullptr;
    if (target != nullptr)
        MonoCallMethod(target, arguments);
}

void BeginTabControlSearch()
{
    CallGUIUtility(&CommonScriptingClasses::beginTabControlSearch, nullptr);
}

void EndTabControlSearch(int direction)
{
    // The runtime's invoke takes value-type arguments by address, hence the pointer to the
    // parameter.
    void* arguments[] = {&direction};
    CallGUIUtility(&CommonScriptingClasses::endTabControlSearch, arguments);
}

void SetKeyboardControl(int controlID)
{
    void* arguments[] = {&controlID};
    CallGUIUtility(&CommonScriptingClasses::setKeyboardControl, arguments);
}

// Ends a GUI pass that a managed exception left: the GUI's own way out
// closes quietly (true); anything else is logged against the owner.
bool EndGUIAfterException(MonoObject* exception, int ownerID)
{
    void* exceptionArgument[] = {exception};
    if (IsBoxedTrue(CallStaticMethodByName("GUIUtility", "EndGUIFromException", exceptionArgument)))
        return true;
    LogManagedException(exception, ownerID, "");
    return false;
}

// The in-game windows' turn at an event, before the scripts see it: a GUI
// pass over the global control-ID list with the windows' own layout, left
// open (the next script's pass starts afresh), then the managed window pass.
// True when a window used the event.
bool RunWindowsPass(const InputEvent& event)
{
    // Cleared ahead of the early returns, so an answer left from the previous event cannot survive
    // a pass that never runs.
    if (GUIManager* gui = GetGUIManagerPtr())
        gui->SetDidGUIWindowsEatLastEvent(false);
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return false;
    const CommonScriptingClasses& common = manager->GetCommonClasses();
    uint32_t idListHandle = GetGlobalGUIState().idListHandle;
    // A zero handle means the global list does not exist, either not made yet or already released.
    if (common.beginGUI == nullptr || common.beginWindows == nullptr || idListHandle == 0)
        return false;
    MonoObject* managedEvent = CreateManagedEvent(event);
    if (managedEvent == nullptr)
        return false;
    MonoObject* idList = mono_gchandle_get_target(idListHandle);

    int skinMode = 0;
    int instanceID = 0;
    MonoBoolean useLayout = 1;
    // Values go by address, references as themselves. Skin mode and owner ID are 0 because this
    // pass belongs to no behaviour.
    void* beginArguments[] = {managedEvent, &skinMode, &instanceID, &useLayout, idList};
    MonoCallMethod(common.beginGUI, beginArguments);

    int ownerID = 0;
    void* windowArguments[] = {managedEvent, &skinMode, idList, &ownerID};
    MonoObject* exception = nullptr;
    InvokeScriptMethod(common.beginWindows, nullptr, windowArguments, 0, &exception);
    // The result is ignored: the event type is read either way, so a window that used the event
    // before throwing still counts.
    if (exception != nullptr)
        EndGUIAfterException(exception, 0);
    return ManagedEventType(managedEvent) == kEventUsed;
}

// Fills an empty hook, or empties it when it is still this one.
template <class Hook>
void InstallHook(Hook& slot, Hook hook, bool install)
{
    if (install && slot == nullptr)
        slot = hook;
    else if (!install && slot == hook)
        slot = nullptr;
}

} // namespace

// ---- The control-ID list -------------------------------------------------------------------------

MonoObject* MonoBehaviour::GetGUIIDList()
{
    if (m_GUIState == nullptr)
        m_GUIState = new GUIState();
    if (m_GUIState->idListHandle != 0)
    {
        MonoObject* idList = mono_gchandle_get_target(m_GUIState->idListHandle);
        void** record = idList != nullptr ? IDListRecordField(idList) : nullptr;
        // A list is good only while m_Ref holds a record address. A collected target, a missing
        // field or a null m_Ref all lead to a new list.
        if (record != nullptr && *record != nullptr)
            return idList;
        mono_gchandle_free(m_GUIState->idListHandle);
        // Zeroed at once, so that if no list class is found below, the record does not keep a
        // freed handle.
        m_GUIState->idListHandle = 0;
        if (Object::IDToPointer(GetInstanceID()) != this)
            LogAssertMessage("dynamic_instanceID_cast<MonoBehaviour*> (GetInstanceID()) != this", 0, __FILE__,
                             __LINE__, kLogModeError, GetInstanceID());
        LogAssertMessageString(FormatString("GUI ID List is invalid. Recreating GUI ID List: %s class: %s", GetName(),
                                            GetScriptClassName().c_str()),
                               0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
    }
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* idListClass = manager != nullptr ? manager->GetCommonClasses().idList : nullptr;
    if (idListClass == nullptr)
        return nullptr;
    // On failure the handle stays 0 and null is returned, and the next call tries again.
    m_GUIState->idListHandle = CreateObjectWithNativeHandle(m_GUIState, idListClass);
    return m_GUIState->idListHandle != 0 ? mono_gchandle_get_target(m_GUIState->idListHandle) : nullptr;
}

namespace
{

// Detaches the managed list from its record and frees the handle.
void ReleaseIDListHandle(GUIState& state)
{
    // Makes a second release harmless, as when FreeGUIState follows ReleaseGUIIDList.
    if (state.idListHandle == 0)
        return;
    if (MonoObject* idList = mono_gchandle_get_target(state.idListHandle))
    {
        // Managed code may still hold the list after its handle is freed; the null stops it from
        // reaching a record that may be deleted next. This must come before the free, since the
        // handle is the way to the list.
        if (void** record = IDListRecordField(idList))
            *record = nullptr;
    }
    mono_gchandle_free(state.idListHandle);
    state.idListHandle = 0;
}

} // namespace

void MonoBehaviour::ReleaseGUIIDList()
{
    if (m_GUIState != nullptr)
        ReleaseIDListHandle(*m_GUIState);
}

void CreateGlobalGUIIDList(MonoClass* idListClass)
{
    GUIState& state = GetGlobalGUIState();
    // The old list goes first, so a repeated call does not leak its handle. A null class then
    // leaves the global state without a list.
    ReleaseIDListHandle(state);
    if (idListClass != nullptr)
        state.idListHandle = CreateObjectWithNativeHandle(&state, idListClass);
}

void ReleaseGlobalGUIIDList()
{
    ReleaseIDListHandle(GetGlobalGUIState());
}

void MonoBehaviour::FreeGUIState()
{
    // Must precede the delete, because the handle lives in the record and the list points at it.
    ReleaseGUIIDList();
    delete m_GUIState;
    m_GUIState = nullptr;
}

// ---- OnGUI -----------------------------------------------------------------------------------------

bool MonoBehaviour::DoGUI(InputEvent& event, bool beginFlag, bool endFlagA, bool endFlagB, int mode)
{
    MonoObject* instance = GetInstance();
    MonoMethod* method = GetMethodInCache(kScriptOnGUI);
    if (instance == nullptr || method == nullptr)
        return false;
    CallStart();
    // Start runs script code that may destroy this component, so the local instance is asked and
    // no member is touched before the answer.
    if (!IsAlive(instance))
        return false;
    return CallGUIMethod(*this, method, event, mode, nullptr, beginFlag, endFlagA, endFlagB);
}

bool CallGUIMethod(MonoBehaviour& behaviour, MonoMethod* method, InputEvent& event, int mode, void** params,
                   bool beginFlag, bool endFlagA, bool endFlagB)
{
    if (method == nullptr)
        return false;
    // A null params array is valid only for a method that takes nothing; otherwise the invoke
    // would look for arguments that are not there.
    if (params == nullptr && mono_signature_get_param_count(mono_method_signature(method)) != 0)
    {
        LogAssertMessage("Trying to call input method with no parameters but method requires parameters", 0,
                         __FILE__, __LINE__, kLogModeError, behaviour.GetInstanceID());
        return false;
    }
    // Read before any script code runs, because the behaviour may be gone when an exception has to
    // be logged. After the method call only locals are used.
    int ownerID = behaviour.GetInstanceID();
    MonoObject* instance = behaviour.GetInstance();
    if (instance == nullptr)
        return false;
    MonoObject* idList = behaviour.GetGUIIDList();
    MonoObject* managedEvent = CreateManagedEvent(event);
    const CommonScriptingClasses& common = GetMonoManagerPtr()->GetCommonClasses();

    MonoBoolean begin = beginFlag;
    void* beginArguments[] = {managedEvent, &mode, &ownerID, &begin, idList};
    if (common.beginGUI != nullptr)
        MonoCallMethod(common.beginGUI, beginArguments);

    MonoObject* exception = nullptr;
    InvokeScriptMethod(method, instance, params, ownerID, &exception);
    if (exception != nullptr)
    {
        // An exit the GUI accepts has already closed the pass, so the end call is skipped but the
        // event is still tested. A logged exception returns false even if the event was used.
        if (!EndGUIAfterException(exception, ownerID))
            return false;
    }
    else if (common.endGUI != nullptr)
    {
        MonoBoolean endA = endFlagA;
        MonoBoolean endB = endFlagB;
        void* endArguments[] = {&endA, &endB, idList};
        MonoCallMethod(common.endGUI, endArguments);
    }
    return managedEvent != nullptr && ManagedEventType(managedEvent) == kEventUsed;
}

void InstallScriptGUIHandler(bool install)
{
    PlayerLoopSeams::GUIScripting& scripting = GetPlayerLoopSeams().guiScripting;
    // Set and cleared whoever filled it, unlike the hooks below, which leave another owner's
    // function in place.
    scripting.runGUIHandler = install ? &RunGUIHandler : nullptr;
    InstallHook(scripting.runWindowsPass, &RunWindowsPass, install);
    InstallHook(scripting.beginTabControlSearch, &BeginTabControlSearch, install);
    InstallHook(scripting.endTabControlSearch, &EndTabControlSearch, install);
    InstallHook(scripting.setKeyboardControl, &SetKeyboardControl, install);
}
