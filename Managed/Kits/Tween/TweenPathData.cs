using System;
using KestromEngine;

// The spline of a tween moving along a path: its own copy of the control
// points (a leading and a trailing point around the path's), evaluated as
// every path function of the library evaluates one (Tween.EvaluateSpline).
public class TweenPathData
{
    public Vector3[] points;

    // The caller's array may change afterwards without effect.
    public TweenPathData(Vector3[] points)
    {
        this.points = new Vector3[points.Length];
        Array.Copy(points, this.points, points.Length);
    }

    // 0 is the first path point, 1 the last; t is not clamped.
    public Vector3 PointAt(float t)
    {
        return Tween.EvaluateSpline(points, t);
    }
}
