using KestromEngine;

// Everything that takes pointer input: every control and every panel. The
// input manager, containers and the keyboard focus talk to controls through
// these interfaces without knowing their classes; members keep their
// declaration order.
public interface IUIObject
{
    // A control that is not enabled passes every record to its container.
    bool ControlEnabled { get; set; }
    // Setting it leaves the old container and joins the new one.
    IUIContainer Container { get; set; }
    // Walks up from the direct parent: true, and Container set, on reaching
    // the candidate; false on another container first or past the root.
    bool ClaimContainer(IUIContainer container);
    // Asked when a press lands on the object: true makes it the keyboard focus.
    bool AcceptsFocus();
    // One event, by value.
    void HandleInput(POINTER_INFO ptr);
    void SetInputHook(PointerRefHandler hook);
    void SetChangedHandler(ValueChangedHandler handler);
}

// Every control (not the panels), next to IUIObject.
public interface IUIControl
{
    // Setting a text makes the label on first use.
    string Text { get; set; }
    // Every group of settings (65535).
    void CopyFrom(IUIObject source);
    void CopyFrom(IUIObject source, int flags);
    // Edit-time hooks around a state's settings; each answers the height it used.
    int DrawStateEditorHeader(int stateIndex, bool inInspector);
    int DrawStateEditorFooter(int stateIndex);
    void SelectTargetInEditor(int stateIndex, IScriptSelector selector);
    string[] StateNames();
    // Null for an index out of range or a control without transitions.
    ZarnTransitionList GetTransitions(int stateIndex);
    ZarnTransitionList[] Transitions { get; set; }
    // Kept for the owner; the control never reads it.
    object UserData { get; set; }
}

// Panels and container controls: objects that take input themselves, and
// receive their children's forwarded records through their own HandleInput.
public interface IUIContainer : IUIObject
{
    void AddChild(GameObject child);
    void RemoveChild(GameObject child);
}

// Controls that take text from the on-screen keyboard.
public interface IKeyFocusable
{
    void LoseFocus();
    // The keyboard's text; answers the text the keyboard is to show and may move the caret.
    string ApplyKeyboardText(string text, ref int caret);
    // Fills the request; answers the starting text (null for empty).
    string BeginKeyboardInput(ref KEYBOARD_INFO info);
    // The keyboard was closed with its done key.
    void CommitKeyboardInput();
    void SetCommitHandler(KeyFocusHandler handler);
    string Content { get; }
}

// Supplied by the editor to SelectTargetInEditor.
public interface IScriptSelector
{
    MonoBehaviour SelectTarget(MonoBehaviour currentTarget, ref string methodName);
}
