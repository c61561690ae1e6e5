using System;
using KestromEngine;

// The push buttons' control state; it indexes every per-state table.
public enum SpriteButtonKind
{
    NORMAL = 0,
    HIGHLIGHTED = 1,
    PRESSED = 2,
    DISABLED = 3,
}

// What the sprite and non-sprite push buttons share: the state and
// transition names, the transition chosen by the previous state, and the
// reaction to a pointer event (the same state table and invocation rules).
public static class PushButtonRules
{
    // Also the layer sprites' state names (looked up ignoring case).
    public static readonly string[] StateNames = { "Normal", "Over", "Active", "Disabled" };
    const string FromNormal = "From Normal";
    const string FromOver = "From Over";
    const string FromActive = "From Active";
    const string FromDisabled = "From Disabled";

    // Entry s lists the transitions into state s, one per previous state.
    public static ZarnTransitionList[] NewTransitions()
    {
        return new[] {
            new ZarnTransitionList(new[] { new ZarnTransition(FromOver), new ZarnTransition(FromActive), new ZarnTransition(FromDisabled) }),
            new ZarnTransitionList(new[] { new ZarnTransition(FromNormal), new ZarnTransition(FromActive) }),
            new ZarnTransitionList(new[] { new ZarnTransition(FromNormal), new ZarnTransition(FromOver) }),
            new ZarnTransitionList(new[] { new ZarnTransition(FromNormal), new ZarnTransition(FromOver), new ZarnTransition(FromActive) }),
        };
    }

    // The entry of the new state's list that belongs to the previous state;
    // 0 for one the list has no entry for.
    public static int EntryFor(int state, int previous)
    {
        switch (state)
        {
        case 0: return previous >= 1 && previous <= 3 ? previous - 1 : 0;
        case 1: return previous == 2 ? 1 : 0;
        case 2: return previous == 1 ? 1 : 0;
        default: return previous >= 0 && previous <= 2 ? previous : 0;
        }
    }

    // How many entries of a state's list EntryFor can choose.
    public static int EntriesPlayed(int state)
    {
        return state == 1 || state == 2 ? 2 : 3;
    }

    // The state an event moves a button to; -1 for none.
    public static int StateFor(ref POINTER_INFO ptr, Collider own, int current)
    {
        switch (ptr.eventType)
        {
        case POINTER_EVENT.PRESS:
        case POINTER_EVENT.DRAG:
            return 2;
        case POINTER_EVENT.RELEASE:
        case POINTER_EVENT.TAP:
            return ptr.pointerKind != POINTER_KIND.TOUCH && own != null && ptr.hit.collider == own ? 1 : 0;
        case POINTER_EVENT.HOVER:
            return current != 1 ? 1 : -1;
        case POINTER_EVENT.LEAVE:
        case POINTER_EVENT.RELEASE_OUTSIDE:
            return 0;
        default:
            return -1;
        }
    }

    // The state the event leads to, and the hover sound on moving onto the button.
    internal static void React(IPushButton button, ref POINTER_INFO ptr, Collider own)
    {
        int next = StateFor(ref ptr, own, button.State);
        if (next >= 0)
            button.EnterState(next);
        AudioSource hoverSound = button.HoverSound;
        if (ptr.eventType == POINTER_EVENT.HOVER && next == 1 && hoverSound != null)
            hoverSound.PlayOneShot(hoverSound.clip);
    }

    // Sound, delayed call and change handler, when the event invokes the
    // button: while held with repeatWhileHeld, else on invokeOnEvent; the
    // click sound only on invokeOnEvent.
    internal static void Invoke(IPushButton button, ref POINTER_INFO ptr, bool held, ValueChangedHandler changedHandler)
    {
        if (button.RepeatWhileHeld ? !held : ptr.eventType != button.InvokeOnEvent)
            return;
        if (ptr.eventType == button.InvokeOnEvent)
            ControlSupport.PlayClick(button);
        ControlSupport.CallTarget(button);
        if (changedHandler != null)
            changedHandler(button);
    }

    // From a button of the same class: COPY_STATE the last transition and,
    // while playing, the state; the click target; COPY_SOUND the hover
    // sound; COPY_SETTINGS repeatWhileHeld.
    internal static void Copy(IPushButton to, IPushButton from, int flags)
    {
        if ((flags & CONTROL_COPY_FLAGS.COPY_STATE) != 0)
        {
            to.LastTransition = from.LastTransition;
            if (KitServices.IsPlaying())
                to.EnterState(from.State);
        }
        ControlSupport.CopyClickTarget(to, from, flags);
        if ((flags & CONTROL_COPY_FLAGS.COPY_SOUND) != 0)
            to.HoverSound = from.HoverSound;
        if ((flags & CONTROL_COPY_FLAGS.COPY_SETTINGS) != 0)
            to.RepeatWhileHeld = from.RepeatWhileHeld;
    }

    // The transition of the change, started and answered as the last one.
    public static ZarnTransition PlayTransition(ZarnTransitionList[] lists, int state, int previous)
    {
        ZarnTransition next = lists[state].list[EntryFor(state, previous)];
        next.Start();
        return next;
    }
}

// A push button, sprite or not, as the shared rules see it: its state by
// number and what it lends them by reference besides its click target.
internal interface IPushButton : IClickTarget, IUIObject
{
    int State { get; }
    // SetButtonState with the state of that number.
    void EnterState(int state);
    ref AudioSource HoverSound { get; }
    ref bool RepeatWhileHeld { get; }
    ref ZarnTransition LastTransition { get; }
}

// The kit's push button: a sprite control with four states, each with its
// sprite animation, text and transitions, layer sprites that follow its
// state, hover and click sounds, and an action: on the invoking event it
// calls a method by name on a target after a delay and raises its change
// handler.
public class SpriteButton : SpriteControlBase, IPushButton
{
    public TextureAnimDef[] stateAnims = {
        new TextureAnimDef(PushButtonRules.StateNames[0]), new TextureAnimDef(PushButtonRules.StateNames[1]),
        new TextureAnimDef(PushButtonRules.StateNames[2]), new TextureAnimDef(PushButtonRules.StateNames[3]) };
    public string[] stateTexts = { KeepTextMarker, KeepTextMarker, KeepTextMarker, KeepTextMarker };
    public ZarnTransitionList[] stateTransitions = PushButtonRules.NewTransitions();
    [NonSerialized] public ZarnTransition lastTransition;
    public SpriteRoot[] layerSprites = new SpriteRoot[0];
    public MonoBehaviour messageTarget;
    public string messageName;
    public AudioSource hoverSound;
    public AudioSource clickSound;
    // [layer, state]: the layer's state index; -1 hides it in that state.
    [NonSerialized] public int[,] layerStateIndex;
    [NonSerialized] public SpriteButtonKind buttonState = SpriteButtonKind.NORMAL;
    public POINTER_EVENT invokeOnEvent = POINTER_EVENT.TAP;
    public float invokeDelay;
    public bool repeatWhileHeld;

    // The per-state tables, which the base's state accessors serve.
    public override TextureAnimDef[] States { get { return stateAnims; } set { stateAnims = value; } }
    public override ZarnTransitionList[] Transitions { get { return stateTransitions; } set { stateTransitions = value; } }
    protected override bool TransitionsByState { get { return true; } }
    protected override string[] StateLabels { get { return stateTexts; } }

    public SpriteButtonKind ButtonState { get { return buttonState; } }

    public override bool ControlEnabled
    {
        get { return controlEnabled; }
        set { controlEnabled = value; SetButtonState(value ? SpriteButtonKind.NORMAL : SpriteButtonKind.DISABLED); }
    }

    public void SetButtonState(SpriteButtonKind s)
    {
        if (buttonState == s)
            return;
        int previous = (int)buttonState;
        int state = (int)s;
        buttonState = s;
        if (clips != null && clips[state].frameRecords.Length > 0)
            SetState(state);
        ApplyStateLabel(state);
        controlEnabled = s != SpriteButtonKind.DISABLED;
        UpdateCollider();
        ControlLayers.Show(layerSprites, layerStateIndex, state);
        if (lastTransition != null)
            lastTransition.StopRunningAnims();
        PlayStateTransition(state, previous);
    }

    public void PlayStateTransition(int state, int previous)
    {
        lastTransition = PushButtonRules.PlayTransition(stateTransitions, state, previous);
    }

    public override void ProcessInput(ref POINTER_INFO ptr)
    {
        if (!TakeInput(ref ptr))
            return;
        PushButtonRules.React(this, ref ptr, collider);
        // The container's hook sees the record here.
        base.ProcessInput(ref ptr);
        if (ControlCallbacks.Stands(this))
            PushButtonRules.Invoke(this, ref ptr, buttonState == SpriteButtonKind.PRESSED, changedHandler);
    }

    public override void CopyControl(SpriteRoot source, int flags)
    {
        base.CopyControl(source, flags);
        SpriteButton button = source as SpriteButton;
        if (button != null)
            PushButtonRules.Copy(this, button, flags);
    }

    public override void SelectTargetInEditor(int stateIndex, IScriptSelector selector)
    {
        messageTarget = selector.SelectTarget(messageTarget, ref messageName);
    }

    public override void Start()
    {
        base.Start();
        if (KitServices.IsPlaying())
        {
            if (layerSprites == null)
                layerSprites = new SpriteRoot[0];
            followerSprites = new[] { layerSprites };
            foreach (ZarnTransitionList list in stateTransitions)
            {
                foreach (ZarnTransition transition in list.list)
                    transition.MainSubject = gameObject;
            }
            BuildLayerStates();
            if (collider == null)
                AddCollider();
            SetState((int)buttonState);
        }
        if (managed && hidden)
            Hide(true);
    }

    // Back to NORMAL, so that a button disabled while held never stays pressed.
    public override void OnDisable()
    {
        base.OnDisable();
        SetButtonState(SpriteButtonKind.NORMAL);
    }

    public static SpriteButton Create(string name, Vector3 position)
    {
        return Create(name, position, Quaternion.identity);
    }

    public static SpriteButton Create(string name, Vector3 position, Quaternion rotation)
    {
        return (SpriteButton)UIFactory.Make(name, position, rotation, typeof(SpriteButton));
    }

    // ---- Lent to the push-button rules ----------------------------------------------------

    ref MonoBehaviour IClickTarget.MessageTarget { get { return ref messageTarget; } }
    ref string IClickTarget.MessageName { get { return ref messageName; } }
    ref POINTER_EVENT IClickTarget.InvokeOnEvent { get { return ref invokeOnEvent; } }
    ref float IClickTarget.InvokeDelay { get { return ref invokeDelay; } }
    ref AudioSource IClickTarget.ClickSound { get { return ref clickSound; } }
    void IPushButton.EnterState(int state) { SetButtonState((SpriteButtonKind)state); }
    int IPushButton.State { get { return (int)buttonState; } }
    ref AudioSource IPushButton.HoverSound { get { return ref hoverSound; } }
    ref bool IPushButton.RepeatWhileHeld { get { return ref repeatWhileHeld; } }
    ref ZarnTransition IPushButton.LastTransition { get { return ref lastTransition; } }

    // Enabled, shown and hearing its invoking event: the variants act then.
    protected bool Invoked(ref POINTER_INFO ptr)
    {
        return controlEnabled && !IsHidden() && ptr.eventType == invokeOnEvent;
    }

    // Each layer's state per button state; a layer joins the transitions of
    // the states it has, and shows the current one.
    void BuildLayerStates()
    {
        layerStateIndex = ControlLayers.BuildTable(this, layerSprites, PushButtonRules.StateNames, (int)buttonState,
                                                   JoinPlayedTransitions);
    }

    // Only the entries a state change can start take the layer: a stored
    // list may be far longer, and a node per layer and listed transition
    // multiplied two stored counts.
    void JoinPlayedTransitions(SpriteRoot layer, int state)
    {
        ZarnTransition[] list = stateTransitions[state].list;
        int played = Math.Min(list.Length, PushButtonRules.EntriesPlayed(state));
        for (int t = 0; t < played; ++t)
            list[t].AddSubSubject(layer.gameObject);
    }
}
