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

    [Unbuilt("6.176")]
    public MotionStateMachine Machine { get { return null; } }

    [Unbuilt("6.176")]
    public void Activate() { }

    [Unbuilt("6.176")]
    public void SwitchTo<T>() where T : MotionState { }

    [Unbuilt("6.176")]
    public float TimeInState() { return 0.0f; }

    [Unbuilt("6.176")]
    public bool InStateLessThan(float limit) { return false; }

    [Unbuilt("6.176")]
    public bool JustPassed(float limit) { return false; }

    [Unbuilt("6.176")]
    public bool PassedByAFrame(float limit) { return false; }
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

    [Unbuilt("6.176")]
    public void Step() { }

    [Unbuilt("6.176")]
    public void Pause() { }

    [Unbuilt("6.176")]
    public void Resume() { }

    public void SetNext(MotionState state)
    {
        next = state;
    }

    public MotionState Previous { get { return previous; } }
    public MotionState Current { get { return current; } }
    public MotionState Next { get { return next; } }

    [Unbuilt("6.176")]
    public T GetOrAdd<T>() where T : Component { return null; }

    [Unbuilt("6.176")]
    public void SwitchTo<T>() where T : MotionState { }

    [Unbuilt("6.176")]
    public float TimeInState() { return 0.0f; }

    [Unbuilt("6.176")]
    public bool InStateLessThan(float limit) { return false; }

    [Unbuilt("6.176")]
    public bool JustPassed(float limit) { return false; }

    [Unbuilt("6.176")]
    public bool PassedByAFrame(float limit) { return false; }
}

// A motion state of the launched character, with its other components
// looked up on first use.
public class BodyMotionState : MotionState
{
    public FlyingBody body;
    public Actor actor;
    public BodyMotionStates states;

    [Unbuilt("6.176")]
    public FlyingBody Body { get { return null; } }

    [Unbuilt("6.176")]
    public Actor Actor { get { return null; } }

    [Unbuilt("6.176")]
    public BodyMotionStates States { get { return null; } }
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
    [Unbuilt("6.176")]
    public void FindStates() { }
}
