using KestromEngine;

// Carries the body along a drawn line from the node it crossed: the
// velocity points at a look-ahead point on a smoothed curve through the
// next nodes, at a speed fixed on entry, until the line runs out. Leaving
// the state closes the line and gives gravity back.
public class RailRideState : BodyMotionState
{
    public PathNode startNode;
    public PathStroke line;
    public PathNode nodeA;
    public PathNode nodeB;
    public PathNode nodeC;
    public Vector3 p0;
    public Vector3 p1;
    public Vector3 p2;
    public float t;
    public float speed;

    // The ride never goes slower than this.
    public const float MinimumSpeed = 20.0f;
    // Each curve is used up to its middle, sampled in steps of this.
    const float CurveEnd = 0.5f;
    const float CurveStep = 0.02f;

    public override void TryActivate()
    {
        PathNode crossed = Body.crossedNode as PathNode;
        if (crossed != null)
        {
            startNode = crossed;
            Activate();
        }
    }

    public override void OnEnter()
    {
        Actor.PlayIdle();
        if (startNode != null)
        {
            line = startNode.GetStroke();
            if (line != null)
                line.DisableCrossing();
        }
        BeginRail();
        Rigidbody rigidbody = Body.body;
        speed = Mathf.Max(rigidbody != null ? rigidbody.velocity.magnitude : 0.0f, MinimumSpeed);
        if (rigidbody != null)
            rigidbody.useGravity = false;
    }

    public override void OnStep()
    {
        if (nodeC != null)
            FollowCurve();
        else if (nodeB == null)
            Try(States.flightSlot);
        else
            FollowLastSegment();
        BodyMotionStates slots = States;
        Try(slots.stateSlot6);
        Try(slots.stateSlot7);
        Try(slots.stateSlot14);
        Try(slots.stateSlot8);
        Try(slots.stateSlot2);
        Try(slots.stateSlot3);
        Try(slots.stateSlot4);
        Try(slots.restSlot);
    }

    // Aims at the first point of the curve, sampled ahead, that lies at
    // least one step's travel away: the ride keeps its speed through bends
    // and cuts slightly inside them.
    void FollowCurve()
    {
        float step = Time.deltaTime * speed;
        Vector3 pos = Body.GetPosition();
        float dist = 0.0f;
        Vector3 p = Vector3.zero;
        while (dist < step && nodeB != null)
        {
            t += CurveStep;
            AdvanceSegment();
            p = PathStroke.Bezier(p0, p1, p2, t);
            dist = (p - pos).magnitude;
        }
        if (nodeB != null)
            Body.body.velocity = (p - pos).normalized * speed;
    }

    // Straight along the last segment until the body has passed its end.
    void FollowLastSegment()
    {
        Vector3 pos = Body.GetPosition();
        Vector3 a = nodeA.GetPosition();
        Vector3 b = nodeB.GetPosition();
        Vector3 fromA = pos - a;
        Vector3 segment = b - a;
        float along = Vector3.Dot(fromA.normalized, segment.normalized) * fromA.magnitude;
        if (segment.magnitude < along)
        {
            nodeA = nodeB;
            nodeB = null;
        }
        else
        {
            Body.body.velocity = segment.normalized * speed;
        }
    }

    public override void OnExit()
    {
        if (line != null)
            line.Close();
        line = null;
        startNode = null;
        nodeA = null;
        nodeB = null;
        nodeC = null;
        Rigidbody rigidbody = Body.body;
        if (rigidbody != null)
            rigidbody.useGravity = true;
    }

    public void BeginRail()
    {
        nodeA = startNode;
        Anchor();
        t = 0.0f;
    }

    // At the curve's middle (or a parameter that is not a number), the next
    // curve is anchored at the body one node further on.
    public void AdvanceSegment()
    {
        if (t < CurveEnd)
            return;
        t -= CurveEnd;
        nodeA = nodeB;
        Anchor();
    }

    // A curve from the body through the node after nodeA toward the one
    // after that; a control point without its node keeps its last value.
    void Anchor()
    {
        if (nodeA == null)
        {
            nodeB = null;
            nodeC = null;
            return;
        }
        p0 = Body.GetPosition();
        nodeB = nodeA.GetNext();
        nodeC = nodeB != null ? nodeB.GetNext() : null;
        if (nodeB != null)
            p1 = nodeB.GetPosition();
        if (nodeC != null)
            p2 = nodeC.GetPosition();
    }

    public bool NoNextNode()
    {
        return nodeB == null;
    }

    public bool NoNodeAfterNext()
    {
        return nodeC == null;
    }
}
