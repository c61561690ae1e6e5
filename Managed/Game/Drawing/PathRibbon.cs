using System.Collections.Generic;
using KestromEngine;

// Shows a drawn line as a flat ribbon one unit wide along a smoothed curve
// through its points, with a texture that scrolls along it; rebuilt in the
// frame after the line gained points.
[RequireComponent(typeof(MeshFilter), typeof(MeshRenderer))]
public class PathRibbon : MonoBehaviour
{
    public PathStroke stroke;
    public List<Vector3> smoothedPoints;
    public MeshFilter meshFilter;
    public MeshRenderer meshRenderer;
    public int lastRawCount;
    public float scroll;

    [Unbuilt("6.150")]
    void Awake() { }

    [Unbuilt("6.150")]
    void Start() { }

    [Unbuilt("6.150")]
    void Update() { }

    [Unbuilt("6.150")]
    public void Resample() { }

    [Unbuilt("6.150")]
    public void BuildMesh() { }
}
