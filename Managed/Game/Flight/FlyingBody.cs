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

    // A collision whose relative speed is above this is a hard impact.
    const float HardImpactSpeedSquared = 25.0f;
    const float RestingSpeedSquared = 0.1f;
    const float SpeedCap = 80.0f;
    const float MaxTilt = 60.0f;
    const float TurnRate = 300.0f;
    // Below this height the body levels out as on the ground.
    const float LevelOutHeight = 2.0f;

    void Awake()
    {
        states = GetComponent<BodyMotionStates>();
        if (states != null)
            states.SwitchTo<IdleState>();
        else
            GameEnvironment.LogError("The flying body \"" + name + "\" has no motion states");
        cachedTransform = transform;
        body = rigidbody;
        actor = GetComponent<Actor>();
    }

    void OnCollisionEnter(Collision collision)
    {
        if (collision.contacts.Length > 0 && collision.relativeVelocity.sqrMagnitude > HardImpactSpeedSquared)
            hardImpact = true;
        NoteGround(collision);
    }

    void OnCollisionStay(Collision collision)
    {
        NoteGround(collision);
    }

    void NoteGround(Collision collision)
    {
        Transform other = collision.transform;
        if (other != null && other.gameObject.CompareTag(GameNames.GroundTag))
            actor.grounded = true;
    }

    // Runs before the physics simulation of the step: the contacts of this
    // step's simulation reach the states in the next one.
    void FixedUpdate()
    {
        states.Step();
        ApplyPendingPower();
        Steer();
        actor.grounded = false;
        if (!idlePlayed && RunController.Instance.ended)
        {
            actor.PlayIdle();
            idlePlayed = true;
        }
        ClearRequests();
    }

    // Numbers 0, 3 and 4 are handled here; the others wait for their state.
    void ApplyPendingPower()
    {
        if (!pendingPower.HasValue)
            return;
        int power = pendingPower.Value;
        if (power != 0 && power != 3 && power != 4)
            return;
        float value = PowerState.UpgradeValue(power, 0.0f);
        if (power == 3)
            PathDrawer.Instance.AddInkFraction(value);
        else if (power == 0)
            InkMeter.Instance.PlayDial(value);
        else
            StartShield(value);
        pendingPower.Clear();
    }

    // Points the body along its flight within 60 degrees of level, turning
    // at most 300 degrees a second, and caps its speed.
    void Steer()
    {
        body.angularVelocity = Vector3.zero;
        Vector3 v = body.velocity;
        v.z = 0.0f;
        float current = cachedTransform.eulerAngles.z;
        float target;
        if (actor.grounded || cachedTransform.position.y <= LevelOutHeight)
            target = 0.0f;
        else if (v.sqrMagnitude <= RestingSpeedSquared)
            target = current;
        else
            target = Mathf.Atan(v.y / v.x) * 57.29578f;
        // On the 0-360 form: an angle of 350 held in the slow case becomes 60.
        target = Mathf.Clamp(target, -MaxTilt, MaxTilt);
        cachedTransform.rotation = Quaternion.Euler(0.0f, 0.0f,
                                                    Mathf.MoveTowardsAngle(current, target, TurnRate * Time.deltaTime));
        Vector3 velocity = body.velocity;
        if (velocity.sqrMagnitude > SpeedCap * SpeedCap)
            body.velocity = velocity.normalized * SpeedCap;
    }

    void ClearRequests()
    {
        hardImpact = false;
        boostRequested = false;
        impulseRequested = false;
        bounceRequested = false;
        holdRequested = false;
        relaunchRequested = false;
        crossedNode = null;
    }

    public Vector3 GetPosition()
    {
        return cachedTransform.position;
    }

    public Vector3 GetVelocity()
    {
        return body.velocity;
    }

    public bool IsResting()
    {
        return actor.grounded && body.velocity.sqrMagnitude < RestingSpeedSquared;
    }

    public bool IsStopped()
    {
        return states.Current != null && states.Current == states.restSlot && IsResting();
    }

    public Vector3 GetFramePoint()
    {
        return actor.GetBoundsCenter();
    }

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

    // Power 4: a piece ahead of the body and a shield for the duration; a
    // second one while the shield runs restarts it at full length.
    public void StartShield(float duration)
    {
        InkLane lane = RunController.Instance.spawner;
        Vector3 p = GetPosition();
        if (lane != null && lane.CanPlaceAt(p.x))
            lane.PlaceAt(p + new Vector3(50.0f, 0.0f, 0.0f));
        if (shieldActive)
        {
            shieldRestart = true;
            return;
        }
        StartCoroutine(Shield(duration));
    }

    IEnumerator Shield(float duration)
    {
        shieldActive = true;
        EffectSpawner.Instance.ShowPulseGlow(cachedTransform);
        RunTimer timer = new RunTimer(duration);
        while (!timer.IsExpired && !shieldRestart)
            yield return null;
        EffectSpawner.Instance.HidePulseGlow();
        if (shieldRestart)
        {
            shieldRestart = false;
            yield return StartCoroutine(Shield(duration));
        }
        else
        {
            shieldActive = false;
        }
    }
}
