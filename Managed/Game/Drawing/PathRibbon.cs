using System.Collections.Generic;
using KestromEngine;

// Shows a drawn line as a flat ribbon one unit wide along a smoothed curve
// through its points, with a texture that scrolls along it; rebuilt in the
// frame after the line gained points. Every corner of the drawn polyline
// becomes a piece of a quadratic Bezier curve sampled at fixed parameter
// steps, and the tail is filled with straight samples 0.1 apart.
[RequireComponent(typeof(MeshFilter), typeof(MeshRenderer))]
public class PathRibbon : MonoBehaviour
{
    public PathStroke stroke;
    public List<Vector3> smoothedPoints;
    public MeshFilter meshFilter;
    public MeshRenderer meshRenderer;
    public int lastRawCount;
    public float scroll;

    public const float Width = 1.0f;
    // The texture repeats every 5 units along the ribbon and scrolls by 3 a second.
    public const float UPerUnit = 0.2f;
    public const float ScrollSpeed = 3.0f;
    // Samples closer than this to a corner's start are dropped; the tail's step.
    const float SampleSpacing = 0.1f;
    const float CurveStep = 0.05f;
    // Each corner's curve is used up to its middle.
    const float CurveEnd = 0.5f;
    // Mesh indices are 16-bit.
    public const int MaxVertices = 65535;
    // The most samples a resample makes: one more than a mesh takes, so a
    // longer line is still seen as too long. A stroke's length is not
    // trusted: a finger dragged far off the view would otherwise ask for a
    // sample every tenth of a unit of it.
    public const int MaxSamples = MaxVertices / 2 + 1;

    Mesh mesh;
    // This ribbon's copy of its material, whose texture offset it scrolls.
    Material scrolled;
    bool tooLongLogged;

    void Awake()
    {
        meshRenderer = GetComponent<MeshRenderer>();
        Material current = PathDrawer.Instance.currentMaterial;
        if (current != null)
        {
            meshRenderer.sharedMaterial = current;
            scrolled = meshRenderer.material;
        }
        meshFilter = GetComponent<MeshFilter>();
        mesh = new Mesh();
        mesh.Clear();
        meshFilter.sharedMesh = mesh;
        smoothedPoints = new List<Vector3>();
    }

    void Start()
    {
        stroke = GetComponent<PathStroke>();
    }

    void Update()
    {
        BuildMesh();
        scroll += ScrollSpeed * Time.deltaTime;
        if (meshRenderer != null && scrolled != null)
            scrolled.SetTextureOffset(GameNames.RibbonTextureProperty, new Vector2(scroll, 0.0f));
    }

    // The mesh and the material copy are this line's alone; they go at
    // once, as nothing else refers to them.
    void OnDestroy()
    {
        if (mesh != null)
            DestroyImmediate(mesh);
        if (scrolled != null)
            DestroyImmediate(scrolled);
    }

    public Mesh GetMesh() { return mesh; }

    // The line on the same object, also before Start has found it.
    PathStroke Stroke()
    {
        if (stroke == null)
            stroke = GetComponent<PathStroke>();
        return stroke;
    }

    // Resampled only when the node count changed since the last time.
    public void Resample()
    {
        PathStroke line = Stroke();
        if (line.PointCount == lastRawCount)
            return;
        lastRawCount = line.PointCount;
        Resample(line.Points, line.PointCount, smoothedPoints);
    }

    // The smoothed samples of the first count drawn points, written into
    // smoothed, at most MaxSamples of them (the rest of the line is dropped).
    // Neither the first nor the last drawn point is among them: a corner's
    // first sample lies on its start and is dropped, and the tail stops one
    // step before the end. The curve parameter is a float carried from
    // corner to corner, as the samples' positions depend on its rounding.
    public static void Resample(Vector3[] raw, int count, List<Vector3> smoothed)
    {
        smoothed.Clear();
        if (count < 2)
        {
            for (int i = 0; i < count; ++i)
                smoothed.Add(raw[i]);
            return;
        }
        Vector3 p0 = raw[0];
        Vector3 p1 = raw[1];
        float t = 0.0f;
        for (int i = 2; i < count; ++i)
        {
            Vector3 p2 = raw[i];
            Vector3 q = p0;
            while (t < CurveEnd)
            {
                q = PathStroke.Bezier(p0, p1, p2, t);
                if ((q - p0).magnitude > SampleSpacing && smoothed.Count < MaxSamples)
                    smoothed.Add(q);
                t = t + CurveStep;
            }
            p0 = q;
            p1 = p2;
            t = t - CurveEnd;
        }
        Vector3 tail = p1 - p0;
        float steps = tail.magnitude / SampleSpacing;
        int room = MaxSamples - smoothed.Count;
        int k = steps < room + 1 ? Mathf.RoundToInt(steps) : room + 1;
        for (int i = 1; i < k; ++i)
            smoothed.Add(p0 + tail * ((float)i / (float)k));
    }

    public void BuildMesh()
    {
        if (Stroke() == null || !stroke.IsChanged())
            return;
        Resample();
        stroke.ClearChanged();
        int n = smoothedPoints.Count;
        if (n < 3)
            return;
        if (2 * n > MaxVertices)
        {
            if (!tooLongLogged)
                GameEnvironment.LogWarning("The drawn line " + name + " is too long for its ribbon; it keeps its last mesh.");
            tooLongLogged = true;
            return;
        }
        // The mesh setters take arrays of the exact length: these three are
        // the rebuild's only allocations.
        Vector3[] vertices = new Vector3[2 * n];
        Vector2[] uvs = new Vector2[2 * n];
        int[] indices = new int[(n - 1) * 6];
        WriteVertices(smoothedPoints, transform.position, vertices, uvs);
        WriteIndices(n, indices);
        mesh.Clear();
        mesh.vertices = vertices;
        mesh.uv = uvs;
        mesh.triangles = indices;
    }

    // Two vertices a point, relative to origin: 2i on the right of point i
    // (seen along the drawing direction, y up) at v = 0, 2i + 1 on its left
    // at v = 1; u falls by UPerUnit per unit of length along the ribbon. The
    // first direction runs from the origin to the first point.
    public static void WriteVertices(List<Vector3> points, Vector3 origin, Vector3[] vertices, Vector2[] uvs)
    {
        Vector3 prev = Vector3.zero;
        float along = 0.0f;
        float half = Width * 0.5f;
        int n = points.Count;
        for (int i = 0; i < n; ++i)
        {
            Vector3 local = points[i] - origin;
            Vector3 d = local - prev;
            float len = d.magnitude;
            Vector3 dir = d.normalized;
            Vector3 side = new Vector3(-dir.y, dir.x, 0.0f) * half;
            vertices[2 * i] = local - side;
            uvs[2 * i] = new Vector2(-along, 0.0f);
            vertices[2 * i + 1] = local + side;
            uvs[2 * i + 1] = new Vector2(-along, 1.0f);
            along = along + UPerUnit * len;
            prev = local;
        }
    }

    // Two triangles for each span between consecutive points.
    public static void WriteIndices(int n, int[] indices)
    {
        for (int j = 0; j < n - 1; ++j)
        {
            int b = 2 * j;
            int at = 6 * j;
            indices[at] = b + 2;
            indices[at + 1] = b + 1;
            indices[at + 2] = b;
            indices[at + 3] = b + 1;
            indices[at + 4] = b + 2;
            indices[at + 5] = b + 3;
        }
    }
}
