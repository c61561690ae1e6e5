using System.Collections;
using KestromEngine;

// The one two-valued player option (0 or 1) kept in player preferences;
// value 1 switches the game to its alternative pictures and texts.
public class OptionSetting : SingleInstanceBehaviour<OptionSetting>
{
    public static string key;

    public int value;

    [Unbuilt("6.147")]
    public override void Init() { }

    public int Get()
    {
        return value;
    }

    public bool IsZero()
    {
        return value == 0;
    }

    [Unbuilt("6.147")]
    public void Set(int newValue) { }

    [Unbuilt("6.147")]
    public void Toggle() { }
}

// Keeps its object only for one value of the option.
public class OptionVisibility : MonoBehaviour
{
    public int requiredValue;

    [Unbuilt("6.147")]
    void Start() { }
}

// Shows the alternative material for option value 1, once at start or by
// polling the option.
public class OptionMaterial : MonoBehaviour
{
    public Material alternativeMaterial;
    public Material startMaterial;
    public int lastValue;
    public bool watch = true;

    public void ForgetLastValue()
    {
        lastValue = 0;
    }

    [Unbuilt("6.147")]
    void Awake() { }

    [Unbuilt("6.147")]
    void Start() { }

    [Unbuilt("6.147")]
    IEnumerator PollOption() { yield break; }
}

// Replaces its sprite text by the alternative text for option value 1.
public class OptionText : MonoBehaviour
{
    public string alternativeText = "";

    [Unbuilt("6.147")]
    void Start() { }
}
