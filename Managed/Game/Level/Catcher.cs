using System.Collections;
using KestromEngine;

// A level character that catches the flying body in its hand, plays a
// three-clip throw and relaunches the body from the hand. Its sensor is not
// armed again by the throw.
public class Catcher : MonoBehaviour
{
    // The throw clip is shared, so its events are added once per program run.
    public static bool eventsAdded;

    public Animation clips;
    public Component[] indicators;
    public Transform hand;
    public CatchSensor sensor;
    public FlyingBody caught;
    public bool showIndicatorsAtRest;
    public Vector3 throwVelocity = new Vector3(70.0f, 40.0f, 0.0f);

    [Unbuilt("6.137")]
    void Start() { }

    [Unbuilt("6.137")]
    public void HideIndicators() { }

    public void SetThrowVelocity(Vector3 velocity)
    {
        throwVelocity = velocity;
    }

    [Unbuilt("6.137")]
    public void AddThrowEvent(string clipName, float time, string parameter) { }

    [Unbuilt("6.137")]
    public void OnRelayedEvent() { }

    [Unbuilt("6.137")]
    public void OnCatch(GameObject other) { }

    [Unbuilt("6.137")]
    public void PopOutIndicators() { }

    [Unbuilt("6.137")]
    public void PopInIndicators() { }

    [Unbuilt("6.137")]
    public void ReArm() { }

    [Unbuilt("6.137")]
    public void HoldCaught() { }

    [Unbuilt("6.137")]
    public void Throw() { }

    [Unbuilt("6.137")]
    IEnumerator Catch() { yield break; }

    [Unbuilt("6.137")]
    IEnumerator AnimateIndicators(bool show) { yield break; }
}

// The trigger sphere on a catcher's hand, on the trigger layer.
public class CatchSensor : MonoBehaviour
{
    public Catcher owner;
    public SphereCollider sphere;

    [Unbuilt("6.137")]
    void Awake() { }

    public void SetOwner(Catcher catcher)
    {
        owner = catcher;
    }

    [Unbuilt("6.137")]
    public void Arm() { }

    [Unbuilt("6.137")]
    public void Disarm() { }

    [Unbuilt("6.137")]
    void OnTriggerEnter(Collider other) { }
}

// Gives its object a child trigger sphere on the trigger layer unless it has one.
public class TriggerSphere : MonoBehaviour
{
    public Transform child;
    public float radius = 2.0f;

    [Unbuilt("6.137")]
    void Start() { }
}
