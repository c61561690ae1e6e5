using System.Collections;
using System.Collections.Generic;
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

    // The nodes' positions (the first pointCount, grown by doubling) and the
    // nodes in drawing order: the crossing test and the ribbon read the
    // points every frame without asking each node's transform, and a
    // crossing finds its node without a walk.
    Vector3[] points = new Vector3[16];
    int pointCount;
    readonly List<PathNode> nodes = new List<PathNode>();

    // A finished line goes once this far past its right end is past the view's left side.
    const float RemovalMargin = 25.0f;
    // The body's motion is tested at least this far ahead of it.
    const float MinimumReach = 1.0f;

    public void Begin(Vector3 p)
    {
        gameObject.AddComponent(typeof(PathRibbon));
        bounds = new Bounds(p, Vector3.zero);
        AddPoint(p);
        head = tail;
    }

    public void AddPoint(Vector3 p)
    {
        if (closed)
            return;
        nodeCount += 1;
        changed = true;
        GameObject made = new GameObject(GameNames.PathNodePrefix + nodeCounter);
        nodeCounter += 1;
        made.transform.parent = transform;
        made.transform.position = p;
        bounds.Encapsulate(p);
        PathNode node = (PathNode)made.AddComponent(typeof(PathNode));
        node.prev = tail;
        if (tail != null)
            tail.next = node;
        tail = node;
        if (pointCount == points.Length)
            System.Array.Resize(ref points, 2 * pointCount);
        points[pointCount++] = p;
        nodes.Add(node);
    }

    public void SetFinished() { finished = true; }
    public void DisableCrossing() { crossingOff = true; }

    public void Close()
    {
        closed = true;
        StartCoroutine(Remove(true));
    }

    public bool IsClosed() { return closed; }
    public PathNode GetHead() { return head; }
    public int GetNodeCount() { return nodeCount; }
    public bool IsChanged() { return changed; }
    public void ClearChanged() { changed = false; }

    // The points as drawn, in order: the first PointCount of the line's own
    // array (not a copy, and replaced when it grows).
    public Vector3[] Points { get { return points; } }
    public int PointCount { get { return pointCount; } }

    public FollowCamera GetCamera()
    {
        if (cachedCamera == null)
            cachedCamera = LevelStart.Instance.GetFollowCamera();
        return cachedCamera;
    }

    public FlyingBody GetBody()
    {
        if (cachedBody == null)
            cachedBody = RunController.Instance.body;
        return cachedBody;
    }

    public static Vector3 Bezier(Vector3 a, Vector3 b, Vector3 c, float t)
    {
        t = Mathf.Clamp01(t);
        float u = 1.0f - t;
        return a * (u * u) + b * (2.0f * t * u) + c * (t * t);
    }

    void Update()
    {
        if ((closed || finished) && !removing)
        {
            FollowCamera view = GetCamera();
            Vector3 rightEnd = new Vector3(bounds.max.x + RemovalMargin, 0.0f, 0.0f);
            if (view != null && view.IsPastLeft(rightEnd))
                StartCoroutine(Remove(false));
        }
        if (!closed && !crossingOff)
            TestCrossing();
    }

    void TestCrossing()
    {
        FlyingBody body = GetBody();
        if (body == null)
            return;
        Vector3 velocity = body.GetVelocity();
        velocity.z = 0.0f;
        float reach = Mathf.Max(MinimumReach, velocity.magnitude * Time.deltaTime);
        int crossed = FindCrossing(points, pointCount, body.GetPosition(), velocity.normalized * reach);
        if (crossed >= 0)
            body.SetCrossedNode(nodes[crossed]);
    }

    // The index of the first of count points whose segment to the next one
    // the motion from pos along a crosses, in the x-y plane; -1 for none. A segment
    // parallel to the motion divides by zero, and the comparisons with the
    // infinite or not-a-number parameters fail.
    public static int FindCrossing(Vector3[] points, int count, Vector3 pos, Vector3 a)
    {
        float nx = -a.y;
        float ny = a.x;
        int last = count - 1;
        for (int i = 0; i < last; ++i)
        {
            Vector3 p = points[i];
            Vector3 q = points[i + 1];
            float sx = q.x - p.x;
            float sy = q.y - p.y;
            // m = (-s.y, s.x)
            float t1 = ((p.x - pos.x) * -sy + (p.y - pos.y) * sx) / (a.x * -sy + a.y * sx);
            float t2 = ((pos.x - p.x) * nx + (pos.y - p.y) * ny) / (sx * nx + sy * ny);
            if (t1 >= 0.0f && t1 <= 1.0f && t2 >= 0.0f && t2 <= 1.0f)
                return i;
        }
        return -1;
    }

    IEnumerator Remove(bool withEffect)
    {
        if (removing)
            yield break;
        removing = true;
        yield return CachedWaits.FixedStep;
        if (withEffect)
            PathBurst.Instance.PlayAlong(this);
        Destroy(gameObject);
    }
}

// One point of a drawn line.
public class PathNode : MonoBehaviour
{
    public PathNode prev;
    public PathNode next;
    public Transform cachedTransform;

    void Awake()
    {
        cachedTransform = transform;
    }

    public Vector3 GetPosition()
    {
        return cachedTransform.position;
    }

    public PathNode GetPrev() { return prev; }
    public void SetPrev(PathNode node) { prev = node; }
    public PathNode GetNext() { return next; }
    public void SetNext(PathNode node) { next = node; }

    public PathStroke GetStroke()
    {
        Transform parent = cachedTransform.parent;
        return parent != null ? parent.GetComponent<PathStroke>() : null;
    }
}
