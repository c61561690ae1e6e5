using KestromEngine;

// Base of a motion state of the flying body: one state component is
// current at a time and the machine on the same object steps it once per
// physics step. States ask each other to activate through TryActivate; a
// request takes effect at the start of the next step, and the last request
// of a step wins.
public class MotionState : MonoBehaviour
{
    public MotionStateMachine machine;

    public virtual void TryActivate()
    {
    }

    public virtual void OnExit()
    {
    }

    public virtual void OnStep()
    {
    }

    public virtual void OnEnter()
    {
    }

    public MotionStateMachine Machine
    {
        get
        {
            if (machine == null)
                machine = GetComponent<MotionStateMachine>();
            return machine;
        }
    }

    public void Activate()
    {
        Machine.SetNext(this);
    }

    public void SwitchTo<T>() where T : MotionState
    {
        Machine.SwitchTo<T>();
    }

    public float TimeInState()
    {
        return Machine.TimeInState();
    }

    public bool InStateLessThan(float limit)
    {
        return TimeInState() < limit;
    }

    public bool JustPassed(float limit)
    {
        return Machine.JustPassed(limit);
    }

    public bool PassedByAFrame(float limit)
    {
        return Machine.PassedByAFrame(limit);
    }
}

// Steps the current state, switches to a requested one with exit and enter
// calls, and keeps the time in state on a clock that stands still while
// paused.
public class MotionStateMachine : MonoBehaviour
{
    public MotionState previous;
    public MotionState current;
    public MotionState next;
    public float clock;
    public float lastStepTime;
    public float stateStart;
    public float pauseStart;
    public bool paused;

    // Called by the flying body once per physics step.
    public void Step()
    {
        if (paused)
            return;
        float prior = clock;
        clock = Time.time;
        lastStepTime = clock - prior;
        if (next != null)
        {
            if (current != null)
                current.OnExit();
            previous = current;
            current = next;
            next = null;
            stateStart = clock;
            current.OnEnter();
            current.OnStep();
        }
        else if (current != null)
        {
            current.OnStep();
        }
    }

    public void Pause()
    {
        paused = true;
        pauseStart = Time.time;
    }

    // Only a paused machine has a pause to take out: without one, the whole
    // game time since start-up would be added to the state's start.
    public void Resume()
    {
        if (!paused)
            return;
        paused = false;
        float pauseLength = Time.time - pauseStart;
        stateStart += pauseLength;
        clock += pauseLength;
    }

    public void SetNext(MotionState state)
    {
        next = state;
    }

    public MotionState Previous { get { return previous; } }
    public MotionState Current { get { return current; } }
    public MotionState Next { get { return next; } }

    public T GetOrAdd<T>() where T : Component
    {
        T found = GetComponent<T>();
        if (found == null)
            found = (T)gameObject.AddComponent(typeof(T));
        return found;
    }

    public void SwitchTo<T>() where T : MotionState
    {
        next = GetOrAdd<T>();
    }

    public float TimeInState()
    {
        return clock - stateStart;
    }

    public bool InStateLessThan(float limit)
    {
        return TimeInState() < limit;
    }

    // True in the one step whose advance carried the time in state to the
    // limit; a time that is not a number fails both comparisons.
    public bool JustPassed(float limit)
    {
        float t = TimeInState();
        return t >= limit && t - lastStepTime < limit;
    }

    public bool PassedByAFrame(float limit)
    {
        return TimeInState() - Time.deltaTime >= limit;
    }
}

// A motion state of the launched character, with its other components
// looked up on first use.
public class BodyMotionState : MotionState
{
    public FlyingBody body;
    public Actor actor;
    public BodyMotionStates states;

    public FlyingBody Body
    {
        get
        {
            if (body == null)
                body = GetComponent<FlyingBody>();
            return body;
        }
    }

    public Actor Actor
    {
        get
        {
            if (actor == null)
                actor = GetComponent<Actor>();
            return actor;
        }
    }

    public BodyMotionStates States
    {
        get
        {
            if (states == null)
                states = GetComponent<BodyMotionStates>();
            return states;
        }
    }

    // Asks the state in a slot to test its entry condition; a slot left
    // empty (its state missing from the object) is passed over.
    protected static void Try(MotionState slot)
    {
        if (slot != null)
            slot.TryActivate();
    }
}

// The flying body's machine with one named slot per state, so that states
// can ask each other to activate. The rest slot holds the resting state and
// the flight slot free flight.
public class BodyMotionStates : MotionStateMachine
{
    public MotionState restSlot;
    public MotionState stateSlot2;
    public MotionState stateSlot3;
    public MotionState stateSlot4;
    public MotionState flightSlot;
    public MotionState stateSlot6;
    public MotionState stateSlot7;
    public MotionState stateSlot8;
    public MotionState stateSlot9;
    public MotionState stateSlot10;
    public MotionState stateSlot11;
    public MotionState stateSlot12;
    public MotionState stateSlot13;
    public MotionState stateSlot14;

    public MotionState RestSlot { get { return restSlot; } set { restSlot = value; } }
    public MotionState StateSlot2 { get { return stateSlot2; } set { stateSlot2 = value; } }
    public MotionState StateSlot3 { get { return stateSlot3; } set { stateSlot3 = value; } }
    public MotionState StateSlot4 { get { return stateSlot4; } set { stateSlot4 = value; } }
    public MotionState FlightSlot { get { return flightSlot; } set { flightSlot = value; } }
    public MotionState StateSlot6 { get { return stateSlot6; } set { stateSlot6 = value; } }
    public MotionState StateSlot7 { get { return stateSlot7; } set { stateSlot7 = value; } }
    public MotionState StateSlot8 { get { return stateSlot8; } set { stateSlot8 = value; } }
    public MotionState StateSlot9 { get { return stateSlot9; } set { stateSlot9 = value; } }
    public MotionState StateSlot10 { get { return stateSlot10; } set { stateSlot10 = value; } }
    public MotionState StateSlot11 { get { return stateSlot11; } set { stateSlot11 = value; } }
    public MotionState StateSlot12 { get { return stateSlot12; } set { stateSlot12 = value; } }
    public MotionState StateSlot13 { get { return stateSlot13; } set { stateSlot13 = value; } }
    public MotionState StateSlot14 { get { return stateSlot14; } set { stateSlot14 = value; } }

    void Awake()
    {
        FindStates();
    }

    // Fills the slots from the object's state components, one class each.
    // No state sits in a slot that its own step tries (it would re-enter
    // every step), a boost wins over an impact of the same step, and the
    // power relay is tried last or nearly last from every moving state.
    public void FindStates()
    {
        restSlot = GetComponent<IdleState>();
        stateSlot2 = GetComponent<ImpactState>();
        stateSlot3 = GetComponent<BoostState>();
        stateSlot4 = GetComponent<BounceState>();
        flightSlot = GetComponent<FreeFlightState>();
        stateSlot6 = GetComponent<GroundRollState>();
        stateSlot7 = GetComponent<ImpulseState>();
        stateSlot8 = GetComponent<PowerRelayState>();
        stateSlot9 = GetComponent<RelaunchState>();
        stateSlot10 = GetComponent<RailRideState>();
        stateSlot14 = GetComponent<HoldState>();
        stateSlot11 = GetComponent<PowerOneState>();
        stateSlot12 = GetComponent<PowerThreeState>();
        stateSlot13 = GetComponent<PowerTwoState>();
    }
}
