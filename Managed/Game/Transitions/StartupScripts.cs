using System.Collections;
using KestromEngine;

// Drops a named empty marker at its position every interval, under one container.
public class PathRecorder : MonoBehaviour
{
    public GameObject container;
    public string namePrefix = "Waypoint ";
    public float interval = 0.2f;
    public int counter;

    [Unbuilt("6.109")]
    void Start() { }

    [Unbuilt("6.109")]
    IEnumerator Record() { yield break; }
}

// At the start of the first scene, starts play in the saved world.
public class WorldTransitionOnStart : MonoBehaviour
{
    void Start()
    {
        TransitionManager manager = TransitionManager.Instance;
        if (manager != null && manager.JustStarted())
            manager.Run(new WorldTransitionStep(PlayerProgress.Instance.GetSavedLevel()));
    }
}

// Reads the transition manager's just-started flag; nothing depends on it.
public class StartCheck : MonoBehaviour
{
    [Unbuilt("6.109")]
    void Start() { }
}

// One frame after start, goes to the menu.
public class LevelTransitionOnStart : MonoBehaviour
{
    [Unbuilt("6.109")]
    IEnumerator Start() { yield break; }
}
