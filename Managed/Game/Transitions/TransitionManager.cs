using System.Collections;
using KestromEngine;

// Every change of screen: runs the leaving routines of the current step,
// then the arriving routines of the new one, one after the other. One
// manager lives for the whole process.
public class TransitionManager : MonoBehaviour
{
    public static TransitionManager instance;

    public TransitionStep current;
    public bool busy;
    public bool awakened;
    // Set when the manager wakes, cleared when a transition starts running.
    public bool justStarted;

    [Unbuilt("6.145")]
    public static TransitionManager Instance { get { return instance; } }

    [Unbuilt("6.145")]
    void Awake() { }

    [Unbuilt("6.145")]
    public void Run(TransitionStep step) { }

    public bool IsBusy() { return busy; }
    public TransitionStep Current() { return current; }
    public bool JustStarted() { return justStarted; }
    public void SetJustStarted(bool value) { justStarted = value; }

    [Unbuilt("6.145")]
    public static bool IsOldDevice() { return false; }

    [Unbuilt("6.145")]
    IEnumerator Sequence(IEnumerator[] leaving, IEnumerator[] arriving) { yield break; }

    [Unbuilt("6.145")]
    public static IEnumerator WaitWhileLoading() { yield break; }
}

// A screen to go to: leaving waits one frame, arriving does nothing.
public class TransitionStep
{
    public virtual IEnumerator[] EnterRoutines()
    {
        return new IEnumerator[0];
    }

    public virtual IEnumerator[] ExitRoutines()
    {
        return new IEnumerator[] { MainRoutine() };
    }

    public virtual IEnumerator MainRoutine()
    {
        yield return 0;
    }
}

// Goes to one named level, through the loading level after a fade.
public class LevelTransitionStep : TransitionStep
{
    public string levelName;

    public LevelTransitionStep(string levelName)
    {
        this.levelName = levelName;
    }

    public override IEnumerator[] EnterRoutines()
    {
        return new IEnumerator[] { LoadRoutine() };
    }

    [Unbuilt("6.145")]
    public override IEnumerator MainRoutine() { yield break; }

    [Unbuilt("6.145")]
    public IEnumerator LoadRoutine() { yield break; }
}

// Starts play in one of the worlds by loading the play levels one after another.
public class WorldTransitionStep : TransitionStep
{
    public int worldIndex;

    public WorldTransitionStep(int worldIndex)
    {
        this.worldIndex = worldIndex;
    }

    public int GetWorldIndex()
    {
        return worldIndex;
    }

    public override IEnumerator[] EnterRoutines()
    {
        return new IEnumerator[] { PlayRoutine() };
    }

    [Unbuilt("6.145")]
    public override IEnumerator MainRoutine() { yield break; }

    [Unbuilt("6.145")]
    public IEnumerator PlayRoutine() { yield break; }
}
