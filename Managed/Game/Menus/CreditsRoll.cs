using KestromEngine;

// The credits screen: builds a column of titled sections and single lines
// out of two text prefabs, each text picked from its pair by the display
// option, scrolls it upwards, and leaves for the menu on a touch after the
// first two seconds.
public class CreditsRoll : MonoBehaviour
{
    public const float TouchGraceSeconds = 2.0f;
    public const float FadeSeconds = 0.5f;
    // The column's top sits this far below its parent.
    public const float ColumnTop = -12.0f;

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

    // The display option as it was at start: the texts keep that choice.
    [System.NonSerialized] bool m_Alternative;

    string Pick(string firstText, string secondText)
    {
        return m_Alternative ? secondText : firstText;
    }

    static Vector3 Uniform(float scale)
    {
        return new Vector3(scale, scale, scale);
    }

    Transform MakeText(Transform prefab, string text)
    {
        Transform made = (Transform)Instantiate(prefab, Vector3.zero, Quaternion.identity);
        made.GetComponent<SpriteText>().SetText(text);
        return made;
    }

    public Transform MakeLine(string firstText, string secondText)
    {
        Transform line = (Transform)Instantiate(linePrefab, Vector3.zero, Quaternion.identity);
        line.gameObject.AddComponent(typeof(BoundsCache));
        line.GetComponent<SpriteText>().SetText(Pick(firstText, secondText));
        line.localPosition = Vector3.zero;
        line.localScale = Uniform(lineScale);
        return line;
    }

    public Transform MakeSection(string firstText, string secondText, string[] names)
    {
        GameObject section = new GameObject(GameNames.CreditsSectionPrefix + firstText);
        section.AddComponent(typeof(BoundsCache));
        Transform own = section.transform;
        own.localPosition = Vector3.zero;

        Transform title = MakeText(titlePrefab, Pick(firstText, secondText));
        title.parent = own;
        title.localPosition = Vector3.zero;
        title.localScale = Uniform(titleScale);

        Transform holder = new GameObject(GameNames.CreditsNamesHolder).transform;
        holder.parent = own;
        holder.localPosition = new Vector3(0.0f, -namesOffset, 0.0f);
        for (int i = 0; i < names.Length; ++i)
        {
            Transform name = MakeText(titlePrefab, names[i]);
            name.parent = holder;
            name.localPosition = new Vector3(0.0f, -i * nameSpacing, 0.0f);
            name.localScale = Uniform(nameScale);
        }
        return own;
    }

    public Transform MakeSection(string firstText, string secondText)
    {
        return MakeSection(firstText, secondText, new string[0]);
    }

    // Top to bottom, each entry as tall as its rendered bounds, with the gap after it.
    public Transform Stack(Transform[] entries)
    {
        Transform stacked = new GameObject(GameNames.CreditsColumn).transform;
        stacked.localPosition = new Vector3(0.0f, ColumnTop, 0.0f);
        float y = 0.0f;
        foreach (Transform entry in entries)
        {
            entry.parent = stacked;
            entry.localPosition = new Vector3(0.0f, y, 0.0f);
            y -= entry.GetComponent<BoundsCache>().GetRenderBounds().size.y + sectionGap;
        }
        return stacked;
    }

    void Start()
    {
        startTime = Time.timeSinceLevelLoad;
        m_Alternative = OptionSetting.Instance.Get() != 0;
        column = Stack(CreditsTexts.MakeEntries(this));
        ScreenFader.Instance.FadeIn(FadeSeconds);
    }

    void Update()
    {
        if (!leaving && Time.timeSinceLevelLoad >= startTime + TouchGraceSeconds && AnyTouch())
        {
            leaving = true;
            TransitionManager.Instance.Run(new LevelTransitionStep(GameNames.SceneC));
        }
        Vector3 at = column.localPosition;
        column.localPosition = new Vector3(0.0f, at.y + scrollSpeed * Time.deltaTime, 0.0f);
    }

    static bool AnyTouch()
    {
        TouchInputManager touches = TouchInputManager.Instance;
        return touches != null && touches.HasTouches();
    }
}

// The credits' own texts: seventeen entries, each a pair by the display
// option where the two differ. One name appears in three sections.
public static class CreditsTexts
{
    public const int EntryCount = 17;
    const string SharedName = "Mira Tallow";

    public static Transform[] MakeEntries(CreditsRoll roll)
    {
        return new Transform[] {
            roll.MakeSection("Inkfall", "Inkfall"),
            roll.MakeSection("Made by", "Created by", new[] { SharedName }),
            roll.MakeSection("Design", "Design", new[] { "Oren Vask" }),
            roll.MakeSection("Programming", "Code", new[] { "Ilse Marrow", SharedName }),
            roll.MakeSection("Art", "Pictures", new[] { SharedName, "Pell Quorin" }),
            roll.MakeSection("Music", "Tunes", new[] { "Dagny Flute", "Arlo Benn" }),
            roll.MakeSection("Sound", "Noises", new[] { "Teodor Hale" }),
            roll.MakeSection("Thanks", "Thanks"),
            roll.MakeSection("Testing", "Play testing", new[] { "Runa Pike" }),
            roll.MakeSection("Writing", "Words", new[] { "Cassel Inge" }),
            roll.MakeSection("Levels", "Worlds", new[] { "Yorik Dane" }),
            roll.MakeSection("Characters", "Cast", new[] { "Nell Barrow" }),
            roll.MakeSection("Support", "Help", new[] { "Otto Sarn" }),
            roll.MakeSection("Friends", "Family", new[] {
                "Lia Fenn", "Bram Oska", "Tove Lind", "Ezra Colt", "Mae Ruston", "Piet Aldo", "Wren Sato" }),
            roll.MakeLine("Thank you for playing", "Thanks for playing"),
            roll.MakeLine("See you again", "Come back soon"),
            roll.MakeLine("", "The end"),
        };
    }
}
