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

    [Unbuilt("6.178")]
    public override void TryActivate() { }

    [Unbuilt("6.178")]
    public override void OnEnter() { }

    [Unbuilt("6.178")]
    public override void OnStep() { }

    [Unbuilt("6.178")]
    public override void OnExit() { }

    [Unbuilt("6.178")]
    public void BeginRail() { }

    [Unbuilt("6.178")]
    public void AdvanceSegment() { }

    public bool NoNextNode()
    {
        return nodeB == null;
    }

    public bool NoNodeAfterNext()
    {
        return nodeC == null;
    }
}
