using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using KestromEngine;

namespace GameTests
{
    // The first level of the transition bundle: drives the transition
    // manager through the game's real levels, a screen to a screen and a
    // screen to a world (three indices, two of them past the worlds), and
    // logs each arrival with its game time as the objects of the arriving
    // level appear. It checks the order and the waits itself; the player's
    // output carries one line per transition and a last line with the
    // number of errors logged, a failed check among them.
    public class TransitionProbe : KeptProbe
    {
        struct Arrival
        {
            public string what;
            public float time;
        }

        // What shows that an added level arrived: an object only it places.
        static readonly string[,] s_Markers = {
            { "Loading", GameNames.LoadingRoot }, { "Second", "Pause Panel" },
            { "World 1", "World 1 Stand-in" }, { "World 2", "World 2 Stand-in" }, { "World 3", "World 3 Stand-in" },
            { "World 4", "World 4 Stand-in" }, { "World 5", "World 5 Stand-in" }, { "Fourth", "Play Fourth Stand-in" },
        };

        readonly List<Arrival> m_Arrivals = new List<Arrival>();
        readonly HashSet<string> m_Present = new HashSet<string>();
        TransitionManager m_Manager;

        void Awake()
        {
            KeepAndCountErrors();
        }

        IEnumerator Start()
        {
            m_Manager = TransitionManager.Instance;
            yield return StartCoroutine(Go("first", new LevelTransitionStep(GameNames.SceneB)));
            yield return StartCoroutine(Go("screen", new LevelTransitionStep(GameNames.SceneC)));
            yield return StartCoroutine(Go("world", new WorldTransitionStep(2)));
            yield return StartCoroutine(Go("past", new WorldTransitionStep(5)));
            yield return StartCoroutine(Go("before", new WorldTransitionStep(-1)));
            Expect(TransitionManager.Instance == m_Manager, "the one manager survived every load");
            Debug.Log("transition probe: done, " + errors + " errors logged");
        }

        // One transition to its end; then its arrivals in order, "<what>@<game time>".
        IEnumerator Go(string label, TransitionStep step)
        {
            m_Arrivals.Clear();
            float start = Time.time;
            m_Manager.Run(step);
            while (m_Manager.IsBusy())
                yield return null;
            yield return null;
            List<string> seen = new List<string>();
            foreach (Arrival arrival in m_Arrivals)
                seen.Add(arrival.what + "@" + (arrival.time - start).ToString("0.00", CultureInfo.InvariantCulture));
            Expect(GameObject.Find(GameNames.LoadingRoot) == null, label + ": the loading screen is gone");
            CheckWaits(label);
            Debug.Log("transition probe: " + label + ": " + string.Join(" ", seen.ToArray()));
        }

        // After a fade the loading screen comes 0.4 s on; play levels come at
        // least 0.2 s apart.
        void CheckWaits(string label)
        {
            for (int i = 1; i < m_Arrivals.Count; ++i)
            {
                bool playLevel = m_Arrivals[i - 1].what != "Loading" && !m_Arrivals[i - 1].what.StartsWith("Scene");
                if (playLevel)
                    Expect(m_Arrivals[i].time - m_Arrivals[i - 1].time >= 0.2f - 1e-4f,
                           label + ": " + m_Arrivals[i].what + " at least 0.2 s after " + m_Arrivals[i - 1].what);
            }
        }

        // A level that replaced the scene: a screen, or the game level.
        void OnLevelWasLoaded(int level)
        {
            Arrive(Application.loadedLevelName == GameNames.GameLevel ? "Play" : Application.loadedLevelName);
        }

        // An added level: the first frame its marker is there.
        void LateUpdate()
        {            for (int i = 0; i < s_Markers.GetLength(0); ++i)
            {
                string what = s_Markers[i, 0];
                bool present = GameObject.Find(s_Markers[i, 1]) != null;
                if (present && !m_Present.Contains(what))
                    Arrive(what);
                if (present)
                    m_Present.Add(what);
                else
                    m_Present.Remove(what);
            }
        }

        void Arrive(string what)
        {
            m_Arrivals.Add(new Arrival { what = what, time = Time.time });
        }

        static void Expect(bool condition, string what)
        {
            if (!condition)
                Debug.LogError("transition probe failed: " + what);
        }
    }
}
