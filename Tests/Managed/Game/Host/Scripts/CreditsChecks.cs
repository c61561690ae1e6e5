using System.Text;
using KestromEngine;

namespace GameTests
{
    // The credits roll over two text prefabs of a real font, and the
    // transition it leaves by.
    public static class CreditsChecks
    {
        public const float Gap = 0.5f;
        public const float ScrollSpeed = 3.0f;

        static CreditsRoll s_Roll;

        // The page's size sets the text's world size: the material shows a 100 x 100 page.
        static Transform TextPrefab(string name, TextAsset font, Material page)
        {
            GameObject prefab = Check.Make(name);
            prefab.transform.position = new Vector3(0.0f, 1000.0f, 0.0f);
            Check.Add<MeshFilter>(prefab);
            Check.Add<MeshRenderer>(prefab).sharedMaterial = page;
            SpriteText text = Check.Add<SpriteText>(prefab);
            text.fontAsset = font;
            return prefab.transform;
        }

        public static void PlaceRoll(TextAsset font, Material page)
        {
            page.mainTexture = Check.Track(new Texture2D(100, 100));
            GameObject owner = Check.Make("Credits");
            // Made inactive: the fields are set before the roll wakes.
            owner.active = false;
            s_Roll = Check.Add<CreditsRoll>(owner);
            s_Roll.titlePrefab = TextPrefab("Title Prefab", font, page);
            s_Roll.linePrefab = TextPrefab("Line Prefab", font, page);
            s_Roll.sectionGap = Gap;
            s_Roll.namesOffset = 1.5f;
            s_Roll.titleScale = 1.0f;
            s_Roll.nameSpacing = 1.2f;
            s_Roll.nameScale = 0.8f;
            s_Roll.lineScale = 0.9f;
            s_Roll.scrollSpeed = ScrollSpeed;
            owner.active = true;
        }

        // One line an entry, top to bottom: "<local y> <height> <texts, by '/'>".
        public static string Entries()
        {
            StringBuilder lines = new StringBuilder();
            foreach (Transform entry in s_Roll.column)
            {
                Bounds bounds = entry.GetComponent<BoundsCache>().GetRenderBounds();
                lines.Append(Check.Text(entry.localPosition.y)).Append(' ').Append(Check.Text(bounds.size.y)).Append(' ');
                foreach (SpriteText text in entry.GetComponentsInChildren<SpriteText>())
                    lines.Append(text.Text).Append('/');
                lines.Append('\n');
            }
            return lines.ToString();
        }

        // The column the roll built at its start goes with the test's objects.
        public static void TrackColumn()
        {
            Check.Track(s_Roll.column.gameObject);
            foreach (SpriteText text in s_Roll.column.GetComponentsInChildren<SpriteText>())
                Check.Track(text.mesh);
        }

        public static float ColumnY()
        {
            return s_Roll.column.localPosition.y;
        }

        // "<level> <step's hash>" of the transition running, or "none".
        public static string Transition()
        {
            LevelTransitionStep step = TransitionManager.Instance.Current() as LevelTransitionStep;
            return step == null ? "none" : step.levelName + " " + step.GetHashCode();
        }

        public static bool Leaving()
        {
            return s_Roll.leaving;
        }
    }
}
