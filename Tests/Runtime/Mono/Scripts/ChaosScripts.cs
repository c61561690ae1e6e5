using System;
using System.Collections;
using System.Collections.Generic;
using KestromEngine;
using Random = System.Random;

namespace ScriptingTests
{
    // The hostile acts a chaos script draws from, one per callback.
    public enum ChaosAct
    {
        Nothing,
        DestroySelfNow, DestroySelfLater, DestroyGameObjectNow, DestroyGameObjectLater,
        DestroyRootNow, DestroyCameraNow, DestroyOtherNow, DestroyHandedNow, DestroyHandedLater,
        DisableSelf, DeactivateGameObject, DeactivateRoot, DisableCamera,
        AddMore, CloneGameObject, CloneHanded, Recurse, AddItselfEndlessly, Throw,
        Count
    }

    // One case's draws and what it may make: the seed decides every act,
    // the clock nothing. Acts listed in s_Excluded (callback:act, or *:act)
    // are drawn again, so a known finding owned elsewhere can be left out of
    // a sample without changing the harness.
    public static class Chaos
    {
        // What one case may make by adding and cloning (the endless chain
        // excepted: the stack guard ends it).
        public const int kMaxMade = 48;
        // One draw in this many is a hostile act; the rest do nothing, so a
        // scene lives long enough to reach its later callbacks.
        public const int kHostileOneIn = 3;

        static Random s_Random = new Random(0);
        static bool s_Armed;
        static int s_Made;
        static int s_Acts;
        static HashSet<string> s_Excluded = new HashSet<string>();
        static List<KestromEngine.Object> s_Others = new List<KestromEngine.Object>();
        public static GameObject s_Camera;
        public static GameObject s_Prefab;
        public static GameObject s_Renderer;
        // The callbacks and acts drawn so far, for the record of a finding.
        public static HashSet<string> s_Reached = new HashSet<string>();
        // Set while a chain of constructors adds itself: each adds the next.
        public static bool s_Chaining;
        static List<GameObject> s_Chain = new List<GameObject>();

        public static void Arm(int seed, string excluded, GameObject camera, GameObject prefab, GameObject renderer)
        {
            s_Renderer = renderer;
            s_Random = new Random(seed);
            s_Armed = true;
            s_Made = 0;
            s_Acts = 0;
            s_Excluded = new HashSet<string>(excluded.Split(new[] { ' ' }, StringSplitOptions.RemoveEmptyEntries));
            s_Others.Clear();
            s_Camera = camera;
            s_Prefab = prefab;
            s_Chaining = false;
        }

        public static void Disarm() { s_Armed = false; s_Others.Clear(); }
        public static int Acts { get { return s_Acts; } }

        // One of the two objects a call handed over, by a draw.
        public static KestromEngine.Object Pick(KestromEngine.Object a, KestromEngine.Object b)
        {
            return s_Random.Next(2) == 0 ? a : b;
        }

        public static void Remember(KestromEngine.Object other)
        {
            if (s_Others.Count < 64)
                s_Others.Add(other);
        }

        // The next link of an endless chain of constructors.
        public static int AddLink()
        {
            if (!s_Chaining)
                return 0;
            GameObject link = new GameObject("Chain");
            s_Chain.Add(link);
            link.AddComponent<ChaosLink>();
            return s_Chain.Count;
        }

        static ChaosAct Draw(string callback)
        {
            for (int attempt = 0; attempt < 16; ++attempt)
            {
                if (s_Random.Next(kHostileOneIn) != 0)
                    return ChaosAct.Nothing;
                ChaosAct act = (ChaosAct)(1 + s_Random.Next((int)ChaosAct.Count - 1));
                if (!s_Excluded.Contains(callback + ":" + act) && !s_Excluded.Contains("*:" + act))
                    return act;
            }
            return ChaosAct.Nothing;
        }

        // The one act of this call. `self` is null in a nested field's
        // constructor; `handed` is what the call handed the script.
        public static void Act(string callback, ChaosScript self, KestromEngine.Object handed)
        {
            if (!s_Armed)
                return;
            if (s_Chaining)
                return;
            ChaosAct act = Draw(callback);
            if (act == ChaosAct.Nothing)
                return;
            ++s_Acts;
            s_Reached.Add(callback + ":" + act);
            Console.Error.WriteLine("chaos: " + callback + " " + act);
            GameObject gameObject = self != null ? self.gameObject : null;
            switch (act)
            {
            case ChaosAct.DestroySelfNow: if (self != null) KestromEngine.Object.DestroyImmediate(self); break;
            case ChaosAct.DestroySelfLater: if (self != null) KestromEngine.Object.Destroy(self); break;
            case ChaosAct.DestroyGameObjectNow: if (gameObject != null) KestromEngine.Object.DestroyImmediate(gameObject); break;
            case ChaosAct.DestroyGameObjectLater: if (gameObject != null) KestromEngine.Object.Destroy(gameObject); break;
            case ChaosAct.DestroyRootNow:
                if (gameObject != null) KestromEngine.Object.DestroyImmediate(gameObject.transform.root.gameObject);
                break;
            case ChaosAct.DestroyCameraNow: if (s_Camera != null) KestromEngine.Object.DestroyImmediate(s_Camera); break;
            case ChaosAct.DestroyOtherNow:
                if (s_Others.Count > 0)
                {
                    KestromEngine.Object other = s_Others[s_Random.Next(s_Others.Count)];
                    if (other != null) KestromEngine.Object.DestroyImmediate(other);
                }
                break;
            case ChaosAct.DestroyHandedNow: if (handed != null) KestromEngine.Object.DestroyImmediate(handed); break;
            case ChaosAct.DestroyHandedLater: if (handed != null) KestromEngine.Object.Destroy(handed); break;
            case ChaosAct.DisableSelf: if (self != null) self.enabled = false; break;
            case ChaosAct.DeactivateGameObject: if (gameObject != null) gameObject.active = false; break;
            case ChaosAct.DeactivateRoot: if (gameObject != null) gameObject.transform.root.gameObject.active = false; break;
            case ChaosAct.DisableCamera:
                if (s_Camera != null && s_Camera.GetComponent<Camera>() != null) s_Camera.GetComponent<Camera>().enabled = false;
                break;
            case ChaosAct.AddMore:
                if (++s_Made <= kMaxMade)
                {
                    GameObject added = new GameObject("Added");
                    Remember(added);
                    added.AddComponent<ChaosScript>();
                }
                break;
            case ChaosAct.CloneGameObject:
                if (++s_Made <= kMaxMade && gameObject != null) Remember(KestromEngine.Object.Instantiate(gameObject));
                break;
            case ChaosAct.CloneHanded:
                if (++s_Made <= kMaxMade && handed != null) Remember(KestromEngine.Object.Instantiate(handed));
                break;
            case ChaosAct.Recurse:
                if (gameObject != null) gameObject.SendMessage("Recurse", s_Random.Next(1, 1000000));
                break;
            case ChaosAct.AddItselfEndlessly:
                s_Chaining = true;
                try { AddLink(); }
                finally { s_Chaining = false; }
                foreach (GameObject link in s_Chain)
                {
                    if (link != null)
                        KestromEngine.Object.Destroy(link);
                }
                s_Chain.Clear();
                break;
            case ChaosAct.Throw: throw new InvalidOperationException("chaos in " + callback);
            }
        }
    }

    // A link of the chain: its field initializer adds the next, until the
    // stack guard refuses a constructor. Links have no callbacks, so a chain
    // thousands long costs only its objects.
    public class ChaosLink : MonoBehaviour
    {
        public int next = Chaos.AddLink();
    }

    // A nested field whose constructor acts too: the field walk runs it for
    // every null field it fills (reading, writing, copying).
    [Serializable]
    public class ChaosField
    {
        public int value;

        public ChaosField()
        {
            Chaos.Act("nested field constructor", null, null);
        }
    }

    // Answers every callback the engine sends a script with one drawn act.
    public class ChaosScript : MonoBehaviour
    {
        public ChaosField nested;
        public int made = Initialize();

        static int Initialize()
        {
            Chaos.Act("field initializer", null, null);
            return 1;
        }

        public ChaosScript()
        {
            Chaos.Act("constructor", this, null);
        }

        // Levels of SendMessage to itself; the stack guard ends an endless one.
        void Recurse(int levels)
        {
            if (levels > 1)
                gameObject.SendMessage("Recurse", levels - 1);
        }

        void Act(string callback) { Chaos.Act(callback, this, null); }

        void Awake() { Act("Awake"); }
        void OnEnable() { Act("OnEnable"); }
        IEnumerator Start()
        {
            Act("Start");
            Invoke("Later", 0.1f);
            yield return null;
            Act("coroutine");
        }
        void Later() { Act("Invoke"); }
        void Update() { Act("Update"); }
        void LateUpdate() { Act("LateUpdate"); }
        void FixedUpdate() { Act("FixedUpdate"); }
        void OnDisable() { Act("OnDisable"); }
        void OnDestroy() { Act("OnDestroy"); }
        void OnGUI() { Act("OnGUI"); }
        void OnPreCull() { Act("OnPreCull"); }
        void OnPreRender() { Act("OnPreRender"); }
        void OnPostRender() { Act("OnPostRender"); }
        void OnRenderObject() { Act("OnRenderObject"); }
        void OnWillRenderObject() { Act("OnWillRenderObject"); }
        void OnBecameVisible() { Act("OnBecameVisible"); }
        void OnBecameInvisible() { Act("OnBecameInvisible"); }
        void Hit() { Act("SendMessage"); }
        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            Chaos.Act("OnRenderImage", this, Chaos.Pick(source, destination));
        }
    }

    // An image filter that switches itself off as it is switched on (a
    // shrunk chaos case): the camera must not keep it.
    public class FilterDisablingItselfInOnEnable : MonoBehaviour
    {
        void OnEnable() { enabled = false; }
        void OnRenderImage(RenderTexture source, RenderTexture destination) { }
    }

    public static class ChaosCalls
    {
        public static void Arm(int seed, string excluded, GameObject camera, GameObject prefab, GameObject renderer)
        {
            Chaos.Arm(seed, excluded, camera, prefab, renderer);
        }

        // Stops the acts and lets go of what the scene made past the fixture's own.
        public static void Disarm()
        {
            Chaos.Disarm();
            Chaos.s_Camera = null;
            Chaos.s_Renderer = null;
            Chaos.s_Prefab = null;
        }
        public static int Acts() { return Chaos.Acts; }
        public static void Remember(KestromEngine.Object other) { Chaos.Remember(other); }

        // The callbacks and acts reached, sorted, one a line.
        public static string Reached()
        {
            List<string> reached = new List<string>(Chaos.s_Reached);
            reached.Sort(StringComparer.Ordinal);
            return string.Join("\n", reached.ToArray());
        }

        // The frame's script-driven work: a camera and a renderer in place
        // of those the scripts destroyed, a message, and a copy of the prefab.
        public static void Drive(int frame)
        {
            if (Chaos.s_Camera == null)
            {
                Chaos.s_Camera = new GameObject("Camera");
                Chaos.s_Camera.AddComponent<Camera>();
                Chaos.s_Camera.AddComponent<ChaosScript>();
            }
            if (Chaos.s_Renderer == null)
            {
                GameObject renderer = new GameObject("Renderer");
                renderer.transform.position = new Vector3(0, 0, 5);
                HostileCalls.GiveQuad(renderer.AddComponent<MeshFilter>());
                renderer.AddComponent<MeshRenderer>();
                renderer.AddComponent<ChaosScript>();
                Chaos.s_Renderer = renderer;
                Chaos.Remember(renderer);
            }
            if (Chaos.s_Camera != null)
                Chaos.s_Camera.SendMessage("Hit", null, SendMessageOptions.DontRequireReceiver);
            if (Chaos.s_Prefab != null && frame % 2 == 0)
            {
                KestromEngine.Object copy = KestromEngine.Object.Instantiate(Chaos.s_Prefab);
                if (copy != null)
                    KestromEngine.Object.Destroy(copy, 0.3f);
            }
        }
    }
}
