using System.Collections;
using KestromEngine;

// Turns about z at 600 degrees a second, the negative way round.
public class Spinner : MonoBehaviour
{
    const float DegreesPerSecond = 600.0f;

    public float angle;

    void Update()
    {
        angle -= DegreesPerSecond * Time.deltaTime;
        transform.localRotation = Quaternion.Euler(0.0f, 0.0f, angle);
    }
}

// Activates one child, chosen at random, with its descendants; the others
// keep their state.
public class RandomChildActivator : MonoBehaviour
{
    void Start()
    {
        Transform own = transform;
        int count = own.childCount;
        int chosen = Random.Range(0, count);
        if (chosen < count)
            own.GetChild(chosen).gameObject.SetActiveRecursively(true);
    }
}

// Two values set in the scene; nothing reads the first.
public class ValueHolder : MonoBehaviour
{
    public int first;
    public float second;

    public float GetSecond()
    {
        return second;
    }
}

// Spawns its prefabs for the periodic spawners; the last to wake is the one.
public class PrefabSpawner : MonoBehaviour
{
    public static PrefabSpawner instance;

    public Transform[] prefabs;

    void Awake()
    {
        instance = this;
    }

    // None, logged, before any spawner woke.
    public static PrefabSpawner Instance
    {
        get
        {
            if (instance == null)
                GameEnvironment.LogError(GameNames.NoPrefabSpawner);
            return instance;
        }
    }

    // A missing prefab is logged and spawns nothing.
    public Transform Spawn(Vector3 position, int index)
    {
        Transform prefab = prefabs != null && index >= 0 && index < prefabs.Length ? prefabs[index] : null;
        if (prefab == null)
        {
            GameEnvironment.LogError("The prefab spawner has no prefab " + index + ".");
            return null;
        }
        return (Transform)Object.Instantiate(prefab, position, Quaternion.identity);
    }

    public void SpawnRandom(Vector3 position, int count)
    {
        if (prefabs == null || prefabs.Length == 0)
        {
            GameEnvironment.LogError("The prefab spawner has no prefabs.");
            return;
        }
        for (int i = 0; i < count; ++i)
            Spawn(position, Random.Range(0, prefabs.Length));
    }
}

// From start, spawns one random prefab a second at its position. Without a
// prefab spawner the first spawn fails on none and the routine ends.
public class PeriodicSpawner : MonoBehaviour
{
    static readonly WaitForSeconds s_Period = new WaitForSeconds(1.0f);

    void Start()
    {
        StartCoroutine(SpawnForever());
    }

    IEnumerator SpawnForever()
    {
        while (true)
        {
            PrefabSpawner.Instance.SpawnRandom(transform.position, 1);
            yield return s_Period;
        }
    }
}

// Moves its rigid body to the flying body's x while the body is higher
// than 2. The body is looked up until a run holds one.
public class HorizontalFollower : MonoBehaviour
{
    const float LowestFollowedHeight = 2.0f;

    public FlyingBody cachedBody;

    void FixedUpdate()
    {
        if (!LevelStart.Instance.IsStarted())
            return;
        if (cachedBody == null)
            cachedBody = RunController.Instance.body;
        if (cachedBody == null)
            return;
        Rigidbody own = rigidbody;
        Vector3 rp = own.position;
        Vector3 bp = cachedBody.GetPosition();
        if (bp.y > LowestFollowedHeight)
            own.MovePosition(new Vector3(bp.x, rp.y, rp.z));
    }
}
