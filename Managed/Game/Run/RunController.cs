using System.Collections;
using KestromEngine;

// Finds the scene's play camera and, once the play levels are loaded,
// removes the loading screen, fades in and starts the run.
public class LevelStart : SingleInstanceBehaviour<LevelStart>
{
    public FollowCamera followCamera;
    public bool started;

    const float FadeSeconds = 0.4f;

    // The camera with the play camera's tag, looked up until it is found.
    public FollowCamera GetFollowCamera()
    {
        if (followCamera == null)
        {
            GameObject found = GameObject.FindWithTag(GameNames.PlayCameraTag);
            if (found != null)
                followCamera = found.GetComponent<FollowCamera>();
        }
        return followCamera;
    }

    // Called by the world transition once the play levels are in.
    public void BeginPlay()
    {
        Destroy(GameObject.Find(GameNames.LoadingPlaceholder));
        ScreenFader.Instance.FadeIn(FadeSeconds);
        RunController.Instance.StartRun();
        started = true;
    }

    public bool IsStarted()
    {
        return started;
    }
}

// The numbers the progress keeps for the model, world and launcher index
// lists; a stored number outside its list (a damaged or older store) is 0.
public static class StoredChoice
{
    public static int InRange(int number, int count)
    {
        if (number >= 0 && number < count)
            return number;
        GameEnvironment.LogError(GameNames.StoredNumberOutOfRange + number);
        return 0;
    }

    public static WorldItem World()
    {
        return (WorldItem)InRange(PlayerProgress.Instance.GetSavedLevel(), GameTables.ItemsA.Length);
    }
}

// One run: the selected launcher runs up and kicks the flying body, the
// body flies until it stops or drops behind the camera, then the scores go
// out and the results panel counts up.
public class RunController : SingleInstanceBehaviour<RunController>
{
    public Actor launcher;
    public FlyingBody body;
    // Puts ink ahead of the flying body.
    public InkLane spawner;
    public float startX;
    // Set to startX by StartRun, so a body that starts left of 0 reads 0 unmoved.
    public float maxX;
    public bool launched;
    public bool ended;
    // The distance achievement is no longer tested after the first hard impact.
    public bool distanceCheckClosed;

    int m_Launcher;

    const int RunUpSteps = 20;
    const float RunUpGap = 3.0f;
    const float FadeSeconds = 0.4f;
    const int KickLabel = 11;
    const float DegreesToRadians = 0.017453292f;
    const float AchievementSpeed = 80.0f;
    const float AchievementHeight = 100.0f;
    const int AchievementDistance = 1000;

    static readonly WaitForSeconds s_GestureWait = new WaitForSeconds(0.8f);
    static readonly WaitForSeconds s_KickWait = new WaitForSeconds(0.5f);
    static readonly WaitForSeconds s_LostCueWait = new WaitForSeconds(0.3f);
    static readonly WaitForSeconds s_LostEffectWait = new WaitForSeconds(0.5f);
    static readonly WaitForSeconds s_EndWait = new WaitForSeconds(1.0f);

    public FlyingBody GetBody()
    {
        return body;
    }

    public void StartRun()
    {
        m_Launcher = StoredChoice.InRange(PlayerProgress.Instance.GetCounterB(), GameNames.LauncherObjects.Length);
        GameAnalytics.Instance.logChoiceC((LauncherItem)m_Launcher);
        SelectLauncher(m_Launcher);
        FindRunParts();
        launched = false;
        ended = false;
        int offsetX = GameEnvironment.RandomInt(0, 1000);
        int offsetY = GameEnvironment.RandomInt(0, 1000);
        SimplexNoise.SetOffset(offsetX, offsetY);
        if (body == null || launcher == null)
        {
            GameEnvironment.LogError(GameNames.RunWithoutParts);
            return;
        }
        startX = body.GetPosition().x;
        maxX = startX;
        InkMeter.Instance.Hide();
        GameAnalytics.Instance.logChoiceA(StoredChoice.World());
        StartCoroutine(RunRoutine());
    }

    // The kind's launcher runs; the other two leave the scene.
    void SelectLauncher(int kind)
    {
        for (int i = 0; i < GameNames.LauncherObjects.Length; ++i)
        {
            GameObject found = GameObject.Find(GameNames.LauncherObjects[i]);
            if (found == null)
                continue;
            if (i == kind)
                launcher = found.GetComponent<Actor>();
            else
                found.SetActiveRecursively(false);
        }
    }

    // The body is the spawned model; the lanes have a level of their own,
    // so the ink lane is found by name.
    void FindRunParts()
    {
        if (SelectedModelSpawner.HasInstance)
        {
            GameObject model = SelectedModelSpawner.Instance.GetSpawnedModel();
            if (model != null)
                body = model.GetComponent<FlyingBody>();
        }
        GameObject lane = GameObject.Find(GameNames.InkLaneObject);
        if (lane != null)
            spawner = lane.GetComponent<InkLane>();
    }

    public int GetDistance()
    {
        return Mathf.RoundToInt(maxX - startX);
    }

    public bool IsTapping()
    {
        TouchInputManager touches = TouchInputManager.Instance;
        return (touches != null && touches.HasTouches()) || Input.GetKey(KeyCode.Space);
    }

    public bool IsRunOver()
    {
        if (!launched)
            return false;
        return body.IsStopped() || IsBodyPastLeft();
    }

    bool IsBodyPastLeft()
    {
        FollowCamera view = LevelStart.Instance.GetFollowCamera();
        return view != null && view.IsPastLeft(body.GetPosition());
    }

    public bool IsLaunched()
    {
        return launched;
    }

    public bool IsEnded()
    {
        return ended;
    }

    IEnumerator RunRoutine()
    {
        FollowCamera view = LevelStart.Instance.GetFollowCamera();
        if (view != null)
            view.Follow(body.transform, 0.0f);
        ScreenFader.Instance.FadeIn(FadeSeconds);
        launched = false;
        ended = false;
        yield return CachedWaits.FixedStep;

        PlayJournal.Note("run waits for its tap");
        while (!IsTapping())
            yield return CachedWaits.FixedStep;
        PlayJournal.Note("run tapped");

        launcher.GestureThenIdleB();
        SoundCues.Instance.PlayCue14(m_Launcher);
        yield return s_GestureWait;

        // The last step is at t = 0.95: the launcher never quite reaches b.
        Transform runner = launcher.transform;
        float a = runner.position.x;
        float b = body.GetPosition().x - RunUpGap;
        launcher.PlayRun();
        for (int i = 0; i < RunUpSteps; ++i)
        {
            runner.position = new Vector3(InterpolationMath.HermiteEase(a, b, (float)i / RunUpSteps), 0.0f, 0.0f);
            yield return CachedWaits.FixedStep;
        }

        Kick();
        yield return s_KickWait;

        launched = true;
        PlayJournal.Note("run launched");
        InkMeter.Instance.Show();
        while (!IsRunOver())
        {
            CheckFlightAchievements();
            yield return CachedWaits.FixedStep;
        }

        if (IsBodyPastLeft())
        {
            Vector3 lostPosition = body.GetPosition();
            SoundCues.Instance.PlayCue04();
            yield return s_LostCueWait;
            EffectSpawner.Instance.PlaySingle20(lostPosition);
            yield return s_LostEffectWait;
        }

        ended = true;
        int distance = GetDistance();
        PlayerProgress.Instance.ReportMainRun(distance);
        AchievementManager.Instance.ReportScoreBoard0(distance);
        GameAnalytics.Instance.logChoiceB(StoredChoice.World());
        yield return s_EndWait;

        body.gameObject.SetActiveRecursively(false);
        ResultsPanel.Instance.Show();
    }

    // The launch: 45-50 units a second, 30-40 degrees up, drawn in that order.
    void Kick()
    {
        launcher.PlayKick();
        launcher.BigImpact();
        Vector3 at = body.GetPosition();
        SoundCues.Instance.PlayCue03(at);
        SoundCues.Instance.PlayCue15(at);
        FloatingLabels.Instance.ShowAtBody(KickLabel);
        float speed = GameEnvironment.RandomFloat(45.0f, 50.0f);
        float angle = GameEnvironment.RandomFloat(30.0f, 40.0f) * DegreesToRadians;
        body.boostRequested = true;
        body.boostVector = new Vector3(speed * Mathf.Cos(angle), speed * Mathf.Sin(angle), 0.0f);
    }

    void CheckFlightAchievements()
    {
        if (body.GetVelocity().x + 1.0f > AchievementSpeed)
            AchievementManager.Instance.UnlockAchievement0();
        if (body.GetPosition().y > AchievementHeight)
            AchievementManager.Instance.UnlockAchievement7();
        if (!distanceCheckClosed)
        {
            if (GetDistance() > AchievementDistance)
                AchievementManager.Instance.UnlockAchievement5();
            distanceCheckClosed = body.hardImpact;
        }
    }

    void Update()
    {
        if (body == null || !LevelStart.Instance.IsStarted())
            return;
        Vector3 p = body.GetPosition();
        if (p.x >= maxX)
            maxX = p.x;
        RunStats stats = RunStats.Instance;
        stats.RecordDistance(maxX - startX);
        stats.RecordHeight(p.y);
        Rigidbody physics = body.rigidbody;
        if (physics != null)
            stats.RecordSpeed(physics.velocity.magnitude);
    }
}

// The run's maxima and the ink drops collected, read by the results panel.
public class RunStats : SingleInstanceBehaviour<RunStats>
{
    const int HitsForAchievement = 150;

    public object refA;
    public object refB;
    public int combo;
    public int bestCombo;
    public int hits;
    public float maxSpeed;
    public float maxHeight;
    public float maxDistance;

    public void Init(object a, object b)
    {
        refA = a;
        refB = b;
    }

    public object GetRefA() { return refA; }
    public object GetRefB() { return refB; }

    public void AddCombo()
    {
        combo += 1;
        bestCombo = Mathf.Max(combo, bestCombo);
    }

    public void ResetCombo()
    {
        combo = 0;
    }

    public int GetCombo() { return combo; }

    // From the 150th hit on, every hit unlocks the collector's achievement
    // (the achievement manager reports it once).
    public void AddHit()
    {
        hits += 1;
        if (hits >= HitsForAchievement)
            AchievementManager.Instance.UnlockAchievement1();
    }

    public int GetHits() { return hits; }

    public void RecordSpeed(float value)
    {
        maxSpeed = Mathf.Max(maxSpeed, value);
    }

    public void RecordHeight(float value)
    {
        maxHeight = Mathf.Max(maxHeight, value);
    }

    public void RecordDistance(float value)
    {
        maxDistance = Mathf.Max(maxDistance, value);
    }

    public float GetMaxSpeed() { return maxSpeed; }
    public float GetMaxHeight() { return maxHeight; }
    public float GetMaxDistance() { return maxDistance; }
}
