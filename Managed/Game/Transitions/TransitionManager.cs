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

    // A screen change takes a few seconds of play at most (a world's levels
    // after a fade, about 45 frames). One still running after this many
    // frames of the game has lost its sequence (a level routine waiting on
    // something that never comes) and holds the next one back no more. Its
    // age is counted in frames the game ran: a trip away of any length, a
    // pause or a slow frame ages no change.
    public static int abandonAfterFrames = 900;
    // The change that holds the gate, null when none runs. Only its own
    // sequence may clear it, and an abandoned change's routines stop where
    // they are: two changes never run beside each other.
    public ScreenChange running;
    // The fingers down as a change started or put down while it ran: they
    // press nothing on the screens after it until they are lifted.
    public CarriedFingers carried = new CarriedFingers();

    // Device generations of the first two phone and touch models.
    static readonly int[] OldGenerations = { 1, 2, 4, 5 };

    // A destroyed manager counts as none: the next use makes a fresh one.
    public static TransitionManager Instance
    {
        get
        {
            if (instance == null)
            {
                GameObject holder = new GameObject(GameNames.TransitionManagerObject);
                // Its Awake registers it before AddComponent returns.
                instance = holder.AddComponent<TransitionManager>();
                DontDestroyOnLoad(holder);
            }
            return instance;
        }
    }

    // A second manager that wakes while one lives stays an ordinary,
    // unused component.
    void Awake()
    {
        justStarted = true;
        if (instance == null)
        {
            gameObject.name = GameNames.TransitionManagerObject;
            instance = this;
            DontDestroyOnLoad(gameObject);
        }
        if (!awakened)
            awakened = true;
    }

    // The current step is replaced at once, before any routine runs. One
    // screen change at a time: a second one asked for while one runs is
    // dropped (two sequences beside each other would interleave their level
    // loads and leave one screen's objects in the other). False when dropped.
    public bool Run(TransitionStep step)
    {
        if (IsRunning())
        {
            PlayJournal.Note("screen change to " + step.Describe() + " dropped: one is running");
            return false;
        }
        if (running != null)
            GameEnvironment.LogWarning("The screen change to " + running.step.Describe() + " did not finish in " +
                                       abandonAfterFrames + " frames; it is abandoned.");
        ScreenChange change = new ScreenChange(step, GameEnvironment.FrameCount());
        running = change;
        busy = true;
        // A change runs at normal speed: the leaving screen's slow motion
        // would stretch its waits, and a pause would stop them.
        Time.timeScale = 1.0f;
        FollowFingers(true);
        PlayJournal.Note("screen change to " + step.Describe());
        IEnumerator[] leaving = current != null ? current.ExitRoutines() : new IEnumerator[0];
        IEnumerator[] arriving = step.EnterRoutines();
        StartCoroutine(Sequence(change, leaving, arriving));
        current = step;
        return true;
    }

    // Whether a screen change runs, without making the manager.
    public static bool IsChanging()
    {
        return instance != null && instance.IsRunning();
    }

    // Whether the finger began on an earlier screen and is not lifted yet.
    public static bool IsCarried(int fingerId)
    {
        return instance != null && instance.carried.IsCarried(fingerId);
    }

    void Update()
    {
        bool changing = IsRunning();
        if (!changing && carried.Count == 0)
            return;
        carried.Sweep();
        FollowFingers(changing);
    }

    // While a change runs every finger down is carried; after it (or once
    // it is past its frames), only the carried ones are followed, to their
    // lifting. Off the device the mouse carries nothing.
    void FollowFingers(bool changing)
    {
        if ((int)Application.platform != TouchInputManager.DevicePlatform)
            return;
        foreach (Touch touch in Input.touches)
        {
            int phase = (int)touch.phase;
            if (phase == TouchInputManager.Ended || phase == TouchInputManager.Canceled)
                carried.Lift(touch.fingerId);
            else if (changing || (phase != TouchInputManager.Began && carried.IsCarried(touch.fingerId)))
                carried.Keep(touch.fingerId);
            else if (phase == TouchInputManager.Began)
                carried.Lift(touch.fingerId);
        }
    }

    bool IsRunning()
    {
        return running != null && running.Age() <= abandonAfterFrames;
    }

    public bool IsBusy() { return busy; }
    public TransitionStep Current() { return current; }
    public bool JustStarted() { return justStarted; }
    public void SetJustStarted(bool value) { justStarted = value; }

    public static bool IsOldDevice()
    {
        return System.Array.IndexOf(OldGenerations, iPhoneSettings.generation) >= 0;
    }

    // Each routine runs to its end before the next starts; a routine that
    // throws ends the change there.
    IEnumerator Sequence(ScreenChange change, IEnumerator[] leaving, IEnumerator[] arriving)
    {
        justStarted = false;
        foreach (IEnumerator routine in leaving)
        {
            yield return StartCoroutine(Owned(change, routine));
            if (running != change)
                yield break;
        }
        foreach (IEnumerator routine in arriving)
        {
            yield return StartCoroutine(Owned(change, routine));
            if (running != change)
                yield break;
        }
        End(change);
        PlayJournal.Note("screen ready: " + Application.loadedLevelName);
    }

    // Steps one routine of a change while the change holds the gate, passing
    // on what it waits for. An exception ends the change with an error (left
    // to the engine, it would end the routine without resuming its waiter,
    // and the gate would stay shut); an abandoned change goes no further.
    IEnumerator Owned(ScreenChange change, IEnumerator routine)
    {
        while (running == change)
        {
            bool more;
            try
            {
                more = routine.MoveNext();
            }
            catch (System.Exception failure)
            {
                GameEnvironment.LogError("The screen change to " + change.step.Describe() + " failed and ends here: " +
                                         failure);
                End(change);
                PlayJournal.Note("screen change failed: " + change.step.Describe());
                yield break;
            }
            if (!more)
                yield break;
            yield return routine.Current;
        }
    }

    // Opens the gate when the change still holds it.
    void End(ScreenChange change)
    {
        if (running != change)
            return;
        running = null;
        busy = false;
    }

    public static IEnumerator WaitWhileLoading()
    {
        while (Application.isLoadingLevel)
            yield return new WaitForFixedUpdate();
    }

    // A level load and the waits that follow it: the next step reads what
    // the level made only once it is complete.
    public static IEnumerator Load(string level, bool additive)
    {
        if (additive)
            Application.LoadLevelAdditive(level);
        else
            Application.LoadLevel(level);
        return WaitWhileLoading();
    }
}

// One run of the transition manager's sequence: where it goes and the
// frame it started.
public class ScreenChange
{
    public readonly TransitionStep step;
    public readonly int startFrame;

    public ScreenChange(TransitionStep step, int startFrame)
    {
        this.step = step;
        this.startFrame = startFrame;
    }

    public int Age()
    {
        return GameEnvironment.FrameCount() - startFrame;
    }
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

    // Where the step goes, for the log.
    public virtual string Describe()
    {
        return GetType().Name;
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

    public override string Describe()
    {
        return levelName;
    }

    public override IEnumerator[] EnterRoutines()
    {
        return new IEnumerator[] { LoadRoutine() };
    }

    public const float FadeSeconds = 0.4f;

    // Fades out, then shows the loading level over the old screen.
    public override IEnumerator MainRoutine()
    {
        ScreenFader.Instance.FadeOut(FadeSeconds);
        yield return new WaitForSeconds(FadeSeconds);
        yield return TransitionManager.Instance.StartCoroutine(TransitionManager.Load(GameNames.LoadingLevel, true));
        yield return new WaitForFixedUpdate();
    }

    // Replaces the scene by the level, then removes the loading screen,
    // which a kept object may have carried over.
    public IEnumerator LoadRoutine()
    {
        yield return TransitionManager.Instance.StartCoroutine(TransitionManager.Load(levelName, false));
        yield return new WaitForFixedUpdate();
        Object.Destroy(GameObject.Find(GameNames.LoadingRoot));
        yield return new WaitForFixedUpdate();
    }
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

    public override string Describe()
    {
        return "world " + worldIndex.ToString(System.Globalization.CultureInfo.InvariantCulture);
    }

    public override IEnumerator[] EnterRoutines()
    {
        return new IEnumerator[] { PlayRoutine() };
    }

    // The pause after each play level's load.
    public const float LoadPause = 0.2f;

    // Shows the loading level; no fade.
    public override IEnumerator MainRoutine()
    {
        yield return TransitionManager.Instance.StartCoroutine(TransitionManager.Load(GameNames.LoadingLevel, true));
        yield return new WaitForFixedUpdate();
    }

    // The play levels one after another, the world's third; an index past
    // the worlds loads no world level. Then play begins.
    public IEnumerator PlayRoutine()
    {
        TransitionManager manager = TransitionManager.Instance;
        yield return manager.StartCoroutine(TransitionManager.Load(GameNames.GameLevel, false));
        yield return new WaitForSeconds(LoadPause);
        yield return manager.StartCoroutine(TransitionManager.Load(GameNames.SecondPlayLevel, true));
        yield return new WaitForSeconds(LoadPause);
        if (worldIndex >= 0 && worldIndex < GameNames.WorldLevels.Length)
            Application.LoadLevelAdditive(GameNames.WorldLevels[worldIndex]);
        yield return manager.StartCoroutine(TransitionManager.WaitWhileLoading());
        yield return new WaitForSeconds(LoadPause);
        yield return manager.StartCoroutine(TransitionManager.Load(GameNames.FourthPlayLevel, true));
        yield return new WaitForSeconds(LoadPause);
        LevelStart.Instance.BeginPlay();
    }
}
