using System.Collections;
using KestromEngine;

// Finds the scene's play camera and, once the play levels are loaded,
// removes the loading screen, fades in and starts the run.
public class LevelStart : SingleInstanceBehaviour<LevelStart>
{
    public FollowCamera followCamera;
    public bool started;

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

    [Unbuilt("6.134")]
    public void BeginPlay() { }

    public bool IsStarted()
    {
        return started;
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
    // Not reset by StartRun: a body that starts left of 0 counts from 0.
    public float maxX;
    public bool launched;
    public bool ended;
    // The distance achievement is no longer tested after the first hard impact.
    public bool distanceCheckClosed;

    public FlyingBody GetBody()
    {
        return body;
    }

    [Unbuilt("6.134")]
    public void StartRun() { }

    [Unbuilt("6.134")]
    public int GetDistance() { return 0; }

    [Unbuilt("6.134")]
    public bool IsTapping() { return false; }

    [Unbuilt("6.134")]
    public bool IsRunOver() { return false; }

    public bool IsLaunched()
    {
        return launched;
    }

    public bool IsEnded()
    {
        return ended;
    }

    [Unbuilt("6.134")]
    IEnumerator RunRoutine() { yield break; }

    [Unbuilt("6.134")]
    void Update() { }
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

    [Unbuilt("6.134")]
    public void AddCombo() { }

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

    [Unbuilt("6.134")]
    public void RecordSpeed(float value) { }

    [Unbuilt("6.134")]
    public void RecordHeight(float value) { }

    [Unbuilt("6.134")]
    public void RecordDistance(float value) { }

    public float GetMaxSpeed() { return maxSpeed; }
    public float GetMaxHeight() { return maxHeight; }
    public float GetMaxDistance() { return maxDistance; }
}
