/*
 * Hands input events and repaints to registered script components through the function pointers of
 * the player loop seams, and treats an unset pointer as a host that does nothing. QueueEvent and
 * ProcessQueuedEvents form the input path, Repaint the drawing path, and both end in DoGUI. DoGUI
 * first runs LayoutPass, which rebuilds m_DispatchList from the depths the scripts report.
 * DispatchInput or DispatchRepaint then walks that list, so neither may run without the layout
 * before it. One global manager is created and destroyed by the functions at the end.
 */
#include "Runtime/Misc/GUIManager.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlayerLoopSeams.h"

#include <algorithm>

namespace
{

GUIManager* s_GUIManager = nullptr;

// The tab character and the back-tab character that shift-tab produces.
const uint16_t kTabCharacter = 9;
const uint16_t kBackTabCharacter = 25;

bool IsTabKey(const InputEvent& event)
{
    return event.type == InputEvent::kKeyDown &&
           (event.character == kTabCharacter || event.character == kBackTabCharacter);
}

bool IsButtonOrKey(int type)
{
    return type == InputEvent::kMouseDown || type == InputEvent::kMouseUp || type == InputEvent::kKeyDown;
}

// Returns 0 while the time manager or its hook is absent, so an event queued then gets an input
// time of 0.
float RealtimeSinceStartup()
{
    PlayerLoopSeams::Time& time = GetPlayerLoopSeams().time;
    Object* timeManager = GetManagerPtrFromContext(ManagerContext::kTimeManager);
    if (timeManager == nullptr || time.getRealtimeSinceStartup == nullptr)
        return 0.0f;
    return static_cast<float>(time.getRealtimeSinceStartup(*timeManager));
}

void ClearTextFieldInput()
{
    PlayerLoopSeams::Input& input = GetPlayerLoopSeams().input;
    Object* inputManager = GetManagerPtrFromContext(ManagerContext::kInputManager);
    if (inputManager != nullptr && input.clearTextFieldInput != nullptr)
        input.clearTextFieldInput(*inputManager);
}

} // namespace

GUIManager::GUIManager()
    : m_Depth(1), m_MouseUsed(false), m_Repainting(false), m_HasKeyboardControl(false),
      m_DidGUIWindowsEatLastEvent(false), m_KeyboardDirection(0),
      m_LastInputTime(0.0f), m_KeyboardScript(0), m_CurrentScript(0)
{
}

// ---- Queue --------------------------------------------------------------------

void GUIManager::QueueEvent(const InputEvent& event)
{
    if (event.type == InputEvent::kMouseMove)
    {
        // Overwriting the current event is enough for a move: Repaint copies it and so works with
        // the latest pointer state, while the queue does not grow.
        m_CurrentEvent = event;
        return;
    }
    if (event.type == InputEvent::kIgnore)
        return;
    if (IsButtonOrKey(event.type))
        m_LastInputTime = RealtimeSinceStartup();
    m_CurrentEvent = event;
    m_Queue.push_back(event);
}

void GUIManager::ProcessQueuedEvents()
{
    // Scripts may queue more while an event is dispatched: each is copied
    // out first, as the queue may grow under it.
    while (m_QueueFront < m_Queue.size())
    {
        // The index advances before the dispatch, so GetQueuedEventCount no longer counts the
        // event being handled.
        InputEvent event = m_Queue[m_QueueFront++];
        DoGUI(event, true);
    }
    m_Queue.clear();
    // Must be reset together with the clear: the queued count is size minus front, which would
    // wrap around on an empty queue with a front above 0.
    m_QueueFront = 0;
}

void GUIManager::Repaint()
{
    ClearTextFieldInput();
    // A copy is retyped, so m_CurrentEvent keeps the type of the last real input.
    InputEvent repaint(m_CurrentEvent);
    repaint.type = InputEvent::kRepaint;
    DoGUI(repaint, false);
}

// ---- Managed GUI state --------------------------------------------------------

void GUIManager::SetMouseUsed(bool used)
{
    // DispatchInput sets the field directly, so this guard binds just the callers of the setter.
    if (m_Repainting)
        m_MouseUsed = used;
}

Object* GUIManager::GetCurrentScript() const
{
    return m_CurrentScript != 0 ? Object::IDToPointer(m_CurrentScript) : nullptr;
}

bool GUIManager::CurrentScriptHasKeyboardFocus() const
{
    // The pointer test matters when both IDs are 0: they compare equal, yet no script has the
    // focus.
    return GetCurrentScript() != nullptr && m_CurrentScript == m_KeyboardScript;
}

// ---- Dispatch -----------------------------------------------------------------

void GUIManager::DoGUI(InputEvent& event, bool input)
{
    if (m_Behaviours.empty())
    {
        // With no script listed no pass will run to refresh the flag, so a true left from earlier
        // is dropped here.
        m_MouseUsed = false;
        return;
    }

    PlayerLoopSeams::GUIScripting& scripting = GetPlayerLoopSeams().guiScripting;
    int tabDirection = 0;
    if (IsTabKey(event))
    {
        // Shift gives -1 for backwards, otherwise 1; 0 is kept for events that are no tab, which
        // is what the test at the end relies on.
        tabDirection = (event.modifiers & InputEvent::kShift) != 0 ? -1 : 1;
        if (scripting.beginTabControlSearch != nullptr)
            scripting.beginTabControlSearch();
    }

    LayoutPass(event);

    bool used = false;
    if (input)
        used = DispatchInput(event);
    else
        DispatchRepaint(event);

    // A tab that a handler used is not also turned into a move of the focus.
    if (tabDirection != 0 && !used && scripting.endTabControlSearch != nullptr)
        scripting.endTabControlSearch(tabDirection);
}

void GUIManager::LayoutPass(InputEvent& event)
{
    int originalType = event.type;
    // The caller's event is borrowed for the layout and gets its own type back at the end;
    // DispatchInput tests that type afterwards.
    event.type = InputEvent::kLayout;
    RunWindowsPass(event);

    // The list may change under the scripts' handlers; the pass walks the
    // scripts that were listed when it began.
    m_LayoutScripts.clear();
    for (GUIBehaviourList::iterator node = m_Behaviours.begin(); node != m_Behaviours.end(); ++node)
        m_LayoutScripts.push_back(node->GetData()->GetInstanceID());

    m_DispatchList.clear();
    int listedCount = static_cast<int>(m_LayoutScripts.size());
    int number = 0;
    for (int script : m_LayoutScripts)
    {
        if (Object::IDToPointer(script) == nullptr)
            continue;
        ++number;
        // Both values are reset for each script, because its handler reports through SetDepth and
        // SetHasKeyboardControl; a script that sets neither is listed with depth 1 and no keyboard
        // control.
        m_Depth = 1;
        m_HasKeyboardControl = false;
        DispatchEntry layout = {0, script, false};
        DispatchToScript(layout, event, number == listedCount);
        DispatchEntry entry = {m_Depth, script, m_HasKeyboardControl};
        m_DispatchList.push_back(entry);
    }
    // Stability keeps scripts of equal depth in list order: depths 1, 0, 1 give the second script,
    // then the first, then the third.
    std::stable_sort(m_DispatchList.begin(), m_DispatchList.end(),
                     [](const DispatchEntry& a, const DispatchEntry& b) { return a.depth < b.depth; });

    ChooseKeyboardScriptIfLost();
    event.type = originalType;
}

void GUIManager::ChooseKeyboardScriptIfLost()
{
    bool keyboardScriptAlive = m_KeyboardScript != 0 && Object::IDToPointer(m_KeyboardScript) != nullptr;
    if (keyboardScriptAlive && IsInDispatchList(m_KeyboardScript))
        return;
    // Runs after the sort, so the front entry is the script with the lowest depth.
    m_KeyboardScript = m_DispatchList.empty() ? 0 : m_DispatchList.front().script;
}

bool GUIManager::IsInDispatchList(int instanceID) const
{
    for (const DispatchEntry& entry : m_DispatchList)
    {
        if (entry.script == instanceID)
            return true;
    }
    return false;
}

// Lowest depth first. The windows sit between the scripts of depth 0 or less
// and those above 0, or after all of them.
bool GUIManager::DispatchInput(InputEvent& event)
{
    bool used = false;
    bool windowsDone = false;
    size_t count = m_DispatchList.size();
    for (size_t index = 0; index < count && !used; ++index)
    {
        const DispatchEntry& entry = m_DispatchList[index];
        bool windows = false;
        // With depths -2, 0, 3 the windows get the event just before the third script; with -2, -1
        // the last entry forces the pass before the second.
        if (!windowsDone && (index + 1 == count || entry.depth > 0))
        {
            windowsDone = true;
            if (RunWindowsPass(event))
            {
                used = true;
                break;
            }
            windows = true;
        }
        used = DispatchToScript(entry, event, windows);
    }

    // A press that no control took drops the keyboard focus.
    if (event.type == InputEvent::kMouseDown && !used)
    {
        PlayerLoopSeams::GUIScripting& scripting = GetPlayerLoopSeams().guiScripting;
        if (scripting.setKeyboardControl != nullptr)
            scripting.setKeyboardControl(0);
    }
    if ((event.type == InputEvent::kMouseDown || event.type == InputEvent::kMouseUp) && used)
        m_MouseUsed = true;
    return used;
}

// Highest depth first, so that lower depths are drawn on top. The windows
// flag goes to the same script as in input dispatch: the first met whose
// predecessor has a depth of 0 or less, else the lowest.
void GUIManager::DispatchRepaint(InputEvent& event)
{
    m_Repainting = true;
    m_MouseUsed = false;
    RunWindowsPass(event);
    bool windowsDone = false;
    // The test reads the index before lowering it, so the body sees count - 1 down to 0 and an
    // empty list runs nothing.
    for (size_t index = m_DispatchList.size(); index-- > 0;)
    {
        bool windows = false;
        // With depths -2, 0, 3 the walk starts at index 2, whose predecessor has depth 0, so that
        // script gets the flag at once.
        if (!windowsDone && (index == 0 || m_DispatchList[index - 1].depth <= 0))
        {
            windowsDone = true;
            windows = true;
        }
        DispatchToScript(m_DispatchList[index], event, windows);
    }
    m_Repainting = false;
}

bool GUIManager::RunWindowsPass(const InputEvent& event)
{
    PlayerLoopSeams::GUIScripting& scripting = GetPlayerLoopSeams().guiScripting;
    return scripting.runWindowsPass != nullptr && scripting.runWindowsPass(event);
}

bool GUIManager::DispatchToScript(const DispatchEntry& entry, InputEvent& event, bool windows)
{
    // A handler that ran before may have destroyed this script.
    Object* script = Object::IDToPointer(entry.script);
    if (script == nullptr)
        return false;
    // Set before the call, so that GetCurrentScript answers with this script while its handler
    // runs.
    m_CurrentScript = entry.script;
    PlayerLoopSeams::GUIScripting& scripting = GetPlayerLoopSeams().guiScripting;
    if (scripting.runGUIHandler == nullptr)
        return false;
    return scripting.runGUIHandler(*script, event, 1, 1, windows, 0);
}

// ---- Lifetime -----------------------------------------------------------------

void InitializeGUIManager()
{
    // A second call keeps the existing manager and the scripts listed in it.
    if (s_GUIManager == nullptr)
        s_GUIManager = new GUIManager();
}

void CleanupGUIManager()
{
    if (s_GUIManager == nullptr)
        return;
    // Scripts still listed keep their nodes; they must not point at a freed head.
    s_GUIManager->GetGUIBehaviours().clear();
    delete s_GUIManager;
    s_GUIManager = nullptr;
}

GUIManager& GetGUIManager()
{
    // Dereferences without a test, so InitializeGUIManager must have run; GetGUIManagerPtr is the
    // form for callers that may come earlier or later.
    return *s_GUIManager;
}

GUIManager* GetGUIManagerPtr()
{
    return s_GUIManager;
}
