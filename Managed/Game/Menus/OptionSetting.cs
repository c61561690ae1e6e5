using System.Collections;
using KestromEngine;

// The one two-valued player option (0 or 1) kept in player preferences;
// value 1 switches the game to its alternative pictures and texts. The
// promotion store's mode is the same preference.
public class OptionSetting : SingleInstanceBehaviour<OptionSetting>
{
    public static string key;

    public int value;

    static OptionSetting()
    {
        key = GameNames.OptionKey;
    }

    public override void Init()
    {
        value = SavedValues.ReadIntIn(key, 0, 0, 1);
    }

    public int Get()
    {
        return value;
    }

    public bool IsZero()
    {
        return value == 0;
    }

    // An unchanged value writes nothing.
    public void Set(int newValue)
    {
        if (newValue == value)
            return;
        value = newValue;
        PlayerPrefs.SetInt(key, newValue);
    }

    public void Toggle()
    {
        Set((value + 1) % 2);
    }
}

// Keeps its object only for one value of the option; nothing brings it back.
public class OptionVisibility : MonoBehaviour
{
    public int requiredValue;

    void Start()
    {
        if (OptionSetting.Instance.value != requiredValue)
            gameObject.SetActiveRecursively(false);
    }
}

// Shows the alternative material for option value 1, once at start or by
// polling the option; with no alternative, value 1 hides the renderer.
public class OptionMaterial : MonoBehaviour
{
    public const float PollSeconds = 0.1f;

    public Material alternativeMaterial;
    public Material startMaterial;
    public int lastValue;
    public bool watch = true;

    public void ForgetLastValue()
    {
        lastValue = 0;
    }

    void Awake()
    {
        if (watch && renderer != null)
            startMaterial = renderer.material;
    }

    void Start()
    {
        if (!HasRenderer())
            return;
        if (watch)
            StartCoroutine(PollOption());
        else if (OptionSetting.Instance.value == 1)
            renderer.material = alternativeMaterial;
    }

    IEnumerator PollOption()
    {
        while (true)
        {
            int value = OptionSetting.Instance.value;
            if (value != lastValue)
            {
                lastValue = value;
                Apply(value);
            }
            yield return new WaitForSeconds(PollSeconds);
        }
    }

    void Apply(int value)
    {
        if (value == 0)
        {
            if (alternativeMaterial == null)
                renderer.enabled = true;
            renderer.material = startMaterial;
        }
        else if (value == 1)
        {
            if (alternativeMaterial == null)
                renderer.enabled = false;
            else
                renderer.material = alternativeMaterial;
        }
    }

    bool HasRenderer()
    {
        if (renderer != null)
            return true;
        GameEnvironment.LogError("\"" + name + "\" shows the option's material but has no renderer.");
        return false;
    }
}

// Replaces its sprite text by the alternative text for option value 1.
public class OptionText : MonoBehaviour
{
    public string alternativeText = GameNames.OptionAlternativeText;

    void Start()
    {
        if (OptionSetting.Instance.value != 1)
            return;
        SpriteText text = GetComponent<SpriteText>();
        if (text != null)
            text.SetText(alternativeText);
        else
            GameEnvironment.LogError("\"" + name + "\" shows the option's text but has no sprite text.");
    }
}
