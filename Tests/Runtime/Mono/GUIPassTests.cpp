// The managed GUI over the real engine side: every internal call it
// declares is registered, the Event's fields sit where the engine copies the
// native event, and scripts' OnGUI controls work through the GUI manager's
// dispatch (clicks, Tab order, a press on nothing dropping focus).

#include <set>
#include <string>

#include <gtest/gtest.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// Gives null when the engine's image has no class of that name, so a caller that can go on without
// it has to check.
MonoClass* EngineGUIClass(const char* name)
{
    MonoImage* image = ScriptingTestRuntime::Get().LoadedManager().GetEngineImage();
    return mono_class_from_name(image, "KestromEngine", name);
}

// For an instance field Mono counts the offset from the start of the object, header included. A
// missing field gives -1, which stays negative once the header is subtracted and so equals no
// native offset.
int ManagedFieldOffset(const char* className, const char* field)
{
    MonoClassField* found = mono_class_get_field_from_name(EngineGUIClass(className), field);
    return found != nullptr ? int(mono_field_get_offset(found)) : -1;
}

// The distance in bytes between the two addresses, so the member must belong to the very event
// passed in.
template <class Member>
int NativeOffset(const InputEvent& event, const Member& member)
{
    return int(reinterpret_cast<const char*>(&member) - reinterpret_cast<const char*>(&event));
}

} // namespace

TEST(GUIEvent, EveryInternalCallOfTheGUIClassesIsRegistered)
{
    ASSERT_TRUE(ScriptingTestRuntime::Get().IsStarted());
    std::set<std::string> registered(GetRegisteredInternalCallNames().begin(), GetRegisteredInternalCallNames().end());
    int declared = 0;
    for (const char* className : {"GUI", "GUIUtility", "GUISettings", "GUIClip", "GUIStyle", "IDList", "Event",
                                  "GUIContent", "GUISkin", "GUIStyleState", "RectOffset"})
    {
        MonoClass* klass = EngineGUIClass(className);
        ASSERT_NE(klass, nullptr) << className;
        // Mono keeps its place in the iterator: it must start as null for each class, and the walk
        // ends when a null method comes back.
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            // The implementation flags come back through this out parameter; the returned access
            // flags are not needed.
            uint32_t implementation = 0;
            mono_method_get_flags(method, &implementation);
            if ((implementation & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL) == 0)
                continue;
            ++declared;
            // The name carries no signature, so overloads share one registered entry while each
            // still adds to the count.
            const std::string name = std::string("KestromEngine.") + className + "::" + mono_method_get_name(method);
            EXPECT_EQ(registered.count(name), 1u) << name;
        }
    }
    // Without the total, a walk that found no internal calls at all would pass. Declaring or
    // removing one in these classes means changing this number.
    EXPECT_EQ(declared, 57);
}

TEST(GUIEvent, TheEventsFieldsSitWhereTheNativeEventIsCopied)
{
    ASSERT_TRUE(ScriptingTestRuntime::Get().IsStarted());
    InputEvent event;
    // m_Type is the first field after the object header of two pointers, 16 bytes in a 64-bit
    // process. It serves as the zero point for the other fields: a managed offset of 20 would have
    // to match a native offset of 4.
    const int header = ManagedFieldOffset("Event", "m_Type");
    EXPECT_EQ(header, int(2 * sizeof(void*)));
    const struct
    {
        const char* field;
        int nativeOffset;
    } kFields[] = {
        {"m_MousePosition", NativeOffset(event, event.mousePosition)},
        {"m_Delta", NativeOffset(event, event.delta)},
        {"m_Button", NativeOffset(event, event.button)},
        {"m_Modifiers", NativeOffset(event, event.modifiers)},
        {"m_Pressure", NativeOffset(event, event.pressure)},
        {"m_ClickCount", NativeOffset(event, event.clickCount)},
        {"m_Character", NativeOffset(event, event.character)},
        {"m_KeyCode", NativeOffset(event, event.keyCode)},
    };
    for (const auto& field : kFields)
        EXPECT_EQ(ManagedFieldOffset("Event", field.field) - header, field.nativeOffset) << field.field;
}

namespace
{

class GUIPass : public ScriptComponentTest
{
protected:
    static InputEvent At(int type, float x, float y)
    {
        InputEvent event;
        event.type = type;
        event.mousePosition = Vector2f(x, y);
        return event;
    }

    static InputEvent Tab()
    {
        InputEvent event;
        event.type = InputEvent::kKeyDown;
        event.character = 9;
        event.keyCode = 9;
        return event;
    }

    // Queues and processes in one step, so the scripts have handled the event before the caller's
    // next line.
    static void Dispatch(const InputEvent& event)
    {
        GetGUIManager().QueueEvent(event);
        GetGUIManager().ProcessQueuedEvents();
    }

    // The script returns a boxed int, and unboxing gives a pointer into that object, so the value
    // is copied out at once. With no control focused it is -1.
    static int FocusedIndex()
    {
        MonoObject* index = ScriptingTestRuntime::Get().InvokeTestMethod("GUIThreeFocusable", "FocusedIndex", nullptr);
        return *static_cast<int*>(mono_object_unbox(index));
    }
};

} // namespace

TEST_F(GUIPass, AClickOnAButtonIsTrueOnce)
{
    AddScript("GUIClickButton");
    // Drops the calls recorded while the script was added, so the comparison below sees only
    // clicks.
    TakeCalls();
    Dispatch(At(InputEvent::kMouseDown, 20.0f, 10.0f));
    Dispatch(At(InputEvent::kMouseUp, 20.0f, 10.0f));
    GetGUIManager().Repaint();
    // A second release with no press before it must not count as another click.
    Dispatch(At(InputEvent::kMouseUp, 20.0f, 10.0f));
    EXPECT_EQ(TakeCalls(), "GUIClickButton.Clicked");
    // The repaint drew the button under the mouse.
    EXPECT_TRUE(GetGUIManager().GetMouseUsed());
}

TEST_F(GUIPass, TabCyclesThroughThreeControlsAndAPressOnNothingDropsFocus)
{
    AddScript("GUIThreeFocusable");
    // Four presses for three controls: the first takes focus from nothing to 0, and the fourth
    // wraps from 2 back to 0.
    const int expected[] = {0, 1, 2, 0};
    for (int index : expected)
    {
        Dispatch(Tab());
        EXPECT_EQ(FocusedIndex(), index);
    }
    // Control 0 has the focus at this point, so the -1 below shows that the press took it away.
    Dispatch(At(InputEvent::kMouseDown, 300.0f, 300.0f));
    EXPECT_EQ(FocusedIndex(), -1);
}
