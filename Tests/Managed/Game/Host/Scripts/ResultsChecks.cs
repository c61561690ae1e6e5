using System.Globalization;
using System.Text;
using KestromEngine;

namespace GameTests
{
    // The results panel with its six counters and the tier badge, the menu
    // camera it slides from, and the run's figures it reads.
    public static class ResultsChecks
    {
        public const float MenuOrthoSize = 10.0f;

        static ResultsPanel s_Panel;
        static TierBadge s_Badge;
        static CounterDisplay s_Lone;

        // A sprite text whose font is empty: any text stands as it is given.
        public static SpriteText MakeText(string name, GameObject parent)
        {
            GameObject owner = parent != null ? Check.MakeChild(name, parent) : Check.Make(name);
            Check.Add<MeshFilter>(owner);
            Check.Add<MeshRenderer>(owner);
            SpriteText text = Check.Add<SpriteText>(owner);
            text.removeMissingChars = false;
            text.font = new BitmapFont(null);
            text.SetText("");
            // The text's own mesh goes with the test's objects.
            Check.Track(text.mesh);
            return text;
        }

        // A counter with its two texts, started as its first frame would start it.
        public static CounterDisplay MakeCounter(string name, GameObject parent)
        {
            GameObject owner = parent != null ? Check.MakeChild(name, parent) : Check.Make(name);
            MakeText(GameNames.CounterLabelChild, owner);
            MakeText(GameNames.CounterValueChild, owner);
            CounterDisplay counter = Check.Add<CounterDisplay>(owner);
            counter.OnStartHook();
            return counter;
        }

        // The menu camera of a 20-unit-high view, found through its locator.
        public static void PlaceMenuCamera()
        {
            GameObject owner = Check.Make("Menu Camera");
            Camera camera = Check.Add<Camera>(owner);
            camera.orthographicSize = MenuOrthoSize;
            MenuCamera menu = Check.Add<MenuCamera>(owner);
            menu.baseOrthoSize = MenuOrthoSize;
            Check.Add<MenuCameraLocator>(owner).menuCamera = menu;
        }

        public static TierBadge MakeBadge(GameObject parent)
        {
            GameObject owner = Check.MakeChild("Tier Badge", parent);
            Check.Add<MeshFilter>(owner);
            Check.Add<MeshRenderer>(owner);
            TierBadge badge = Check.Add<TierBadge>(owner);
            for (int tier = 0; tier < TierBadge.TierCount; ++tier)
            {
                badge.tierMeshes[tier] = NamedMesh("tier-" + tier);
                badge.altTierMeshes[tier] = NamedMesh("alt-" + tier);
            }
            return badge;
        }

        static Mesh NamedMesh(string name)
        {
            Mesh mesh = Check.Track(new Mesh());
            mesh.name = name;
            return mesh;
        }

        // The panel with the counters the names give (a name of "" is left
        // out), the badge, its ticking source and the sound bank.
        public static void PlacePanel(string[] counterNames, AudioClip opening, AudioClip tick)
        {
            AudioChecks.PlaceBank(null, tick);
            SoundBank.Instance.sound3 = opening;
            PlaceMenuCamera();
            GameObject owner = Check.Make("Results Panel");
            foreach (string name in counterNames)
            {
                if (name.Length > 0)
                    MakeCounter(name, owner);
            }
            s_Badge = MakeBadge(owner);
            Check.Add<AudioSource>(owner).volume = 0.0f;
            s_Panel = Check.Add<ResultsPanel>(owner);
            s_Panel.tierBadge = s_Badge;
        }

        public static void PlaceFullPanel(AudioClip opening, AudioClip tick)
        {
            PlacePanel(GameNames.ResultsCounterChildren, opening, tick);
        }

        public static void SetRun(float distance, float height, float speed, int hits, int coins)
        {
            RunStats stats = RunStats.Instance;
            stats.maxDistance = distance;
            stats.maxHeight = height;
            stats.maxSpeed = speed;
            stats.hits = hits;
            PlayerPrefs.SetInt(GameNames.CoinsKey, coins);
            PlayerProgress.Instance.coins = coins;
        }

        // What the run controller stores when a run has ended.
        public static void ReportRun(int distance)
        {
            PlayerProgress.Instance.ReportMainRun(distance);
        }

        public static void Show()
        {
            s_Panel.Show();
        }

        static string Text(float value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }

        // "<y> <x>": the panel's local position.
        public static string PanelPosition()
        {
            Vector3 at = s_Panel.transform.localPosition;
            return Text(at.y) + " " + Text(at.x) + " " + Text(at.z);
        }

        // The six counters' values, then each one's texts shown (1) or hidden (0).
        public static string Counters()
        {
            StringBuilder values = new StringBuilder();
            StringBuilder shown = new StringBuilder();
            foreach (CounterDisplay counter in s_Panel.counters)
            {
                string text = counter.valueText.Text;
                values.Append(text.Length == 0 ? "-" : text).Append(' ');
                shown.Append(counter.valueText.renderer.enabled && counter.labelText.renderer.enabled ? '1' : '0');
            }
            return values.ToString() + shown;
        }

        // "<pitch> <instance ID> <clip>" of the ticking source (scripts cannot read its loop flag).
        public static string Tick()
        {
            AudioSource source = s_Panel.audio;
            string clip = source.clip == null ? "none" : source.clip == SoundBank.Instance.sound6 ? "sound6" : "other";
            return Text(source.pitch) + " " + source.GetInstanceID() + " " + clip;
        }

        // "<mesh> <scale x>" of the badge.
        public static string Badge()
        {
            Mesh shown = s_Badge.GetComponent<MeshFilter>().sharedMesh;
            return (shown == null ? "none" : shown.name) + " " + Text(s_Badge.transform.localScale.x);
        }

        public static void ShowTier(float score, float stampTime)
        {
            s_Badge.ShowTier(score, stampTime);
        }

        public static void PlaceBadge()
        {
            s_Badge = MakeBadge(Check.Make("Badge Holder"));
        }

        public static void PlaceLoneCounter()
        {
            s_Lone = MakeCounter("Lone Counter", null);
        }

        public static void CountLone(int target, float duration)
        {
            s_Lone.CountTo(target, duration);
        }

        public static string Lone()
        {
            return s_Lone.value + " " + s_Lone.valueText.Text;
        }
    }
}
