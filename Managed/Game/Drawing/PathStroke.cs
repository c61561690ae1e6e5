using System.Collections;
using KestromEngine;

// A drawn line: one child node per point, linked in drawing order. Tests
// every frame whether the flying body's motion crosses one of its segments
// and hands the crossed node to the body; removes itself with a burst when
// the ride closes it, silently once far enough behind the camera.
public class PathStroke : MonoBehaviour
{
    // Numbers node objects across all lines.
    public static int nodeCounter;

    public PathNode head;
    public PathNode tail;
    public FollowCamera cachedCamera;
    public FlyingBody cachedBody;
    public bool closed;
    public bool finished;
    public bool crossingOff;
    public int nodeCount;
    public Bounds bounds;
    public bool removing;
    // Points were added since the ribbon last rebuilt.
    public bool changed = true;

    [Unbuilt("6.149")]
    public void Begin(Vector3 p) { }

    [Unbuilt("6.149")]
    public void AddPoint(Vector3 p) { }

    public void SetFinished() { finished = true; }
    public void DisableCrossing() { crossingOff = true; }

    [Unbuilt("6.149")]
    public void Close() { }

    public bool IsClosed() { return closed; }
    public PathNode GetHead() { return head; }
    public int GetNodeCount() { return nodeCount; }
    public bool IsChanged() { return changed; }
    public void ClearChanged() { changed = false; }

    [Unbuilt("6.149")]
    public FollowCamera GetCamera() { return null; }

    [Unbuilt("6.149")]
    public FlyingBody GetBody() { return null; }

    [Unbuilt("6.149")]
    public static Vector3 Bezier(Vector3 a, Vector3 b, Vector3 c, float t) { return a; }

    [Unbuilt("6.149")]
    void Update() { }

    [Unbuilt("6.149")]
    void TestCrossing() { }

    [Unbuilt("6.149")]
    IEnumerator Remove(bool withEffect) { yield break; }
}

// One point of a drawn line.
public class PathNode : MonoBehaviour
{
    public PathNode prev;
    public PathNode next;
    public Transform cachedTransform;

    [Unbuilt("6.149")]
    void Awake() { }

    [Unbuilt("6.149")]
    public Vector3 GetPosition() { return Vector3.zero; }

    public PathNode GetPrev() { return prev; }
    public void SetPrev(PathNode node) { prev = node; }
    public PathNode GetNext() { return next; }
    public void SetNext(PathNode node) { next = node; }

    [Unbuilt("6.149")]
    public PathStroke GetStroke() { return null; }
}
