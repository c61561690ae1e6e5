using System.Collections.Generic;
using System.Runtime.InteropServices;
using KestromEngine;

// A touch of the same layout as FakeTouch, for the promotion screen's
// tracker; 32 bytes when marshalled.
[StructLayout(LayoutKind.Sequential)]
public struct NotificationFakeTouch
{
    public int fingerId;
    public int phase;
    public Vector2 position;
    public Vector2 deltaPosition;
    public float deltaTime;
    public int tapCount;

    public NotificationFakeTouch(int fingerId, Vector2 position, Vector2 deltaPosition, float deltaTime, int tapCount,
                                 int phase)
    {
        this.fingerId = fingerId;
        this.phase = phase;
        this.position = position;
        this.deltaPosition = deltaPosition;
        this.deltaTime = deltaTime;
        this.tapCount = tapCount;
    }

    [Unbuilt("6.117")]
    public override string ToString() { return ""; }
}

public class TrackedTouch
{
    public NotificationFakeTouch touch;
    public bool active;

    public TrackedTouch(NotificationFakeTouch touch)
    {
        Set(touch);
    }

    public void Set(NotificationFakeTouch newTouch)
    {
        touch = newTouch;
        active = true;
    }

    public void Deactivate()
    {
        active = false;
    }
}

// The fingers on the screen, frame by frame, for the promotion's buttons:
// the engine's touches on the device, one touch from the mouse elsewhere.
public class TouchTracker : MonoBehaviour
{
    public static TouchTracker instance;

    public List<TrackedTouch> touches = new List<TrackedTouch>();
    public Vector2 lastMousePosition;
    public bool mouseWasDown;

    [Unbuilt("6.117")]
    public static TouchTracker Instance { get { return instance; } }

    public bool HasTouches()
    {
        return touches.Count > 0;
    }

    [Unbuilt("6.117")]
    public TrackedTouch[] GetTouches() { return null; }

    [Unbuilt("6.117")]
    void Update() { }

    [Unbuilt("6.117")]
    public void Feed(NotificationFakeTouch touch) { }

    [Unbuilt("6.117")]
    void Prune() { }

    [Unbuilt("6.117")]
    void FeedDeviceTouches() { }

    [Unbuilt("6.117")]
    void FeedMouse() { }
}
