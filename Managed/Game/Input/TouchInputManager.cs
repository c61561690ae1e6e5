using System.Collections;
using System.Globalization;
using System.Runtime.InteropServices;
using KestromEngine;

// One touch as the engine reports it, copied by value; 32 bytes when
// marshalled.
[StructLayout(LayoutKind.Sequential)]
public struct FakeTouch
{
    public int fingerId;
    // 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled.
    public int phase;
    public Vector2 position;
    public Vector2 deltaPosition;
    public float deltaTime;
    public int tapCount;

    // The engine touch's order of arguments.
    public FakeTouch(int fingerId, Vector2 position, Vector2 deltaPosition, float deltaTime, int tapCount, int phase)
    {
        this.fingerId = fingerId;
        this.phase = phase;
        this.position = position;
        this.deltaPosition = deltaPosition;
        this.deltaTime = deltaTime;
        this.tapCount = tapCount;
    }

    public override string ToString()
    {
        return string.Format(CultureInfo.InvariantCulture, GameNames.TouchRecordFormat, fingerId, phase);
    }
}

// One finger from the moment it went down: its latest record and the
// running sums from which the gesture's duration, displacement, swipe
// speed, swept centroid and time-weighted mean position are read.
public class TouchTrack
{
    // A swipe's speed never divides by less than this span.
    const float MinimumSwipeSeconds = 0.1f;

    public bool live;
    public FakeTouch touch;
    public float startTime;
    public Vector2 startPosition;
    // Twice the signed area swept around the start position.
    public float sweptArea2;
    public Vector2 centroidSum;
    public Vector2 timeWeightedSum;
    public float lastTime;
    public Vector2 lastPosition;

    public TouchTrack(FakeTouch first)
    {
        touch = first;
        startTime = lastTime = GameEnvironment.GameTime();
        startPosition = lastPosition = first.position;
        live = true;
    }

    // The swept-area and centroid sums close the traced polygon back to the
    // start point; 0.333 stands for the third of the triangle centroid.
    public void Update(FakeTouch next)
    {
        Vector2 previous = touch.position;
        Vector2 a = previous - startPosition;
        touch = next;
        Vector2 b = touch.position - startPosition;
        float cross = b.x * a.y - b.y * a.x;
        sweptArea2 += cross;
        centroidSum += (touch.position + previous + startPosition) * cross * 0.333f;
        float now = GameEnvironment.GameTime();
        timeWeightedSum += touch.position * (now - lastTime);
        lastPosition = touch.position;
        lastTime = now;
        live = true;
    }

    public FakeTouch GetTouch() { return touch; }
    public Vector2 GetPosition() { return touch.position; }
    public Vector2 GetStartPosition() { return startPosition; }

    public float GetDuration() { return lastTime - startTime; }

    public float GetClampedDuration() { return Mathf.Max(MinimumSwipeSeconds, GetDuration()); }

    public Vector2 GetDisplacement() { return lastPosition - startPosition; }

    public Vector2 GetDisplacementIfMoved()
    {
        return GetDuration() == 0.0f ? Vector2.zero : GetDisplacement();
    }

    public Vector2 GetVelocity()
    {
        return touch.deltaTime > 0.0001f ? touch.deltaPosition / touch.deltaTime : Vector2.zero;
    }

    public Vector2 GetSwipeVelocity()
    {
        return GetDuration() == 0.0f ? Vector2.zero : GetDisplacement() / GetClampedDuration();
    }

    public Vector2 GetCentroid()
    {
        return Mathf.Abs(sweptArea2) < 0.001f ? startPosition : centroidSum / sweptArea2;
    }

    public Vector2 GetAveragePosition()
    {
        return GetDuration() < 0.01f ? startPosition : timeWeightedSum / GetDuration();
    }

    public float GetCurvature()
    {
        float squared = GetDisplacement().sqrMagnitude;
        return squared < 0.001f ? 0.0f : sweptArea2 / squared;
    }

    // Where a point lies along the displacement: 0 at the start, 1 at the end.
    public float GetCentroidAlong() { return Along(GetCentroid()); }

    public float GetAverageAlong() { return Along(GetAveragePosition()); }

    float Along(Vector2 point)
    {
        Vector2 displacement = GetDisplacement();
        float squared = displacement.sqrMagnitude;
        return squared < 0.001f ? 0.5f : Vector2.Dot(displacement, point - startPosition) / squared;
    }

    public bool IsLive() { return live; }
    public void ClearLive() { live = false; }
}

// The game's one reader of touches: the engine's on the device, the mouse
// elsewhere, kept as one track per finger. A track lives while its finger is
// reported; at most one track goes per frame.
public class TouchInputManager : MonoBehaviour
{
    public static TouchInputManager instance;

    public ArrayList tracks = new ArrayList();
    public Vector2 lastMousePosition;
    public bool mouseWasDown;

    public const int Began = 0;
    public const int Moved = 1;
    public const int Stationary = 2;
    public const int Ended = 3;
    public const int Canceled = 4;
    // Application.platform of the device player; everywhere else the mouse stands in.
    public const int DevicePlatform = 8;

    // Made on first use in a scene; a level load takes it with the scene.
    public static TouchInputManager Instance
    {
        get
        {
            if (instance == null)
                instance = new GameObject(GameNames.TouchInputObject).AddComponent<TouchInputManager>();
            return instance;
        }
    }

    public bool HasTouches()
    {
        return tracks.Count > 0;
    }

    // A copy of the live tracks; null when there is none (ask HasTouches first).
    public TouchTrack[] GetTracks()
    {
        if (tracks.Count == 0)
            return null;
        return (TouchTrack[])tracks.ToArray(typeof(TouchTrack));
    }

    public TouchTrack GetFirstTrack()
    {
        return tracks.Count > 0 ? (TouchTrack)tracks[0] : null;
    }

    // A finger that began on an earlier screen gives nothing until it is
    // lifted (TransitionManager.IsCarried); its track, if the leaving
    // screen had one, goes unreported.
    public void ProcessTouch(FakeTouch touch)
    {
        if (TransitionManager.IsCarried(touch.fingerId))
            return;
        switch (touch.phase)
        {
        case Began:
            tracks.Add(new TouchTrack(touch));
            break;
        case Moved:
        case Stationary:
            TouchTrack moving = FindTrack(touch.fingerId);
            if (moving != null)
            {
                moving.Update(touch);
            }
            else
            {
                // A finger that began on this screen before the manager
                // was made: seen moving it begins, and presses what is
                // under it; seen resting it is tracked without beginning.
                if (touch.phase == Moved)
                    touch.phase = Began;
                tracks.Add(new TouchTrack(touch));
            }
            break;
        case Ended:
        case Canceled:
            TouchTrack ending = FindTrack(touch.fingerId);
            if (ending != null)
                ending.Update(touch);
            break;
        }
    }

    TouchTrack FindTrack(int fingerId)
    {
        for (int i = 0; i < tracks.Count; ++i)
        {
            TouchTrack track = (TouchTrack)tracks[i];
            if (track.touch.fingerId == fingerId)
                return track;
        }
        return null;
    }

    void Update()
    {
        CleanUp();
        if ((int)Application.platform == DevicePlatform)
        {
            foreach (Touch touch in Input.touches)
                ProcessTouch(new FakeTouch(touch.fingerId, touch.position, touch.deltaPosition, touch.deltaTime,
                                           touch.tapCount, (int)touch.phase));
        }
        else
        {
            EmulateMouse();
        }
    }

    // At most one track goes per frame: the first that ended or was not
    // reported since the last clean-up, swapped with the last entry. The
    // tracks after it keep their live flag until the next frame.
    void CleanUp()
    {
        for (int i = 0; i < tracks.Count; ++i)
        {
            TouchTrack track = (TouchTrack)tracks[i];
            if (track.touch.phase == Ended || track.touch.phase == Canceled || !track.IsLive())
            {
                int last = tracks.Count - 1;
                tracks[i] = tracks[last];
                tracks.RemoveAt(last);
                return;
            }
            track.ClearLive();
        }
    }

    // Mouse button 0 as finger 0 (see MouseFinger); its time is 0, so a
    // mouse track's velocity is zero.
    void EmulateMouse()
    {
        Vector2 position, delta;
        int phase = MouseFinger.Read(ref lastMousePosition, ref mouseWasDown, out position, out delta);
        if (phase != MouseFinger.NoTouch)
            ProcessTouch(new FakeTouch(MouseFinger.FingerId, position, delta, 0.0f, 0, phase));
    }
}

// Mouse button 0 read as one finger off the device, for the touch trackers:
// it begins when pressed, moves or stays while held (its delta the previous
// position minus the current one) and ends when released.
public static class MouseFinger
{
    public const int FingerId = 0;
    public const int NoTouch = -1;

    // This frame's phase of the finger, or NoTouch while the button stays
    // up; the last position and button state move on to this frame's.
    public static int Read(ref Vector2 lastPosition, ref bool wasDown, out Vector2 position, out Vector2 delta)
    {
        Vector3 mouse = Input.mousePosition;
        position = new Vector2(mouse.x, mouse.y);
        delta = Vector2.zero;
        bool down = Input.GetMouseButton(0);
        int phase = NoTouch;
        if (!wasDown && down)
        {
            phase = TouchInputManager.Began;
        }
        else if (down)
        {
            delta = lastPosition - position;
            phase = delta != Vector2.zero ? TouchInputManager.Moved : TouchInputManager.Stationary;
        }
        else if (wasDown)
        {
            phase = TouchInputManager.Ended;
        }
        lastPosition = position;
        wasDown = down;
        return phase;
    }

}
