#pragma once
// The native side of the immediate-mode GUI's event loop. The shell queues
// the frame's input events here; once a frame the player loop has each queued
// event, and after the cameras one repaint event, handed to the script
// components that have an OnGUI handler. Every event is preceded by a layout
// pass that asks each script for its GUI depth, and the event then goes
// through the scripts in depth order: input from the lowest depth up (the
// frontmost control gets first refusal), repaint from the highest depth down
// (the frontmost is drawn last, on top).
//
// Scripts are remembered by instance ID, never by pointer, between the layout
// pass and the dispatch: an OnGUI handler may destroy any script, itself
// included, and a destroyed one is simply skipped.
//
// The managed GUI reads and writes the small state below through internal
// calls. Main thread only.

#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Utilities/LinkedList.h"

#include <vector>

class Object;

class GUIManager
{
public:
    typedef List<Object> GUIBehaviourList;

    GUIManager();
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    // ---- Called by the shell and the player loop ------------------------------

    // A pointer move only becomes the current event; other events are queued.
    void QueueEvent(const InputEvent& event);
    // Dispatches the queued events, oldest first, and empties the queue.
    void ProcessQueuedEvents();
    // Dispatches a repaint of the current event.
    void Repaint();

    size_t GetQueuedEventCount() const { return m_Queue.size() - m_QueueFront; }
    const InputEvent& GetCurrentEvent() const { return m_CurrentEvent; }

    // Script components with an OnGUI handler, in the order they were enabled.
    // The scripting host links a script's node (owner: the script) when the
    // script joins its update managers and unlinks it when it leaves.
    GUIBehaviourList& GetGUIBehaviours() { return m_Behaviours; }

    // ---- State read and written by the managed GUI ----------------------------

    int GetDepth() const { return m_Depth; }
    void SetDepth(int depth) { m_Depth = depth; }
    bool GetMouseUsed() const { return m_MouseUsed; }
    // Only the repaint pass may mark the mouse used.
    void SetMouseUsed(bool used);
    // Whatever the argument, the script being laid out has keyboard control.
    void SetHasKeyboardControl(bool) { m_HasKeyboardControl = true; }
    bool GetHasKeyboardControl() const { return m_HasKeyboardControl; }
    // GUI windows consumed the last event (the managed window code says so).
    bool GetDidGUIWindowsEatLastEvent() const { return m_DidGUIWindowsEatLastEvent; }
    void SetDidGUIWindowsEatLastEvent(bool eaten) { m_DidGUIWindowsEatLastEvent = eaten; }
    int GetKeyboardDirection() const { return m_KeyboardDirection; }
    void SetKeyboardDirection(int direction) { m_KeyboardDirection = direction; }
    int GetKeyboardScriptInstanceID() const { return m_KeyboardScript; }
    void SetKeyboardScriptInstanceID(int instanceID) { m_KeyboardScript = instanceID; }
    // The script whose OnGUI runs now, or null.
    Object* GetCurrentScript() const;
    bool CurrentScriptHasKeyboardFocus() const;
    // Real time of the last button or key press or release; drives the cursor flash.
    float GetLastInputTime() const { return m_LastInputTime; }
    bool IsRepainting() const { return m_Repainting; }

    // One layout pass's result per script, sorted by depth.
    struct DispatchEntry
    {
        int depth;
        int script;                 // instance ID
        bool hadKeyboardControl;    // recorded only
    };
    const std::vector<DispatchEntry>& GetDispatchList() const { return m_DispatchList; }

private:
    // One event through layout and dispatch.
    void DoGUI(InputEvent& event, bool input);
    void LayoutPass(InputEvent& event);
    void ChooseKeyboardScriptIfLost();
    bool DispatchInput(InputEvent& event);
    void DispatchRepaint(InputEvent& event);
    bool RunWindowsPass(const InputEvent& event);
    // False for a script that no longer exists or a scripting host that is not running.
    bool DispatchToScript(const DispatchEntry& entry, InputEvent& event, bool windows);
    bool IsInDispatchList(int instanceID) const;

    GUIBehaviourList m_Behaviours;
    // Events waiting from m_QueueFront on; emptied (storage kept) once all
    // are dispatched, so a steady stream of input allocates nothing.
    std::vector<InputEvent> m_Queue;
    size_t m_QueueFront = 0;
    int m_Depth;
    bool m_MouseUsed;
    bool m_Repainting;
    bool m_HasKeyboardControl;
    bool m_DidGUIWindowsEatLastEvent;
    int m_KeyboardDirection;
    float m_LastInputTime;
    InputEvent m_CurrentEvent;
    int m_KeyboardScript;   // instance ID, 0 for none
    int m_CurrentScript;    // instance ID, 0 for none
    std::vector<DispatchEntry> m_DispatchList;
    // The behaviours' instance IDs at the start of a layout pass; kept to reuse its memory.
    std::vector<int> m_LayoutScripts;
};

// Made at engine start-up, before graphics; destroyed at shutdown.
void InitializeGUIManager();
void CleanupGUIManager();
GUIManager& GetGUIManager();
// Null before InitializeGUIManager and after CleanupGUIManager.
GUIManager* GetGUIManagerPtr();
