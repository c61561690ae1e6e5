using System.Collections;
using KestromEngine;

// The physics side of the launched character. Once per physics step it
// steps the motion states, applies a pending power-up, turns the body along
// its flight, caps its speed and clears the one-step requests. Other
// components never move the body between steps: they post requests here,
// which the motion states read in the next step; the last request of a step
// wins.
public class FlyingBody : MonoBehaviour
{
    public BodyMotionStates states;
    public Actor actor;
    public Transform cachedTransform;
    public Rigidbody body;
    // A node of a drawn path that the body crossed this step.
    public object crossedNode;
    // The number of a collected power-up waiting for the next physics step.
    public OptionalValue<int> pendingPower = new OptionalValue<int>();
    public bool boostRequested;
    public bool impulseRequested;
    public bool bounceRequested;
    public bool holdRequested;
    public bool relaunchRequested;
    public bool idlePlayed;
    public bool shieldActive;
    // A collision began this step with a relative speed above 5.
    public bool hardImpact;
    public bool shieldRestart;
    public Vector3 boostVector;
    public Vector3 impulseVector;
    public Vector3 bounceFactors;
    public Vector3 relaunchPosition;
    public Vector3 relaunchVelocity;

    [Unbuilt("6.102")]
    void Awake() { }

    [Unbuilt("6.102")]
    void OnCollisionEnter(Collision collision) { }

    [Unbuilt("6.102")]
    void OnCollisionStay(Collision collision) { }

    [Unbuilt("6.102")]
    void FixedUpdate() { }

    [Unbuilt("6.102")]
    public Vector3 GetPosition() { return Vector3.zero; }

    [Unbuilt("6.102")]
    public Vector3 GetVelocity() { return Vector3.zero; }

    [Unbuilt("6.102")]
    public bool IsResting() { return false; }

    [Unbuilt("6.102")]
    public bool IsStopped() { return false; }

    [Unbuilt("6.102")]
    public Vector3 GetFramePoint() { return Vector3.zero; }

    public void RequestBoost(Vector3 velocity)
    {
        boostVector = velocity;
        boostRequested = true;
    }

    public void RequestImpulse(Vector3 velocity)
    {
        impulseVector = velocity;
        impulseRequested = true;
    }

    public void RequestBounce(Vector3 factors)
    {
        bounceFactors = factors;
        bounceRequested = true;
    }

    public void RequestHold()
    {
        holdRequested = true;
    }

    public void RequestRelaunch(Vector3 position, Vector3 velocity)
    {
        relaunchPosition = position;
        relaunchVelocity = velocity;
        relaunchRequested = true;
    }

    public bool IsBoostRequested() { return boostRequested; }
    public void SetBoostRequested(bool value) { boostRequested = value; }
    public bool IsImpulseRequested() { return impulseRequested; }
    public void SetImpulseRequested(bool value) { impulseRequested = value; }
    public bool IsBounceRequested() { return bounceRequested; }
    public void SetBounceRequested(bool value) { bounceRequested = value; }
    public bool IsHoldRequested() { return holdRequested; }
    public void SetHoldRequested(bool value) { holdRequested = value; }
    public bool IsRelaunchRequested() { return relaunchRequested; }
    public void SetRelaunchRequested(bool value) { relaunchRequested = value; }
    public Vector3 GetBoostVector() { return boostVector; }
    public void SetBoostVector(Vector3 value) { boostVector = value; }
    public Vector3 GetImpulseVector() { return impulseVector; }
    public void SetImpulseVector(Vector3 value) { impulseVector = value; }
    public Vector3 GetBounceFactors() { return bounceFactors; }
    public void SetBounceFactors(Vector3 value) { bounceFactors = value; }
    public Vector3 GetRelaunchPosition() { return relaunchPosition; }
    public void SetRelaunchPosition(Vector3 value) { relaunchPosition = value; }
    public Vector3 GetRelaunchVelocity() { return relaunchVelocity; }
    public void SetRelaunchVelocity(Vector3 value) { relaunchVelocity = value; }
    public object GetCrossedNode() { return crossedNode; }
    public void SetCrossedNode(object node) { crossedNode = node; }
    public OptionalValue<int> GetPendingPower() { return pendingPower; }
    public bool IsShieldActive() { return shieldActive; }
    public bool HasHardImpact() { return hardImpact; }

    [Unbuilt("6.102")]
    public void StartShield(float duration) { }

    [Unbuilt("6.102")]
    IEnumerator Shield(float duration) { yield break; }
}
