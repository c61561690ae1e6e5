using KestromEngine;

// Paths: a list of points becomes a uniform Catmull-Rom spline through them,
// each segment an equal share of the percentage whatever its length. The
// static utilities here measure a path, put an object on it, return its
// points and draw it; none keeps anything between calls, so each builds its
// control points anew.
public partial class Tween
{
    // The drawing modes: gizmo lines, or an error per line in place of each.
    public const string GizmoModeName = "gizmos";
    public const string UnsupportedModeName = "unsupported";

    // Samples of a curved path per path point (not per segment).
    const int SamplesPerPoint = 20;

    // ---- Spline core -------------------------------------------------------------------------

    // The path between a leading and a trailing control point, each its end
    // point reflected away from its neighbour; a closed path wraps them round.
    // Fewer than two points fail when evaluated (or, empty, here).
    public static Vector3[] BuildSplineControlPoints(Vector3[] path)
    {
        Vector3[] controls = new Vector3[path.Length + 2];
        System.Array.Copy(path, 0, controls, 1, path.Length);
        CompleteControlPoints(controls);
        return controls;
    }

    // Fills the first and last slots around the path points in between.
    static void CompleteControlPoints(Vector3[] controls)
    {
        int last = controls.Length - 1;
        controls[0] = controls[1] + (controls[1] - controls[2]);
        controls[last] = controls[last - 1] + (controls[last - 1] - controls[last - 2]);
        // A closed path passes its joint with a continuous tangent.
        if (controls[1] == controls[last - 1])
        {
            controls[0] = controls[last - 2];
            controls[last] = controls[2];
        }
    }

    // t = 1 falls into the last segment, past 1 extrapolates it; a negative t
    // or fewer than four control points has no segment (index out of range).
    public static Vector3 EvaluateSpline(Vector3[] controlPoints, float t)
    {
        int sections = controlPoints.Length - 3;
        int segment = Mathf.Min(Mathf.FloorToInt(t * sections), sections - 1);
        float u = t * sections - segment;
        Vector3 a = controlPoints[segment];
        Vector3 b = controlPoints[segment + 1];
        Vector3 c = controlPoints[segment + 2];
        Vector3 d = controlPoints[segment + 3];
        return 0.5f * ((-a + 3f * b - 3f * c + d) * (u * u * u) + (2f * a - 5f * b + 4f * c - d) * (u * u) +
                       (-a + c) * u + 2f * b);
    }

    // ---- Utilities ---------------------------------------------------------------------------

    // The polyline through 20 samples per path point: the curve's length from below.
    public static float MeasurePath(Vector3[] path)
    {
        Vector3[] controls = BuildSplineControlPoints(path);
        int samples = path.Length * SamplesPerPoint;
        Vector3 previous = EvaluateSpline(controls, 0f);
        float length = 0f;
        for (int i = 1; i <= samples; ++i)
        {
            Vector3 current = EvaluateSpline(controls, (float)i / samples);
            length += Vector3.Distance(previous, current);
            previous = current;
        }
        return length;
    }

    public static float MeasurePath(Transform[] path) { return MeasurePath(PositionsOf(path)); }

    public static Vector3 GetPathPoint(Vector3[] path, float percent)
    {
        return EvaluateSpline(BuildSplineControlPoints(path), percent);
    }

    public static Vector3 GetPathPoint(Transform[] path, float percent) { return GetPathPoint(PositionsOf(path), percent); }

    public static void PlaceOnPath(GameObject target, Vector3[] path, float percent) { PlaceOnPath(target.transform, path, percent); }
    public static void PlaceOnPath(GameObject target, Transform[] path, float percent) { PlaceOnPath(target.transform, PositionsOf(path), percent); }
    public static void PlaceOnPath(Transform target, Transform[] path, float percent) { PlaceOnPath(target, PositionsOf(path), percent); }

    public static void PlaceOnPath(Transform target, Vector3[] path, float percent)
    {
        target.position = GetPathPoint(path, percent);
    }

    // World positions, read once, in array order.
    static Vector3[] PositionsOf(Transform[] path)
    {
        Vector3[] positions = new Vector3[path.Length];
        for (int i = 0; i < path.Length; ++i)
            positions[i] = path[i].position;
        return positions;
    }

    // ---- Drawing -----------------------------------------------------------------------------

    public static void DrawLinePoints(Vector3[] points) { Draw(points, TweenDefaults.lineColor, GizmoModeName, false); }
    public static void DrawLinePoints(Vector3[] points, Color color) { Draw(points, color, GizmoModeName, false); }
    public static void DrawLinePoints(Transform[] points) { Draw(points, TweenDefaults.lineColor, GizmoModeName, false); }
    public static void DrawLinePoints(Transform[] points, Color color) { Draw(points, color, GizmoModeName, false); }

    public static void DrawLinePointsGizmos(Vector3[] points) { Draw(points, TweenDefaults.lineColor, GizmoModeName, false); }
    public static void DrawLinePointsGizmos(Vector3[] points, Color color) { Draw(points, color, GizmoModeName, false); }
    public static void DrawLinePointsGizmos(Transform[] points) { Draw(points, TweenDefaults.lineColor, GizmoModeName, false); }
    public static void DrawLinePointsGizmos(Transform[] points, Color color) { Draw(points, color, GizmoModeName, false); }

    public static void DrawLinePointsUnsupported(Vector3[] points) { Draw(points, TweenDefaults.lineColor, UnsupportedModeName, false); }
    public static void DrawLinePointsUnsupported(Vector3[] points, Color color) { Draw(points, color, UnsupportedModeName, false); }
    public static void DrawLinePointsUnsupported(Transform[] points) { Draw(points, TweenDefaults.lineColor, UnsupportedModeName, false); }
    public static void DrawLinePointsUnsupported(Transform[] points, Color color) { Draw(points, color, UnsupportedModeName, false); }

    public static void DrawSplinePath(Vector3[] points) { Draw(points, TweenDefaults.lineColor, GizmoModeName, true); }
    public static void DrawSplinePath(Vector3[] points, Color color) { Draw(points, color, GizmoModeName, true); }
    public static void DrawSplinePath(Transform[] points) { Draw(points, TweenDefaults.lineColor, GizmoModeName, true); }
    public static void DrawSplinePath(Transform[] points, Color color) { Draw(points, color, GizmoModeName, true); }

    public static void DrawSplinePathGizmos(Vector3[] points) { Draw(points, TweenDefaults.lineColor, GizmoModeName, true); }
    public static void DrawSplinePathGizmos(Vector3[] points, Color color) { Draw(points, color, GizmoModeName, true); }
    public static void DrawSplinePathGizmos(Transform[] points) { Draw(points, TweenDefaults.lineColor, GizmoModeName, true); }
    public static void DrawSplinePathGizmos(Transform[] points, Color color) { Draw(points, color, GizmoModeName, true); }

    public static void DrawSplinePathUnsupported(Vector3[] points) { Draw(points, TweenDefaults.lineColor, UnsupportedModeName, true); }
    public static void DrawSplinePathUnsupported(Vector3[] points, Color color) { Draw(points, color, UnsupportedModeName, true); }
    public static void DrawSplinePathUnsupported(Transform[] points) { Draw(points, TweenDefaults.lineColor, UnsupportedModeName, true); }
    public static void DrawSplinePathUnsupported(Transform[] points, Color color) { Draw(points, color, UnsupportedModeName, true); }

    // An empty array draws nothing, not even the colour.
    static void Draw(Vector3[] points, Color color, string mode, bool curved)
    {
        if (points.Length == 0)
            return;
        if (curved)
            DrawSplineSegments(points, color, mode);
        else
            DrawLineSegments(points, color, mode);
    }

    static void Draw(Transform[] points, Color color, string mode, bool curved)
    {
        if (points.Length > 0)
            Draw(PositionsOf(points), color, mode, curved);
    }

    // A line from each point to the next; any mode but the two draws nothing.
    public static void DrawLineSegments(Vector3[] points, Color color, string mode)
    {
        TweenLines.SetColor(color);
        for (int i = 0; i + 1 < points.Length; ++i)
        {
            if (mode == GizmoModeName)
                TweenLines.DrawLine(points[i], points[i + 1]);
            else if (mode == UnsupportedModeName)
                Debug.LogError("Tween: lines cannot be drawn in the unsupported mode; this segment is left out.");
        }
    }

    // The curve through 20 samples per path point, each joined to the one before.
    public static void DrawSplineSegments(Vector3[] points, Color color, string mode)
    {
        Vector3[] controls = BuildSplineControlPoints(points);
        int samples = points.Length * SamplesPerPoint;
        Vector3 previous = EvaluateSpline(controls, 0f);
        TweenLines.SetColor(color);
        for (int i = 1; i <= samples; ++i)
        {
            Vector3 current = EvaluateSpline(controls, (float)i / samples);
            if (mode == GizmoModeName)
                TweenLines.DrawLine(current, previous);
            else if (mode == UnsupportedModeName)
                Debug.LogError("Tween: paths cannot be drawn in the unsupported mode; this sample is left out.");
            previous = current;
        }
    }
}

// Where the path drawings go: the engine's gizmos, unless a test records them.
internal static class TweenLines
{
    public static System.Action<Color> SetColor;
    public static System.Action<Vector3, Vector3> DrawLine;

    static TweenLines()
    {
        UseGizmos();
    }

    public static void UseGizmos()
    {
        SetColor = color => Gizmos.color = color;
        DrawLine = Gizmos.DrawLine;
    }
}
