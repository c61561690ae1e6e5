using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using KestromEngine;
using Object = KestromEngine.Object;

namespace GameTests
{
    // The script component driver reads and clears this record between tests.
    public static class Callbacks
    {
        static readonly StringBuilder s_Calls = new StringBuilder();

        public static void Add(string call)
        {
            s_Calls.Append(call).Append(' ');
        }

        public static string Take()
        {
            string calls = s_Calls.ToString();
            s_Calls.Length = 0;
            return calls;
        }
    }

    // Failures of one test script, gathered as lines. The objects it made and
    // the single instances made on demand are destroyed after each test, so
    // the engine keeps nothing between tests.
    public class Check
    {
        readonly StringBuilder m_Failures = new StringBuilder();
        static readonly List<Object> s_Made = new List<Object>();

        public static GameObject Make(string name)
        {
            GameObject made = new GameObject(name);
            s_Made.Add(made);
            return made;
        }

        // A child of parent with a transform of its own.
        public static GameObject MakeChild(string name, GameObject parent)
        {
            GameObject child = Make(name);
            child.transform.parent = parent.transform;
            return child;
        }

        // An object a test made by script (a mesh, a material), destroyed with the rest.
        public static T Track<T>(T made) where T : Object
        {
            s_Made.Add(made);
            return made;
        }

        public static T Add<T>(GameObject owner) where T : Component
        {
            return (T)owner.AddComponent(typeof(T));
        }

        public static void DestroyMade()
        {
            DestroyProgressAndSound();
            TakeInstance<SlowMotion>();
            TakeInstance<GamePause>();
            TakeInstance<CountedSingle>();
            DestroyFlightInstances();
            DestroyMenuInstances();
            foreach (Object made in s_Made)
            {
                if (made != null)
                    Object.DestroyImmediate(made);
            }
            s_Made.Clear();
            GameEnvironment.UseEngine();
            // Wrappers that own native records (an animation event the game
            // made) free them when finalized; a test's process ends before
            // the collector would get to them.
            System.GC.Collect();
            System.GC.WaitForPendingFinalizers();
        }

        // The single instances that the characters, the flight and the camera make on demand.
        static void DestroyFlightInstances()
        {
            TakeInstance<RunController>();
            TakeInstance<EffectSpawner>();
            TakeInstance<ShopCatalog>();
            TakeInstance<PathDrawer>();
            TakeInstance<InkMeter>();
            TakeInstance<PathBurst>();
            DrawingChecks.DestroyLines();
            TakeRunInstances();
        }

        // The run's single instances and the noise offset a run shifts.
        static void TakeRunInstances()
        {
            LaneChecks.DestroyPieces();
            TakeInstance<RunStats>();
            TakeInstance<ScreenFader>();
            TakeInstance<FloatingLabels>();
            TakeInstance<GameAnalytics>();
            TakeInstance<ResultsPanel>();
            TakeInstance<PageScroller>();
            TakeInstance<OrientationKeeper>();
            TakeInstance<SelectedModelSpawner>();
            SimplexNoise.SetOffset(0, 0);
        }

        // The touch, menu, pause and transition instances, the step marker and
        // the fader a transition made.
        static void DestroyMenuInstances()
        {
            TakeInstance<PauseMenuPanel>();
            TakeInstance<MenuCameraLocator>();
            TakeInstance<ScreenFader>();
            if (TouchInputManager.instance != null)
                s_Made.Add(TouchInputManager.instance.gameObject);
            if (TouchTracker.instance != null)
                s_Made.Add(TouchTracker.instance.gameObject);
            if (TransitionManager.instance != null)
                s_Made.Add(TransitionManager.instance.gameObject);
            if (StepMarker.instance != null)
                s_Made.Add(StepMarker.instance.gameObject);
        }

        // The progress, option, achievement and sound instances, the service's
        // receiver and the one-shot sounds: a next test starts a new session.
        static void DestroyProgressAndSound()
        {
            TakeInstance<PlayerProgress>();
            TakeInstance<AchievementManager>();
            TakeInstance<OptionSetting>();
            TakeInstance<GameAudio>();
            TakeInstance<SoundCues>();
            TakeInstance<SoundBank>();
            TakeInstance<LevelStart>();
            string[] named = { GameNames.ServiceReceiver, GameNames.LoopingSoundObject, GameNames.OneShotObject };
            foreach (string name in named)
            {
                for (GameObject found = GameObject.Find(name); found != null; found = GameObject.Find(name))
                    Object.DestroyImmediate(found);
            }
            SavedValues.ForgetReported();
        }

        // A single instance made by a test or on demand goes with the made objects.
        static void TakeInstance<T>() where T : SingleInstanceBehaviour<T>
        {
            if (SingleInstanceBehaviour<T>.HasInstance)
                s_Made.Add(SingleInstanceBehaviour<T>.Instance.gameObject);
        }

        // The game's tags, one a line, in the tag manager's order.
        public static string GameTags()
        {
            return string.Join("\n", GameNames.Tags);
        }

        // The local date the game's scripts see, until the next test's.
        public static string UseDate(string date)
        {
            DateTime parsed;
            if (!DateTime.TryParseExact(date, "yyyy-MM-dd HH:mm:ss", CultureInfo.InvariantCulture,
                                        DateTimeStyles.AssumeLocal, out parsed))
                return "not a date: " + date;
            GameEnvironment.Now = () => parsed;
            return "";
        }

        public static string Text(object value)
        {
            if (value is float)
                return ((float)value).ToString("R", CultureInfo.InvariantCulture);
            if (value is Vector2)
            {
                Vector2 v = (Vector2)value;
                return "(" + Text(v.x) + ", " + Text(v.y) + ")";
            }
            return value == null ? "null" : value.ToString();
        }

        public void Equal(object expected, object actual, string what)
        {
            if (!Equals(expected, actual))
                m_Failures.Append(what).Append(": expected ").Append(Text(expected)).Append(" but was ")
                    .Append(Text(actual)).Append('\n');
        }

        public void True(bool condition, string what)
        {
            if (!condition)
                m_Failures.Append(what).Append('\n');
        }

        public string Failures()
        {
            return m_Failures.ToString();
        }
    }
}
