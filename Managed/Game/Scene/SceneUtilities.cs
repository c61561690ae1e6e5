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

    const int RenderMode = 0;
    const int ColliderMode = 1;

    // Mode 0 takes the mesh renderers, mode 1 the colliders, of t and its
    // descendants in order.
    public Bounds Grow(Bounds accumulated, int mode, Transform t)
    {
        if (mode == RenderMode)
        {
            MeshRenderer meshRenderer = t.renderer as MeshRenderer;
            if (meshRenderer != null)
                accumulated = Union(accumulated, meshRenderer.bounds);
        }
        else if (mode == ColliderMode)
        {
            Collider own = t.collider;
            if (own != null)
                accumulated = Union(accumulated, own.bounds);
        }
        foreach (Transform child in t)
            accumulated = Grow(accumulated, mode, child);
        return accumulated;
    }

    static Bounds Union(Bounds a, Bounds b)
    {
        Bounds union = a;
        union.SetMinMax(Vector3.Min(a.min, b.min), Vector3.Max(a.max, b.max));
        return union;
    }

    public void ComputeRenderBounds()
    {
        renderBounds = Grow(new Bounds(transform.position, Vector3.zero), RenderMode, transform);
    }

    public void ComputeColliderBounds()
    {
        colliderBounds = Grow(new Bounds(transform.position, Vector3.zero), ColliderMode, transform);
    }

    // Rotation is not compared: turning the object leaves the bounds stale.
    public void Refresh()
    {
        Transform own = transform;
        if (valid && own.position == cachedPosition && own.localScale == cachedScale)
            return;
        valid = true;
        cachedPosition = own.position;
        cachedScale = own.localScale;
        ComputeRenderBounds();
        ComputeColliderBounds();
    }

    public Bounds GetRenderBounds()
    {
        Refresh();
        return renderBounds;
    }

    public Bounds GetColliderBounds()
    {
        Refresh();
        return colliderBounds;
    }
}

// A scenery layer that keeps its horizontal distance to the play camera.
public class CameraDepthFollower : MonoBehaviour
{
    public Transform cachedTransform;
    public FollowCamera followCamera;
    public float offsetX;

    void Awake()
    {
        cachedTransform = transform;
    }

    void Start()
    {
        followCamera = LevelStart.Instance.GetFollowCamera();
        Vector3 p = cachedTransform.position;
        cachedTransform.position = new Vector3(p.x, p.y, 40.0f);
        offsetX = p.x - followCamera.transform.position.x;
    }

    void Update()
    {
        Vector3 p = cachedTransform.position;
        p.x = followCamera.transform.position.x + offsetX;
        cachedTransform.position = p;
    }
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

    void Awake()
    {
        cachedTransform = transform;
    }

    // Without its sprite child the piece fails here and never moves.
    void Start()
    {
        followCamera = LevelStart.Instance.GetFollowCamera();
        Bounds b = cachedTransform.Find(GameNames.BackdropSprite).renderer.bounds;
        Vector3 extent = b.max - b.min;
        halfWidth = 0.5f * extent.x;
        halfHeight = 0.5f * extent.y;
        cachedTransform.parent = followCamera.transform;
        cachedTransform.localPosition = new Vector3(0.0f, 0.0f, 39.0f);
        Respawn();
    }

    // Anywhere across the view the first time, then just beyond its right edge.
    public void Respawn()
    {
        float h = followCamera.HalfWidth();
        float halfView = followCamera.HalfHeight();
        scale = Random.Range(minScale, maxScale);
        cachedTransform.localScale = new Vector3(scale, scale, 1.0f);
        float x;
        if (firstPlacement)
        {
            x = Random.Range(-h, h);
            firstPlacement = false;
        }
        else
        {
            x = halfWidth + h + Random.Range(1.0f, 15.0f);
        }
        float y = Random.Range(bandBottom * halfView + halfHeight * scale, halfView - halfHeight * scale);
        cachedTransform.localPosition = new Vector3(x, y, cachedTransform.localPosition.z);
    }

    // Smaller pieces drift slower, which reads as depth.
    void Update()
    {
        Vector3 p = cachedTransform.localPosition;
        if (p.x + halfWidth < -followCamera.HalfWidth())
        {
            Respawn();
            return;
        }
        p.x -= driftSpeed * Time.deltaTime * scale;
        cachedTransform.localPosition = p;
    }
}

// Fits a secondary camera's orthographic size to the screen's aspect.
public class AspectCorrector : MonoBehaviour
{
    void Start()
    {
        Camera own = camera;
        own.orthographicSize = own.orthographicSize * (1.5f / ((float)Screen.width / (float)Screen.height));
    }
}

// Draws a box collider as a solid gizmo in the editor.
public class ColliderGizmo : MonoBehaviour
{
    public bool drawGizmo = true;
    public Color gizmoColor = new Color(1.0f, 0.0f, 0.0f, 0.5f);

    void OnDrawGizmos()
    {
        if (!drawGizmo)
            return;
        Gizmos.color = gizmoColor;
        Gizmos.matrix = transform.localToWorldMatrix;
        BoxCollider box = collider as BoxCollider;
        if (box != null)
            Gizmos.DrawCube(box.center, box.size);
    }
}

// On an animated child: forwards the clip events to the parent object.
public class ParentMessageRelay : MonoBehaviour
{
    public void OnClipEvent(string parameter)
    {
        Transform parent = transform.parent;
        if (parent != null)
            parent.gameObject.SendMessage(GameNames.ClipEventMessage, parameter, SendMessageOptions.DontRequireReceiver);
    }
}

// The game's clip events: each calls the one receiver name on the relay of
// the animated child, with its text.
public static class ClipEvents
{
    public static void Add(AnimationClip clip, float time, string parameter)
    {
        AnimationEvent clipEvent = new AnimationEvent();
        clipEvent.time = time;
        clipEvent.functionName = GameNames.ClipEventReceiver;
        clipEvent.stringParameter = parameter;
        clip.AddEvent(clipEvent);
    }
}

// Marks objects by its presence.
public class EmptyMarker : MonoBehaviour
{
}
