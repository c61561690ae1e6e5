using KestromEngine;

// A panel that answers the pointer over it (state 1) and, when draggable,
// follows a pointer dragging it (state 2); state 0 is normal. Transitions
// 4-8 play its state changes.
public class UIPointerPanel : UIPanelBase
{
    public const int ToNormalFromOver = 4;
    public const int ToNormalFromDragged = 5;
    public const int ToOverFromNormal = 6;
    public const int ToOverFromDragged = 7;
    public const int ToDragged = 8;

    public ZarnTransitionList transitions = new ZarnTransitionList(new[] {
        new ZarnTransition("Bring In Forward"), new ZarnTransition("Bring In Back"),
        new ZarnTransition("Dismiss Forward"), new ZarnTransition("Dismiss Back"),
        new ZarnTransition("Normal from Over"), new ZarnTransition("Normal from Dragging"),
        new ZarnTransition("Over from Normal"), new ZarnTransition("Over from Dragging"),
        new ZarnTransition("Dragging") });
    public int state;
    public bool draggable;

    public override ZarnTransitionList TransitionList { get { return transitions; } }

    public int State { get { return state; } }

    // Plays the change's transition without the input lock of StartTransition.
    public void SetState(int s)
    {
        if (state == s)
            return;
        int previous = state;
        state = s;
        if (currentTransition != null)
            currentTransition.StopRunningAnims();
        int index = s == 0 ? (previous == 1 ? ToNormalFromOver : ToNormalFromDragged)
                  : s == 1 ? (previous == 0 ? ToOverFromNormal : ToOverFromDragged)
                  : ToDragged;
        currentTransition = transitions.list[index];
        currentTransition.Start();
    }

    public void ShowPanel()
    {
        StartTransition(ShowForward);
    }

    public void HidePanel()
    {
        StartTransition(HideForward);
    }

    public override void HandleInput(POINTER_INFO ptr)
    {
        if (!controlEnabled)
            return;
        if (!ControlCallbacks.RunInputHook(inputHook, ref ptr, this))
            return;
        switch (ptr.eventType)
        {
        case POINTER_EVENT.HOVER:
            if (state != 1)
                SetState(1);
            break;
        case POINTER_EVENT.LEAVE:
        case POINTER_EVENT.RELEASE_OUTSIDE:
            if (!PanelPointer.StillOver(this, ref ptr))
                SetState(0);
            break;
        case POINTER_EVENT.DRAG:
            if (draggable && !ptr.forwarded && ptr.moveDelta != Vector3.zero)
                Drag(ptr);
            break;
        }
        base.HandleInput(ptr);
    }

    public static UIPointerPanel Create(string name, Vector3 position)
    {
        return Create(name, position, Quaternion.identity);
    }

    public static UIPointerPanel Create(string name, Vector3 position, Quaternion rotation)
    {
        return (UIPointerPanel)UIFactory.Make(name, position, rotation, typeof(UIPointerPanel));
    }

    // Moves by the pointer's motion across the panel's plane, measured in
    // the panel's local space.
    void Drag(POINTER_INFO ptr)
    {
        Plane plane = new Plane(-transform.forward, transform.position);
        float now, before;
        plane.Raycast(ptr.curRay, out now);
        plane.Raycast(ptr.lastRay, out before);
        Vector3 current = transform.InverseTransformPoint(ptr.curRay.origin + ptr.curRay.direction * now);
        Vector3 previous = transform.InverseTransformPoint(ptr.lastRay.origin + ptr.lastRay.direction * before);
        transform.position += current - previous;
        SetState(2);
    }
}
