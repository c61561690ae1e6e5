using System;
using KestromEngine;

// A panel that toggles between shown (state 0) and hidden (1) on taps, its
// own or its controls', and can hide itself when a press lands outside it,
// on nothing, or when the pointer leaves it.
public class UITwoStatePanel : UIPanelBase
{
    public ZarnTransitionList transitions = new ZarnTransitionList(new[] {
        new ZarnTransition("Show Forward"), new ZarnTransition("Show Back"),
        new ZarnTransition("Hide Forward"), new ZarnTransition("Hide Back") });
    public int state;
    public bool activateOnTapOnly = true;
    public bool alwaysShowOnDirectInput = true;
    public bool hideOnPressNowhere = true;
    public bool hideOnPressOutside;
    public bool hideOnChildInput;
    public bool hideWhenPointerLeaves;
    public bool showOnChildInput = true;
    public int initialState = 1;
    [NonSerialized] public int lastPressId = -1;
    [NonSerialized] public int lastPointerKind = 3;
    [NonSerialized] public int listenerKind = 3;
    [NonSerialized] PointerHandler outsidePressListener;

    public override ZarnTransitionList TransitionList { get { return transitions; } }

    public int State
    {
        get { return state; }
        set { SetState(value); }
    }

    // Shows or hides; while shown, a listener hears every press for the
    // outside and nowhere rules.
    public void SetState(int s)
    {
        if (state == s)
            return;
        state = s;
        if ((hideOnPressOutside || hideOnPressNowhere) && UIInputManager.Exists)
        {
            if (outsidePressListener == null)
                outsidePressListener = OnPressAnywhere;
            UIInputManager manager = UIInputManager.Instance;
            if (s == 0)
            {
                listenerKind = lastPointerKind;
                if (OnlyMouseOrTouch(listenerKind))
                    manager.AddPointerListener(outsidePressListener);
                else
                    manager.AddRayListener(outsidePressListener);
            }
            else if (OnlyMouseOrTouch(listenerKind))
                manager.RemovePointerListener(outsidePressListener);
            else
                manager.RemoveRayListener(outsidePressListener);
        }
        base.StartTransition(s == 0 ? ShowForward : HideForward);
    }

    public void Toggle()
    {
        SetState(state == 1 ? 0 : 1);
    }

    // A message the scene may send by name; starts no transition.
    public void ApplyInitialState()
    {
        state = initialState;
    }

    public void ShowPanel()
    {
        StartTransition(ShowForward);
    }

    public void HidePanel()
    {
        StartTransition(HideForward);
    }

    public override void StartTransition(int index)
    {
        SetState(index == ShowForward || index == ShowBack ? 0 : 1);
    }

    public override void HandleInput(POINTER_INFO ptr)
    {
        if (!controlEnabled)
            return;
        if (!ControlCallbacks.RunInputHook(inputHook, ref ptr, this))
            return;
        lastPointerKind = (int)ptr.pointerKind;
        switch (ptr.eventType)
        {
        case POINTER_EVENT.PRESS:
            if (!activateOnTapOnly)
                Activate(ptr);
            break;
        case POINTER_EVENT.TAP:
            Activate(ptr);
            break;
        case POINTER_EVENT.LEAVE:
        case POINTER_EVENT.RELEASE_OUTSIDE:
            if (PanelPointer.StillOver(this, ref ptr))
                break;
            if (hideWhenPointerLeaves && state == 0)
                SetState(1);
            break;
        }
        base.HandleInput(ptr);
    }

    public static UITwoStatePanel Create(string name, Vector3 position)
    {
        return Create(name, position, Quaternion.identity);
    }

    public static UITwoStatePanel Create(string name, Vector3 position, Quaternion rotation)
    {
        return (UITwoStatePanel)UIFactory.Make(name, position, rotation, typeof(UITwoStatePanel));
    }

    // One activation per press.
    void Activate(POINTER_INFO ptr)
    {
        if (ptr.pressId == lastPressId)
            return;
        lastPressId = ptr.pressId;
        if (ptr.forwarded)
        {
            if (state == 1 && showOnChildInput)
                SetState(0);
            else if (state == 0 && hideOnChildInput)
                SetState(1);
        }
        else if (alwaysShowOnDirectInput)
            SetState(0);
        else
            Toggle();
    }

    void OnPressAnywhere(POINTER_INFO ptr)
    {
        if (ptr.eventType != POINTER_EVENT.PRESS)
            return;
        if (ptr.target == null && hideOnPressNowhere)
        {
            SetState(1);
            return;
        }
        if (!hideOnPressOutside)
            return;
        Component hit = ptr.target as Component;
        if (hit != null && (hit.transform == transform || hit.transform.IsChildOf(transform)))
            return;
        SetState(1);
    }

    static bool OnlyMouseOrTouch(int kind)
    {
        return (kind & ~((int)POINTER_KIND.MOUSE | (int)POINTER_KIND.TOUCH)) == 0;
    }
}

// The pointer rules the two-state and pointer panels share.
public static class PanelPointer
{
    // A LEAVE or RELEASE_OUTSIDE whose ray still meets the panel's collider
    // becomes a HOVER or RELEASE.
    public static bool StillOver(Component panel, ref POINTER_INFO ptr)
    {
        Collider own = panel.collider;
        RaycastHit hit;
        if (own == null || !own.Raycast(ptr.curRay, out hit, ptr.maxDistance))
            return false;
        ptr.eventType = ptr.eventType == POINTER_EVENT.LEAVE ? POINTER_EVENT.HOVER : POINTER_EVENT.RELEASE;
        return true;
    }
}
