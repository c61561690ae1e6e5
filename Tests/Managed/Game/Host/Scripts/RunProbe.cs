using System.Collections.Generic;
using System.Globalization;
using KestromEngine;
using Object = KestromEngine.Object;

namespace GameTests
{
    // Rides along the run bundle's run from its first level: after every
    // frame it counts the copies of each lane prefab (parked in its pool or
    // placed) and notes each placement (a piece showing up somewhere new).
    // It shoots the kick's frame, naming the pixels of the launcher's shown
    // pose and of the body, and the HUD once the body flies, naming the
    // pixel of the ground below the body and the speedometer's lamps lit.
    // Every copy of a lane prefab it sees (placed or parked) is known to it;
    // one first seen after the launch was made in flight, its pool empty.
    // When the run has ended, or on the last frame the run is given, it logs
    // the layout's hash (of the placements below x 2000, in no order), the
    // most copies any prefab had, the run's distance and the frame it ended
    // on, and the copies made in flight, with the errors logged.
    public class RunProbe : KeptProbe
    {
        const float LayoutReach = 2000.0f;
        // The frames the player is given (--frames), and how long after the
        // launch the HUD is shot.
        const int LastFrame = 595;
        const int ShotFramesAfterLaunch = 45;
        public const string HudShot = "hud.png";
        public const string KickShot = "kick.png";
        // Inside the ground under the body in flight: its top is at 0.
        const float GroundProbeY = -1.0f;

        readonly Dictionary<int, Vector3> m_PlacedAt = new Dictionary<int, Vector3>();
        readonly List<string> m_Placements = new List<string>();
        readonly Dictionary<PieceTemplate, int> m_Copies = new Dictionary<PieceTemplate, int>();
        readonly Dictionary<int, bool> m_KnownCopies = new Dictionary<int, bool>();
        int m_MadeInFlight;
        int m_MostCopies;
        string m_MostCopied = "none";
        int m_LaunchFrame = -1;
        bool m_Shot;
        bool m_KickShot;
        bool m_Reported;

        void Awake()
        {
            KeepAndCountErrors();
        }

        void LateUpdate()
        {
            if (m_Reported)
                return;
            CountCopiesAndPlacements();
            RunController run = RunController.HasInstance ? RunController.Instance : null;
            if (run != null && run.launched && m_LaunchFrame < 0)
                m_LaunchFrame = Time.frameCount;
            if (!m_KickShot && run != null && run.body != null && run.body.boostRequested)
            {
                m_KickShot = true;
                Application.CaptureScreenshot(KickShot);
                Debug.Log("run probe: shot " + KickShot + ", launcher " + Shown(ShownPose(run.launcher)) + ", body " +
                          Shown(run.body.GetComponent<Actor>().bodyRenderer));
            }
            if (!m_Shot && m_LaunchFrame >= 0 && Time.frameCount - m_LaunchFrame >= ShotFramesAfterLaunch)
            {
                m_Shot = true;
                Application.CaptureScreenshot(HudShot);
                Vector3 below = run.body.GetPosition();
                Debug.Log("run probe: shot " + HudShot + " at distance " + run.GetDistance() + ", ground at " +
                          ScreenPixel(new Vector3(below.x, GroundProbeY, 0.0f)) + ", " + LampsLit() + " lamps lit");
            }
            if ((run != null && run.ended) || Time.frameCount >= LastFrame)
                Report(run);
        }

        void CountCopiesAndPlacements()
        {
            m_Copies.Clear();
            foreach (Object found in Object.FindObjectsOfType(typeof(LevelPiece)))
            {
                LevelPiece piece = (LevelPiece)found;
                if (piece.template == null)
                    continue;
                m_Copies[piece.template] = CopiesSoFar(piece.template) + 1;
                NoteCopy(piece);
                NotePlacement(piece);
            }
            foreach (Object found in Object.FindObjectsOfType(typeof(PieceSpawner)))
            {
                PieceSpawner lane = (PieceSpawner)found;
                if (!lane.IsReady())
                    continue;
                for (int i = 0; i < lane.templates.Length; ++i)
                {
                    for (int parked = 0; parked < lane.pools[i].Count; ++parked)
                        NoteCopy((LevelPiece)lane.pools[i].Get(parked));
                    int copies = CopiesSoFar(lane.templates[i]) + lane.pools[i].Count;
                    if (copies <= m_MostCopies)
                        continue;
                    m_MostCopies = copies;
                    m_MostCopied = lane.templates[i].prefab.name;
                }
            }
        }

        static int LampsLit()
        {
            Speedometer meter = (Speedometer)Object.FindObjectOfType(typeof(Speedometer));
            int lit = 0;
            foreach (Renderer lamp in meter != null ? meter.lamps : new Renderer[0])
                lit += lamp != null && lamp.enabled ? 1 : 0;
            return lit;
        }

        static Renderer ShownPose(Actor actor)
        {
            foreach (Renderer pose in new[] { actor.pose1Main, actor.pose2Main, actor.pose3Main })
            {
                if (pose != null && pose.enabled)
                    return pose;
            }
            return actor.bodyRenderer;
        }

        // "<object> at <pixel>" of a renderer's middle.
        static string Shown(Renderer shown)
        {
            return shown == null ? "none" : shown.name + " of " + shown.transform.root.name + " at " +
                                                ScreenPixel(shown.bounds.center);
        }

        // The shot's pixel of a world point through the play camera, rows from the top.
        static string ScreenPixel(Vector3 world)
        {
            Camera play = LevelStart.Instance.GetFollowCamera().cam;
            Vector3 at = play.WorldToScreenPoint(world);
            return Mathf.RoundToInt(at.x) + "," + Mathf.RoundToInt(Screen.height - at.y);
        }

        int CopiesSoFar(PieceTemplate template)
        {
            int copies;
            return m_Copies.TryGetValue(template, out copies) ? copies : 0;
        }

        void NoteCopy(LevelPiece piece)
        {
            int id = piece.GetInstanceID();
            if (m_KnownCopies.ContainsKey(id))
                return;
            m_KnownCopies[id] = true;
            if (m_LaunchFrame >= 0)
                ++m_MadeInFlight;
        }

        void NotePlacement(LevelPiece piece)
        {
            Vector3 at = piece.GetPosition();
            int id = piece.GetInstanceID();
            Vector3 before;
            if (m_PlacedAt.TryGetValue(id, out before) && before == at)
                return;
            m_PlacedAt[id] = at;
            if (at.x < LayoutReach)
                m_Placements.Add(piece.template.prefab.name + "@" + Mathf.RoundToInt(at.x * 100.0f) + "," +
                                 Mathf.RoundToInt(at.y * 100.0f));
        }

        // FNV-1a over the sorted placements.
        static uint LayoutHash(List<string> placements)
        {
            List<string> sorted = new List<string>(placements);
            sorted.Sort(System.StringComparer.Ordinal);
            uint hash = 2166136261u;
            foreach (string placement in sorted)
            {
                foreach (char c in placement + ";")
                {
                    hash ^= c;
                    hash *= 16777619u;
                }
            }
            return hash;
        }

        void Report(RunController run)
        {
            m_Reported = true;
            string distance = run != null ? run.GetDistance().ToString(CultureInfo.InvariantCulture) : "none";
            Debug.Log("run probe: layout " + LayoutHash(m_Placements).ToString("x8") + " of " + m_Placements.Count +
                      " placements, at most " + m_MostCopies + " copies of a prefab (" + m_MostCopied + "), distance " +
                      distance + (run != null && run.ended ? ", ended at frame " + Time.frameCount : ", flying") + ", " +
                      m_MadeInFlight + " copies made in flight, " + errors + " errors logged");
        }
    }
}
