using KestromEngine;

// Drives the play scene's orthographic camera: follows a target with a
// smoothed horizontal lead, zooms out with its height and speed, keeps the
// bottom of the view on the ground line, never falls back more than 20
// units behind the furthest point reached, and adds a decaying shake. Also
// answers the view queries that start and end play and recycle scenery.
public class FollowCamera : MonoBehaviour
{
    public Transform cachedTransform;
    public Transform target;
    public Actor targetActor;
    public Camera cam;
    public float heightOffset = 2.0f;
    public float groundLine = -4.0f;
    public float referenceWidth;
    public float inverseReferenceWidth;
    public float leftLimit;
    public Vector3 previousTargetPoint;
    public float size;
    public float aspect = 1.5f;
    public float followStartTime;
    public float followBlendTime = 1.0f;
    public float shakeAmount;
    public float shakeStartTime;
    public bool shakeVertical = true;
    public float lead;
    public Vector3 goal;

    [Unbuilt("6.103")]
    void Start() { }

    [Unbuilt("6.103")]
    public void Follow(Transform newTarget, float blendTime) { }

    [Unbuilt("6.103")]
    public float CurrentSize() { return 0.0f; }

    [Unbuilt("6.103")]
    public float HalfWidth() { return 0.0f; }

    [Unbuilt("6.103")]
    public float Width() { return 0.0f; }

    [Unbuilt("6.103")]
    public float HalfHeight() { return 0.0f; }

    [Unbuilt("6.103")]
    public float Height() { return 0.0f; }

    [Unbuilt("6.103")]
    public float QuarterWidth() { return 0.0f; }

    [Unbuilt("6.103")]
    public float ZoomFactor() { return 0.0f; }

    [Unbuilt("6.103")]
    public void SetZoomFactor(float factor) { }

    [Unbuilt("6.103")]
    public float LeadRatio() { return 0.0f; }

    [Unbuilt("6.103")]
    public Vector3 ToViewport(Vector3 p) { return Vector3.zero; }

    [Unbuilt("6.103")]
    public bool IsInView(Vector3 p) { return false; }

    [Unbuilt("6.103")]
    public bool IsNearView(Vector3 p) { return false; }

    [Unbuilt("6.103")]
    public bool IsInViewX(Vector3 p) { return false; }

    [Unbuilt("6.103")]
    public float LeftEdge(float margin) { return 0.0f; }

    [Unbuilt("6.103")]
    public float RightEdge(float margin) { return 0.0f; }

    [Unbuilt("6.103")]
    public bool IsPastLeft(Vector3 p) { return false; }

    [Unbuilt("6.103")]
    public bool IsPastBottom(Vector3 p) { return false; }

    [Unbuilt("6.103")]
    public bool IsPastTop(Vector3 p) { return false; }

    [Unbuilt("6.103")]
    public float MinimumSize() { return 0.0f; }

    public float MaximumSize()
    {
        return 24.0f;
    }

    [Unbuilt("6.103")]
    public void Shake(float amount) { }

    [Unbuilt("6.103")]
    public void ShakeHorizontal(float amount) { }

    [Unbuilt("6.103")]
    void LateUpdate() { }
}
