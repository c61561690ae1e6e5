using System.Collections.Generic;
using KestromEngine;

namespace GameTests
{
    // A test button of the walk: on its press it runs its step, or pauses.
    public class WalkButton : MenuActionBase
    {
        public TransitionStep step;
        public bool pauses;

        public override void OnPress()
        {
            WalkProbe.Pressed(name);
            if (pauses)
            {
                // The level start's fade-in may still run when the tap
                // comes; the pause would freeze it half-way.
                if (ScreenFader.HasInstance)
                    ScreenFader.Instance.FadeIn(0.0f);
                GamePause.Instance.Pause();
            }
            else
                TransitionManager.Instance.Run(step);
        }
    }

    // The first level of the walk bundle: goes to screen B, then puts a
    // test button on every screen it arrives at; recorded taps on the
    // buttons walk B, C, D, E, F, G, H, B, then into world 1, where a pause
    // button shows the pause panel. It asks for a screenshot of each screen,
    // of the loading screen in the middle of each change and of the pause
    // panel 0.3 s after the pause; the player's output names the shots and
    // ends with the number of presses and of errors logged.
    public class WalkProbe : KeptProbe
    {
        // Where the test buttons stand on the menu layer, and their size: in
        // the bottom right corner, which no screen of the game fills.
        public static readonly Vector3 ButtonPosition = new Vector3(12.5f, -8.5f, -1.0f);
        public static readonly Vector3 ButtonScale = new Vector3(4.0f, 3.0f, 1.0f);
        const int ScreenShotDelay = 5;
        const int LoadingShotDelay = 0;
        const float PanelShotSeconds = 0.3f;

        static readonly string[] s_Walk = {
            GameNames.SceneB, GameNames.SceneC, GameNames.SceneD, GameNames.SceneE, GameNames.SceneF,
            GameNames.SceneG, GameNames.SceneH, GameNames.SceneB,
        };
        static WalkProbe s_Probe;

        public Mesh quad;
        public Material buttonMaterial;

        readonly List<KeyValuePair<int, string>> m_Shots = new List<KeyValuePair<int, string>>();
        int m_Screens;
        int m_Changes;
        int m_Presses;
        bool m_Loading;
        bool m_PauseButtonPlaced;
        float m_PausedAt = -1.0f;
        bool m_Done;

        public static void Pressed(string button)
        {
            ++s_Probe.m_Presses;
            if (button == "Walk Pause")
                s_Probe.m_PausedAt = Time.realtimeSinceStartup;
            Debug.Log("walk probe: pressed " + button + " at frame " + Time.frameCount);
        }

        void Awake()
        {
            s_Probe = this;
            KeepAndCountErrors();
        }

        void Start()
        {
            TransitionManager.Instance.Run(new LevelTransitionStep(s_Walk[0]));
        }

        // Each screen of the walk gets its button to the next one; the last
        // goes into the first world.
        void OnLevelWasLoaded(int level)
        {
            string arrived = Application.loadedLevelName;
            if (m_Screens >= s_Walk.Length || arrived != s_Walk[m_Screens])
                return;
            TransitionStep next = m_Screens + 1 < s_Walk.Length
                ? (TransitionStep)new LevelTransitionStep(s_Walk[m_Screens + 1])
                : new WorldTransitionStep(0);
            PlaceButton("Walk " + m_Screens).step = next;
            Shoot(ScreenShotDelay, "screen-" + m_Screens + ".png");
            ++m_Screens;
        }

        WalkButton PlaceButton(string name)
        {
            GameObject made = new GameObject(name);
            made.transform.position = ButtonPosition;
            made.transform.localScale = ButtonScale;
            made.AddComponent<MeshFilter>().sharedMesh = quad;
            made.AddComponent<MeshRenderer>().sharedMaterial = buttonMaterial;
            return made.AddComponent<WalkButton>();
        }

        void Shoot(int framesFromNow, string name)
        {
            m_Shots.Add(new KeyValuePair<int, string>(Time.frameCount + framesFromNow, name));
        }

        void LateUpdate()
        {
            bool loading = GameObject.Find(GameNames.LoadingRoot) != null;
            if (loading && !m_Loading)
                Shoot(LoadingShotDelay, "loading-" + m_Changes++ + ".png");
            m_Loading = loading;
            if (!m_PauseButtonPlaced && GameObject.Find("Pause Panel") != null)
            {
                m_PauseButtonPlaced = true;
                // The play levels arrive behind their black fader, which the
                // level start fades in when play begins; the probe lifts it
                // at once, and again at the pause.
                if (ScreenFader.HasInstance)
                    ScreenFader.Instance.FadeIn(0.0f);
                PlaceButton("Walk Pause").pauses = true;
            }
            if (m_PausedAt >= 0.0f && !m_Done && Time.realtimeSinceStartup - m_PausedAt >= PanelShotSeconds)
            {
                m_Done = true;
                Shoot(1, "pause.png");
            }
            for (int i = m_Shots.Count - 1; i >= 0; --i)
            {
                if (m_Shots[i].Key > Time.frameCount)
                    continue;
                Application.CaptureScreenshot(m_Shots[i].Value);
                Debug.Log("walk probe: shot " + m_Shots[i].Value);
                bool last = m_Shots[i].Value == "pause.png";
                m_Shots.RemoveAt(i);
                if (last)
                    Debug.Log("walk probe: done, " + m_Presses + " presses, " + errors + " errors logged");
            }
        }
    }
}
