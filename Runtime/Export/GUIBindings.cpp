// The internal calls of the immediate-mode GUI: GUI, GUIUtility, GUISettings,
// GUIClip, GUIStyle and IDList. They are thin: the clip stack, the native
// styles and the control-ID lists are the GUI subsystem's, the depth, mouse
// and keyboard state the GUI manager's, the text-field state the input
// manager's and the copy buffer the shell's.
//
// Managed records the engine reads in place (the Event's type, mouse position
// and delta; a style's fields; the draw argument blocks) are read at offsets
// looked up by field name once per class, so the managed declarations decide
// the layout on any word size.

#include "Runtime/Export/GUIBindings.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "PlatformDependent/iPhonePlayer/CopyBuffer.h"
#include "Runtime/Export/EngineEntryGate.h"
#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/DeferredRelease.h"
#include "Runtime/Serialize/LoadFollowUps.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

// ---- Field offsets ---------------------------------------------------------------------------------

int FieldOffset(MonoClass* klass, const char* name)
{
    // A null class or an unknown name both give -1, so a class missing from the assembly needs no
    // test of its own: its fields simply come out as -1, and AllFound turns that into an
    // incomplete layout.
    MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, name) : nullptr;
    return field != nullptr ? int(mono_field_get_offset(field)) : -1;
}

// Offsets of a value type's fields within its unboxed data (Mono counts them
// from the boxed object's start).
int UnboxedFieldOffset(MonoClass* klass, const char* name)
{
    // The boxed header is two pointers, so on a 64-bit build a first field at 16 becomes 16 - 16 =
    // 0. The -1 of a missing field is passed on unshifted; subtracting from it would still be
    // negative, but the callers' marker is -1.
    const int offset = FieldOffset(klass, name);
    return offset >= 0 ? offset - int(sizeof(MonoObject)) : -1;
}

// Nothing is checked here: an offset of -1 would read the byte before the object. Callers
// therefore test the layouts' complete flag before they come here, and T has to match the managed
// field's real size.
template <class T>
T& FieldAt(void* base, int offset)
{
    return *reinterpret_cast<T*>(static_cast<char*>(base) + offset);
}

// A class of the engine assembly, found beside its GUIStyle class.
MonoClass* EngineClassBeside(MonoClass* styleClass, const char* name)
{
    // The image is taken from the style class, so the class must not be null; LayoutsForStyleClass
    // turns null away before any layout is made. A name the image lacks gives null, which
    // FieldOffset accepts.
    return mono_class_from_name(mono_class_get_image(styleClass), "KestromEngine", name);
}

// The length is counted in UTF-16 units, as Mono stores strings, so a character outside the basic
// plane counts as two. Cursor and selection indices that scripts pass alongside the text count the
// same way on the managed side.
UTF16String TextView(MonoString* text)
{
    if (text == nullptr)
        return UTF16String();
    return UTF16String(reinterpret_cast<const UInt16*>(mono_string_chars(text)), int(mono_string_length(text)));
}

} // namespace

// ---- The layouts ----------------------------------------------------------------------------------

namespace
{

// The position in this list is the index into GUIStyle::states: CopyManagedStyleToRecord writes
// states[i] from the field named at i. Reordering the names here without reordering the states
// would swap, say, hover and active looks without any error.
const char* const kStyleStateFields[GUIStyle::kStateCount] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                              "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
// The managed edge sets in declaration order (border, padding, margin, overflow).
const char* const kEdgeFields[4] = {"m_Border", "m_Padding", "m_Margin", "m_Overflow"};

// Reads the whole struct as a row of ints, so a newly added offset is checked without a change
// here. This works only while every member of Offsets is an int or an array of ints; a member of
// another type would be split or misread.
bool AllFound(const GUIScriptLayouts::Offsets& offsets)
{
    int values[sizeof(offsets) / sizeof(int)];
    std::memcpy(values, &offsets, sizeof(values));
    for (int value : values)
    {
        if (value < 0)
            return false;
    }
    return true;
}

// Looked up on whichever thread first asks: a finalizer, the loading thread
// or the main thread. A class's layouts are made once, under the lock, and
// kept for the process, so a reader on another thread never sees them
// change or freed while the assemblies reload.
GUIScriptLayouts LayOutEngineGUIClasses(MonoClass* styleClass)
{
    GUIScriptLayouts layouts;
    GUIScriptLayouts::Offsets& l = layouts.offsets;

    // Event, GUIStyle, GUIStyleState and RectOffset are reference types, read through their object
    // pointer, so their offsets keep the header. Only the two draw argument blocks further down
    // use the unboxed form.
    MonoClass* event = EngineClassBeside(styleClass, "Event");
    l.eventType = FieldOffset(event, "m_Type");
    l.eventMousePosition = FieldOffset(event, "m_MousePosition");
    l.eventDelta = FieldOffset(event, "m_Delta");

    l.stylePointer = FieldOffset(styleClass, "m_Ptr");
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
        l.styleStates[i] = FieldOffset(styleClass, kStyleStateFields[i]);
    for (int i = 0; i < 4; ++i)
        l.styleEdges[i] = FieldOffset(styleClass, kEdgeFields[i]);
    l.styleFont = FieldOffset(styleClass, "m_Font");
    // CopyManagedStyleToRecord reads these by number: 0 is the image position, 2 the word wrap, 4
    // and 5 the two offsets, 9 the font style. A name inserted in the middle shifts every later
    // number there, so the two lists change together.
    const char* const words[] = {"m_ImagePosition", "m_Alignment",  "m_WordWrap",   "m_TextClipping",
                                 "m_ContentOffset", "m_ClipOffset", "m_FixedWidth", "m_FixedHeight",
                                 "m_FontSize",      "m_FontStyle"};
    for (int i = 0; i < 10; ++i)
        l.styleWords[i] = FieldOffset(styleClass, words[i]);

    MonoClass* state = EngineClassBeside(styleClass, "GUIStyleState");
    l.stateBackground = FieldOffset(state, "m_Background");
    l.stateTextColor = FieldOffset(state, "m_TextColor");
    MonoClass* edges = EngineClassBeside(styleClass, "RectOffset");
    // The order is left, right, top, bottom, and CopyEdges relies on it: side 1 is the right edge,
    // not the top one.
    const char* const sides[4] = {"m_Left", "m_Right", "m_Top", "m_Bottom"};
    for (int i = 0; i < 4; ++i)
        l.edgeSides[i] = FieldOffset(edges, sides[i]);

    // The draw calls receive a bare pointer to this struct's data with no object header before it,
    // so the offsets have the header taken off.
    MonoClass* draw = EngineClassBeside(styleClass, "Internal_DrawArguments");
    l.drawText = UnboxedFieldOffset(draw, "text");
    l.drawImage = UnboxedFieldOffset(draw, "image");
    l.drawTarget = UnboxedFieldOffset(draw, "target");
    l.drawPosition = UnboxedFieldOffset(draw, "position");
    MonoClass* selection = EngineClassBeside(styleClass, "Internal_DrawWithTextSelectionArguments");
    // GUIStyle_Internal_DrawWithTextSelection picks fields by their place in this list: 0 is the
    // target, 1 the text, 3 the position, 4 and 5 the selection's ends, 6 and 7 the colours.
    const char* const selectionFields[8] = {"target", "text",    "image",       "position",
                                            "firstPos", "lastPos", "cursorColor", "selectionColor"};
    for (int i = 0; i < 8; ++i)
        l.selection[i] = UnboxedFieldOffset(selection, selectionFields[i]);

    // One missing field marks the whole set incomplete, because users test this single flag and
    // then use offsets without looking at them again. The incomplete result is kept like any
    // other, so the error is logged once for a class and not on each call.
    layouts.complete = AllFound(l);
    if (!layouts.complete)
        ErrorString("The managed GUI classes do not have the fields the engine reads: GUI styles and clips stay "
                    "inactive");
    return layouts;
}

// One class and its layouts, never changed after it is made. The class pointer is the key: a
// reload that brings a new GUIStyle class gets an entry of its own, and the old entry stays.
struct LayoutsOfClass
{
    MonoClass* styleClass;
    GUIScriptLayouts layouts;
};

// The list is guarded by the mutex, while newest may be read without it. Each entry has its own
// heap block, so growing the vector moves only the owning pointers, and references handed out
// earlier stay valid.
struct LayoutTable
{
    std::mutex mutex;
    std::vector<std::unique_ptr<const LayoutsOfClass>> made;
    std::atomic<const LayoutsOfClass*> newest{nullptr};
};

const GUIScriptLayouts& LayoutsForStyleClass(MonoClass* styleClass)
{
    // A null class gets this shared default set instead of an entry in the table, so callers
    // always receive a reference and need no null test of their own.
    static const GUIScriptLayouts s_None{};
    if (styleClass == nullptr)
        return s_None;
    // Made on first use, which C++ guards against two threads arriving together, and never
    // deleted: a finalizer that asks during exit still finds the table and its mutex.
    static LayoutTable* const s_Table = new LayoutTable();
    // The acquire pairs with the release stores below, so a thread that sees the pointer also sees
    // the finished entry behind it. In the usual case of a single style class, calls after the
    // first end here without taking the lock.
    const LayoutsOfClass* newest = s_Table->newest.load(std::memory_order_acquire);
    if (newest != nullptr && newest->styleClass == styleClass)
        return newest->layouts;
    // Held while the layouts are worked out, so two threads asking for one new class make it once:
    // the second waits and then finds the entry in the loop. The mutex is not recursive, so
    // nothing called from LayOutEngineGUIClasses may ask for layouts again.
    std::lock_guard<std::mutex> lock(s_Table->mutex);
    for (const std::unique_ptr<const LayoutsOfClass>& entry : s_Table->made)
    {
        if (entry->styleClass == styleClass)
        {
            // Moves the fast path to this class. If two classes are asked for in turn, each switch
            // costs one locked search but makes no new layouts.
            s_Table->newest.store(entry.get(), std::memory_order_release);
            return entry->layouts;
        }
    }
    s_Table->made.push_back(
        std::make_unique<const LayoutsOfClass>(LayoutsOfClass{styleClass, LayOutEngineGUIClasses(styleClass)}));
    // Stored only after the entry is complete and owned by the table; published any earlier, a
    // reader without the lock could use half-written offsets.
    s_Table->newest.store(s_Table->made.back().get(), std::memory_order_release);
    return s_Table->made.back()->layouts;
}

// A style's own class says where its fields are: the calls a finalizer or
// the loading thread makes never read the engine's managers.
const GUIScriptLayouts& LayoutsOfStyle(MonoObject* style)
{
    // A null style falls through to the default set, so callers may ask for the layouts before
    // they test the style itself, as CopyManagedStyleToRecord does.
    return LayoutsForStyleClass(style != nullptr ? mono_object_get_class(style) : nullptr);
}

} // namespace

// For calls that have no style object at hand, such as those given an event or an argument block.
// The class comes from the Mono manager, so before the manager exists the default set is returned.
const GUIScriptLayouts& GetGUIScriptLayouts()
{
    MonoManager* manager = GetMonoManagerPtr();
    return LayoutsForStyleClass(manager != nullptr ? manager->GetCommonClasses().guiStyle : nullptr);
}


namespace
{

// ---- Events and styles ----------------------------------------------------------------------------

// The event's mouse fields in place; false, with NullReferenceException
// raised, for a null event.
bool GetClipEvent(MonoObject* event, GUIClipEvent& out)
{
    const GUIScriptLayouts& layouts = GetGUIScriptLayouts();
    const GUIScriptLayouts::Offsets& l = layouts.offsets;
    // Tested before the layouts' completeness, so that a null event raises its exception even when
    // the managed classes do not fit the engine.
    if (event == nullptr)
    {
        RaiseNullException("The GUI event is null");
        return false;
    }
    // This false comes without an exception: clip calls then do nothing, and the one logged error
    // from making the layouts is the only sign.
    if (!layouts.complete)
        return false;
    // Both pointers lead into the managed event, so a write through them is seen by the script at
    // once. They keep nothing alive and are meant for the length of one call, which is how the
    // callers use them.
    out.mousePosition = &FieldAt<Vector2f>(event, l.eventMousePosition);
    out.delta = &FieldAt<Vector2f>(event, l.eventDelta);
    return true;
}

// Gives the field itself and not its value, so Init and Cleanup can swap the pointer in place
// against other threads. The style must be non-null with complete layouts; each caller checks both
// first.
GUIStyle*& StylePointer(MonoObject* self)
{
    return FieldAt<GUIStyle*>(self, LayoutsOfStyle(self).offsets.stylePointer);
}

// The style of a call that hands over the managed style's pointer.
GUIStyle* NativeStyle(void* pointer)
{
    return static_cast<GUIStyle*>(pointer);
}

// The base may be a managed object or an unboxed argument block; what matters is that the offset
// was made for the same form.
MonoObject* ReferenceAt(void* base, int offset)
{
    return FieldAt<MonoObject*>(base, offset);
}

// A null wrapper and one whose engine object is gone both give 0. CopyManagedStyleToRecord passes
// that on as the ID, so a destroyed texture or font clears the setting in place of leaving the
// previous one.
int InstanceIDOf(MonoObject* wrapper)
{
    Object* object = MonoObjectToObject(wrapper);
    return object != nullptr ? object->GetInstanceID() : 0;
}

void CopyEdges(MonoObject* managed, GUIRectOffset& edges)
{
    const GUIScriptLayouts& layouts = GetGUIScriptLayouts();
    const GUIScriptLayouts::Offsets& l = layouts.offsets;
    // A style without this edge set gets default edges written over the old ones; leaving the
    // record alone would keep the borders of an earlier apply.
    if (managed == nullptr)
    {
        edges = GUIRectOffset();
        return;
    }
    edges.left = FieldAt<int32_t>(managed, l.edgeSides[0]);
    edges.right = FieldAt<int32_t>(managed, l.edgeSides[1]);
    edges.top = FieldAt<int32_t>(managed, l.edgeSides[2]);
    edges.bottom = FieldAt<int32_t>(managed, l.edgeSides[3]);
}

// ---- GUI -------------------------------------------------------------------------------------------

MonoBoolean GUI_get_usePageScrollbars()
{
    return true;
}

// Stands behind two managed names, GUI.InternalRepaintEditorWindow and
// GUIUtility.Internal_ExitGUI. They still need an entry, since Mono raises an exception when a
// script calls an internal method that nothing is registered for.
void GUI_DoNothing() {}

MonoObject* GUI_get_blitMaterial()
{
    return ObjectToMonoObject(GetGUIBlitMaterial());
}

MonoObject* GUI_get_blendMaterial()
{
    return ObjectToMonoObject(GetGUIClipMaterial());
}

void GUI_InitializeGUIClipTexture()
{
    InitializeGUIClipTexture();
}

int GUI_get_depth()
{
    // The manager may be absent, so the getters that use it answer with zero or false and the
    // setters drop their value. A set followed by a get therefore returns the value only while a
    // manager exists.
    GUIManager* manager = GetGUIManagerPtr();
    return manager != nullptr ? manager->GetDepth() : 0;
}

void GUI_set_depth(int depth)
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->SetDepth(depth);
}

void GUI_Internal_SetEnabled(MonoBoolean enabled)
{
    // A MonoBoolean is a byte and any non-zero value counts as true; the comparison brings it down
    // to a plain bool.
    GetGUIDrawingState().enabled = enabled != 0;
}

void GUI_INTERNAL_CALL_Internal_UpdateColors(const ColorRGBAf* color, const ColorRGBAf* background,
                                             const ColorRGBAf* content)
{
    // The three colours are separate fields and are all replaced together, so a script that
    // changes one has to pass the other two as they are.
    GUIDrawingState& state = GetGUIDrawingState();
    state.color = *color;
    state.backgroundColor = *background;
    state.contentColor = *content;
}

// ---- GUIUtility ------------------------------------------------------------------------------------

MonoObject* GUIUtility_GetInGameWindowsIDList()
{
    // Zero is no valid handle and means no list was made yet. A handle can also lead to null, if
    // it is a weak one whose list was collected, so the managed side must accept null in both
    // cases.
    const uint32_t handle = GetGlobalGUIState().idListHandle;
    return handle != 0 ? mono_gchandle_get_target(handle) : nullptr;
}

// The setter is a template argument and not a run-time one, so each use becomes a function of its
// own with only the value as parameter, the shape an internal call needs.
template <class Value, void (GUIManager::*kSetter)(Value)>
void GUIUtility_SetManagerValue(Value value)
{
    if (GUIManager* manager = GetGUIManagerPtr())
        (manager->*kSetter)(value);
}

// A named function for the call table: the two-argument template written there directly would put
// a comma inside the macro's argument, which the preprocessor takes as a separator.
void GUIUtility_SetKeyboardScriptInstanceID(int instanceID)
{
    GUIUtility_SetManagerValue<int, &GUIManager::SetKeyboardScriptInstanceID>(instanceID);
}

void GUIUtility_SetKeyboardDirection(int direction)
{
    GUIUtility_SetManagerValue<int, &GUIManager::SetKeyboardDirection>(direction);
}

// Takes just the setter, so the table can name it without a comma, and turns the managed byte into
// a bool before the manager sees it.
template <void (GUIManager::*kSetter)(bool)>
void GUIUtility_SetManagerFlag(MonoBoolean value)
{
    GUIUtility_SetManagerValue<bool, kSetter>(value != 0);
}

MonoBoolean GUIUtility_CurrentScriptHasKeyboardFocus()
{
    GUIManager* manager = GetGUIManagerPtr();
    return manager != nullptr && manager->CurrentScriptHasKeyboardFocus();
}

MonoBoolean GUIUtility_GetMouseUsed()
{
    GUIManager* manager = GetGUIManagerPtr();
    return manager != nullptr && manager->GetMouseUsed();
}

int GUIUtility_GetKeyboardDirection()
{
    GUIManager* manager = GetGUIManagerPtr();
    return manager != nullptr ? manager->GetKeyboardDirection() : 0;
}

MonoBoolean GUIUtility_get_textFieldInput()
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetTextFieldInput();
}

void GUIUtility_set_textFieldInput(MonoBoolean value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(value != 0);
}

MonoString* GUIUtility_get_compositionString()
{
    InputManager* input = GetInputManagerPtr();
    // Without an input manager the string is made from an empty one, so the script gets the same
    // answer as when no composition is under way.
    return CreateMonoString(input != nullptr ? input->GetCompositionString() : std::string());
}

void GUIUtility_INTERNAL_get_textFieldCursorPos(Vector2f* value)
{
    InputManager* input = GetInputManagerPtr();
    *value = input != nullptr ? input->GetTextFieldCursorPosition() : Vector2f(0.0f, 0.0f);
}

void GUIUtility_INTERNAL_set_textFieldCursorPos(const Vector2f* value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldCursorPosition(*value);
}

// The skins by index; only the game skin (0) is ever looked up.
int s_SkinInstanceIDs[3] = {0, 0, 0};
const int kMonoBehaviourClassID = 114;
const char* const kGameSkinResource = "GameSkin/GameSkin.guiskin";
const char* const kRunTimeSkinName = "GameSkin (made at run time)";

// Without the skin resource the game skin is made at run time: an engine
// object of the managed skin class, so that scripts see a live skin, whose
// empty style slots the managed side fills with its defaults.
Object* MakeRunTimeSkin()
{
    // Each lookup runs only if the one before it succeeded, so a missing manager, image or class
    // ends in the one null test below.
    MonoManager* manager = GetMonoManagerPtr();
    MonoImage* engine = manager != nullptr ? manager->GetEngineImage() : nullptr;
    MonoClass* skinClass = engine != nullptr ? mono_class_from_name(engine, "KestromEngine", "GUISkin") : nullptr;
    if (skinClass == nullptr)
        return nullptr;
    // An existing script object for the class is used before one is made, so making the skin a
    // second time does not add another script for the same class.
    MonoScript* script = manager->FindScriptByClass(skinClass);
    if (script == nullptr)
        script = CreateScriptForClass(skinClass);
    MonoBehaviour* skin =
        script != nullptr
            ? static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour), 0, nullptr, CreateNormal))
            : nullptr;
    if (skin == nullptr)
        return nullptr;
    // Script, name and hide flags are set before the awake call, so whatever the awake does finds
    // the object complete. Awakening first would run it on a behaviour without a script.
    skin->SetScript(PPtr<MonoScript>(script));
    skin->SetName(kRunTimeSkinName);
    skin->SetHideFlags(kEngineObjectHideFlags);
    skin->AwakeFromLoad(kAwakeFromCreate);
    return skin;
}

MonoObject* GUIUtility_Internal_LoadSkin(int index)
{
    // Indices 0 to 2 match the array's three slots; -1 or 3 would read beside it. These get null
    // without an error.
    if (index < 0 || index > 2)
        return nullptr;
    // Asks whether the skin still lives, not whether an ID was stored: once the object is
    // destroyed its ID leads nowhere, and the next call loads the skin again. The test is on slot
    // 0 whatever the index is.
    if (Object::IDToPointer(s_SkinInstanceIDs[0]) == nullptr)
    {
        // The resource manager reports a skin of its table it cannot load;
        // without a table (no resource file opened) it is said here.
        BuiltinResourceManager& resources = GetBuiltinResourceManager();
        Object* skin = resources.GetResource(kMonoBehaviourClassID, kGameSkinResource);
        if (skin == nullptr && !resources.IsBuilt())
            ErrorString(std::string("The resource ") + kGameSkinResource + " could not be loaded from the resource file!");
        if (skin == nullptr)
            skin = MakeRunTimeSkin();
        // A failed attempt stores 0, so nothing remembers the failure and the next call tries the
        // resource and the run-time skin again.
        s_SkinInstanceIDs[0] = skin != nullptr ? skin->GetInstanceID() : 0;
    }
    // The pointer is looked up anew from the ID, so no stale pointer is kept. Slots 1 and 2 are
    // never written and stay 0: asking for index 1 may load skin 0, yet returns the object of ID
    // 0, which is none.
    return ObjectToMonoObject(Object::IDToPointer(s_SkinInstanceIDs[index]));
}

MonoString* GUIUtility_get_systemCopyBuffer()
{
    return CreateMonoStringWhole(GetCopyBuffer());
}

void GUIUtility_set_systemCopyBuffer(MonoString* text)
{
    SetCopyBuffer(MonoStringToCppWhole(text));
}

float GUISettings_Internal_GetCursorFlashSpeed()
{
    return 2.0f;
}

// ---- GUIClip ---------------------------------------------------------------------------------------

void GUIClip_Begin(MonoObject* event, int type)
{
    GUIClipEvent clipEvent;
    // With a null event the exception is already pending when GetClipEvent returns false; skipping
    // the clip call leaves the stack as it was when the exception is thrown in managed code.
    if (GetClipEvent(event, clipEvent))
        GetGUIClipState().Begin(clipEvent, type);
}

void GUIClip_End(int type)
{
    GetGUIClipState().End(type);
}

void GUIClip_EndThroughException()
{
    GetGUIClipState().EndThroughException();
}

void GUIClip_INTERNAL_CALL_Push(MonoObject* event, int type, const Rectf* screenRect, const Vector2f* scrollOffset,
                                const Vector2f* renderOffset, MonoBoolean resetOffset)
{
    GUIClipEvent clipEvent;
    // The rectangle and offsets are read only once the event has passed, and they go to the clip
    // state by value or reference from the script's own variables, with no null test.
    if (GetClipEvent(event, clipEvent))
        GetGUIClipState().Push(clipEvent, type, *screenRect, *scrollOffset, *renderOffset, resetOffset != 0);
}

void GUIClip_Pop(MonoObject* event, int type)
{
    GUIClipEvent clipEvent;
    if (GetClipEvent(event, clipEvent))
        GetGUIClipState().Pop(clipEvent, type);
}

void GUIClip_INTERNAL_CALL_SetMatrix(MonoObject* event, int type, const Matrix4x4f* matrix)
{
    GUIClipEvent clipEvent;
    if (GetClipEvent(event, clipEvent))
        GetGUIClipState().SetMatrix(clipEvent, type, *matrix);
}

Matrix4x4f GUIClip_GetMatrix()
{
    return GetGUIClipState().GetMatrix();
}

// The point is both input and result: it is read in full, converted and written back over itself,
// so the caller's original is lost.
void GUIClip_INTERNAL_CALL_Clip_Vector2(Vector2f* point)
{
    *point = GetGUIClipState().Clip(*point);
}

void GUIClip_INTERNAL_CALL_Unclip_Vector2(Vector2f* point)
{
    *point = GetGUIClipState().UnclipPoint(*point);
}

void GUIClip_INTERNAL_CALL_Unclip_Rect(Rectf* rect)
{
    *rect = GetGUIClipState().UnclipRect(*rect);
}

void GUIClip_INTERNAL_GetAbsoluteMousePosition(Vector2f* position)
{
    *position = GetGUIClipState().GetAbsoluteMousePosition();
}

MonoBoolean GUIClip_get_enabled()
{
    return GetGUIClipState().GetEnabled();
}

// ---- GUIStyle --------------------------------------------------------------------------------------

// The records that managed styles hold until their finalizers free them.
// Finalizers run on their own thread, hence the lock; the set itself is
// never destroyed, so records still held at exit stay reachable.
struct ManagedStyleRecords
{
    // Guards the set only, not the records in it. It is held for single inserts, erases and
    // counts, and for the final sweep.
    std::mutex mutex;
    std::unordered_set<GUIStyle*> live;
};

// The holder is made on first use and reached through a pointer that is never deleted, so a late
// finalizer finds the mutex intact during exit.
ManagedStyleRecords& LiveStyleRecords()
{
    static ManagedStyleRecords* s_Records = new ManagedStyleRecords();
    return *s_Records;
}

void GUIStyle_Init(MonoObject* self)
{
    // With incomplete layouts the offset of the pointer field may be -1, so it must not be
    // touched. The managed pointer then stays null, and the draw and measuring calls treat that as
    // no style.
    if (self == nullptr || !LayoutsOfStyle(self).complete)
        return;
    GUIStyle*& pointer = StylePointer(self);
    // A second Init keeps the first record and its settings. This early test only saves an
    // allocation; the publish step below decides when two threads pass it together.
    if (pointer != nullptr)
        return;
    // Listed before the holder shows it, so that a Cleanup on another thread
    // that takes it finds it listed; two threads making one style at once
    // keep one record, and the other is never shown.
    GUIStyle* fresh = new GUIStyle();
    ManagedStyleRecords& records = LiveStyleRecords();
    {
        std::lock_guard<std::mutex> lock(records.mutex);
        records.live.insert(fresh);
    }
    // Success hands ownership to the managed style: from here the record is freed by Cleanup or by
    // the final sweep, and not by this function.
    if (PublishRecordIfEmpty(pointer, fresh))
        return;
    {
        // Unlisted before it is deleted, since the final sweep deletes whatever is still in the
        // set and would otherwise free this record a second time.
        std::lock_guard<std::mutex> lock(records.mutex);
        records.live.erase(fresh);
    }
    delete fresh;
}

void GUIStyle_Cleanup(MonoObject* self)
{
    if (self == nullptr || !LayoutsOfStyle(self).complete)
        return;
    // Unlists the very record it took: one another thread published since
    // it was read is not this call's.
    GUIStyle* taken = TakeRecord(StylePointer(self));
    // The style never had a record, or an earlier Cleanup took it. This makes repeated calls
    // harmless, for instance a script's own call followed by the finalizer's.
    if (taken == nullptr)
        return;
    {
        ManagedStyleRecords& records = LiveStyleRecords();
        std::lock_guard<std::mutex> lock(records.mutex);
        // Taken off the list before the release is handed over, so the final sweep cannot delete a
        // record that is already waiting to be deleted on the main thread.
        records.live.erase(taken);
    }
    // A script may call the finalizer's release by reflection from its own
    // thread while the main thread draws with the style.
    ReleaseOnMainThread([](void* record) { delete static_cast<GUIStyle*>(record); }, taken);
}

// Copies every setting of the managed style into its engine record.
void CopyManagedStyleToRecord(MonoObject* self)
{
    const GUIScriptLayouts& layouts = LayoutsOfStyle(self);
    const GUIScriptLayouts::Offsets& l = layouts.offsets;
    if (self == nullptr || !layouts.complete)
        return;
    // Read here and not passed in by the caller: when the apply was put off to integration, a
    // Cleanup may have emptied the pointer in the meantime, and the copy is then skipped.
    GUIStyle* style = StylePointer(self);
    if (style == nullptr)
        return;
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
    {
        GUIStyleState& state = style->states[i];
        // A style may have null for a state. It then gets no background and opaque black text, so
        // nothing of an earlier apply remains in the record.
        MonoObject* managed = ReferenceAt(self, l.styleStates[i]);
        state.background = PPtr<Texture>::FromInstanceID(
            managed != nullptr ? InstanceIDOf(ReferenceAt(managed, l.stateBackground)) : 0);
        state.textColor = managed != nullptr ? FieldAt<ColorRGBAf>(managed, l.stateTextColor)
                                             : ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    }
    // The numbers follow kEdgeFields: border, padding, margin, overflow.
    CopyEdges(ReferenceAt(self, l.styleEdges[0]), style->border);
    CopyEdges(ReferenceAt(self, l.styleEdges[1]), style->padding);
    CopyEdges(ReferenceAt(self, l.styleEdges[2]), style->margin);
    CopyEdges(ReferenceAt(self, l.styleEdges[3]), style->overflow);
    style->font = PPtr<Font>::FromInstanceID(InstanceIDOf(ReferenceAt(self, l.styleFont)));
    style->imagePosition = FieldAt<int32_t>(self, l.styleWords[0]);
    style->alignment = FieldAt<int32_t>(self, l.styleWords[1]);
    // A managed bool takes one byte, so it is read as one; read as an int32 it would take in the
    // bytes next to it and could come out true for a false field.
    style->wordWrap = FieldAt<MonoBoolean>(self, l.styleWords[2]) != 0;
    style->textClipping = FieldAt<int32_t>(self, l.styleWords[3]);
    style->contentOffset = FieldAt<Vector2f>(self, l.styleWords[4]);
    style->clipOffset = FieldAt<Vector2f>(self, l.styleWords[5]);
    style->fixedWidth = FieldAt<float>(self, l.styleWords[6]);
    style->fixedHeight = FieldAt<float>(self, l.styleWords[7]);
    style->fontSize = FieldAt<int32_t>(self, l.styleWords[8]);
    style->fontStyle = FieldAt<int32_t>(self, l.styleWords[9]);
}

void ApplyLeftStyle(uintptr_t handle)
{
    // The copy runs while the handle still holds the style alive; freeing the handle first would
    // let a collection take the object during the copy. This is the end of the handle on the path
    // where the apply is carried out.
    CopyManagedStyleToRecord(mono_gchandle_get_target(uint32_t(handle)));
    mono_gchandle_free(uint32_t(handle));
}

// A read left unintegrated at quit is dropped once the runtime may be gone.
void DropLeftStyle(uintptr_t handle)
{
    if (IsMonoInitialized())
        mono_gchandle_free(uint32_t(handle));
}

// A style read or made while a level loads on the loading thread (a stored
// style field, a field initializer's `new GUIStyle()`) is applied as its
// object is integrated, on the main thread: the record it writes may be
// one the main thread draws with. Anywhere else off the main thread the
// apply is refused, as other main-thread entries are.
void GUIStyle_Internal_ApplyToCache(MonoObject* self)
{
    // The style and record tests come before any handle is made, so a style with nothing to write
    // to leaves no work for the main thread.
    if (self == nullptr || !LayoutsOfStyle(self).complete)
        return;
    const GUIStyle* record = StylePointer(self);
    if (record == nullptr)
        return;
    // While the main thread is not yet known the call is treated as made on it, which is the case
    // during early start-up.
    if (Thread::IsMainThreadKnown() && !Thread::CurrentThreadIsMainThread())
    {
        // The handle is a normal, strong one and not pinned: it keeps the managed style alive
        // until the follow-up runs, even if the loading code drops its last reference. It travels
        // as the follow-up's data, and exactly one of the two callbacks should free it.
        const LoadFollowUp apply{record, &ApplyLeftStyle, &DropLeftStyle, mono_gchandle_new(self, false)};
        // Any answer but kNoReadOpen means the handle has been handed over, so it must not be
        // freed here. With no read open it still belongs to this call and is dropped just below.
        if (LeaveForMainThread(apply) != LeftForMainThread::kNoReadOpen)
            return;
        DropLeftStyle(apply.data);
    }
    // On the main thread this lets the copy run. Off it, with no load to attach to, it refuses and
    // logs, so the record is left as it was. The name given must be the one in the table below,
    // class and method.
    if (MayEnterMainThreadEntry("KestromEngine.GUIStyle::Internal_ApplyToCache"))
        CopyManagedStyleToRecord(self);
}

void GUIStyle_SetDefaultFont(MonoObject* font)
{
    // Null, and an object that is not a font, both arrive as null, so a wrong type takes the same
    // path as no font.
    GUIStyle::SetDefaultFont(MonoObjectToObject<Font>(font));
}

void GUIStyle_Internal_Draw(void* arguments, MonoBoolean hover, MonoBoolean active, MonoBoolean on,
                            MonoBoolean focus)
{
    const GUIScriptLayouts& layouts = GetGUIScriptLayouts();
    const GUIScriptLayouts::Offsets& l = layouts.offsets;
    if (!layouts.complete)
        return;
    // The target field holds the native record's address, the value Init stored in the managed
    // style, and not a managed reference. It is null for a style whose Init did nothing, and the
    // draw is then skipped.
    GUIStyle* style = NativeStyle(FieldAt<void*>(arguments, l.drawTarget));
    if (style == nullptr)
        return;
    style->Draw(FieldAt<Rectf>(arguments, l.drawPosition), TextView(FieldAt<MonoString*>(arguments, l.drawText)),
                MonoObjectToObject<Texture>(ReferenceAt(arguments, l.drawImage)), hover != 0, active != 0, on != 0,
                focus != 0);
}

void GUIStyle_Internal_DrawWithTextSelection(void* arguments, MonoBoolean hover, MonoBoolean active,
                                             MonoBoolean on, MonoBoolean focus, MonoBoolean composition)
{
    const GUIScriptLayouts& layouts = GetGUIScriptLayouts();
    const GUIScriptLayouts::Offsets& l = layouts.offsets;
    if (!layouts.complete)
        return;
    // The numbers are those of the selection field list: 0 target, 1 text, 2 image, 3 position, 4
    // and 5 the first and last text positions, 6 and 7 the cursor and selection colours.
    GUIStyle* style = NativeStyle(FieldAt<void*>(arguments, l.selection[0]));
    if (style == nullptr)
        return;
    style->DrawWithTextSelection(
        FieldAt<Rectf>(arguments, l.selection[3]), TextView(FieldAt<MonoString*>(arguments, l.selection[1])),
        MonoObjectToObject<Texture>(ReferenceAt(arguments, l.selection[2])), hover != 0, active != 0, on != 0,
        focus != 0, composition != 0, FieldAt<int32_t>(arguments, l.selection[4]),
        FieldAt<int32_t>(arguments, l.selection[5]), FieldAt<ColorRGBAf>(arguments, l.selection[6]),
        FieldAt<ColorRGBAf>(arguments, l.selection[7]));
}

void GUIStyle_INTERNAL_CALL_Internal_DrawCursor(void* target, const Rectf* position, MonoString* text,
                                                MonoObject* image, int index, const ColorRGBAf* color)
{
    // Here the arguments come one by one and need no layouts, only the native pointer, which may
    // be null. In the measuring calls below a null style gives zero results instead of an
    // exception.
    if (GUIStyle* style = NativeStyle(target))
        style->DrawCursor(*position, TextView(text), MonoObjectToObject<Texture>(image), index, *color);
}

void GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition(void* target, const Rectf* position, MonoString* text,
                                                            MonoObject* image, int index, Vector2f* output)
{
    GUIStyle* style = NativeStyle(target);
    *output = style != nullptr
                  ? style->GetCursorPixelPosition(*position, TextView(text), MonoObjectToObject<Texture>(image), index)
                  : Vector2f(0.0f, 0.0f);
}

int GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex(void* target, const Rectf* position, MonoString* text,
                                                         MonoObject* image, const Vector2f* pixel)
{
    GUIStyle* style = NativeStyle(target);
    // Without a style the answer is 0, the same as a hit before the first character, so a script
    // cannot tell the two apart.
    return style != nullptr
               ? style->GetCursorStringIndex(*position, TextView(text), MonoObjectToObject<Texture>(image), *pixel)
               : 0;
}

void GUIStyle_Internal_CalcSize(void* target, MonoString* text, MonoObject* image, Vector2f* output)
{
    GUIStyle* style = NativeStyle(target);
    *output = style != nullptr ? style->CalcSize(TextView(text), MonoObjectToObject<Texture>(image))
                               : Vector2f(0.0f, 0.0f);
}

float GUIStyle_Internal_CalcHeight(void* target, MonoString* text, MonoObject* image, float width)
{
    GUIStyle* style = NativeStyle(target);
    return style != nullptr ? style->CalcHeight(TextView(text), MonoObjectToObject<Texture>(image), width) : 0.0f;
}

void GUIStyle_Internal_CalcMinMaxWidth(void* target, MonoString* text, MonoObject* image, float* outMin,
                                       float* outMax)
{
    *outMin = *outMax = 0.0f;
    // Both results were set to zero first, so the outputs are defined even with no style, and the
    // style receives references to the script's own variables.
    if (GUIStyle* style = NativeStyle(target))
        style->CalcMinMaxWidth(TextView(text), MonoObjectToObject<Texture>(image), *outMin, *outMax);
}

float GUIStyle_Internal_GetLineHeight(void* target)
{
    GUIStyle* style = NativeStyle(target);
    return style != nullptr ? style->GetLineHeight() : 0.0f;
}

float GUIStyle_Internal_GetCursorFlashOffset()
{
    GUIManager* manager = GetGUIManagerPtr();
    // This is a moment in time, the last input, and not a length: the managed side can measure the
    // cursor's flashing from it.
    return manager != nullptr ? manager->GetLastInputTime() : 0.0f;
}

// ---- IDList ----------------------------------------------------------------------------------------

// The list of a managed list's record, or null with NullReferenceException.
IDList* ListOf(void* record, const char* call)
{
    // The record pointer is null when its behaviour is gone. The call name goes into the message
    // so the script's author sees which step failed; the callers return right away, and the
    // exception is thrown once control is back in managed code.
    if (record == nullptr)
    {
        RaiseNullException("%s accessing GUI state from destroyed monobehaviour", call);
        return nullptr;
    }
    // The list is a member of the GUIState and not a separate block, so this pointer lives only as
    // long as that state and is used within the one call.
    return &static_cast<GUIState*>(record)->idList;
}

void IDList_ResetIdx(void* record)
{
    if (IDList* list = ListOf(record, "ResetIDx"))
        list->ResetIdx();
}

int IDList_CalculateNextFromHintList(void* record, int hint)
{
    IDList* list = ListOf(record, "CalculateNextFromHintList");
    // The 0 after a raised exception is only a filler: the exception reaches the script before it
    // could use the value.
    return list != nullptr ? list->CalculateNextFromHintList(hint) : 0;
}

void IDList_Internal_SkipToControlID(void* record, int id)
{
    if (IDList* list = ListOf(record, "SkipToControlID"))
        list->SkipToControlID(id);
}

} // namespace

void RegisterGUIBindings()
{
    // Each entry ties a managed class and method name to a function. The name has to match the
    // managed declaration, and it also decides the entry's gate kind, so a rename can change on
    // which threads and during which walks the call may run.
    static const InternalCall kCalls[] = {
        KESTROM_CALL("GUI", "get_usePageScrollbars", GUI_get_usePageScrollbars),
        KESTROM_CALL("GUI", "InternalRepaintEditorWindow", GUI_DoNothing),
        KESTROM_CALL("GUI", "get_blitMaterial", GUI_get_blitMaterial),
        KESTROM_CALL("GUI", "get_blendMaterial", GUI_get_blendMaterial),
        KESTROM_CALL("GUI", "InitializeGUIClipTexture", GUI_InitializeGUIClipTexture),
        KESTROM_CALL("GUI", "get_depth", GUI_get_depth),
        KESTROM_CALL("GUI", "set_depth", GUI_set_depth),
        KESTROM_CALL("GUI", "Internal_SetEnabled", GUI_Internal_SetEnabled),
        KESTROM_CALL("GUI", "INTERNAL_CALL_Internal_UpdateColors", GUI_INTERNAL_CALL_Internal_UpdateColors),
    };
    RegisterInternalCallTable(kCalls);
}

void RegisterGUIUtilityBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("GUIUtility", "Internal_ExitGUI", GUI_DoNothing),
        KESTROM_CALL("GUIUtility", "GetInGameWindowsIDList", GUIUtility_GetInGameWindowsIDList),
        KESTROM_CALL("GUIUtility", "SetKeyboardScriptInstanceID", GUIUtility_SetKeyboardScriptInstanceID),
        KESTROM_CALL("GUIUtility", "CurrentScriptHasKeyboardFocus", GUIUtility_CurrentScriptHasKeyboardFocus),
        KESTROM_CALL("GUIUtility", "SetMouseUsed", GUIUtility_SetManagerFlag<&GUIManager::SetMouseUsed>),
        KESTROM_CALL("GUIUtility", "GetMouseUsed", GUIUtility_GetMouseUsed),
        KESTROM_CALL("GUIUtility", "SetKeyboardDirection", GUIUtility_SetKeyboardDirection),
        KESTROM_CALL("GUIUtility", "GetKeyboardDirection", GUIUtility_GetKeyboardDirection),
        KESTROM_CALL("GUIUtility", "SetHasKeyboardControl",
                     GUIUtility_SetManagerFlag<&GUIManager::SetHasKeyboardControl>),
        KESTROM_CALL("GUIUtility", "SetDidGUIWindowsEatLastEvent",
                     GUIUtility_SetManagerFlag<&GUIManager::SetDidGUIWindowsEatLastEvent>),
        KESTROM_CALL("GUIUtility", "get_textFieldInput", GUIUtility_get_textFieldInput),
        KESTROM_CALL("GUIUtility", "set_textFieldInput", GUIUtility_set_textFieldInput),
        KESTROM_CALL("GUIUtility", "get_compositionString", GUIUtility_get_compositionString),
        KESTROM_CALL("GUIUtility", "INTERNAL_get_textFieldCursorPos", GUIUtility_INTERNAL_get_textFieldCursorPos),
        KESTROM_CALL("GUIUtility", "INTERNAL_set_textFieldCursorPos", GUIUtility_INTERNAL_set_textFieldCursorPos),
        KESTROM_CALL("GUIUtility", "Internal_LoadSkin", GUIUtility_Internal_LoadSkin),
        KESTROM_CALL("GUIUtility", "get_systemCopyBuffer", GUIUtility_get_systemCopyBuffer),
        KESTROM_CALL("GUIUtility", "set_systemCopyBuffer", GUIUtility_set_systemCopyBuffer),
    };
    RegisterInternalCallTable(kCalls);
}

void RegisterGUISettingsBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("GUISettings", "Internal_GetCursorFlashSpeed", GUISettings_Internal_GetCursorFlashSpeed),
    };
    RegisterInternalCallTable(kCalls);
}

void RegisterGUIClipBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("GUIClip", "Begin", GUIClip_Begin),
        KESTROM_CALL("GUIClip", "End", GUIClip_End),
        KESTROM_CALL("GUIClip", "EndThroughException", GUIClip_EndThroughException),
        KESTROM_CALL("GUIClip", "INTERNAL_CALL_Push", GUIClip_INTERNAL_CALL_Push),
        KESTROM_CALL("GUIClip", "Pop", GUIClip_Pop),
        KESTROM_CALL("GUIClip", "INTERNAL_CALL_SetMatrix", GUIClip_INTERNAL_CALL_SetMatrix),
        KESTROM_CALL("GUIClip", "GetMatrix", GUIClip_GetMatrix),
        KESTROM_CALL("GUIClip", "INTERNAL_CALL_Clip_Vector2", GUIClip_INTERNAL_CALL_Clip_Vector2),
        KESTROM_CALL("GUIClip", "INTERNAL_CALL_Unclip_Vector2", GUIClip_INTERNAL_CALL_Unclip_Vector2),
        KESTROM_CALL("GUIClip", "INTERNAL_CALL_Unclip_Rect", GUIClip_INTERNAL_CALL_Unclip_Rect),
        KESTROM_CALL("GUIClip", "INTERNAL_GetAbsoluteMousePosition", GUIClip_INTERNAL_GetAbsoluteMousePosition),
        KESTROM_CALL("GUIClip", "get_enabled", GUIClip_get_enabled),
    };
    RegisterInternalCallTable(kCalls);
}

void RegisterGUIStyleBindings()
{
    // Init, Cleanup and Internal_ApplyToCache are written to be called off the main thread, the
    // others are not and take no locks. Their gate kind comes from these names, so a rename here
    // has to be carried into the classification and into the name Internal_ApplyToCache passes on.
    static const InternalCall kCalls[] = {
        KESTROM_CALL("GUIStyle", "Init", GUIStyle_Init),
        KESTROM_CALL("GUIStyle", "Cleanup", GUIStyle_Cleanup),
        KESTROM_CALL("GUIStyle", "Internal_ApplyToCache", GUIStyle_Internal_ApplyToCache),
        KESTROM_CALL("GUIStyle", "SetDefaultFont", GUIStyle_SetDefaultFont),
        KESTROM_CALL("GUIStyle", "Internal_Draw", GUIStyle_Internal_Draw),
        KESTROM_CALL("GUIStyle", "Internal_DrawWithTextSelection", GUIStyle_Internal_DrawWithTextSelection),
        KESTROM_CALL("GUIStyle", "INTERNAL_CALL_Internal_DrawCursor", GUIStyle_INTERNAL_CALL_Internal_DrawCursor),
        KESTROM_CALL("GUIStyle", "INTERNAL_CALL_Internal_GetCursorPixelPosition",
                     GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition),
        KESTROM_CALL("GUIStyle", "INTERNAL_CALL_Internal_GetCursorStringIndex",
                     GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex),
        KESTROM_CALL("GUIStyle", "Internal_CalcSize", GUIStyle_Internal_CalcSize),
        KESTROM_CALL("GUIStyle", "Internal_CalcHeight", GUIStyle_Internal_CalcHeight),
        KESTROM_CALL("GUIStyle", "Internal_CalcMinMaxWidth", GUIStyle_Internal_CalcMinMaxWidth),
        KESTROM_CALL("GUIStyle", "Internal_GetLineHeight", GUIStyle_Internal_GetLineHeight),
        KESTROM_CALL("GUIStyle", "Internal_GetCursorFlashOffset", GUIStyle_Internal_GetCursorFlashOffset),
    };
    RegisterInternalCallTable(kCalls);
}

void RegisterIDListBindings()
{
    // These take the native record's address and not a managed object, so ListOf's null test is
    // the only check before the cast.
    static const InternalCall kCalls[] = {
        KESTROM_CALL("IDList", "ResetIdx", IDList_ResetIdx),
        KESTROM_CALL("IDList", "CalculateNextFromHintList", IDList_CalculateNextFromHintList),
        KESTROM_CALL("IDList", "Internal_SkipToControlID", IDList_Internal_SkipToControlID),
    };
    RegisterInternalCallTable(kCalls);
}

size_t CountManagedGUIStyleRecords()
{
    ManagedStyleRecords& records = LiveStyleRecords();
    // The count is of one moment: a record made by an Init that is about to lose to another thread
    // is included until it is unlisted.
    std::lock_guard<std::mutex> lock(records.mutex);
    return records.live.size();
}

void FreeGUIStyleRecordsNoFinalizerWillRelease()
{
    ManagedStyleRecords& records = LiveStyleRecords();
    // The managed styles' own pointers are not cleared, so this must run when no style will be
    // drawn, applied or cleaned up any more; a later Cleanup would take the old address and
    // release it again.
    std::lock_guard<std::mutex> lock(records.mutex);
    for (GUIStyle* style : records.live)
        delete style;
    // Empties the set after the deletes, so the count becomes 0 and a second call finds nothing to
    // free.
    records.live.clear();
}
