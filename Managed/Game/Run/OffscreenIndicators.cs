using System.Collections;
using KestromEngine;

// While the flying body is above the view, shows how far above it is with
// a marker that follows the body; grows in and shrinks out, never both at once.
public class OffscreenHeightIndicator : MonoBehaviour
{
    public Component marker;
    public FollowCamera followCamera;
    public Transform cachedTransform;
    public SpriteText heightText;
    public FlyingBody body;
    public bool shown = true;
    public Vector3 restScale;
    public bool busy;
    public Vector3 markerOffset = new Vector3(0.0f, 0.0f, -10.0f);

    [Unbuilt("6.181")]
    void Awake() { }

    [Unbuilt("6.181")]
    void Start() { }

    [Unbuilt("6.181")]
    void Update() { }

    [Unbuilt("6.181")]
    public void ShowIndicator() { }

    [Unbuilt("6.181")]
    public void HideIndicator() { }

    [Unbuilt("6.181")]
    public void SetChildrenActive(bool active) { }

    [Unbuilt("6.181")]
    IEnumerator Grow() { yield break; }

    [Unbuilt("6.181")]
    IEnumerator Shrink() { yield break; }
}

// Sits at the flying body while the body is above the view.
public class BodyMarker : MonoBehaviour
{
    public FollowCamera followCamera;
    public FlyingBody body;
    public Transform cachedTransform;
    public Renderer markerRenderer;
    public Vector3 offset = new Vector3(0.0f, 0.0f, 50.0f);

    [Unbuilt("6.181")]
    void Start() { }

    [Unbuilt("6.181")]
    void Update() { }
}
