using System.Collections.Generic;
using KestromEngine;

namespace GameTests
{
    // A drawn line's per-frame and per-point work for the benchmarks: the
    // ribbon's rebuild after a new point and the crossing test over a long
    // line, against plain loops writing the same arrays and doing the same
    // arithmetic over a Vector3 array.
    public static class DrawingBenchCalls
    {
        static PathStroke s_Line;
        static PathRibbon s_Ribbon;
        static Vector3[] s_Points;
        static Vector3[] s_Vertices;
        static Vector2[] s_Uvs;
        static int[] s_Indices;

        // A zigzag line of count nodes 0.5 apart, its ribbon built once.
        public static void MakeLine(int count)
        {
            s_Points = new Vector3[count];
            for (int i = 0; i < count; ++i)
                s_Points[i] = new Vector3(0.5f * i, i % 2, 0.0f);
            GameObject made = new GameObject(GameNames.PathStrokePrefix + "bench");
            made.transform.position = s_Points[0];
            s_Line = (PathStroke)made.AddComponent(typeof(PathStroke));
            s_Line.Begin(s_Points[0]);
            for (int i = 1; i < count; ++i)
                s_Line.AddPoint(s_Points[i]);
            s_Ribbon = s_Line.GetComponent<PathRibbon>();
            s_Ribbon.BuildMesh();
            int n = s_Ribbon.smoothedPoints.Count;
            s_Vertices = new Vector3[2 * n];
            s_Uvs = new Vector2[2 * n];
            s_Indices = new int[(n - 1) * 6];
        }

        // As after a new point: the ribbon resamples the whole line, writes
        // fresh arrays and hands them to its mesh.
        public static int Rebuilds(int count)
        {
            for (int i = 0; i < count; ++i)
            {
                s_Ribbon.lastRawCount = 0;
                s_Line.changed = true;
                s_Ribbon.BuildMesh();
            }
            return s_Ribbon.smoothedPoints.Count;
        }

        // The same vertices, texture coordinates and indices into arrays made once.
        public static int PlainWrites(int count)
        {
            List<Vector3> smoothed = s_Ribbon.smoothedPoints;
            Vector3 origin = s_Points[0];
            int n = smoothed.Count;
            for (int pass = 0; pass < count; ++pass)
            {
                Vector3 prev = Vector3.zero;
                float along = 0.0f;
                for (int i = 0; i < n; ++i)
                {
                    Vector3 local = smoothed[i] - origin;
                    Vector3 d = local - prev;
                    float len = d.magnitude;
                    Vector3 dir = d.normalized;
                    Vector3 side = new Vector3(-dir.y * 0.5f, dir.x * 0.5f, 0.0f);
                    s_Vertices[2 * i] = local - side;
                    s_Uvs[2 * i] = new Vector2(-along, 0.0f);
                    s_Vertices[2 * i + 1] = local + side;
                    s_Uvs[2 * i + 1] = new Vector2(-along, 1.0f);
                    along += 0.2f * len;
                    prev = local;
                }
                for (int j = 0; j < n - 1; ++j)
                {
                    int b = 2 * j;
                    s_Indices[6 * j] = b + 2;
                    s_Indices[6 * j + 1] = b + 1;
                    s_Indices[6 * j + 2] = b;
                    s_Indices[6 * j + 3] = b + 1;
                    s_Indices[6 * j + 4] = b + 2;
                    s_Indices[6 * j + 5] = b + 3;
                }
            }
            return n;
        }

        // The line's crossing test for a body below it, which crosses nothing.
        public static int Crossings(int count)
        {
            Vector3[] points = s_Line.Points;
            int pointCount = s_Line.PointCount;
            Vector3 pos = new Vector3(10.0f, -5.0f, 0.0f);
            Vector3 a = new Vector3(1.0f, 0.0f, 0.0f);
            int found = 0;
            for (int i = 0; i < count; ++i)
                found += PathStroke.FindCrossing(points, pointCount, pos, a);
            return found;
        }

        // The same arithmetic over a Vector3 array.
        public static int PlainCrossings(int count)
        {
            Vector3 pos = new Vector3(10.0f, -5.0f, 0.0f);
            float ax = 1.0f;
            float ay = 0.0f;
            int found = 0;
            for (int pass = 0; pass < count; ++pass)
            {
                int hit = -1;
                for (int i = 0; i + 1 < s_Points.Length; ++i)
                {
                    Vector3 p = s_Points[i];
                    Vector3 q = s_Points[i + 1];
                    float sx = q.x - p.x;
                    float sy = q.y - p.y;
                    float t1 = ((p.x - pos.x) * -sy + (p.y - pos.y) * sx) / (ax * -sy + ay * sx);
                    float t2 = ((pos.x - p.x) * -ay + (pos.y - p.y) * ax) / (sx * -ay + sy * ax);
                    if (t1 >= 0.0f && t1 <= 1.0f && t2 >= 0.0f && t2 <= 1.0f)
                    {
                        hit = i;
                        break;
                    }
                }
                found += hit;
            }
            return found;
        }
    }
}
