using System.Collections;
using System.Collections.Generic;
using KestromEngine;

// A level object a holder can carry and throw: while held it has no rigid
// body, a trigger collider, and eases to a carry point above the holder; on
// release its physics is rebuilt in the xy plane and it ignores the thrower
// for half a second. Registered while in view.
public class Grabbable : MonoBehaviour
{
    public const int HeldLayer = 2;
    public const int FreeLayer = 0;
    public static readonly Vector3 CarryPoint = new Vector3(0.25f, 2.0f, 0.0f);
    const float CarryDelay = 0.17f;
    const int CarrySteps = 10;
    const float CarryRate = 10.0f;
    // How long a thrown item ignores its thrower.
    public const float ThrowGrace = 0.5f;
    const int Interpolate = 1;
    static readonly WaitForSeconds s_OutOfViewPoll = new WaitForSeconds(0.2f);

    public FollowCamera cachedCamera;
    public Transform cachedTransform;
    public Component holder;
    public Component lastReleaser;
    public Transform marker;
    public bool held;
    public float savedMass;
    public float savedDrag;
    public float savedAngularDrag;
    public bool savedFreezeRotation;

    void Awake()
    {
        cachedTransform = transform;
        Vector3 position = cachedTransform.position;
        position.z = 0.0f;
        cachedTransform.position = position;
    }

    void Start()
    {
        cachedCamera = LevelStart.Instance.GetFollowCamera();
        if (rigidbody != null)
            rigidbody.interpolation = Interpolate;
        marker = cachedTransform.Find(GameNames.TriggerChild);
        StartCoroutine(TrackVisibility());
    }

    public bool IsHeld() { return held; }
    public bool WasReleased() { return lastReleaser != null; }

    public void ShowMarker(bool on)
    {
        if (marker != null)
            marker.gameObject.active = on;
    }

    // Takes the item off the physics and onto the holder, carried to the
    // carry point above it.
    public void Grab(Component newHolder)
    {
        if (newHolder == null)
        {
            Debug.LogWarning("A grabbable was grabbed by nothing: " + name);
            return;
        }
        ShowMarker(false);
        held = true;
        holder = newHolder;
        Vector3 scale = cachedTransform.localScale;
        IgnoreCollisions(newHolder, true);
        RemovePhysics();
        cachedTransform.parent = newHolder.transform;
        cachedTransform.rotation = Quaternion.identity;
        IgnoreCollisions(newHolder, true);
        gameObject.layer = HeldLayer;
        cachedTransform.localScale = scale;
        StartCoroutine(Carry(newHolder));
    }

    // Lets the item go with the throw velocity; it passes through the
    // releaser for ThrowGrace seconds.
    public void Release(Component releaser, Vector3 velocity)
    {
        if (!held)
        {
            Debug.LogWarning("A grabbable that is not held was released: " + name);
            return;
        }
        held = false;
        holder = null;
        lastReleaser = releaser;
        cachedTransform.parent = null;
        RestorePhysics();
        rigidbody.velocity = velocity;
        gameObject.layer = FreeLayer;
        IgnoreCollisions(releaser, true);
        StartCoroutine(AfterRelease(releaser));
    }

    // The item stays as it is, no longer a grabbable.
    public void Retire()
    {
        if (GrabbableRegistry.HasInstance)
            GrabbableRegistry.Instance.RemoveVisible(this);
        Destroy(this);
    }

    void OnTriggerEnter(Collider other)
    {
        Retire();
    }

    public void RemovePhysics()
    {
        ConfigurableJoint joint = GetComponent<ConfigurableJoint>();
        if (joint != null)
            Destroy(joint);
        Rigidbody body = rigidbody;
        if (body != null)
        {
            savedMass = body.mass;
            savedDrag = body.drag;
            savedAngularDrag = body.angularDrag;
            savedFreezeRotation = body.freezeRotation;
            Destroy(body);
        }
        if (collider != null)
            collider.isTrigger = true;
    }

    public void RestorePhysics()
    {
        if (collider != null)
            collider.isTrigger = false;
        PlanarBody.Add(gameObject, true, savedMass, savedDrag, savedAngularDrag, savedFreezeRotation);
    }

    // The item's collider and its children's against the other's.
    public void IgnoreCollisions(Component other, bool ignore)
    {
        if (other == null || other.collider == null)
            return;
        Collider otherCollider = other.collider;
        if (collider != null)
            Physics.IgnoreCollision(collider, otherCollider, ignore);
        for (int i = 0; i < cachedTransform.childCount; ++i)
        {
            Collider childCollider = cachedTransform.GetChild(i).collider;
            if (childCollider != null)
                Physics.IgnoreCollision(childCollider, otherCollider, ignore);
        }
    }

    // Eases the item to the carry point while this holder keeps it: a
    // release during the carry leaves it where it was let go.
    IEnumerator Carry(Component carrier)
    {
        yield return new WaitForSeconds(CarryDelay);
        for (int i = 0; i < CarrySteps; ++i)
        {
            if (!IsCarriedBy(carrier))
                yield break;
            cachedTransform.localPosition = Vector3.Lerp(cachedTransform.localPosition, CarryPoint,
                                                         CarryRate * Time.deltaTime);
            yield return CachedWaits.FixedStep;
        }
        if (IsCarriedBy(carrier))
            cachedTransform.localPosition = CarryPoint;
    }

    bool IsCarriedBy(Component carrier)
    {
        return held && holder == carrier;
    }

    IEnumerator AfterRelease(Component releaser)
    {
        yield return new WaitForSeconds(ThrowGrace);
        IgnoreCollisions(releaser, false);
        // Grabbed again meanwhile, it stays unmarked.
        if (!held)
            ShowMarker(true);
    }

    // Registered while free and in the camera's view: checked every fixed
    // step while in view, every OutOfViewPoll seconds otherwise.
    IEnumerator TrackVisibility()
    {
        bool registered = false;
        while (true)
        {
            if (held)
            {
                yield return s_OutOfViewPoll;
            }
            else if (cachedCamera != null && cachedCamera.IsInView(cachedTransform.position))
            {
                if (!registered)
                {
                    GrabbableRegistry.Instance.AddVisible(this);
                    registered = true;
                }
                yield return CachedWaits.FixedStep;
            }
            else
            {
                if (registered)
                {
                    GrabbableRegistry.Instance.RemoveVisible(this);
                    registered = false;
                }
                yield return s_OutOfViewPoll;
            }
        }
    }
}

// The grabbable items in view, for a holder that looks for one near a point.
public class GrabbableRegistry : SingleInstanceBehaviour<GrabbableRegistry>
{
    public List<Grabbable> visibleItems;
    // A second item kind that nothing registers yet.
    public List<Component> otherItems;

    public override void Init()
    {
        visibleItems = new List<Grabbable>();
        otherItems = new List<Component>();
    }

    public void AddVisible(Grabbable item)
    {
        if (!visibleItems.Contains(item))
            visibleItems.Add(item);
    }

    public void RemoveVisible(Grabbable item)
    {
        visibleItems.Remove(item);
    }

    public void AddOther(Component item)
    {
        if (!otherItems.Contains(item))
            otherItems.Add(item);
    }

    public void RemoveOther(Component item)
    {
        otherItems.Remove(item);
    }

    // The first visible item closer to the point than the square root of
    // maxSquaredDistance, else the first such other item; destroyed entries
    // are passed over.
    public Transform FindNear(Vector3 point, float maxSquaredDistance)
    {
        Transform near = FirstNear(visibleItems, point, maxSquaredDistance);
        return near != null ? near : FirstNear(otherItems, point, maxSquaredDistance);
    }

    static Transform FirstNear<T>(List<T> items, Vector3 point, float maxSquaredDistance) where T : Component
    {
        foreach (T item in items)
        {
            if (item != null && (item.transform.position - point).sqrMagnitude < maxSquaredDistance)
                return item.transform;
        }
        return null;
    }
}
