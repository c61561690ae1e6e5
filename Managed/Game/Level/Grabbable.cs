using System.Collections;
using System.Collections.Generic;
using KestromEngine;

// A level object a holder can carry and throw: while held it has no rigid
// body, a trigger collider, and eases to a carry point above the holder; on
// release its physics is rebuilt in the xy plane and it ignores the thrower
// for half a second. Registered while in view.
public class Grabbable : MonoBehaviour
{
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

    [Unbuilt("6.153")]
    void Awake() { }

    [Unbuilt("6.153")]
    void Start() { }

    public bool IsHeld() { return held; }
    public bool WasReleased() { return lastReleaser != null; }

    [Unbuilt("6.153")]
    public void ShowMarker(bool on) { }

    [Unbuilt("6.153")]
    public void Grab(Component newHolder) { }

    [Unbuilt("6.153")]
    public void Release(Component releaser, Vector3 velocity) { }

    [Unbuilt("6.153")]
    public void Retire() { }

    [Unbuilt("6.153")]
    void OnTriggerEnter(Collider other) { }

    [Unbuilt("6.153")]
    public void RemovePhysics() { }

    [Unbuilt("6.153")]
    public void RestorePhysics() { }

    [Unbuilt("6.153")]
    public void IgnoreCollisions(Component other, bool ignore) { }

    [Unbuilt("6.153")]
    IEnumerator Carry() { yield break; }

    [Unbuilt("6.153")]
    IEnumerator AfterRelease(Component releaser) { yield break; }

    [Unbuilt("6.153")]
    IEnumerator TrackVisibility() { yield break; }
}

// The grabbable items in view, for a holder that looks for one near a point.
public class GrabbableRegistry : SingleInstanceBehaviour<GrabbableRegistry>
{
    public List<Grabbable> visibleItems;
    // A second item kind that nothing registers yet.
    public List<Component> otherItems;

    [Unbuilt("6.153")]
    public override void Init() { }

    [Unbuilt("6.153")]
    public void AddVisible(Grabbable item) { }

    [Unbuilt("6.153")]
    public void RemoveVisible(Grabbable item) { }

    [Unbuilt("6.153")]
    public void AddOther(Component item) { }

    [Unbuilt("6.153")]
    public void RemoveOther(Component item) { }

    [Unbuilt("6.153")]
    public Transform FindNear(Vector3 point, float maxSquaredDistance) { return null; }
}
