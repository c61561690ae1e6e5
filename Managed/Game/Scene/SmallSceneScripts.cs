using System.Globalization;
using KestromEngine;

// Fits the camera of a 4:3 screen.
public class ScreenFitCamera : MonoBehaviour
{
    // The float nearest 4/3: only that exact ratio is fitted.
    public const float FourByThree = 1.3333334f;
    public const float FittedSize = 11.25f;

    void Start()
    {
        float aspect = (float)Screen.width / (float)Screen.height;
        if (aspect == FourByThree)
            camera.orthographicSize = FittedSize;
    }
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

    void Awake()
    {
        cachedTransform = transform;
    }

    void Start()
    {
        startPosition = cachedTransform.position;
    }

    public float Offset()
    {
        return Mathf.Sin((Time.time + phase) * speed * twoPi) * amplitude;
    }

    // Any other axis pins the object at its start.
    void Update()
    {
        Vector3 position = startPosition;
        if (axis == 0)
            position.x += Offset();
        else if (axis == 1)
            position.y += Offset();
        cachedTransform.position = position;
    }
}

// Plays the object's clips one at a time, stepped by a key or on-screen buttons.
public class AnimationPreview : MonoBehaviour
{
    public string[] clipNames;
    public int clipCount;
    public int current;

    public const float CrossFadeSeconds = 0.1f;
    public const int LoopWrapMode = 2;
    const float ButtonWidth = 80.0f;
    const float ButtonHeight = 30.0f;
    const float ButtonTop = 20.0f;

    void Start()
    {
        Animation clips = animation;
        clipCount = clips.GetClipCount();
        clipNames = new string[clipCount];
        int index = 0;
        foreach (AnimationState state in clips)
        {
            if (index < clipCount)
                clipNames[index++] = state.name;
        }
    }

    public void PlayCurrent()
    {
        string clip = clipNames[current];
        animation[clip].wrapMode = (WrapMode)LoopWrapMode;
        animation.CrossFade(clip, CrossFadeSeconds);
    }

    void Update()
    {
        if (clipCount > 0 && Input.GetKeyDown(GameNames.PreviewNextKey))
            Step(1);
    }

    // By one clip either way, wrapping at both ends; with one clip it replays it.
    public void Step(int by)
    {
        current = ((current + by) % clipCount + clipCount) % clipCount;
        PlayCurrent();
    }

    void OnGUI()
    {
        if (clipCount <= 0)
            return;
        float width = Screen.width;
        if (GUI.Button(ButtonAt(0.5f * width), clipNames[current]))
            PlayCurrent();
        if (GUI.Button(ButtonAt(0.3f * width), GameNames.PreviewBackText))
            Step(-1);
        if (GUI.Button(ButtonAt(0.7f * width), GameNames.PreviewForwardText))
            Step(1);
        foreach (AnimationState state in animation)
        {
            if (state.time > 0.0f)
                GameEnvironment.Log(GameNames.PreviewStateLine + state.name + " " +
                                    (state.time % state.length).ToString(CultureInfo.InvariantCulture));
        }
    }

    static Rect ButtonAt(float centreX)
    {
        return new Rect(centreX - 0.5f * ButtonWidth, ButtonTop, ButtonWidth, ButtonHeight);
    }
}

// Passes a named message on to its target, the parent object by default.
public class MessageRelay : MonoBehaviour
{
    public GameObject target;

    // A receiver is required: a message nobody takes is logged.
    public void Relay(string message)
    {
        if (target == null)
            target = transform.parent.gameObject;
        target.SendMessage(message, null, SendMessageOptions.RequireReceiver);
    }
}

// Sends one of two fixed messages to the parent object.
public class ParentMessenger : MonoBehaviour
{
    public GameObject target;

    void Start()
    {
        target = transform.parent.gameObject;
    }

    public void SendFirst()
    {
        target.SendMessage(GameNames.ParentFirstMessage);
    }

    public void SendSecond()
    {
        target.SendMessage(GameNames.ParentSecondMessage);
    }
}
