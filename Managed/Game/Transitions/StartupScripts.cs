using System.Collections;
using KestromEngine;

// Drops a named empty marker at its position every interval, under one
// container. Markers pile up for as long as it lives: the body models carry
// one through a run, and the game level's next load takes the markers.
public class PathRecorder : MonoBehaviour
{
    public GameObject container;
    public string namePrefix = "Waypoint ";
    public float interval = 0.2f;
    public int counter;

    void Start()
    {
        container = new GameObject(GameNames.PathRecorderContainer);
        StartCoroutine(Record());
    }

    IEnumerator Record()
    {
        while (true)
        {
            yield return new WaitForSeconds(interval);
            GameObject marker = new GameObject(namePrefix + counter.ToString(System.Globalization.CultureInfo.InvariantCulture));
            counter += 1;
            marker.transform.position = transform.position;
            marker.transform.parent = container.transform;
        }
    }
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
    void Start()
    {
        TransitionManager.Instance.JustStarted();
    }
}

// One frame after start, goes to the menu.
public class LevelTransitionOnStart : MonoBehaviour
{
    IEnumerator Start()
    {
        yield return null;
        TransitionManager.Instance.Run(new LevelTransitionStep(GameNames.SceneC));
    }
}
