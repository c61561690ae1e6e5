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
public class ObjectButton : UIControlBase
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
        set
        {
            controlEnabled = value;
            SetButtonState(value ? ObjectButtonKind.NORMAL : ObjectButtonKind.DISABLED);
        }
    }

    public override string[] GetStateNames()
    {
        return stateNames;
    }

    public override ZarnTransitionList GetTransitions(int stateIndex)
    {
        return stateTransitions != null && stateIndex < stateTransitions.Length ? stateTransitions[stateIndex] : null;
    }

    public override ZarnTransitionList[] Transitions
    {
        get { return stateTransitions; }
        set { stateTransitions = value; }
    }

    // Plays no sprite state, applies no text and leaves the enabled flag and
    // the collider as they are.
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
        if (!controlEnabled)
        {
            base.HandleInput(ptr);
            return;
        }
        if (inputHook != null)
            inputHook(ref ptr);
        int next = PushButtonRules.StateFor(ref ptr, collider, (int)buttonState);
        if (next >= 0)
            SetButtonState((ObjectButtonKind)next);
        if (ptr.eventType == POINTER_EVENT.HOVER && next == 1)
            PushButtonRules.PlayHover(hoverSound);
        base.HandleInput(ptr);
        PushButtonRules.Invoke(this, ref ptr, buttonState == ObjectButtonKind.PRESSED, Action());
    }

    public override void CopyFrom(IUIObject source, int flags)
    {
        base.CopyFrom(source, flags);
        ObjectButton button = source as ObjectButton;
        if (button == null)
            return;
        if ((flags & CONTROL_COPY_FLAGS.COPY_STATE) != 0)
        {
            lastTransition = button.lastTransition;
            if (KitServices.IsPlaying())
                SetButtonState(button.buttonState);
        }
        PushButtonAction mine = Action();
        mine.CopyFrom(button.Action(), flags);
        SetAction(mine);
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

    public PushButtonAction Action()
    {
        PushButtonAction action;
        action.messageTarget = messageTarget;
        action.messageName = messageName;
        action.hoverSound = hoverSound;
        action.clickSound = clickSound;
        action.invokeOnEvent = invokeOnEvent;
        action.invokeDelay = invokeDelay;
        action.repeatWhileHeld = repeatWhileHeld;
        action.changedHandler = changedHandler;
        return action;
    }

    void SetAction(PushButtonAction action)
    {
        messageTarget = action.messageTarget;
        messageName = action.messageName;
        hoverSound = action.hoverSound;
        clickSound = action.clickSound;
        invokeOnEvent = action.invokeOnEvent;
        invokeDelay = action.invokeDelay;
        repeatWhileHeld = action.repeatWhileHeld;
    }

    public static ObjectButton Create(string name, Vector3 position)
    {
        return Create(name, position, Quaternion.identity);
    }

    public static ObjectButton Create(string name, Vector3 position, Quaternion rotation)
    {
        return (ObjectButton)UIFactory.Make(name, position, rotation, typeof(ObjectButton));
    }
}
