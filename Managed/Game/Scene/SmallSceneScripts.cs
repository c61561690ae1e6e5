using KestromEngine;

// Fits the camera of a 4:3 screen.
public class ScreenFitCamera : MonoBehaviour
{
    [Unbuilt("6.121")]
    void Start() { }
}

// Swings the object about its start position along one axis (0 x, 1 y,
// any other none) on a sine of game time.
public class Bobber : MonoBehaviour
{
    public Transform cachedTransform;
    public float phase;
    public float speed = 0.1f;
    public float amplitude = 2.0f;
    public float twoPi = 6.2831855f;
    public int axis;
    public Vector3 startPosition;

    [Unbuilt("6.121")]
    void Awake() { }

    [Unbuilt("6.121")]
    void Start() { }

    [Unbuilt("6.121")]
    public float Offset() { return 0.0f; }

    [Unbuilt("6.121")]
    void Update() { }
}

// Plays the object's clips one at a time, stepped by a key or on-screen buttons.
public class AnimationPreview : MonoBehaviour
{
    public string[] clipNames;
    public int clipCount;
    public int current;

    [Unbuilt("6.121")]
    void Start() { }

    [Unbuilt("6.121")]
    public void PlayCurrent() { }

    [Unbuilt("6.121")]
    void Update() { }

    [Unbuilt("6.121")]
    void OnGUI() { }
}

// Passes a named message on to its target, the parent object by default.
public class MessageRelay : MonoBehaviour
{
    public GameObject target;

    [Unbuilt("6.121")]
    public void Relay(string message) { }
}

// Sends one of two fixed messages to the parent object.
public class ParentMessenger : MonoBehaviour
{
    public GameObject target;

    [Unbuilt("6.121")]
    void Start() { }

    [Unbuilt("6.121")]
    public void SendFirst() { }

    [Unbuilt("6.121")]
    public void SendSecond() { }
}
