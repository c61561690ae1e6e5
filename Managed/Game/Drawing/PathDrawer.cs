using KestromEngine;

// Turns the player's finger into drawn lines in the plane z = 0 and keeps
// the ink: 0.2 per unit of line and 4 per finished stroke, refilled at 2 a
// second while the finger is up, at most 100 and possibly below 0. In the
// special mode drawing is free and new lines take the special material.
public class PathDrawer : SingleInstanceBehaviour<PathDrawer>
{
    const float MaxInk = 100.0f;
    const float InkDropBonus = 5.0f;

    // Numbers the line objects.
    public static int strokeCounter;

    public PathStroke currentStroke;
    public Material normalMaterial;
    public Material specialMaterial;
    public Transform startMarkerPrefab;
    public Transform endMarkerPrefab;
    public Component cachedCamera;
    // Given to new lines by their ribbon.
    public Material currentMaterial;
    public bool drawAlways;
    public Vector3 lastPoint;
    public bool specialMode;
    public bool drawing;
    public float lastAcceptTime;
    public bool lockedUntilRelease;
    public Vector3 lastSample = Vector3.zero;
    public float ink = 100.0f;

    [Unbuilt("6.148")]
    public override void Init() { }

    public Material GetCurrentMaterial() { return currentMaterial; }
    public void SetCurrentMaterial(Material material) { currentMaterial = material; }
    public float GetInk() { return ink; }

    // At most 100, with no lower bound; in the special mode nothing is taken.
    public void AddInk(float amount)
    {
        if (specialMode && amount < 0.0f)
            return;
        ink = Mathf.Min(ink + amount, MaxInk);
    }

    // An ink drop's worth.
    public void AddInkBonus()
    {
        AddInk(InkDropBonus);
    }

    [Unbuilt("6.148")]
    public void AddInkFraction(float fraction) { }

    [Unbuilt("6.148")]
    public void EnterSpecialMode() { }

    [Unbuilt("6.148")]
    public void LeaveSpecialMode() { }

    [Unbuilt("6.148")]
    public void StartStroke(Vector3 p) { }

    [Unbuilt("6.148")]
    public void ContinueStroke(Vector3 p) { }

    [Unbuilt("6.148")]
    public void EndStroke() { }

    [Unbuilt("6.148")]
    public bool IsCurrentStrokeClosed() { return true; }

    [Unbuilt("6.148")]
    public FollowCamera GetCamera() { return null; }

    [Unbuilt("6.148")]
    void Update() { }
}
