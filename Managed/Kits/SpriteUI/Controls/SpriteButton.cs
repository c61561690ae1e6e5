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

    // Sound, delayed call and change handler, when the event invokes the button.
    public static void Invoke(IUIObject control, ref POINTER_INFO ptr, bool held,
                              PushButtonAction action)
    {
        if (action.repeatWhileHeld ? !held : ptr.eventType != action.invokeOnEvent)
            return;
        if (ptr.eventType == action.invokeOnEvent && action.clickSound != null)
            action.clickSound.PlayOneShot(action.clickSound.clip);
        if (action.messageTarget != null)
            action.messageTarget.Invoke(action.messageName, action.invokeDelay);
        if (action.changedHandler != null)
            action.changedHandler(control);
    }

    public static void PlayHover(AudioSource hoverSound)
    {
        if (hoverSound != null)
            hoverSound.PlayOneShot(hoverSound.clip);
    }

    // The transition of the change, started and answered as the last one.
    public static ZarnTransition PlayTransition(ZarnTransitionList[] lists, int state, int previous)
    {
        ZarnTransition next = lists[state].list[EntryFor(state, previous)];
        next.Start();
        return next;
    }
}

// A push button's invocation and sound settings, gathered for the shared rules.
public struct PushButtonAction
{
    public MonoBehaviour messageTarget;
    public string messageName;
    public AudioSource hoverSound;
    public AudioSource clickSound;
    public POINTER_EVENT invokeOnEvent;
    public float invokeDelay;
    public bool repeatWhileHeld;
    public ValueChangedHandler changedHandler;

    // The groups of a button's copy that these settings make up.
    public void CopyFrom(PushButtonAction source, int flags)
    {
        if ((flags & CONTROL_COPY_FLAGS.COPY_INVOCATION) != 0)
        {
            messageTarget = source.messageTarget;
            messageName = source.messageName;
            invokeOnEvent = source.invokeOnEvent;
            invokeDelay = source.invokeDelay;
        }
        if ((flags & CONTROL_COPY_FLAGS.COPY_SOUND) != 0)
        {
            hoverSound = source.hoverSound;
            clickSound = source.clickSound;
        }
        if ((flags & CONTROL_COPY_FLAGS.COPY_SETTINGS) != 0)
            repeatWhileHeld = source.repeatWhileHeld;
    }
}

// The kit's push button: a sprite control with four states, each with its
// sprite animation, text and transitions, layer sprites that follow its
// state, hover and click sounds, and an action: on the invoking event it
// calls a method by name on a target after a delay and raises its change
// handler.
public class SpriteButton : SpriteControlBase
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

    public SpriteButtonKind ButtonState { get { return buttonState; } }

    public override TextureAnimDef[] States
    {
        get { return stateAnims; }
        set { stateAnims = value; }
    }

    public override ZarnTransitionList[] Transitions
    {
        get { return stateTransitions; }
        set { stateTransitions = value; }
    }

    public override ZarnTransitionList GetTransitions(int stateIndex)
    {
        return stateTransitions != null && stateIndex < stateTransitions.Length ? stateTransitions[stateIndex] : null;
    }

    public override string GetStateLabel(int stateIndex)
    {
        return stateTexts[stateIndex];
    }

    public override void SetStateLabel(int stateIndex, string value)
    {
        stateTexts[stateIndex] = value;
    }

    public override bool ControlEnabled
    {
        get { return controlEnabled; }
        set
        {
            controlEnabled = value;
            SetButtonState(value ? SpriteButtonKind.NORMAL : SpriteButtonKind.DISABLED);
        }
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
        ShowLayers(state);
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
        if (!controlEnabled || IsHidden())
        {
            base.ProcessInput(ref ptr);
            return;
        }
        if (inputHook != null)
            inputHook(ref ptr);
        int next = PushButtonRules.StateFor(ref ptr, collider, (int)buttonState);
        if (next >= 0)
            SetButtonState((SpriteButtonKind)next);
        if (ptr.eventType == POINTER_EVENT.HOVER && next == 1)
            PushButtonRules.PlayHover(hoverSound);
        base.ProcessInput(ref ptr);
        PushButtonRules.Invoke(this, ref ptr, buttonState == SpriteButtonKind.PRESSED, Action());
    }

    public override void CopyControl(SpriteRoot source, int flags)
    {
        base.CopyControl(source, flags);
        SpriteButton button = source as SpriteButton;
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

    // The settings back from a copy (the change handler is the base's to copy).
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

    // Enabled, shown and hearing its invoking event: the variants act then.
    protected bool Invoked(ref POINTER_INFO ptr)
    {
        return controlEnabled && !IsHidden() && ptr.eventType == invokeOnEvent;
    }

    // Each layer's state per button state; a layer joins the transitions of
    // the states it has, and shows the current one.
    void BuildLayerStates()
    {
        layerStateIndex = new int[layerSprites.Length, 4];
        for (int i = 0; i < layerSprites.Length; ++i)
        {
            SpriteRoot layer = layerSprites[i];
            if (layer == null)
            {
                KitServices.LogError("Button \"" + name + "\" has an empty layer sprite entry " + i + "; it is skipped.");
                continue;
            }
            for (int s = 0; s < 4; ++s)
            {
                layerStateIndex[i, s] = layer.GetStateIndex(PushButtonRules.StateNames[s]);
                if (layerStateIndex[i, s] == -1)
                    continue;
                foreach (ZarnTransition transition in stateTransitions[s].list)
                    transition.AddSubSubject(layer.gameObject);
            }
            ShowLayer(i, (int)buttonState);
        }
    }

    // Null layers, and every layer before Start has built the table, are passed by.
    void ShowLayers(int state)
    {
        if (layerStateIndex == null)
            return;
        for (int i = 0; i < layerSprites.Length && i < layerStateIndex.GetLength(0); ++i)
            ShowLayer(i, state);
    }

    void ShowLayer(int i, int state)
    {
        SpriteRoot layer = layerSprites[i];
        if (layer == null)
            return;
        int index = layerStateIndex[i, state];
        if (index == -1)
            layer.Hide(true);
        else
        {
            layer.Hide(false);
            layer.SetState(index);
        }
    }
}
