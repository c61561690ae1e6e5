using System.Collections;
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

    [Unbuilt("6.133")]
    public override string ToString() { return ""; }
}

// One finger from the moment it went down: its latest record and the
// running sums from which the gesture's duration, displacement, swipe
// speed, swept centroid and time-weighted mean position are read.
public class TouchTrack
{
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

    [Unbuilt("6.133")]
    public TouchTrack(FakeTouch first) { }

    [Unbuilt("6.133")]
    public void Update(FakeTouch next) { }

    public FakeTouch GetTouch() { return touch; }
    public Vector2 GetPosition() { return touch.position; }
    public Vector2 GetStartPosition() { return startPosition; }

    [Unbuilt("6.133")]
    public float GetDuration() { return 0.0f; }

    [Unbuilt("6.133")]
    public float GetClampedDuration() { return 0.0f; }

    [Unbuilt("6.133")]
    public Vector2 GetDisplacement() { return Vector2.zero; }

    [Unbuilt("6.133")]
    public Vector2 GetDisplacementIfMoved() { return Vector2.zero; }

    [Unbuilt("6.133")]
    public Vector2 GetVelocity() { return Vector2.zero; }

    [Unbuilt("6.133")]
    public Vector2 GetSwipeVelocity() { return Vector2.zero; }

    [Unbuilt("6.133")]
    public Vector2 GetCentroid() { return Vector2.zero; }

    [Unbuilt("6.133")]
    public Vector2 GetAveragePosition() { return Vector2.zero; }

    [Unbuilt("6.133")]
    public float GetCurvature() { return 0.0f; }

    [Unbuilt("6.133")]
    public float GetCentroidAlong() { return 0.0f; }

    [Unbuilt("6.133")]
    public float GetAverageAlong() { return 0.0f; }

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

    [Unbuilt("6.133")]
    public static TouchInputManager Instance { get { return instance; } }

    public bool HasTouches()
    {
        return tracks.Count > 0;
    }

    [Unbuilt("6.133")]
    public TouchTrack[] GetTracks() { return null; }

    [Unbuilt("6.133")]
    public TouchTrack GetFirstTrack() { return null; }

    [Unbuilt("6.133")]
    public void ProcessTouch(FakeTouch touch) { }

    [Unbuilt("6.133")]
    void Update() { }

    [Unbuilt("6.133")]
    void CleanUp() { }

    [Unbuilt("6.133")]
    void EmulateMouse() { }
}
