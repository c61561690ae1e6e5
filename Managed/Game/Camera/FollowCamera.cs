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

    // The reference aspect (3:2) that the base size and width are made for.
    const float ReferenceAspect = 1.5f;
    const float BehindLimit = 20.0f;
    // Beyond the view by this much, a point has left it.
    const float PastMargin = 5.0f;

    void Start()
    {
        heightOffset = 8.0f;
        groundLine = -4.5f;
        float screenAspect = (float)Screen.width / (float)Screen.height;
        float k = ReferenceAspect / screenAspect;
        Camera own = camera;
        own.orthographicSize = own.orthographicSize * k;
        referenceWidth = 16.0f * k;
        inverseReferenceWidth = 1.0f / referenceWidth;
        cachedTransform = transform;
        cam = own;
        size = own.orthographicSize;
        aspect = screenAspect;
        goal = cachedTransform.position;
        previousTargetPoint = goal;
    }

    public void Follow(Transform newTarget, float blendTime)
    {
        followStartTime = Time.time;
        followBlendTime = blendTime;
        target = newTarget;
        targetActor = null;
        if (newTarget == null)
            return;
        leftLimit = newTarget.position.x - BehindLimit;
        targetActor = newTarget.GetComponent<Actor>();
    }

    public float CurrentSize()
    {
        return cam != null ? cam.orthographicSize : size;
    }

    public float HalfWidth()
    {
        return CurrentSize() * aspect;
    }

    public float Width()
    {
        return 2.0f * CurrentSize() * aspect;
    }

    public float HalfHeight()
    {
        return CurrentSize();
    }

    public float Height()
    {
        return 2.0f * CurrentSize();
    }

    public float QuarterWidth()
    {
        return Width() * 0.25f;
    }

    public float ZoomFactor()
    {
        return cam.orthographicSize * inverseReferenceWidth;
    }

    public void SetZoomFactor(float factor)
    {
        size = factor * referenceWidth;
    }

    public float LeadRatio()
    {
        return lead / HalfWidth();
    }

    public Vector3 ToViewport(Vector3 p)
    {
        Vector3 c = cachedTransform.position;
        float halfWidth = HalfWidth();
        float halfHeight = HalfHeight();
        return new Vector3(Mathf.InverseLerp(c.x - halfWidth, c.x + halfWidth, p.x),
                           Mathf.InverseLerp(c.y - halfHeight, c.y + halfHeight, p.y), 1.0f);
    }

    public bool IsInView(Vector3 p)
    {
        float cy = cachedTransform.position.y;
        float halfHeight = HalfHeight();
        return IsInViewX(p) && cy - halfHeight < p.y && p.y < cy + halfHeight;
    }

    public bool IsNearView(Vector3 p)
    {
        return LeftEdge(PastMargin) < p.x && p.x < RightEdge(PastMargin);
    }

    public bool IsInViewX(Vector3 p)
    {
        return LeftEdge(0.0f) < p.x && p.x < RightEdge(0.0f);
    }

    public float LeftEdge(float margin)
    {
        return cachedTransform.position.x - HalfWidth() - margin;
    }

    public float RightEdge(float margin)
    {
        return cachedTransform.position.x + HalfWidth() + margin;
    }

    public bool IsPastLeft(Vector3 p)
    {
        return p.x < LeftEdge(PastMargin);
    }

    public bool IsPastBottom(Vector3 p)
    {
        return p.y < cachedTransform.position.y - HalfHeight() - PastMargin;
    }

    public bool IsPastTop(Vector3 p)
    {
        return p.y > cachedTransform.position.y + HalfHeight() + 1.0f;
    }

    // Wider once the kick has happened.
    public float MinimumSize()
    {
        return RunController.Instance.launched ? 16.0f : 12.0f;
    }

    public float MaximumSize()
    {
        return 24.0f;
    }

    public void Shake(float amount)
    {
        shakeVertical = true;
        AddShake(amount);
    }

    public void ShakeHorizontal(float amount)
    {
        shakeVertical = false;
        AddShake(amount);
    }

    void AddShake(float amount)
    {
        shakeAmount += amount;
        shakeStartTime = Time.time;
    }

    // After all updates: lead, zoom, ground line, left ratchet, shake and
    // the blend into place.
    void LateUpdate()
    {
        float dt = Time.deltaTime;
        float now = Time.time;
        Vector3 p = TargetPoint();
        if (targetActor != null)
        {
            Rigidbody actorBody = targetActor.rigidbody;
            float vx = actorBody != null ? actorBody.velocity.x : 0.0f;
            float quarter = QuarterWidth();
            lead = Mathf.Clamp(Mathf.Lerp(goal.x - p.x, vx, 1.5f * dt), -quarter, quarter);
            goal.x = p.x + lead;
        }
        else
        {
            goal = p;
        }

        float heightTerm = p.y - goal.y + heightOffset;
        float speedTerm = 0.5f * (p.x - previousTargetPoint.x) / dt;
        size = Mathf.Clamp(Mathf.Max(speedTerm, heightTerm), MinimumSize(), MaximumSize());
        cam.orthographicSize = Mathf.Lerp(cam.orthographicSize, size, 5.0f * dt);

        goal.z = -20.0f;
        goal.x = Mathf.Max(goal.x, leftLimit);
        leftLimit = Mathf.Max(goal.x - BehindLimit, leftLimit);

        Vector3 c = goal;
        c.y = groundLine + HalfHeight();
        shakeAmount = Mathf.Lerp(shakeAmount, 0.0f, 8.0f * dt);
        float offset = Mathf.Cos((now - shakeStartTime) * 40.0f) * (shakeAmount / 5.0f);
        c.x += offset;
        if (shakeVertical)
            c.y += offset;

        float blend = now - followStartTime;
        if (blend < followBlendTime)
            cachedTransform.position = Vector3.Lerp(cachedTransform.position, c, blend / followBlendTime);
        else
            cachedTransform.position = c;
        previousTargetPoint = p;
    }

    // The body sprite's centre of the followed actor, else the target's
    // position; without a target (or a destroyed one) the camera's own.
    Vector3 TargetPoint()
    {
        if (target == null)
            return cachedTransform.position;
        if (targetActor != null)
            return targetActor.GetBoundsCenter();
        return target.position;
    }
}
