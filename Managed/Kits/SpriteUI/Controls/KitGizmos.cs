using System;
using KestromEngine;

// The controls' edit-time outlines, drawn through the engine's gizmos; the
// host tests record them instead.
public static class KitGizmos
{
    public static Action<Color> SetColor;
    public static Action<Vector3, Vector3> DrawLine;

    static KitGizmos()
    {
        UseGizmos();
    }

    public static void UseGizmos()
    {
        SetColor = colour => Gizmos.color = colour;
        DrawLine = Gizmos.DrawLine;
    }

    // The rectangle around the centre whose half sides are across and up:
    // top, right, bottom, then left edge.
    public static void DrawRect(Vector3 centre, Vector3 across, Vector3 up, Color colour)
    {
        SetColor(colour);
        DrawLine(centre - across + up, centre + across + up);
        DrawLine(centre + across + up, centre + across - up);
        DrawLine(centre + across - up, centre - across - up);
        DrawLine(centre - across - up, centre - across + up);
    }
}
