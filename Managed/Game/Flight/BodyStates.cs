using KestromEngine;

// The motion states of the launched character besides the rail ride. Each
// tests its entry condition in TryActivate, acts on the rigid body and the
// actor when entered, and ends its step by trying a fixed list of slots.

// The three power states: their duration is the value of their upgrade
// group's current level, taken on entry.
public class PowerOneState : BodyMotionState
{
    public float duration = 1.0f;

    [Unbuilt("6.177")]
    public override void TryActivate() { }

    [Unbuilt("6.177")]
    public override void OnEnter() { }

    [Unbuilt("6.177")]
    public override void OnStep() { }

    [Unbuilt("6.177")]
    public override void OnExit() { }
}

public class PowerTwoState : BodyMotionState
{
    public float duration = 1.0f;

    [Unbuilt("6.177")]
    public override void TryActivate() { }

    [Unbuilt("6.177")]
    public override void OnEnter() { }

    [Unbuilt("6.177")]
    public override void OnStep() { }

    [Unbuilt("6.177")]
    public override void OnExit() { }
}

public class PowerThreeState : BodyMotionState
{
    public float duration = 1.0f;

    [Unbuilt("6.177")]
    public override void TryActivate() { }

    [Unbuilt("6.177")]
    public override void OnEnter() { }

    [Unbuilt("6.177")]
    public override void OnStep() { }

    [Unbuilt("6.177")]
    public override void OnExit() { }
}

// Hands a pending power to the power states; never current itself.
public class PowerRelayState : BodyMotionState
{
    [Unbuilt("6.177")]
    public override void TryActivate() { }
}

public class ImpulseState : BodyMotionState
{
    [Unbuilt("6.177")]
    public override void TryActivate() { }

    [Unbuilt("6.177")]
    public override void OnEnter() { }

    [Unbuilt("6.177")]
    public override void OnStep() { }

    [Unbuilt("6.177")]
    public override void OnExit() { }
}

public class BounceState : BodyMotionState
{
    [Unbuilt("6.177")]
    public override void TryActivate() { }

    [Unbuilt("6.177")]
    public override void OnEnter() { }

    [Unbuilt("6.177")]
    public override void OnStep() { }

    [Unbuilt("6.177")]
    public override void OnExit() { }
}

public class BoostState : BodyMotionState
{
    [Unbuilt("6.177")]
    public override void TryActivate() { }

    [Unbuilt("6.177")]
    public override void OnEnter() { }

    [Unbuilt("6.177")]
    public override void OnStep() { }

    [Unbuilt("6.177")]
    public override void OnExit() { }
}

public class HoldState : BodyMotionState
{
    [Unbuilt("6.177")]
    public override void TryActivate() { }

    [Unbuilt("6.177")]
    public override void OnEnter() { }

    [Unbuilt("6.177")]
    public override void OnStep() { }

    [Unbuilt("6.177")]
    public override void OnExit() { }
}

public class FreeFlightState : BodyMotionState
{
    [Unbuilt("6.177")]
    public override void TryActivate() { }

    [Unbuilt("6.177")]
    public override void OnEnter() { }

    [Unbuilt("6.177")]
    public override void OnStep() { }
}

public class ImpactState : BodyMotionState
{
    [Unbuilt("6.177")]
    public override void TryActivate() { }

    [Unbuilt("6.177")]
    public override void OnEnter() { }

    [Unbuilt("6.177")]
    public override void OnStep() { }
}

public class GroundRollState : BodyMotionState
{
    public int stepCount;

    [Unbuilt("6.177")]
    public override void TryActivate() { }

    [Unbuilt("6.177")]
    public override void OnEnter() { }

    [Unbuilt("6.177")]
    public override void OnStep() { }
}

public class RelaunchState : BodyMotionState
{
    [Unbuilt("6.177")]
    public override void TryActivate() { }

    [Unbuilt("6.177")]
    public override void OnEnter() { }

    [Unbuilt("6.177")]
    public override void OnStep() { }
}

// At rest on the ground, blinking now and then.
public class IdleState : BodyMotionState
{
    public bool eyesClosed;
    public float blinkTime;

    [Unbuilt("6.177")]
    public override void TryActivate() { }

    [Unbuilt("6.177")]
    public override void OnEnter() { }

    [Unbuilt("6.177")]
    public override void OnStep() { }

    [Unbuilt("6.177")]
    public override void OnExit() { }
}
