using KestromEngine;

// The world bounds of an object's hierarchy (mesh renderers, colliders),
// computed again only when the object has moved or been scaled. The box
// always holds the object's own position.
public class BoundsCache : MonoBehaviour
{
    public Bounds renderBounds;
    public Bounds colliderBounds;
    public bool valid;
    public Vector3 cachedPosition;
    public Vector3 cachedScale;

    [Unbuilt("6.107")]
    public Bounds Grow(Bounds accumulated, int mode, Transform t) { return accumulated; }

    [Unbuilt("6.107")]
    public void ComputeRenderBounds() { }

    [Unbuilt("6.107")]
    public void ComputeColliderBounds() { }

    [Unbuilt("6.107")]
    public void Refresh() { }

    [Unbuilt("6.107")]
    public Bounds GetRenderBounds() { return renderBounds; }

    [Unbuilt("6.107")]
    public Bounds GetColliderBounds() { return colliderBounds; }
}

// A scenery layer that keeps its horizontal distance to the play camera.
public class CameraDepthFollower : MonoBehaviour
{
    public Transform cachedTransform;
    public FollowCamera followCamera;
    public float offsetX;

    [Unbuilt("6.107")]
    void Awake() { }

    [Unbuilt("6.107")]
    void Start() { }

    [Unbuilt("6.107")]
    void Update() { }
}

// A backdrop piece in the camera's frame that drifts left, slower when
// smaller, and comes back beyond the right edge once it has left the view.
public class DriftingBackdrop : MonoBehaviour
{
    public FollowCamera followCamera;
    public Transform cachedTransform;
    public float halfWidth;
    public float halfHeight;
    public float driftSpeed = 1.0f;
    public float scale = 1.0f;
    public bool firstPlacement = true;
    // The lowest placement, as a fraction of the half height above the view centre.
    public float bandBottom = 0.25f;
    public float minScale = 0.3f;
    public float maxScale = 1.0f;

    [Unbuilt("6.107")]
    void Awake() { }

    [Unbuilt("6.107")]
    void Start() { }

    [Unbuilt("6.107")]
    public void Respawn() { }

    [Unbuilt("6.107")]
    void Update() { }
}

// Fits a secondary camera's orthographic size to the screen's aspect.
public class AspectCorrector : MonoBehaviour
{
    [Unbuilt("6.107")]
    void Start() { }
}

// Draws a box collider as a solid gizmo in the editor.
public class ColliderGizmo : MonoBehaviour
{
    public bool drawGizmo = true;
    public Color gizmoColor = new Color(1.0f, 0.0f, 0.0f, 0.5f);

    [Unbuilt("6.107")]
    void OnDrawGizmos() { }
}

// On an animated child: forwards the clip events to the parent object.
public class ParentMessageRelay : MonoBehaviour
{
    [Unbuilt("6.107")]
    public void OnClipEvent(string parameter) { }
}

// Marks objects by its presence.
public class EmptyMarker : MonoBehaviour
{
}
