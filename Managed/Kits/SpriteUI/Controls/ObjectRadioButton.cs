using System;
using System.Collections.Generic;
using KestromEngine;

// The non-sprite radio button's displayed state (the sprite radio's meanings).
public enum ObjectRadioButtonKind
{
    ON = 0,
    OFF = 1,
    DISABLED = 2,
}

// A radio button made of any object, whose looks come only from
// transitions on its own object. It keeps a registry of groups of its own:
// it never shares a group with a sprite radio button.
public class ObjectRadioButton : UIControlBase, IRadioButton
{
    static List<ControlGroup> allGroups = ControlGroup.NewRegistry();

    [NonSerialized] public ControlGroup group;
    public string[] stateNames = (string[])RadioRules.StateNames.Clone();
    public ZarnTransitionList[] stateTransitions = RadioRules.NewTransitions();
    [NonSerialized] public ZarnTransition lastTransition;
    public MonoBehaviour messageTarget;
    public string messageName;
    public AudioSource clickSound;
    [NonSerialized] public ObjectRadioButtonKind buttonState = ObjectRadioButtonKind.ON;
    [NonSerialized] public bool isOn;
    public bool startsOn;
    public POINTER_EVENT invokeOnEvent = POINTER_EVENT.TAP;
    public float invokeDelay;

    public override bool ControlEnabled
    {
        get { return controlEnabled; }
        set { controlEnabled = value; RadioRules.ShowEnabled(this, value); }
    }

    // The registry, for inspection.
    public static List<ControlGroup> AllGroups { get { return allGroups; } }

    public bool IsOn { get { return isOn; } }
    ref bool IRadioButton.On { get { return ref isOn; } }
    ref ControlGroup IRadioButton.Group { get { return ref group; } }

    // The per-state tables.
    public override string[] GetStateNames() { return stateNames; }
    public override ZarnTransitionList[] Transitions { get { return stateTransitions; } set { stateTransitions = value; } }
    public override ZarnTransitionList GetTransitions(int stateIndex)
    {
        return ControlSupport.TransitionAt(stateTransitions, stateIndex);
    }

    public void SetOn(bool value) { RadioRules.SetOn(this, value); }
    public void TurnOffOthersInGroup() { RadioRules.TurnOffOthers(this); }
    public void JoinGroup() { RadioRules.JoinGroup(this, allGroups); }
    public void LeaveGroup() { RadioRules.LeaveGroup(this, allGroups); }

    // The looks are the transitions alone: no start to wait for.
    public void RefreshState()
    {
        ObjectRadioButtonKind previous = buttonState;
        buttonState = (ObjectRadioButtonKind)RadioRules.Derived(controlEnabled, isOn);
        PlayStateTransition(buttonState, previous);
        if (changedHandler != null)
            changedHandler(this);
    }

    public void ShowDisabled()
    {
        PlayStateTransition(ObjectRadioButtonKind.DISABLED, buttonState);
        buttonState = ObjectRadioButtonKind.DISABLED;
    }

    public void PlayStateTransition(ObjectRadioButtonKind state, ObjectRadioButtonKind previous)
    {
        lastTransition = RadioRules.Play(stateTransitions, lastTransition, (int)state, (int)previous);
    }

    public override void HandleInput(POINTER_INFO ptr)
    {
        if (!TakeInput(ref ptr))
            return;
        RadioRules.React(this, ref ptr);
        base.HandleInput(ptr);
    }

    public override void Awake()
    {
        base.Awake();
        isOn = startsOn;
    }

    public virtual void OnEnable()
    {
        JoinGroup();
    }

    public virtual void OnDisable()
    {
        LeaveGroup();
    }

    // No state is played at start.
    public virtual void Start()
    {
        buttonState = (ObjectRadioButtonKind)RadioRules.Derived(controlEnabled, isOn);
        if (!KitServices.IsPlaying())
            return;
        RadioRules.SetMainSubject(stateTransitions, gameObject);
        if (collider == null)
            AddCollider();
    }

    // From another class nothing is copied, not even the base's settings.
    // Unlike the sprite radio's copy, the group comes before the state (which
    // turns that group's others off) and the displayed state is not taken:
    // the two forms copy in these different ways by design.
    public override void CopyFrom(IUIObject source, int flags)
    {
        ObjectRadioButton radio = source as ObjectRadioButton;
        if (radio == null)
            return;
        base.CopyFrom(source, flags);
        if ((flags & CONTROL_COPY_FLAGS.COPY_SETTINGS) != 0)
        {
            group = radio.group;
            startsOn = radio.startsOn;
        }
        if ((flags & CONTROL_COPY_FLAGS.COPY_STATE) != 0)
        {
            lastTransition = radio.lastTransition;
            if (KitServices.IsPlaying())
                SetOn(radio.isOn);
        }
        ControlSupport.CopyClickTarget(this, radio, flags);
    }

    public override void SelectTargetInEditor(int stateIndex, IScriptSelector selector)
    {
        messageTarget = selector.SelectTarget(messageTarget, ref messageName);
    }

    public static ObjectRadioButton Create(string name, Vector3 position)
    {
        return Create(name, position, Quaternion.identity);
    }

    public static ObjectRadioButton Create(string name, Vector3 position, Quaternion rotation)
    {
        return (ObjectRadioButton)UIFactory.Make(name, position, rotation, typeof(ObjectRadioButton));
    }

    // ---- Lent to the click-target rules ----------------------------------------------------

    ref MonoBehaviour IClickTarget.MessageTarget { get { return ref messageTarget; } }
    ref string IClickTarget.MessageName { get { return ref messageName; } }
    ref POINTER_EVENT IClickTarget.InvokeOnEvent { get { return ref invokeOnEvent; } }
    ref float IClickTarget.InvokeDelay { get { return ref invokeDelay; } }
    ref AudioSource IClickTarget.ClickSound { get { return ref clickSound; } }
}
