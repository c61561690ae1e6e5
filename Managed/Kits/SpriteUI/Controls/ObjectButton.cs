using System;
using KestromEngine;

// The non-sprite push button's state (the sprite button's meanings).
public enum ObjectButtonKind
{
    NORMAL = 0,
    HIGHLIGHTED = 1,
    PRESSED = 2,
    DISABLED = 3,
}

// A push button made of any object, whose looks come only from transitions
// on its own object: the sprite button's states, transitions, sounds and
// invocation, without sprite states, texts or layers. Unlike the sprite
// button it plays no state at start and keeps its state when disabled.
public class ObjectButton : UIControlBase, IPushButton
{
    public string[] stateNames = (string[])PushButtonRules.StateNames.Clone();
    public ZarnTransitionList[] stateTransitions = PushButtonRules.NewTransitions();
    [NonSerialized] public ZarnTransition lastTransition;
    public MonoBehaviour messageTarget;
    public string messageName;
    public AudioSource hoverSound;
    public AudioSource clickSound;
    [NonSerialized] public ObjectButtonKind buttonState = ObjectButtonKind.NORMAL;
    public POINTER_EVENT invokeOnEvent = POINTER_EVENT.TAP;
    public float invokeDelay;
    public bool repeatWhileHeld;

    public ObjectButtonKind ButtonState { get { return buttonState; } }

    public override bool ControlEnabled
    {
        get { return controlEnabled; }
        set { controlEnabled = value; SetButtonState(value ? ObjectButtonKind.NORMAL : ObjectButtonKind.DISABLED); }
    }

    // The per-state tables.
    public override string[] GetStateNames() { return stateNames; }
    public override ZarnTransitionList[] Transitions { get { return stateTransitions; } set { stateTransitions = value; } }
    public override ZarnTransitionList GetTransitions(int stateIndex)
    {
        return ControlSupport.TransitionAt(stateTransitions, stateIndex);
    }

    // Unlike the sprite button's, this plays no sprite state, applies no text
    // and leaves the enabled flag and the collider as they are: the two forms
    // differ here by design.
    public void SetButtonState(ObjectButtonKind s)
    {
        if (buttonState == s)
            return;
        int previous = (int)buttonState;
        buttonState = s;
        if (lastTransition != null)
            lastTransition.StopRunningAnims();
        PlayStateTransition((int)s, previous);
    }

    public void PlayStateTransition(int state, int previous)
    {
        lastTransition = PushButtonRules.PlayTransition(stateTransitions, state, previous);
    }

    public override void HandleInput(POINTER_INFO ptr)
    {
        if (!TakeInput(ref ptr))
            return;
        PushButtonRules.React(this, ref ptr, collider);
        base.HandleInput(ptr);
        PushButtonRules.Invoke(this, ref ptr, buttonState == ObjectButtonKind.PRESSED, changedHandler);
    }

    public override void CopyFrom(IUIObject source, int flags)
    {
        base.CopyFrom(source, flags);
        ObjectButton button = source as ObjectButton;
        if (button != null)
            PushButtonRules.Copy(this, button, flags);
    }

    public override void SelectTargetInEditor(int stateIndex, IScriptSelector selector)
    {
        messageTarget = selector.SelectTarget(messageTarget, ref messageName);
    }

    public virtual void Start()
    {
        if (!KitServices.IsPlaying())
            return;
        foreach (ZarnTransitionList list in stateTransitions)
        {
            foreach (ZarnTransition transition in list.list)
                transition.MainSubject = gameObject;
        }
        if (collider == null)
            AddCollider();
    }

    public static ObjectButton Create(string name, Vector3 position)
    {
        return Create(name, position, Quaternion.identity);
    }

    public static ObjectButton Create(string name, Vector3 position, Quaternion rotation)
    {
        return (ObjectButton)UIFactory.Make(name, position, rotation, typeof(ObjectButton));
    }

    // ---- Lent to the push-button rules ----------------------------------------------------

    ref MonoBehaviour IClickTarget.MessageTarget { get { return ref messageTarget; } }
    ref string IClickTarget.MessageName { get { return ref messageName; } }
    ref POINTER_EVENT IClickTarget.InvokeOnEvent { get { return ref invokeOnEvent; } }
    ref float IClickTarget.InvokeDelay { get { return ref invokeDelay; } }
    ref AudioSource IClickTarget.ClickSound { get { return ref clickSound; } }
    void IPushButton.EnterState(int state) { SetButtonState((ObjectButtonKind)state); }
    int IPushButton.State { get { return (int)buttonState; } }
    ref AudioSource IPushButton.HoverSound { get { return ref hoverSound; } }
    ref bool IPushButton.RepeatWhileHeld { get { return ref repeatWhileHeld; } }
    ref ZarnTransition IPushButton.LastTransition { get { return ref lastTransition; } }
}
