using KestromEngine;

// The motion states of the launched character besides the rail ride. Each
// tests its entry condition in TryActivate, acts on the rigid body and the
// actor when entered, and ends its step by trying a fixed list of slots.

// The three power states: their duration is the value of their upgrade
// group's current level, taken on entry.
public abstract class PowerState : BodyMotionState
{
    public float duration = 1.0f;

    // The power number, which is also the upgrade group of the duration.
    protected abstract int Power { get; }

    public override void TryActivate()
    {
        // Only the value counts: a cleared number is 0 and wakes no power.
        if (Body.pendingPower.Value == Power)
            Activate();
    }

    protected void TakePower()
    {
        Body.pendingPower.Clear();
        duration = UpgradeValue(Power, duration);
    }

    // Gravity off, the x speed halved, no y speed, and a free random spin about z.
    protected void Float()
    {
        Rigidbody rigidbody = Body.body;
        rigidbody.useGravity = false;
        Vector3 v = rigidbody.velocity;
        rigidbody.velocity = new Vector3(v.x * 0.5f, 0.0f, v.z);
        rigidbody.freezeRotation = false;
        rigidbody.angularVelocity = new Vector3(0.0f, 0.0f, Random.Range(-100.0f, 100.0f));
    }

    protected void Land()
    {
        Body.body.useGravity = true;
        Body.body.freezeRotation = true;
    }

    public override void OnStep()
    {
        if (PassedByAFrame(duration))
        {
            Try(States.flightSlot);
            Try(States.restSlot);
        }
    }

    // The value of the group's current upgrade level, or the fallback when
    // the catalogue has no record for it.
    public static float UpgradeValue(int group, float fallback)
    {
        UpgradeLevelRecord record = ShopCatalog.Instance.CurrentUpgrade(group);
        if (record != null)
            return record.value;
        GameEnvironment.LogError("No upgrade record of group " + group + " at its current level");
        return fallback;
    }
}

public class PowerOneState : PowerState
{
    protected override int Power { get { return 1; } }

    public override void OnEnter()
    {
        TakePower();
        Float();
        EffectSpawner.Instance.ShowFollowHalo(transform);
        SoundCues.Instance.PlayCue24();
    }

    public override void OnExit()
    {
        Land();
        SoundCues.Instance.PlayCue25();
        EffectSpawner.Instance.HideFollowHalo();
        EffectSpawner.Instance.PlaySingle18(Body.GetPosition());
    }
}

public class PowerTwoState : PowerState
{
    protected override int Power { get { return 2; } }

    public override void OnEnter()
    {
        TakePower();
        EffectSpawner.Instance.ShowEmitterGlow(transform);
    }

    // The dash holds its velocity every step, also past its duration while
    // no other state takes over.
    public override void OnStep()
    {
        Body.body.velocity = new Vector3(80.0f, 1.0f, 0.0f);
        base.OnStep();
    }

    public override void OnExit()
    {
        EffectSpawner.Instance.HideEmitterGlow();
    }
}

public class PowerThreeState : PowerState
{
    protected override int Power { get { return 3; } }

    public override void OnEnter()
    {
        TakePower();
        Float();
        EffectSpawner.Instance.ShowFollowGlow(transform);
        GameEnvironment.Log("Power three: floating for " + duration + " s");
    }

    public override void OnExit()
    {
        Land();
        EffectSpawner.Instance.HideFollowGlow();
    }
}

// Hands a pending power to the power states; never current itself.
public class PowerRelayState : BodyMotionState
{
    public override void TryActivate()
    {
        if (!Body.pendingPower.HasValue)
            return;
        Try(States.stateSlot11);
        Try(States.stateSlot13);
    }
}

// A push that slows time for a moment: the look changes, time runs at a
// quarter for 0.05 s, and after 0.1 s the state hands over.
public abstract class KickedState : BodyMotionState
{
    protected void Kick()
    {
        Actor.ShowPose2();
        Actor.PlayW();
        Push(Body.body);
        SlowMotion.Instance.SetTimeScale(0.25f);
    }

    protected abstract void Push(Rigidbody rigidbody);

    // True once the kick is over and the state should try its way out.
    protected bool KickOver()
    {
        if (JustPassed(0.05f))
            SlowMotion.Instance.End();
        return PassedByAFrame(0.1f);
    }

    public override void OnEnter()
    {
        Kick();
    }

    public override void OnExit()
    {
        Actor.ShowPose1();
        SlowMotion.Instance.End();
    }
}

public class ImpulseState : KickedState
{
    public override void TryActivate()
    {
        if (Body.impulseRequested)
            Activate();
    }

    protected override void Push(Rigidbody rigidbody)
    {
        rigidbody.velocity = rigidbody.velocity + Body.impulseVector;
    }

    public override void OnStep()
    {
        if (!KickOver())
            return;
        Try(States.flightSlot);
        Try(States.stateSlot8);
        Try(States.restSlot);
    }
}

public class BounceState : KickedState
{
    public override void TryActivate()
    {
        if (Body.bounceRequested)
            Activate();
    }

    // Upwards first, then scaled by the factors.
    protected override void Push(Rigidbody rigidbody)
    {
        Vector3 v = rigidbody.velocity;
        Vector3 factors = Body.bounceFactors;
        v.y = Mathf.Abs(v.y);
        v.x *= factors.x;
        v.y *= factors.y;
        rigidbody.velocity = v;
    }

    public override void OnStep()
    {
        if (!KickOver())
            return;
        Try(States.flightSlot);
        Try(States.stateSlot7);
        Try(States.stateSlot8);
        Try(States.restSlot);
    }
}

public class BoostState : KickedState
{
    public override void TryActivate()
    {
        if (Body.boostRequested)
            Activate();
    }

    // A body moving against the boost gets exactly the boost's x speed.
    protected override void Push(Rigidbody rigidbody)
    {
        Vector3 v = rigidbody.velocity;
        Vector3 boost = Body.boostVector;
        v.x = Mathf.Max(boost.x, v.x + boost.x);
        v.y = boost.y;
        rigidbody.velocity = v;
    }

    public override void OnStep()
    {
        if (!KickOver())
            return;
        Try(States.flightSlot);
        Try(States.stateSlot8);
    }
}

// Held still and hidden by a catcher until it relaunches the body.
public class HoldState : BodyMotionState
{
    public override void TryActivate()
    {
        if (Body.holdRequested)
            Activate();
    }

    public override void OnEnter()
    {
        Body.body.useGravity = false;
        Body.body.velocity = Vector3.zero;
        Actor.Hide();
    }

    public override void OnStep()
    {
        Try(States.stateSlot9);
    }

    public override void OnExit()
    {
        Body.body.useGravity = true;
        Actor.Show();
    }
}

public class FreeFlightState : BodyMotionState
{
    public override void TryActivate()
    {
        if (!Actor.grounded)
            Activate();
    }

    public override void OnEnter()
    {
        Actor.PlayIdle();
    }

    public override void OnStep()
    {
        BodyMotionStates slots = States;
        Try(slots.stateSlot6);
        Try(slots.stateSlot10);
        Try(slots.stateSlot14);
        Try(slots.stateSlot2);
        Try(slots.stateSlot3);
        Try(slots.stateSlot4);
        Try(slots.restSlot);
        Try(slots.stateSlot8);
    }
}

public class ImpactState : BodyMotionState
{
    public override void TryActivate()
    {
        if (Body.hardImpact)
            Activate();
    }

    public override void OnEnter()
    {
        Actor.PlayW();
        Actor.NamedEffectAt(Body.GetPosition());
        Actor.Blink();
    }

    public override void OnStep()
    {
        BodyMotionStates slots = States;
        Try(slots.flightSlot);
        Try(slots.stateSlot7);
        Try(slots.restSlot);
        Try(slots.stateSlot10);
        Try(slots.stateSlot8);
    }
}

// Rolling along the ground, leaving a trail every fourth step.
public class GroundRollState : BodyMotionState
{
    public int stepCount;

    public override void TryActivate()
    {
        if (Actor.grounded && !Body.IsStopped())
            Activate();
    }

    public override void OnEnter()
    {
        Actor.PlayW();
        Actor.Blink();
        stepCount = 0;
    }

    public override void OnStep()
    {
        if (stepCount % 4 == 0)
            Actor.EffectAt(Body.GetPosition() + new Vector3(-1.0f, -1.0f, 0.0f));
        stepCount += 1;
        BodyMotionStates slots = States;
        Try(slots.flightSlot);
        Try(slots.stateSlot10);
        Try(slots.stateSlot14);
        Try(slots.stateSlot8);
        Try(slots.stateSlot2);
        Try(slots.stateSlot3);
        Try(slots.stateSlot4);
        Try(slots.restSlot);
    }
}

// Thrown on by a catcher: placed at the relaunch point, in the play plane.
public class RelaunchState : BodyMotionState
{
    public override void TryActivate()
    {
        if (Body.relaunchRequested)
            Activate();
    }

    public override void OnEnter()
    {
        Vector3 p = Body.relaunchPosition;
        p.z = 0.0f;
        transform.position = p;
        Body.body.position = p;
        Body.body.velocity = Body.relaunchVelocity;
    }

    public override void OnStep()
    {
        Try(States.flightSlot);
        Try(States.restSlot);
    }
}

// At rest on the ground, blinking now and then.
public class IdleState : BodyMotionState
{
    public bool eyesClosed;
    public float blinkTime;

    public override void TryActivate()
    {
        if (Body.IsResting())
            Activate();
    }

    public override void OnEnter()
    {
        Actor.PlayIdle();
    }

    public override void OnStep()
    {
        BlinkStep(Time.time);
        Try(States.stateSlot2);
        Try(States.stateSlot3);
    }

    public override void OnExit()
    {
        Actor.ShowPose1();
    }

    // Eyes open for 1.5 to 2 s, closed for 0.2 s.
    void BlinkStep(float now)
    {
        if (!eyesClosed && now - blinkTime > 2.0f)
        {
            eyesClosed = true;
            blinkTime = now;
            Actor.ShowPose2();
        }
        if (eyesClosed && now - blinkTime > 0.2f)
        {
            eyesClosed = false;
            blinkTime = now - Random.Range(0.0f, 0.5f);
            Actor.ShowPose1();
        }
    }
}
