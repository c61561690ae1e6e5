using System;
using System.Collections.Generic;
using KestromEngine;

// A radio button's displayed state; it indexes every per-state table.
public enum GroupedStateControlKind
{
    ON = 0,
    OFF = 1,
    DISABLED = 2,
}

// What the sprite and non-sprite radio buttons share: the state and
// transition names and the transition chosen by the previous state.
public static class RadioRules
{
    // Also the layer sprites' state names; the disabled one is the push button's.
    public static readonly string[] StateNames = { "On", "Off", PushButtonRules.StateNames[3] };
    const string FromOn = "From On";
    const string FromOff = "From Off";
    const string FromDisabled = "From Disabled";

    // Entry s lists the transitions into state s.
    public static ZarnTransitionList[] NewTransitions()
    {
        return new[] {
            new ZarnTransitionList(new[] { new ZarnTransition(FromOff), new ZarnTransition(FromDisabled) }),
            new ZarnTransitionList(new[] { new ZarnTransition(FromOn), new ZarnTransition(FromDisabled) }),
            new ZarnTransitionList(new[] { new ZarnTransition(FromOn), new ZarnTransition(FromOff) }),
        };
    }

    // The entry of the new state's list that belongs to the previous state.
    public static int EntryFor(int state, int previous)
    {
        if (state == (int)GroupedStateControlKind.DISABLED)
            return previous == (int)GroupedStateControlKind.OFF ? 1 : 0;
        return previous == (int)GroupedStateControlKind.DISABLED ? 1 : 0;
    }

    public static int Derived(bool enabled, bool isOn)
    {
        return (int)(!enabled ? GroupedStateControlKind.DISABLED
                              : isOn ? GroupedStateControlKind.ON : GroupedStateControlKind.OFF);
    }

    // The transitions that animate the control's own object: into ON from
    // off, into OFF from on, and both into DISABLED.
    public static void SetMainSubject(ZarnTransitionList[] lists, GameObject subject)
    {
        lists[0].list[0].MainSubject = subject;
        lists[1].list[0].MainSubject = subject;
        lists[2].list[0].MainSubject = subject;
        lists[2].list[1].MainSubject = subject;
    }

    // The entry started, after the previous transition was stopped.
    public static ZarnTransition Play(ZarnTransitionList[] lists, ZarnTransition last, int state, int previous)
    {
        if (last != null)
            last.StopRunningAnims();
        ZarnTransition next = lists[state].list[EntryFor(state, previous)];
        next.Start();
        return next;
    }

    // The invoking event turns the radio on (also when it is on already),
    // then plays the click sound and calls the target.
    internal static void React(IRadioButton radio, ref POINTER_INFO ptr)
    {
        if (ptr.eventType != radio.InvokeOnEvent)
            return;
        radio.SetOn(true);
        ControlSupport.PlayClick(radio);
        ControlSupport.CallTarget(radio);
    }

    // After the enabled flag is set: on or off again, or the disabled look
    // (the value is kept).
    internal static void ShowEnabled(IRadioButton radio, bool enabled)
    {
        if (enabled)
            radio.RefreshState();
        else
            radio.ShowDisabled();
    }

    // The same value again still refreshes, and so raises the change handler.
    internal static void SetOn(IRadioButton radio, bool value)
    {
        radio.On = value;
        if (value)
            TurnOffOthers(radio);
        radio.RefreshState();
    }

    internal static void TurnOffOthers(IRadioButton radio)
    {
        if (radio.Group != null)
            radio.Group.TurnOffAllBut((MonoBehaviour)radio);
    }

    // Into the group of the radio's parent in the registry (each radio class
    // keeps its own); a radio that is on turns the others off.
    internal static void JoinGroup(IRadioButton radio, List<ControlGroup> registry)
    {
        radio.Group = ControlGroup.Join(registry, (MonoBehaviour)radio, radio.Group);
        if (radio.On)
            TurnOffOthers(radio);
    }

    internal static void LeaveGroup(IRadioButton radio, List<ControlGroup> registry)
    {
        ControlGroup.Leave(registry, (MonoBehaviour)radio, radio.Group);
        radio.Group = null;
    }
}

// A radio button, sprite or not, as the shared rules see it: what it lends
// them by reference besides its click target, and its refresh.
internal interface IRadioButton : IClickTarget, IGroupedControl
{
    ref ControlGroup Group { get; }
    ref bool On { get; }
    void RefreshState();
    void ShowDisabled();
}

// The kit's sprite radio button: on or off, shown on, off or disabled, in
// a group with every radio button under the same parent; turning one on
// turns the others off. Its invoking event turns it on, plays a sound and
// calls a method by name on a target after a delay.
public class GroupedStateControl : SpriteControlBase, IRadioButton
{
    static List<ControlGroup> allGroups = ControlGroup.NewRegistry();

    [NonSerialized] public ControlGroup group;
    public TextureAnimDef[] stateAnims = {
        new TextureAnimDef(RadioRules.StateNames[0]), new TextureAnimDef(RadioRules.StateNames[1]),
        new TextureAnimDef(RadioRules.StateNames[2]) };
    public string[] stateTexts = { KeepTextMarker, KeepTextMarker, KeepTextMarker };
    public ZarnTransitionList[] stateTransitions = RadioRules.NewTransitions();
    [NonSerialized] public ZarnTransition lastTransition;
    public SpriteRoot[] layerSprites = new SpriteRoot[0];
    public MonoBehaviour messageTarget;
    public string messageName;
    public AudioSource clickSound;
    // [layer, state]: the layer's state index; -1 hides it in that state.
    [NonSerialized] public int[,] layerStateIndex;
    [NonSerialized] public GroupedStateControlKind buttonState = GroupedStateControlKind.ON;
    [NonSerialized] public bool isOn;
    public bool startsOn;
    public POINTER_EVENT invokeOnEvent = POINTER_EVENT.TAP;
    public float invokeDelay;

    // The registry, for inspection.
    public static List<ControlGroup> AllGroups { get { return allGroups; } }

    public bool IsOn { get { return isOn; } }
    ref bool IRadioButton.On { get { return ref isOn; } }
    ref ControlGroup IRadioButton.Group { get { return ref group; } }

    // Before Start only the flag is stored: Start shows the state it gives.
    public override bool ControlEnabled
    {
        get { return controlEnabled; }
        set { controlEnabled = value; RadioRules.ShowEnabled(this, value); }
    }

    public override TextureAnimDef DefaultState()
    {
        int state = isOn ? 0 : 1;
        return stateAnims != null && stateAnims.Length > state ? stateAnims[state] : null;
    }

    // The per-state tables, which the base's state accessors serve.
    public override TextureAnimDef[] States { get { return stateAnims; } set { stateAnims = value; } }
    public override ZarnTransitionList[] Transitions { get { return stateTransitions; } set { stateTransitions = value; } }
    protected override bool TransitionsByState { get { return true; } }
    protected override string[] StateLabels { get { return stateTexts; } }

    public void SetOn(bool value) { RadioRules.SetOn(this, value); }
    public void TurnOffOthersInGroup() { RadioRules.TurnOffOthers(this); }
    public void JoinGroup() { RadioRules.JoinGroup(this, allGroups); }
    public void LeaveGroup() { RadioRules.LeaveGroup(this, allGroups); }

    // Unlike the object radio's, this waits for the start and also shows the
    // sprite state, the state text, the collider and the layers.
    public void RefreshState()
    {
        if (spriteMesh == null || !started)
            return;
        int previous = (int)buttonState;
        int state = RadioRules.Derived(controlEnabled, isOn);
        buttonState = (GroupedStateControlKind)state;
        PlaySpriteState(state);
        ApplyStateLabel(state);
        UpdateCollider();
        ControlLayers.Show(layerSprites, layerStateIndex, state);
        lastTransition = RadioRules.Play(stateTransitions, lastTransition, state, previous);
        if (changedHandler != null)
            changedHandler(this);
    }

    // Layers without a disabled look keep theirs; no text, collider or handler.
    public void ShowDisabled()
    {
        if (spriteMesh == null || !started)
            return;
        int last = stateAnims.Length - 1;
        PlaySpriteState(last);
        ControlLayers.ShowDisabled(layerSprites, layerStateIndex, last);
        PlayStateTransition(GroupedStateControlKind.DISABLED, buttonState);
        buttonState = GroupedStateControlKind.DISABLED;
    }

    public void PlayStateTransition(GroupedStateControlKind state, GroupedStateControlKind previous)
    {
        lastTransition = RadioRules.Play(stateTransitions, lastTransition, (int)state, (int)previous);
    }

    public override void ProcessInput(ref POINTER_INFO ptr)
    {
        if (!TakeInput(ref ptr))
            return;
        RadioRules.React(this, ref ptr);
        base.ProcessInput(ref ptr);
    }

    public override void Awake()
    {
        base.Awake();
        isOn = startsOn;
    }

    public override void OnEnable()
    {
        base.OnEnable();
        JoinGroup();
    }

    public override void OnDisable()
    {
        base.OnDisable();
        LeaveGroup();
    }

    public override void Start()
    {
        base.Start();
        if (layerSprites == null)
            layerSprites = new SpriteRoot[0];
        followerSprites = new[] { layerSprites };
        buttonState = (GroupedStateControlKind)RadioRules.Derived(controlEnabled, isOn);
        if (KitServices.IsPlaying())
        {
            RadioRules.SetMainSubject(stateTransitions, gameObject);
            BuildLayerStates();
            if (collider == null)
                AddCollider();
            SetOn(isOn);
        }
        if (managed && hidden)
            Hide(true);
    }

    // The first frame of the state it starts in.
    public override void InitUVs()
    {
        int state = !controlEnabled ? stateAnims.Length - 1 : startsOn ? 0 : 1;
        TextureAnimDef def = state >= 0 && state < stateAnims.Length ? stateAnims[state] : null;
        if (def != null && def.frameInfos != null && def.frameInfos.Length > 0)
            frameInfo = def.frameInfos[0].ToStruct();
        base.InitUVs();
    }

    // Unlike the object radio's copy, this takes the displayed state too, and
    // the state (turning the others of the old group off) before the group:
    // the two forms copy in these different ways by design.
    public override void CopyControl(SpriteRoot source, int flags)
    {
        base.CopyControl(source, flags);
        GroupedStateControl radio = source as GroupedStateControl;
        if (radio == null)
            return;
        if ((flags & CONTROL_COPY_FLAGS.COPY_STATE) != 0)
        {
            buttonState = radio.buttonState;
            lastTransition = radio.lastTransition;
            if (KitServices.IsPlaying())
                SetOn(radio.isOn);
        }
        if ((flags & CONTROL_COPY_FLAGS.COPY_SETTINGS) != 0)
        {
            group = radio.group;
            startsOn = radio.startsOn;
        }
        ControlSupport.CopyClickTarget(this, radio, flags);
    }

    public override void SelectTargetInEditor(int stateIndex, IScriptSelector selector)
    {
        messageTarget = selector.SelectTarget(messageTarget, ref messageName);
    }

    public static GroupedStateControl Create(string name, Vector3 position)
    {
        return Create(name, position, Quaternion.identity);
    }

    public static GroupedStateControl Create(string name, Vector3 position, Quaternion rotation)
    {
        return (GroupedStateControl)UIFactory.Make(name, position, rotation, typeof(GroupedStateControl));
    }

    // ---- Lent to the click-target rules ----------------------------------------------------

    ref MonoBehaviour IClickTarget.MessageTarget { get { return ref messageTarget; } }
    ref string IClickTarget.MessageName { get { return ref messageName; } }
    ref POINTER_EVENT IClickTarget.InvokeOnEvent { get { return ref invokeOnEvent; } }
    ref float IClickTarget.InvokeDelay { get { return ref invokeDelay; } }
    ref AudioSource IClickTarget.ClickSound { get { return ref clickSound; } }

    void PlaySpriteState(int state)
    {
        if (clips != null && state < clips.Length && clips[state].frameRecords.Length > 0)
            SetState(state);
    }

    // Each layer's state per radio state; a layer joins the transitions into
    // the states it has, and shows the current one.
    void BuildLayerStates()
    {
        layerStateIndex = ControlLayers.BuildTable(this, layerSprites, RadioRules.StateNames, (int)buttonState,
                                                   JoinTransitionsInto);
    }

    // The first entry of each state's list; into the disabled state the second too.
    void JoinTransitionsInto(SpriteRoot layer, int state)
    {
        stateTransitions[state].list[0].AddSubSubject(layer.gameObject);
        if (state == 2)
            stateTransitions[2].list[1].AddSubSubject(layer.gameObject);
    }
}

// The panel tab: a radio button that brings in, or toggles, its panel,
// through the panel's navigator when it has one.
public class GroupedStateControlVariant : GroupedStateControl
{
    public UIPanelNavigator panelSwitcher;
    public UIPanelBase targetPanel;
    public bool togglesPanel;
    public bool startsShown = true;
    [NonSerialized] public bool panelShown = true;

    // A panel held by another kind of container runs its own transitions.
    public override void Start()
    {
        base.Start();
        panelShown = startsShown;
        if (panelSwitcher == null && targetPanel != null)
            panelSwitcher = targetPanel.Container as UIPanelNavigator;
        SetOn(panelShown);
        if (managed && hidden)
            Hide(true);
    }

    public override void ProcessInput(ref POINTER_INFO ptr)
    {
        base.ProcessInput(ref ptr);
        if (!controlEnabled || IsHidden() || targetPanel == null || ptr.eventType != invokeOnEvent)
            return;
        if (togglesPanel)
        {
            TogglePanel();
            SetOn(panelShown);
        }
        else if (panelSwitcher != null)
            panelSwitcher.ShowPanel(targetPanel, NAV_DIRECTION.FORWARD);
        else
            targetPanel.StartTransition(BringInForward);
    }

    public override void CopyControl(SpriteRoot source, int flags)
    {
        base.CopyControl(source, flags);
        GroupedStateControlVariant tab = source as GroupedStateControlVariant;
        if (tab == null)
            return;
        if ((flags & CONTROL_COPY_FLAGS.COPY_SETTINGS) != 0)
        {
            togglesPanel = tab.togglesPanel;
            panelSwitcher = tab.panelSwitcher;
            targetPanel = tab.targetPanel;
            startsShown = tab.startsShown;
        }
        if ((flags & CONTROL_COPY_FLAGS.COPY_STATE) != 0)
            panelShown = tab.panelShown;
    }

    public static new GroupedStateControlVariant Create(string name, Vector3 position)
    {
        return Create(name, position, Quaternion.identity);
    }

    public static new GroupedStateControlVariant Create(string name, Vector3 position, Quaternion rotation)
    {
        return (GroupedStateControlVariant)UIFactory.Make(name, position, rotation, typeof(GroupedStateControlVariant));
    }

    const int BringInForward = 0;
    const int DismissForward = 2;

    void TogglePanel()
    {
        if (panelSwitcher != null)
        {
            if (panelSwitcher.CurrentPanel == targetPanel)
            {
                panelSwitcher.HidePanel(NAV_DIRECTION.FORWARD);
                panelShown = false;
            }
            else
            {
                panelSwitcher.ShowPanel(targetPanel);
                panelShown = true;
            }
            return;
        }
        targetPanel.StartTransition(panelShown ? DismissForward : BringInForward);
        panelShown = !panelShown;
    }
}
