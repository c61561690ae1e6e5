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
public class ObjectRadioButton : UIControlBase, IGroupedControl
{
    static List<ControlGroup> allGroups = new List<ControlGroup>();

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

    static ObjectRadioButton()
    {
        UIInputManager.AddLevelLoadHook(() => ControlGroup.DropDestroyed(allGroups));
    }

    public static List<ControlGroup> AllGroups { get { return allGroups; } }

    public bool IsOn { get { return isOn; } }

    public override bool ControlEnabled
    {
        get { return controlEnabled; }
        set
        {
            controlEnabled = value;
            if (value)
                RefreshState();
            else
                ShowDisabled();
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

    public void SetOn(bool value)
    {
        isOn = value;
        if (value)
            TurnOffOthersInGroup();
        RefreshState();
    }

    public void TurnOffOthersInGroup()
    {
        if (group != null)
            group.TurnOffAllBut(this);
    }

    public void JoinGroup()
    {
        group = ControlGroup.Join(allGroups, this, group);
        if (isOn)
            TurnOffOthersInGroup();
    }

    public void LeaveGroup()
    {
        ControlGroup.Leave(allGroups, this, group);
        group = null;
    }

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
        if (!controlEnabled)
        {
            base.HandleInput(ptr);
            return;
        }
        if (inputHook != null)
            inputHook(ref ptr);
        if (ptr.eventType == invokeOnEvent)
        {
            SetOn(true);
            RadioRules.Invoke(clickSound, messageTarget, messageName, invokeDelay);
        }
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
        if ((flags & CONTROL_COPY_FLAGS.COPY_INVOCATION) != 0)
        {
            messageTarget = radio.messageTarget;
            messageName = radio.messageName;
            invokeOnEvent = radio.invokeOnEvent;
            invokeDelay = radio.invokeDelay;
        }
        if ((flags & CONTROL_COPY_FLAGS.COPY_SOUND) != 0)
            clickSound = radio.clickSound;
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
}
