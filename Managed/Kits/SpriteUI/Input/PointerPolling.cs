using System.Text;
using KestromEngine;

// The event rules of the three pointer kinds: one frame of a device's state
// turned into a record's event, motion and tap state. The input manager reads
// the devices and computes the rays; these steps only decide, so they run
// without the engine.
internal static class PointerPolling
{
    // The mouse's button and position this frame.
    public static void PollMouse(ref POINTER_INFO ptr, bool down, Vector3 position, float tapSlop, ref int pressCounter)
    {
        if (down && ptr.isDown)
        {
            if (position != ptr.screenPos)
            {
                ptr.eventType = POINTER_EVENT.DRAG;
                ptr.moveDelta = position - ptr.screenPos;
                ptr.screenPos = position;
                TapTest(ref ptr, tapSlop);
            }
            else
                BeIdle(ref ptr);
        }
        else if (down)
        {
            // Reuse clears screenPos: the press's delta is the position itself.
            ptr.Reuse(pressCounter++);
            ptr.eventType = POINTER_EVENT.PRESS;
            ptr.isDown = true;
            ptr.moveDelta = position - ptr.screenPos;
            ptr.pressPos = position;
            ptr.withinTap = true;
        }
        else if (ptr.isDown)
        {
            ptr.moveDelta = position - ptr.screenPos;
            ptr.screenPos = position;
            TapTest(ref ptr, tapSlop);
            ptr.eventType = ptr.withinTap ? POINTER_EVENT.TAP : POINTER_EVENT.RELEASE;
            ptr.isDown = false;
        }
        else if (position != ptr.screenPos)
        {
            ptr.eventType = POINTER_EVENT.HOVER;
            ptr.moveDelta = position - ptr.screenPos;
        }
        else
            BeIdle(ref ptr);
        ptr.screenPos = position;
    }

    // One touch of this frame; a touch is never up, so it never hovers.
    public static void PollTouch(ref POINTER_INFO ptr, iPhoneTouchPhase phase, Vector3 position, Vector3 delta,
                                 float tapSlop, ref int pressCounter)
    {
        switch (phase)
        {
        case iPhoneTouchPhase.Began:
            ptr.Reuse(pressCounter++);
            ptr.eventType = POINTER_EVENT.PRESS;
            ptr.isDown = true;
            ptr.moveDelta = Vector3.zero;
            ptr.pressPos = position;
            ptr.withinTap = true;
            break;
        case iPhoneTouchPhase.Moved:
            ptr.eventType = POINTER_EVENT.DRAG;
            ptr.moveDelta = delta;
            ptr.screenPos = position;
            TapTest(ref ptr, tapSlop);
            break;
        case iPhoneTouchPhase.Stationary:
            BeIdle(ref ptr);
            break;
        default:
            // Ended or cancelled: decided by the tap state the moves left.
            ptr.eventType = ptr.withinTap ? POINTER_EVENT.TAP : POINTER_EVENT.RELEASE;
            ptr.isDown = false;
            break;
        }
        ptr.screenPos = position;
    }

    // The ray pointer, driven by a transform: its point is the origin plus
    // the forward direction times the depth. It moved when the origin or the
    // direction differs from the record's current ray.
    public static void PollRay(ref POINTER_INFO ptr, bool down, Vector3 origin, Vector3 forward, float depth,
                               float tapSlop, ref int pressCounter)
    {
        Vector3 point = origin + forward * depth;
        bool moved = forward != ptr.curRay.direction || origin != ptr.curRay.origin;
        if (down && !ptr.isDown)
        {
            ptr.Reuse(pressCounter++);
            ptr.eventType = POINTER_EVENT.PRESS;
            ptr.isDown = true;
            ptr.pressPos = point;
            ptr.moveDelta = point - ptr.screenPos;
            ptr.screenPos = point;
            ptr.withinTap = true;
        }
        else if (down)
        {
            if (moved)
            {
                ptr.eventType = POINTER_EVENT.DRAG;
                ptr.moveDelta = point - ptr.screenPos;
                ptr.screenPos = point;
                if (ptr.withinTap && (ptr.pressPos - ptr.screenPos).sqrMagnitude > tapSlop * tapSlop)
                    ptr.withinTap = false;
            }
            else
                BeIdle(ref ptr);
        }
        else if (ptr.isDown)
        {
            ptr.eventType = ptr.withinTap ? POINTER_EVENT.TAP : POINTER_EVENT.RELEASE;
            ptr.moveDelta = point - ptr.screenPos;
            ptr.screenPos = point;
            ptr.isDown = false;
        }
        else if (moved)
        {
            ptr.eventType = POINTER_EVENT.HOVER;
            ptr.moveDelta = point - ptr.screenPos;
            ptr.screenPos = point;
        }
        else
            BeIdle(ref ptr);
    }

    // The editor's stand-in for the on-screen keyboard: the frame's typed
    // characters applied to the text at the caret, backspace (8) removing the
    // character before it. A backspace at the start removes nothing.
    public static string TypeInto(StringBuilder builder, string text, string typed, ref int caret)
    {
        caret = Mathf.Clamp(caret, 0, text.Length);
        builder.Length = 0;
        builder.Append(text);
        foreach (char typedChar in typed)
        {
            if (typedChar == '\b')
            {
                if (caret > 0)
                    builder.Remove(--caret, 1);
            }
            else
                builder.Insert(caret++, typedChar);
        }
        return builder.ToString();
    }

    // Beyond the tap distance on x or y, for the rest of the press.
    static void TapTest(ref POINTER_INFO ptr, float tapSlop)
    {
        if (!ptr.withinTap)
            return;
        Vector3 apart = ptr.pressPos - ptr.screenPos;
        if (Mathf.Abs(apart.x) > tapSlop || Mathf.Abs(apart.y) > tapSlop)
            ptr.withinTap = false;
    }

    static void BeIdle(ref POINTER_INFO ptr)
    {
        ptr.eventType = POINTER_EVENT.IDLE;
        ptr.moveDelta = Vector3.zero;
    }
}
