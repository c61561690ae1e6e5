using KestromEngine;

// Swings its scale 5 % about its rest scale.
public class ScalePulse : MonoBehaviour
{
    public const float Amount = 0.05f;
    public const float Speed = 6.0f;

    public Vector3 restScale;

    void Start()
    {
        restScale = transform.localScale;
    }

    void Update()
    {
        transform.localScale = restScale * (1.0f + Mathf.Sin(Speed * Time.time) * Amount);
    }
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

    public const int Nothing = 0;
    public const int Pending = 1;
    public const int Done = 2;

    public string keyPrefix = GameNames.StepMarkerPrefix;
    public bool loaded;
    public int state;

    public static StepMarker Instance
    {
        get
        {
            if (instance == null)
                instance = new GameObject(GameNames.StepMarkerObject).AddComponent<StepMarker>();
            return instance;
        }
    }

    string Key { get { return keyPrefix + GameNames.StepMarkerSuffix; } }

    // Goes by the state in memory, not the stored one.
    public void MarkPending()
    {
        if (state != Nothing)
            return;
        state = Pending;
        Save();
    }

    public void Advance()
    {
        if (!loaded)
        {
            Load();
            loaded = true;
        }
        if (state != Pending)
            return;
        if (Application.isEditor)
            GameEnvironment.Log(GameNames.StepMarkerDoneLine);
        state = Done;
        Save();
    }

    public void Save()
    {
        PlayerPrefs.SetInt(Key, state);
    }

    public void Load()
    {
        state = PlayerPrefs.GetInt(Key, Nothing);
    }
}
