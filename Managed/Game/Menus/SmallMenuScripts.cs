using KestromEngine;

// Swings its scale 5 % about its rest scale.
public class ScalePulse : MonoBehaviour
{
    public Vector3 restScale;

    [Unbuilt("6.139")]
    void Start() { }

    [Unbuilt("6.139")]
    void Update() { }
}

// A menu element with two spare hooks.
public class PlainMenuElement : MenuElement
{
    public bool flag = true;

    public virtual void FirstHook()
    {
    }

    public virtual void SecondHook()
    {
    }
}

// A step kept in player preferences: 0 nothing yet, 1 pending, 2 done.
public class StepMarker : MonoBehaviour
{
    public static StepMarker instance;

    public string keyPrefix = "step";
    public bool loaded;
    public int state;

    [Unbuilt("6.139")]
    public static StepMarker Instance { get { return instance; } }

    [Unbuilt("6.139")]
    public void MarkPending() { }

    [Unbuilt("6.139")]
    public void Advance() { }

    [Unbuilt("6.139")]
    public void Save() { }

    [Unbuilt("6.139")]
    public void Load() { }
}
