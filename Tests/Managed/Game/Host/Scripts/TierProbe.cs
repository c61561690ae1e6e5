using System.Collections;
using KestromEngine;
using Object = KestromEngine.Object;

namespace GameTests
{
    // The first level of the tier bundle: one session of runs back to back,
    // one for each row of the tier table (a distance on both sides of every
    // threshold, two of them at the alternative option). Each run loads the
    // play levels through the world transition, takes the lanes away and
    // lays a ground long enough for every tier; a scripted finger taps, and
    // right after the kick the body is held and thrown on to rest at the
    // row's distance. Once the results have stamped the badge the probe
    // checks the badge's mesh, the stored best and coins, shoots the screen
    // and logs the badge's pixel; the next run starts the level again. The
    // output ends with the runs and the errors logged, a failed check among
    // them, and the probe quits.
    public class TierProbe : KeptProbe
    {
        struct Row
        {
            public int distance;
            public int option;
            public int tier;

            public Row(int distance, int option, int tier)
            {
                this.distance = distance;
                this.option = option;
                this.tier = tier;
            }
        }

        static readonly Row[] s_Rows = {
            new Row(500, 0, 6),    new Row(501, 0, 5),   new Row(1000, 0, 5),  new Row(1001, 0, 4),
            new Row(2500, 0, 4),   new Row(2501, 0, 3),  new Row(5000, 0, 3),  new Row(5001, 0, 2),
            new Row(10000, 0, 2),  new Row(10001, 0, 1), new Row(25000, 0, 1), new Row(25001, 0, 0),
            new Row(501, 1, 5),    new Row(25001, 1, 0),
        };

        const float GroundLength = 60000.0f;
        // From the run's end: the panel comes a second later, counts for 1.8 s
        // and stamps the badge in 0.15 s.
        const float ResultsSeconds = 4.5f;
        const int FingerId = 7;
        static readonly Vector2 TapPoint = new Vector2(480.0f, 320.0f);

        void Awake()
        {
            KeepAndCountErrors();
        }

        IEnumerator Start()
        {
            int[] chosen = ChosenRows();
            foreach (int i in chosen)
                yield return StartCoroutine(Play(i, s_Rows[i]));
            Debug.Log("tier probe: done, " + chosen.Length + " runs, " + errors + " errors logged");
            Application.Quit();
        }

        // The rows to play: every row, or those KESTROM_TIER_ROWS names
        // (indices, comma-separated), as a sanitizer build plays a few rows
        // that take every path of the results, each rule checked in full by
        // the plain build.
        static int[] ChosenRows()
        {
            string named = System.Environment.GetEnvironmentVariable("KESTROM_TIER_ROWS");
            if (string.IsNullOrEmpty(named))
            {
                int[] all = new int[s_Rows.Length];
                for (int i = 0; i < all.Length; ++i)
                    all[i] = i;
                return all;
            }
            string[] indices = named.Split(',');
            int[] rows = new int[indices.Length];
            for (int i = 0; i < rows.Length; ++i)
                rows[i] = int.Parse(indices[i]);
            return rows;
        }

        IEnumerator Play(int index, Row row)
        {
            OptionSetting.Instance.Set(row.option);
            RunController previous = RunController.HasInstance ? RunController.Instance : null;
            int coins = PlayerProgress.Instance.GetCoins();
            int best = PlayerProgress.Instance.GetMainAllTimeBest();
            TransitionManager.Instance.Run(new WorldTransitionStep(0));
            while (!RunController.HasInstance || RunController.Instance == previous || !LevelStart.Instance.IsStarted() ||
                   RunController.Instance.body == null)
                yield return null;
            RunController run = RunController.Instance;
            RemoveLanes();
            LayLongGround();

            Touch(TouchInputManager.Began);
            while (!run.launched)
            {
                yield return null;
                Touch(TouchInputManager.Stationary);
            }
            Touch(TouchInputManager.Ended);
            run.body.RequestHold();
            yield return CachedWaits.FixedStep;
            run.body.RequestRelaunch(new Vector3(row.distance, FlightRig.Radius, 0.0f), Vector3.zero);
            while (!run.ended)
                yield return null;
            RunStats stats = RunStats.Instance;
            int earned = ResultsPanel.CoinBonus(Mathf.RoundToInt(stats.maxDistance), Mathf.RoundToInt(stats.maxHeight),
                                                Mathf.RoundToInt(stats.maxSpeed), stats.hits);
            int distance = run.GetDistance();
            yield return new WaitForSeconds(ResultsSeconds);

            Check(index, "distance", row.distance, distance);
            Check(index, "best", Mathf.Max(best, row.distance), PlayerProgress.Instance.GetMainAllTimeBest());
            Check(index, "coins", coins + earned, PlayerProgress.Instance.GetCoins());
            Transform badge = ResultsPanel.Instance.tierBadge.transform;
            Mesh shown = badge.GetComponent<MeshFilter>().sharedMesh;
            string mesh = (row.option == 1 ? "AltTierMesh" : "TierMesh") + row.tier;
            if (shown == null || shown.name != mesh)
                Debug.LogError("tier probe: run " + index + ": the badge shows " + (shown == null ? "none" : shown.name) +
                               ", not " + mesh);
            string shot = "tier-" + index + ".png";
            Application.CaptureScreenshot(shot);
            Debug.Log("tier probe: shot " + shot + " of " + row.distance + " at option " + row.option + ", tier " +
                      row.tier + " at " + MenuPixel(badge.position));
            yield return null;
        }

        static void Check(int index, string what, int expected, int seen)
        {
            if (seen != expected)
                Debug.LogError("tier probe: run " + index + ": " + what + " " + seen + ", not " + expected);
        }

        // A finger at the middle of the screen, as the touch manager records one.
        static void Touch(int phase)
        {
            TouchInputManager.Instance.ProcessTouch(new FakeTouch(FingerId, TapPoint, Vector2.zero, 0.0f, 1, phase));
        }

        // No lane places anything: the lanes and what they placed go.
        static void RemoveLanes()
        {
            foreach (Object lane in Object.FindObjectsOfType(typeof(PieceSpawner)))
                Object.Destroy(((PieceSpawner)lane).gameObject);
            foreach (Object piece in Object.FindObjectsOfType(typeof(LevelPiece)))
                Object.Destroy(((LevelPiece)piece).gameObject);
        }

        // Top at y 0 from the start to past the last tier, across z 0.
        static void LayLongGround()
        {
            GameObject ground = new GameObject("Long Ground");
            ground.tag = GameNames.GroundTag;
            ground.transform.position = new Vector3(GroundLength / 2.0f - 100.0f, -2.0f, 1.0f);
            BoxCollider box = (BoxCollider)ground.AddComponent(typeof(BoxCollider));
            box.size = new Vector3(GroundLength, 4.0f, 4.0f);
        }

        // The shot's pixel of a point the menu camera sees, rows from the top.
        static string MenuPixel(Vector3 world)
        {
            Vector3 at = MenuCameraLocator.Instance.GetMenuCamera().camera.WorldToScreenPoint(world);
            return Mathf.RoundToInt(at.x) + "," + Mathf.RoundToInt(Screen.height - at.y);
        }
    }
}
