// A script's GUI and render callbacks: OnGUI inside a GUI pass of the
// managed GUI, the exceptions a pass tolerates, the control-ID list kept
// between frames, the GUI manager's hook and the OnRenderObject list.

#include <gtest/gtest.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/GUI/GUIClip.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

class ScriptGUIRender : public ScriptComponentTest
{
protected:
    static InputEvent EventAt(int type, float x)
    {
        InputEvent event;
        event.type = type;
        event.mousePosition = Vector2f(x, 10.0f);
        return event;
    }
    static bool InsidePass()
    {
        return IsBoxedTrue(ScriptingTestRuntime::Get().InvokeTestMethod("GUIRecorder", "InsidePass", nullptr));
    }
};

// DoGUI returns whether the script used the event: false for the repaint at x 10, true for the
// press at x 150. The 7 in the trace is the type of the repaint event.
TEST_F(ScriptGUIRender, OnGUIRunsInsideAPassAndReportsAUsedEvent)
{
    ::MonoBehaviour* behaviour = AddScript("GUIRecorder");
    // Drops what AddScript recorded, so the next trace holds the callbacks of DoGUI alone. Start
    // is still pending here, and DoGUI runs it before OnGUI.
    TakeCalls();
    InputEvent repaint = EventAt(InputEvent::kRepaint, 10.0f);
    EXPECT_FALSE(behaviour->DoGUI(repaint, true, true, true, 0));
    EXPECT_EQ(TakeCalls(), "GUIRecorder.Start GUIRecorder.OnGUI:7:True") << "Start first; BeginGUI got the owner";
    EXPECT_FALSE(InsidePass()) << "EndGUI closed the pass";

    InputEvent press = EventAt(InputEvent::kMouseDown, 150.0f);
    EXPECT_TRUE(behaviour->DoGUI(press, true, true, true, 0));
    EXPECT_EQ(press.type, InputEvent::kMouseDown) << "the native event is copied, not changed";
}

// Two exceptions with two outcomes: GUILeavesEarly ends its pass with no error logged and DoGUI
// still returns true, while the one from GUIFails is logged once and DoGUI returns false.
TEST_F(ScriptGUIRender, AnExceptionTheGUIHandlesEndsThePassQuietlyOthersAreLogged)
{
    LogCapture log;
    InputEvent event = EventAt(InputEvent::kMouseDown, 0.0f);
    EXPECT_TRUE(AddScript("GUILeavesEarly")->DoGUI(event, true, true, true, 0)) << "its event type is still tested";
    // This program has no skin asset: the first pass says so, once.
    EXPECT_EQ(log.Size(), log.Count("GameSkin/GameSkin.guiskin could not be loaded"));
    EXPECT_FALSE(AddScript("GUIFails")->DoGUI(event, true, true, true, 0));
    EXPECT_EQ(log.Count("GUI failed"), 1);
    EXPECT_FALSE(AddScript("StartOnly")->DoGUI(event, true, true, true, 0)) << "no OnGUI";
}

TEST_F(ScriptGUIRender, AStaleControlIDListIsRebuiltWithAMessage)
{
    ::MonoBehaviour* behaviour = AddScript("GUIRecorder");
    MonoObject* first = behaviour->GetGUIIDList();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(behaviour->GetGUIIDList(), first) << "kept between calls";

    MonoClassField* record = mono_class_get_field_from_name(mono_object_get_class(first), "m_Ref");
    void* detached = nullptr;
    // With m_Ref cleared the managed list has lost its native side, which the next GetGUIIDList
    // must notice and answer with a new list.
    mono_field_set_value(first, record, &detached);
    LogCapture log;
    MonoObject* second = behaviour->GetGUIIDList();
    EXPECT_NE(second, first);
    EXPECT_EQ(log.Count("GUI ID List is invalid. Recreating GUI ID List: GUIRecorder class: GUIRecorder"), 1);

    behaviour->ReleaseMonoInstance();
    void* value = &detached;
    // Read through the list object kept in second, since the behaviour has given up its instance
    // by now.
    mono_field_get_value(second, record, value);
    EXPECT_EQ(detached, nullptr) << "a released instance detaches its list";
}

TEST_F(ScriptGUIRender, TheGUIManagerReachesOnGUIThroughItsHook)
{
    ASSERT_NE(GetPlayerLoopSeams().guiScripting.runGUIHandler, nullptr);
    ::MonoBehaviour* behaviour = AddScript("GUIRecorder");
    EXPECT_EQ(GetGUIManager().GetGUIBehaviours().size(), 1u);
    TakeCalls();
    // One Repaint gives two OnGUI calls, type 8 for layout and then type 7, with the pending Start
    // run once before both.
    GetGUIManager().Repaint();
    EXPECT_EQ(TakeCalls(), "GUIRecorder.Start GUIRecorder.OnGUI:8:True GUIRecorder.OnGUI:7:True")
        << "a layout pass, then the repaint";
    // Registration follows the enabled state, so a disabled script leaves the GUI manager's list.
    behaviour->SetEnabled(false);
    EXPECT_TRUE(GetGUIManager().GetGUIBehaviours().empty());
}

// LifeCycle has no OnRenderObject, so adding two scripts leaves one entry in the list.
TEST_F(ScriptGUIRender, OnRenderObjectListsOnlyScriptsThatHaveIt)
{
    SetScriptRenderCallbacks(&RenderListDouble());
    AddScript("LifeCycle");
    ::MonoBehaviour* renderer = AddScript("GUIRecorder");
    ASSERT_EQ(RenderObjects().size(), 1u);
    TakeCalls();
    // Calls through the pointer stored in the list, which shows that the entry leads to the script
    // that has the callback.
    static_cast<::MonoBehaviour*>(RenderObjects().front().GetData())->RenderObject();
    EXPECT_EQ(TakeCalls(), "GUIRecorder.Start GUIRecorder.OnRenderObject");
    renderer->SetEnabled(false);
    EXPECT_TRUE(RenderObjects().empty());
    // The callbacks are shared by all tests of the program, so they are taken out again here.
    SetScriptRenderCallbacks(nullptr);
}

TEST_F(ScriptGUIRender, OnRenderImageWithoutACameraIsNeverRegistered)
{
    SetScriptRenderCallbacks(&RenderListDouble());
    // The counter is shared state that outlives a test, so it is set to zero before the script is
    // added.
    ImageFiltersAdded() = 0;
    ::MonoBehaviour* effect = AddScript("ImageEffect");
    // The script does have the method, so the zero count below comes from the absent camera and
    // not from a failed lookup.
    EXPECT_TRUE(effect->HasMethodInCache(kScriptOnRenderImage));
    EXPECT_EQ(ImageFiltersAdded(), 0);
    SetScriptRenderCallbacks(nullptr);
}

} // namespace

TEST_F(ScriptGUIRender, AnOnGUIPushesDrawsAndPopsThroughTheClipStack)
{
    AddScript("GUIClipUser");
    InputEvent press = EventAt(InputEvent::kMouseDown, 30.0f);
    GetGUIManager().QueueEvent(press);
    LogCapture log;
    // Drained after the event is queued, so the trace below holds what ProcessQueuedEvents causes.
    TakeCalls();
    GetGUIManager().ProcessQueuedEvents();
    // Layout, then the press: the mouse at (30, 10) is (20, 0) inside the clip.
    EXPECT_EQ(TakeCalls(), "GUIClipUser.OnGUI:8:20,0 GUIClipUser.OnGUI:0:20,0");
    // The label reached the native style, which found no font in this program.
    EXPECT_EQ(log.Count("Couldn't load default font or font material!"), 2);
    EXPECT_EQ(log.Count("GUIClip"), 0);
    // A depth of zero after both passes shows that the script's pushes and pops balance.
    EXPECT_EQ(GetGUIClipState().GetDepth(), 0u);
}
