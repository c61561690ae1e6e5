using System.Collections;
using KestromEngine;

// Turns about z at 600 degrees a second.
public class Spinner : MonoBehaviour
{
    public float angle;

    [Unbuilt("6.156")]
    void Update() { }
}

// Activates one child, chosen at random, with its descendants.
public class RandomChildActivator : MonoBehaviour
{
    [Unbuilt("6.156")]
    void Start() { }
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

    [Unbuilt("6.156")]
    void Awake() { }

    [Unbuilt("6.156")]
    public static PrefabSpawner Instance { get { return instance; } }

    [Unbuilt("6.156")]
    public Transform Spawn(Vector3 position, int index) { return null; }

    [Unbuilt("6.156")]
    public void SpawnRandom(Vector3 position, int count) { }
}

// From start, spawns one random prefab a second at its position.
public class PeriodicSpawner : MonoBehaviour
{
    [Unbuilt("6.156")]
    void Start() { }

    [Unbuilt("6.156")]
    IEnumerator SpawnForever() { yield break; }
}

// Moves its rigid body to the flying body's x while the body is higher than 2.
public class HorizontalFollower : MonoBehaviour
{
    public FlyingBody cachedBody;

    [Unbuilt("6.156")]
    void FixedUpdate() { }
}
