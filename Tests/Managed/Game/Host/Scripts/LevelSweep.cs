using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using KestromEngine;

namespace GameTests
{
    // The first level of the level sweep bundle (the game's content and this
    // level): plays every level of the game the way the game reaches it and
    // looks at what arrived. "Boot" must hand over to a screen; each menu
    // screen is reached by a level transition, the play levels by a world
    // transition for each of the five worlds; last the prefab level wakes a
    // copy of every prefab (with the menu camera the menus need, and the
    // corner badge wired to its icon as the level placing it does). At each
    // arrival every script component of the scene must have its class, every
    // tag of the game must be known and no script may log an error (a child a
    // script finds by name and misses is logged); the empty reference fields
    // are listed for the player's reader, which fails on any the content
    // sets. Then every script class of the game's assembly must be addable by
    // name, as a level that never placed it asks for it. One line per arrival
    // and a last line with the count of errors logged; a failed check is one
    // of them.
    public class LevelSweep : KeptProbe
    {
        // The prefab level's name, as the bundle's build adds it.
        public string prefabLevel;
        // How long one transition may take, in frames.
        const int TransitionFrames = 600;
        // Frames a level runs after it arrived before it is looked at.
        const int SettleFrames = 5;

        TransitionManager m_Manager;

        void Awake()
        {
            KeepAndCountErrors();
        }

        IEnumerator Start()
        {
            yield return null;
            Application.LoadLevel(GameNames.BootLevel);
            yield return StartCoroutine(WaitForLevel(GameNames.BootLevel));
            yield return StartCoroutine(WaitForHandover());
            yield return StartCoroutine(Look("Boot to " + Application.loadedLevelName));

            foreach (string screen in s_Screens)
            {
                yield return StartCoroutine(Go(new LevelTransitionStep(screen)));
                Expect(Application.loadedLevelName == screen, screen + " is the loaded level");
                yield return StartCoroutine(Look(screen));
            }
            for (int world = 0; world < GameNames.WorldLevels.Length; ++world)
            {
                yield return StartCoroutine(Go(new WorldTransitionStep(world)));
                ExpectPlayLevels(world);
                yield return StartCoroutine(Look(GameNames.WorldLevels[world]));
            }
            // Leave play for a screen so the prefabs wake without a run going on.
            yield return StartCoroutine(Go(new LevelTransitionStep(GameNames.SceneB)));
            Application.LoadLevel(prefabLevel);
            yield return StartCoroutine(WaitForLevel(prefabLevel));
            yield return StartCoroutine(Look(prefabLevel));

            ExpectScriptsAddableByName();
            Debug.Log("level sweep: done, " + errors + " errors logged, frame " + Time.frameCount);
        }

        static readonly string[] s_Screens = { GameNames.SceneB, GameNames.SceneA, GameNames.SceneC, GameNames.SceneD,
                                               GameNames.SceneE, GameNames.SceneF, GameNames.SceneG, GameNames.SceneH };

        // Boot hands over to a screen through the transition manager, which
        // it makes: the handover is done when a screen is loaded and no
        // transition runs.
        IEnumerator WaitForHandover()
        {
            for (int frame = 0; frame < TransitionFrames && !HandedOver(); ++frame)
                yield return null;
            Expect(HandedOver(), "Boot hands over to a screen");
            m_Manager = TransitionManager.Instance;
        }

        static bool HandedOver()
        {
            GameObject manager = GameObject.Find(GameNames.TransitionManagerObject);
            return Array.IndexOf(s_Screens, Application.loadedLevelName) >= 0 && manager != null &&
                   !TransitionManager.Instance.IsBusy();
        }

        IEnumerator Go(TransitionStep step)
        {
            m_Manager.Run(step);
            for (int frame = 0; frame < TransitionFrames && m_Manager.IsBusy(); ++frame)
                yield return null;
            Expect(!m_Manager.IsBusy(), "a transition ends within " + TransitionFrames + " frames");
        }

        IEnumerator WaitForLevel(string level)
        {
            for (int frame = 0; frame < TransitionFrames && Application.loadedLevelName != level; ++frame)
                yield return null;
            Expect(Application.loadedLevelName == level, level + " arrives");
        }

        // What the world transition loads beside the game level: an object
        // only the second play level, the world's level and the lanes level place.
        void ExpectPlayLevels(int world)
        {
            Expect(Application.loadedLevelName == GameNames.GameLevel, "the game level is the loaded level");
            Expect(GameObject.Find("Pause Panel") != null, "the second play level is there");
            Expect(GameObject.Find(GameNames.StrikerLaneObject) != null, "the lanes level is there");
            GameObject[] followers = FindAll("Depth Follower");
            Expect(followers.Length == 1, "world " + (world + 1) + " alone is there (" + followers.Length + " depth followers)");
        }

        static GameObject[] FindAll(string name)
        {
            List<GameObject> found = new List<GameObject>();
            foreach (KestromEngine.Object made in FindObjectsOfType(typeof(GameObject)))
            {
                if (made.name == name)
                    found.Add((GameObject)made);
            }
            return found.ToArray();
        }

        static List<MonoBehaviour> Behaviours()
        {
            List<MonoBehaviour> found = new List<MonoBehaviour>();
            foreach (KestromEngine.Object made in FindObjectsOfType(typeof(MonoBehaviour)))
                found.Add((MonoBehaviour)made);
            return found;
        }

        IEnumerator Look(string label)
        {
            for (int frame = 0; frame < SettleFrames; ++frame)
                yield return null;
            int behaviours = ExpectScriptsResolved(label);
            ExpectTagsKnown(label);
            ReportEmptyReferences();
            Debug.Log("level sweep: " + label + ": " + behaviours + " script components, " + errors + " errors logged");
        }

        // A script component whose class is gone has no managed instance:
        // the scene's behaviours must all be there as objects of their class.
        static int ExpectScriptsResolved(string label)
        {
            int count = 0;
            foreach (MonoBehaviour behaviour in Behaviours())
            {
                Expect(behaviour.GetType() != typeof(MonoBehaviour), label + ": a script component has its class");
                ++count;
            }
            return count;
        }

        static void ExpectTagsKnown(string label)
        {
            foreach (string tag in GameNames.Tags)
                Expect(GameObject.FindGameObjectsWithTag(tag) != null, label + ": the tag \"" + tag + "\" is known");
        }

        // Every reference field of a script component that is empty, once
        // for the whole sweep, as "<object path>#<class>.<field>": the
        // player's reader compares them with the references the content sets.
        void ReportEmptyReferences()
        {
            foreach (MonoBehaviour behaviour in Behaviours())
            {
                Type type = behaviour.GetType();
                foreach (FieldInfo field in type.GetFields(BindingFlags.Instance | BindingFlags.Public))
                {
                    string line = PathOf(behaviour.transform) + "#" + type.Name + "." + field.Name;
                    if (IsEmptyReference(field, behaviour) && m_Reported.Add(line))
                        Debug.Log("level sweep: empty " + line);
                }
            }
        }

        readonly HashSet<string> m_Reported = new HashSet<string>();

        static string PathOf(Transform transform)
        {
            return transform.parent == null ? transform.name : PathOf(transform.parent) + "/" + transform.name;
        }

        static bool IsEmptyReference(FieldInfo field, MonoBehaviour behaviour)
        {
            if (field.IsNotSerialized)
                return false;
            object value = field.GetValue(behaviour);
            if (typeof(KestromEngine.Object).IsAssignableFrom(field.FieldType))
                return (KestromEngine.Object)value == null;
            if (field.FieldType.IsArray && typeof(KestromEngine.Object).IsAssignableFrom(field.FieldType.GetElementType()))
            {
                if (value == null)
                    return false;
                foreach (KestromEngine.Object item in (Array)value)
                {
                    if (item == null)
                        return true;
                }
            }
            return false;
        }

        // Made on an inactive object, so no script wakes.
        void ExpectScriptsAddableByName()
        {
            GameObject holder = new GameObject("Sweep Holder");
            holder.active = false;
            List<string> refused = new List<string>();
            int count = 0;
            foreach (Type type in typeof(GameNames).Assembly.GetTypes())
            {
                if (!type.IsSubclassOf(typeof(MonoBehaviour)) || type.IsAbstract || type.ContainsGenericParameters ||
                    type.IsNested)
                    continue;
                ++count;
                if (holder.AddComponent(type.Name) == null)
                    refused.Add(type.Name);
            }
            Destroy(holder);
            refused.Sort();
            Expect(refused.Count == 0, refused.Count + " of " + count + " script classes cannot be added by name: " +
                                       string.Join(", ", refused.ToArray()));
            Debug.Log("level sweep: " + count + " script classes added by name");
        }

        static void Expect(bool condition, string what)
        {
            if (!condition)
                Debug.LogError("level sweep failed: " + what);
        }
    }
}
