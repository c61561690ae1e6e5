using System.Collections.Generic;
using System.Globalization;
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

    static readonly string[] s_PhaseNames = { "Began", "Moved", "Stationary", "Ended", "Canceled" };

    public override string ToString()
    {
        string phaseName = phase >= 0 && phase < s_PhaseNames.Length ? s_PhaseNames[phase]
                                                                       : phase.ToString(CultureInfo.InvariantCulture);
        return string.Format(CultureInfo.InvariantCulture, GameNames.TouchRecordFormat, fingerId, phaseName);
    }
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
// An entry lives while its finger is fed every frame; an ended one is seen
// for one frame, and at most one entry goes per frame.
public class TouchTracker : MonoBehaviour
{
    public static TouchTracker instance;

    public List<TrackedTouch> touches = new List<TrackedTouch>();
    public Vector2 lastMousePosition;
    public bool mouseWasDown;

    // Made on first use; a level load takes it with the scene.
    public static TouchTracker Instance
    {
        get
        {
            if (instance == null)
                instance = new GameObject(GameNames.TouchTrackerObject).AddComponent<TouchTracker>();
            return instance;
        }
    }

    public bool HasTouches()
    {
        return touches.Count > 0;
    }

    // A copy of the entries, or null when there is none.
    public TrackedTouch[] GetTouches()
    {
        return touches.Count > 0 ? touches.ToArray() : null;
    }

    void Update()
    {
        Prune();
        if ((int)Application.platform == TouchInputManager.DevicePlatform)
            FeedDeviceTouches();
        else
            FeedMouse();
    }

    // As TouchInputManager.ProcessTouch: a finger from an earlier screen
    // gives nothing until lifted; one from this screen first seen moving
    // begins, first seen resting is kept without beginning.
    public void Feed(NotificationFakeTouch touch)
    {
        if (TransitionManager.IsCarried(touch.fingerId))
            return;
        switch (touch.phase)
        {
        case TouchInputManager.Began:
            touches.Add(new TrackedTouch(touch));
            break;
        case TouchInputManager.Moved:
        case TouchInputManager.Stationary:
            TrackedTouch moving = Find(touch.fingerId);
            if (moving != null)
            {
                moving.Set(touch);
            }
            else
            {
                if (touch.phase == TouchInputManager.Moved)
                    touch.phase = TouchInputManager.Began;
                touches.Add(new TrackedTouch(touch));
            }
            break;
        case TouchInputManager.Ended:
        case TouchInputManager.Canceled:
            TrackedTouch ending = Find(touch.fingerId);
            if (ending != null)
                ending.Set(touch);
            break;
        }
    }

    TrackedTouch Find(int fingerId)
    {
        foreach (TrackedTouch tracked in touches)
        {
            if (tracked.touch.fingerId == fingerId)
                return tracked;
        }
        return null;
    }

    // Removes the first entry that ended or was not fed since the last
    // prune (the last entry takes its place); the entries before it wait to
    // be fed again.
    void Prune()
    {
        for (int i = 0; i < touches.Count; ++i)
        {
            TrackedTouch tracked = touches[i];
            int phase = tracked.touch.phase;
            if (phase == TouchInputManager.Ended || phase == TouchInputManager.Canceled || !tracked.active)
            {
                int last = touches.Count - 1;
                touches[i] = touches[last];
                touches.RemoveAt(last);
                return;
            }
            tracked.Deactivate();
        }
    }

    void FeedDeviceTouches()
    {
        foreach (Touch touch in Input.touches)
            Feed(new NotificationFakeTouch(touch.fingerId, touch.position, touch.deltaPosition, touch.deltaTime,
                                           touch.tapCount, (int)touch.phase));
    }

    void FeedMouse()
    {
        Vector2 position, delta;
        int phase = MouseFinger.Read(ref lastMousePosition, ref mouseWasDown, out position, out delta);
        if (phase != MouseFinger.NoTouch)
            Feed(new NotificationFakeTouch(MouseFinger.FingerId, position, delta, 0.0f, 0, phase));
    }
}
