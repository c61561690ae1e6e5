// The GUI manager's queue and its dispatch through layout, input and repaint,
// with script components and the managed GUI played by hooks that journal
// what they are asked to do.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/PlayerLoopSeams.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Checks the GUI manager by feeding it made-up events and comparing the strings that fake hooks
// append to this journal. The fixture installs the hooks and starts the manager, AddScript links
// fake scripts into its behaviour list, and Dispatch queues one event and processes the queue. An
// entry holds a name and the numeric event type, with a star when the handler got the windows
// flag: "A 4 *" is a key press reaching A with the flag. The journal, the windows answer and the
// clock are globals shared by the hooks, so SetUp resets them before each test.
std::vector<std::string> s_GUIJournal;

// A script component with an OnGUI handler: reports its depth during layout
// and uses the event types it is told to.
class FakeScript : public Object
{
public:
    // The node is built around this object, so the manager's list leads back to the script when it
    // calls a handler.
    FakeScript(const std::string& name, int depth) : Object(nullptr, CreateNormal), name(name), depth(depth), node(this)
    {
        // The manager keeps keyboard focus as an instance ID, so a script needs one before it can
        // hold the focus.
        AllocateAndAssignInstanceID();
    }
    // Unlinking here lets a test destroy a script at any moment, even during a dispatch, without
    // leaving a dead node in the manager's list.
    ~FakeScript() override { node.RemoveFromList(); }

    std::string name;
    int depth;
    // Event types the handler reports as used; while it is empty the script uses nothing.
    std::vector<int> usedTypes;
    std::function<void()> onInput;  // runs when it sees a non-layout event
    ListNode<Object> node;
};

// The answer of the windows pass for every event type, layout included.
bool s_WindowsUse = false;

bool RunWindowsPass(const InputEvent& event)
{
    s_GUIJournal.push_back("windows " + std::to_string(event.type));
    return s_WindowsUse;
}

// Plays the managed OnGUI call. Each call checks that the manager passes 1, 1 and 0 for the fixed
// arguments and has already made this script the current one. The result tells the manager whether
// the event was used, which ends an input dispatch.
bool RunGUIHandler(Object& object, InputEvent& event, int layoutA, int layoutB, bool windowsOrLast, int extra)
{
    // Holds only while every object that a test puts into the behaviour list is a FakeScript.
    FakeScript& script = static_cast<FakeScript&>(object);
    EXPECT_EQ(1, layoutA);
    EXPECT_EQ(1, layoutB);
    EXPECT_EQ(0, extra);
    EXPECT_EQ(&script, GetGUIManager().GetCurrentScript());
    s_GUIJournal.push_back(script.name + " " + std::to_string(event.type) + (windowsOrLast ? " *" : ""));
    if (event.type == InputEvent::kLayout)
    {
        // SetDepth names no script, so it relies on the current script being right. The manager
        // learns the depth only here, which is why a layout pass has to come before scripts can be
        // ordered for input or repaint.
        GetGUIManager().SetDepth(script.depth);
        return false;
    }
    // The callback may destroy other scripts but not this one, whose usedTypes are read right
    // after it.
    if (script.onInput)
        script.onInput();
    for (int type : script.usedTypes)
    {
        if (type == event.type)
            return true;
    }
    return false;
}

void BeginTabControlSearch()
{
    s_GUIJournal.push_back("begin tab");
}

// The direction is 1 for a forward search and -1 for a backward one.
void EndTabControlSearch(int direction)
{
    s_GUIJournal.push_back("end tab " + std::to_string(direction));
}

void SetKeyboardControl(int controlID)
{
    s_GUIJournal.push_back("keyboard control " + std::to_string(controlID));
}

// A manager-context slot needs only an object; the hooks say what it does.
class GUISlotObject : public Object
{
public:
    GUISlotObject() : Object(nullptr, CreateNormal) {}
    ~GUISlotObject() override {}
};

// Set by hand in a test. The values used, 2.5 and 3.0, are exact in both double and float, so
// stamped times can be compared for equality.
double s_Realtime = 0.0;

double GetRealtime(Object&)
{
    return s_Realtime;
}

// Journaled so that a test can see it come before the layout pass of a repaint.
void ClearTextFieldInput(Object&)
{
    s_GUIJournal.push_back("clear text field");
}

// Fields that are not passed keep the defaults of a new event. The type has no default here
// because a new event is kIgnore, which the queue drops.
InputEvent MakeEvent(int type, uint16_t character = 0, int modifiers = 0)
{
    InputEvent event;
    event.type = type;
    event.character = character;
    event.modifiers = modifiers;
    return event;
}

class GUIManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_GUIJournal.clear();
        s_WindowsUse = false;
        s_Realtime = 0.0;
        // Comes before the assignments below, which it would otherwise undo.
        ResetPlayerLoopSeams();
        PlayerLoopSeams::GUIScripting& scripting = GetPlayerLoopSeams().guiScripting;
        scripting.runWindowsPass = &RunWindowsPass;
        scripting.runGUIHandler = &RunGUIHandler;
        scripting.beginTabControlSearch = &BeginTabControlSearch;
        scripting.endTabControlSearch = &EndTabControlSearch;
        scripting.setKeyboardControl = &SetKeyboardControl;
        GetPlayerLoopSeams().time.getRealtimeSinceStartup = &GetRealtime;
        GetPlayerLoopSeams().input.clearTextFieldInput = &ClearTextFieldInput;
        // The context gets raw pointers to members of the fixture, so TearDown must clear both
        // slots.
        SetManagerPtrInContext(ManagerContext::kTimeManager, &m_TimeManager);
        SetManagerPtrInContext(ManagerContext::kInputManager, &m_InputManager);
        InitializeGUIManager();
    }

    void TearDown() override
    {
        // Scripts go before the manager, because their destructors unlink nodes from a list that
        // the manager holds.
        m_Scripts.clear();
        CleanupGUIManager();
        // The two slot objects die with the fixture, after this method, so the context must not
        // point at them any longer.
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
        ResetPlayerLoopSeams();
    }

    // Appends to the end of the list, so layout visits scripts in the order they were added. The
    // reference survives later additions, since the vector holds pointers, but not the removal of
    // its entry.
    FakeScript& AddScript(const std::string& name, int depth)
    {
        m_Scripts.push_back(std::make_unique<FakeScript>(name, depth));
        GetGUIManager().GetGUIBehaviours().push_back(m_Scripts.back()->node);
        return *m_Scripts.back();
    }

    void Dispatch(const InputEvent& event)
    {
        GetGUIManager().QueueEvent(event);
        // Cleared just before processing, so the journal holds only what this dispatch caused.
        s_GUIJournal.clear();
        GetGUIManager().ProcessQueuedEvents();
    }

    // Sole owner of the scripts: dropping an entry destroys the script and so takes it off the
    // manager's list.
    std::vector<std::unique_ptr<FakeScript>> m_Scripts;
    GUISlotObject m_TimeManager;
    GUISlotObject m_InputManager;
};

typedef std::vector<std::string> Journal;

TEST(InputEventTest, NewEventIsIgnoreWithZerosAndCopiesOwnTheirCommandText)
{
    InputEvent event;
    EXPECT_EQ(InputEvent::kIgnore, event.type);
    EXPECT_EQ(0.0f, event.mousePosition.x);
    EXPECT_EQ(0, event.clickCount);
    EXPECT_EQ(nullptr, event.GetCommandString());

    event.SetCommandString("Copy");
    InputEvent copy(event);
    InputEvent assigned;
    assigned = event;
    // Changed after both copies were made: a copy that shared the pointer would now read "Paste"
    // or freed memory.
    event.SetCommandString("Paste");
    EXPECT_STREQ("Copy", copy.GetCommandString());
    EXPECT_STREQ("Copy", assigned.GetCommandString());
    // Self-assignment must not release the text before copying it.
    assigned = assigned;
    EXPECT_STREQ("Copy", assigned.GetCommandString());
    event.SetCommandString(nullptr);
    EXPECT_EQ(nullptr, event.GetCommandString());
}

// Input goes lowest depth first, with the windows just before the first
// script above depth 0; repaint goes highest depth first so that the lowest
// depth is drawn on top. Each event is preceded by a layout pass in list order.
TEST_F(GUIManagerTest, InputAndRepaintRunInTheirDepthOrders)
{
    // The list order, A then B, is the reverse of the depth order, so a pass that used the wrong
    // one would show.
    AddScript("A", 1);
    AddScript("B", -1);

    Dispatch(MakeEvent(InputEvent::kKeyDown, 'a'));
    // Type 8 is layout and 4 is the key press. In layout the star marks the last script of the
    // list, B. In input it marks the script right after the windows: B at -1 goes first, then the
    // windows, then A at 1.
    EXPECT_EQ((Journal{"windows 8", "A 8", "B 8 *", "B 4", "windows 4", "A 4 *"}), s_GUIJournal);

    s_GUIJournal.clear();
    GetGUIManager().Repaint();
    // Type 7 is repaint. It goes from A at 1 down to B at -1, and the windows again come right
    // before A.
    EXPECT_EQ((Journal{"clear text field", "windows 8", "A 8", "B 8 *", "windows 7", "A 7 *", "B 7"}), s_GUIJournal);
    EXPECT_EQ(0u, GetGUIManager().GetQueuedEventCount());
}

struct WindowsPlacementCase
{
    std::vector<int> depths;
    // The first script above depth 0, or the last one if there is none: {0, 0, 3} gives 2 and {-2,
    // -1} gives 1. It also serves as the number in the script's name, so each case must list its
    // depths in ascending order.
    int windowsIndex;  // in depth order
};

// Whatever the depths, input and repaint give the windows flag to the same script.
TEST_F(GUIManagerTest, WindowsFlagGoesToTheSameScriptInInputAndRepaint)
{
    const WindowsPlacementCase cases[] = {
        {{1, 2}, 0},
        {{-2, -1}, 1},
        {{-1, 1, 2}, 1},
        {{0, 0, 3}, 2},
        {{5}, 0},
    };
    for (const WindowsPlacementCase& testCase : cases)
    {
        // Destroying the scripts of the previous case also empties the manager's list.
        m_Scripts.clear();
        for (size_t index = 0; index < testCase.depths.size(); ++index)
            AddScript("S" + std::to_string(index), testCase.depths[index]);
        std::string expected = "S" + std::to_string(testCase.windowsIndex);

        Dispatch(MakeEvent(InputEvent::kMouseUp));
        std::vector<std::string> flagged;
        for (const std::string& line : s_GUIJournal)
        {
            // Matches only the mouse-up pass, type 1; starred layout lines carry an 8 and are
            // passed over.
            if (line.find(" 1 *") != std::string::npos)
                flagged.push_back(line.substr(0, line.find(' ')));
        }
        s_GUIJournal.clear();
        GetGUIManager().Repaint();
        for (const std::string& line : s_GUIJournal)
        {
            if (line.find(" 7 *") != std::string::npos)
                flagged.push_back(line.substr(0, line.find(' ')));
        }
        // Expects one name from each pass, so a flag that is missing or given twice fails as well.
        EXPECT_EQ((Journal{expected, expected}), flagged) << "first depth " << testCase.depths[0];
    }
}

TEST_F(GUIManagerTest, InputStopsAtTheFirstUseAndAWindowUseStopsBeforeItsScript)
{
    FakeScript& low = AddScript("Low", -1);
    AddScript("High", 1);
    low.usedTypes = {InputEvent::kMouseUp};
    Dispatch(MakeEvent(InputEvent::kMouseUp));
    // Low, at -1, comes before the windows, so its use keeps the mouse up from both the windows
    // and High.
    EXPECT_EQ((Journal{"windows 8", "Low 8", "High 8 *", "Low 1"}), s_GUIJournal);
    EXPECT_TRUE(GetGUIManager().GetMouseUsed());

    low.usedTypes.clear();
    s_WindowsUse = true;
    Dispatch(MakeEvent(InputEvent::kMouseUp));
    // The windows now use the event, and High, whose turn is right after them, is not called for
    // type 1. The same answer to the layout event stops nothing: both scripts still get their 8.
    EXPECT_EQ((Journal{"windows 8", "Low 8", "High 8 *", "Low 1", "windows 1"}), s_GUIJournal);
}

TEST_F(GUIManagerTest, TabSearchRunsBackwardsWithShiftAndEndsOnlyWhenNothingUsedTheKey)
{
    FakeScript& script = AddScript("A", 0);
    struct TabCase
    {
        uint16_t character;
        int modifiers;
        bool used;
        const char* end;
    };
    // Shift turns the direction from 1 to -1, and character 25 with shift acts like 9 with shift.
    // In the last case the script uses the key, so the search begins but is not ended; a null end
    // stands for that.
    const TabCase cases[] = {
        {9, InputEvent::kShift, false, "end tab -1"},
        {9, 0, false, "end tab 1"},
        {25, InputEvent::kShift, false, "end tab -1"},
        {9, InputEvent::kShift, true, nullptr},
    };
    for (const TabCase& testCase : cases)
    {
        script.usedTypes.clear();
        if (testCase.used)
            script.usedTypes.push_back(InputEvent::kKeyDown);
        Dispatch(MakeEvent(InputEvent::kKeyDown, testCase.character, testCase.modifiers));
        ASSERT_FALSE(s_GUIJournal.empty());
        EXPECT_EQ("begin tab", s_GUIJournal.front());
        if (testCase.end != nullptr)
            EXPECT_EQ(testCase.end, s_GUIJournal.back());
        else
            EXPECT_EQ("A 4 *", s_GUIJournal.back());
    }

    // Without the managed methods the search is simply not run.
    GetPlayerLoopSeams().guiScripting.beginTabControlSearch = nullptr;
    GetPlayerLoopSeams().guiScripting.endTabControlSearch = nullptr;
    script.usedTypes.clear();
    Dispatch(MakeEvent(InputEvent::kKeyDown, 9, InputEvent::kShift));
    // The tab is now an ordinary key press. A gets the flag at depth 0 because no script lies
    // above it and it is the last.
    EXPECT_EQ((Journal{"windows 8", "A 8 *", "windows 4", "A 4 *"}), s_GUIJournal);
}

TEST_F(GUIManagerTest, APressOnNothingClearsKeyboardFocusAndAUsedPressMarksTheMouseUsed)
{
    FakeScript& script = AddScript("A", 0);
    Dispatch(MakeEvent(InputEvent::kMouseDown));
    // Focus is dropped only after the handlers have run, once it is known that none used the
    // press.
    EXPECT_EQ("keyboard control 0", s_GUIJournal.back());
    EXPECT_FALSE(GetGUIManager().GetMouseUsed());

    script.usedTypes = {InputEvent::kMouseDown};
    Dispatch(MakeEvent(InputEvent::kMouseDown));
    // The handler's own entry is the last one, so no focus reset followed it.
    EXPECT_EQ("A 0 *", s_GUIJournal.back());
    EXPECT_TRUE(GetGUIManager().GetMouseUsed());

    // A used key press does not touch the mouse flag, and nothing here clears it.
    script.usedTypes = {InputEvent::kKeyDown};
    Dispatch(MakeEvent(InputEvent::kKeyDown, 'x'));
    EXPECT_TRUE(GetGUIManager().GetMouseUsed());
    // The repaint clears it; only the repaint may set it.
    GetGUIManager().Repaint();
    EXPECT_FALSE(GetGUIManager().GetMouseUsed());
    GetGUIManager().SetMouseUsed(true);
    EXPECT_FALSE(GetGUIManager().GetMouseUsed());
}

TEST_F(GUIManagerTest, PointerMovesOnlyBecomeTheCurrentEventAndIgnoredEventsAreDropped)
{
    AddScript("A", 0);
    InputEvent move = MakeEvent(InputEvent::kMouseMove);
    move.mousePosition = Vector2f(5.0f, 6.0f);
    GetGUIManager().QueueEvent(move);
    GetGUIManager().QueueEvent(InputEvent());
    // Neither event enters the queue. The move is kept as the current event, and the default
    // kIgnore event after it does not replace it.
    EXPECT_EQ(0u, GetGUIManager().GetQueuedEventCount());

    // Replaces the fixture's handler and journals only during repaint, so the last entry shows the
    // mouse position that the repaint event carried.
    GetPlayerLoopSeams().guiScripting.runGUIHandler = [](Object&, InputEvent& event, int, int, bool, int) {
        if (event.type == InputEvent::kRepaint)
            s_GUIJournal.push_back(std::to_string(event.mousePosition.x) + "," + std::to_string(event.mousePosition.y));
        return false;
    };
    s_GUIJournal.clear();
    GetGUIManager().Repaint();
    EXPECT_EQ("5.000000,6.000000", s_GUIJournal.back());
    // The repaint works on a copy: the current event keeps its type.
    EXPECT_EQ(InputEvent::kMouseMove, GetGUIManager().GetCurrentEvent().type);
}

TEST_F(GUIManagerTest, WithoutScriptsQueuedEventsAreDroppedAndTheMouseStaysUnused)
{
    GetGUIManager().QueueEvent(MakeEvent(InputEvent::kMouseDown));
    GetGUIManager().QueueEvent(MakeEvent(InputEvent::kMouseUp));
    EXPECT_EQ(2u, GetGUIManager().GetQueuedEventCount());
    s_GUIJournal.clear();
    GetGUIManager().ProcessQueuedEvents();
    EXPECT_EQ(0u, GetGUIManager().GetQueuedEventCount());
    // Without scripts not even the windows pass runs, for layout or for input.
    EXPECT_TRUE(s_GUIJournal.empty());
    EXPECT_FALSE(GetGUIManager().GetMouseUsed());
}

TEST_F(GUIManagerTest, ButtonsAndKeysStampTheLastInputTime)
{
    s_Realtime = 2.5;
    GetGUIManager().QueueEvent(MakeEvent(InputEvent::kMouseMove));
    // The clock reads 2.5, yet a move leaves the stamp at 0. Stamps are taken when an event is
    // queued, as nothing is processed in this test.
    EXPECT_EQ(0.0f, GetGUIManager().GetLastInputTime());
    GetGUIManager().QueueEvent(MakeEvent(InputEvent::kKeyDown, 'k'));
    EXPECT_EQ(2.5f, GetGUIManager().GetLastInputTime());
    s_Realtime = 3.0;
    GetGUIManager().QueueEvent(MakeEvent(InputEvent::kMouseDrag));
    EXPECT_EQ(2.5f, GetGUIManager().GetLastInputTime());
    GetGUIManager().QueueEvent(MakeEvent(InputEvent::kMouseUp));
    EXPECT_EQ(3.0f, GetGUIManager().GetLastInputTime());
}

TEST_F(GUIManagerTest, KeyboardFocusFallsToTheLowestDepthWhenItsScriptIsGone)
{
    FakeScript& a = AddScript("A", 2);
    FakeScript& b = AddScript("B", 1);
    bool bHadFocus = false;
    // Asked from inside the handler, because the question concerns the current script and B is
    // current only then.
    b.onInput = [&bHadFocus]() { bHadFocus = GetGUIManager().CurrentScriptHasKeyboardFocus(); };

    Dispatch(MakeEvent(InputEvent::kKeyDown, 'x'));
    // Nobody had the focus, so B at depth 1 gets it ahead of A at 2.
    EXPECT_EQ(b.GetInstanceID(), GetGUIManager().GetKeyboardScriptInstanceID());
    EXPECT_TRUE(bHadFocus);

    // A live script keeps the focus it was given, although B lies lower.
    GetGUIManager().SetKeyboardScriptInstanceID(a.GetInstanceID());
    Dispatch(MakeEvent(InputEvent::kKeyDown, 'x'));
    EXPECT_EQ(a.GetInstanceID(), GetGUIManager().GetKeyboardScriptInstanceID());
    EXPECT_FALSE(bHadFocus);

    int bID = b.GetInstanceID();
    // Destroys A, the first entry; b stays valid because only the pointer to it moves within the
    // vector.
    m_Scripts.erase(m_Scripts.begin());
    Dispatch(MakeEvent(InputEvent::kKeyDown, 'x'));
    EXPECT_EQ(bID, GetGUIManager().GetKeyboardScriptInstanceID());

    m_Scripts.clear();
    AddScript("C", 0);
    // An ID that no script in the list has is treated like that of a destroyed script, so C takes
    // the focus.
    GetGUIManager().SetKeyboardScriptInstanceID(12345);
    Dispatch(MakeEvent(InputEvent::kKeyDown, 'x'));
    EXPECT_EQ(m_Scripts.back()->GetInstanceID(), GetGUIManager().GetKeyboardScriptInstanceID());
}

// An OnGUI handler may destroy another script; the dispatch skips it.
TEST_F(GUIManagerTest, AScriptDestroyedByAnEarlierHandlerIsSkipped)
{
    FakeScript& front = AddScript("Front", -1);
    AddScript("Back", 1);
    // Destroys Back, the last entry, while the manager is in the middle of its input pass.
    front.onInput = [this]() { m_Scripts.pop_back(); };
    Dispatch(MakeEvent(InputEvent::kMouseUp));
    // Back took part in layout but is gone when its turn comes; the windows pass due just before
    // it still runs.
    EXPECT_EQ((Journal{"windows 8", "Front 8", "Back 8 *", "Front 1", "windows 1"}), s_GUIJournal);
    EXPECT_EQ(1u, GetGUIManager().GetGUIBehaviours().size());
    EXPECT_EQ(static_cast<Object*>(&front), GetGUIManager().GetCurrentScript());
}

} // namespace
