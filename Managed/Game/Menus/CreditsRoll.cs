using KestromEngine;

// The credits screen: builds a column of titled sections and single lines
// out of two text prefabs, each text picked from its pair by the display
// option, scrolls it upwards, and leaves for the menu on a touch after the
// first two seconds.
public class CreditsRoll : MonoBehaviour
{
    public Transform titlePrefab;
    public Transform linePrefab;
    public Transform column;
    public float sectionGap;
    public float namesOffset;
    public float titleScale;
    public float nameSpacing;
    public float nameScale;
    public float lineScale;
    public float scrollSpeed;
    public float startTime;
    public bool leaving;

    [Unbuilt("6.106")]
    public Transform MakeLine(string firstText, string secondText) { return null; }

    [Unbuilt("6.106")]
    public Transform MakeSection(string firstText, string secondText, string[] names) { return null; }

    [Unbuilt("6.106")]
    public Transform MakeSection(string firstText, string secondText) { return null; }

    [Unbuilt("6.106")]
    public Transform Stack(Transform[] entries) { return null; }

    [Unbuilt("6.106")]
    void Start() { }

    [Unbuilt("6.106")]
    void Update() { }
}
