using System.Collections;
using KestromEngine;

// Throws a rigid body that touches it upward: the body's vertical speed
// turns up and the launch vector is added; then a squash-and-stretch with
// a sound, an effect and a label. Knows the height and time of the arc's top.
public class LaunchPad : MonoBehaviour
{
    public bool worldDirection = true;
    public Vector3 launchVector = new Vector3(0.0f, 25.0f, 0.0f);
    public Vector3 restScale;
    public bool initialised;
    public bool animating;
    public float apexHeight;
    public float timeToApex;

    [Unbuilt("6.154")]
    public Vector3 GetLaunchVelocity() { return launchVector; }

    public void SetLaunchVector(float x, float y, float z)
    {
        launchVector = new Vector3(x, y, z);
    }

    [Unbuilt("6.154")]
    public void Init() { }

    [Unbuilt("6.154")]
    void Awake() { }

    [Unbuilt("6.154")]
    void Start() { }

    [Unbuilt("6.154")]
    public Vector3 VelocityToReach(Transform target, float height) { return Vector3.zero; }

    [Unbuilt("6.154")]
    void OnTriggerEnter(Collider other) { }

    [Unbuilt("6.154")]
    IEnumerator Squash() { yield break; }
}
