using System;
using System.Collections;
using KestromEngine;
using Object = KestromEngine.Object;

namespace ScriptingTests
{
    // Careless and hostile scripts: each does to the engine what a script may
    // do and the engine must survive. Each records its callbacks (Callbacks).

    // ---- Destroying what the engine is walking --------------------------------------------------

    public class DestroysItselfInAwake : MonoBehaviour
    {
        void Awake() { Callbacks.Add(this, "Awake"); DestroyImmediate(this); }
        void OnEnable() { Callbacks.Add(this, "OnEnable"); }
    }

    public class DestroysItselfInOnEnable : MonoBehaviour
    {
        void OnEnable() { Callbacks.Add(this, "OnEnable"); DestroyImmediate(this); }
    }

    // The duplicate singleton: a second copy takes its whole object away.
    public class DestroysItsObjectInAwake : MonoBehaviour
    {
        void Awake() { Callbacks.Add(this, "Awake"); DestroyImmediate(gameObject); }
        void OnEnable() { Callbacks.Add(this, "OnEnable"); }
    }

    public class DestroysItsObjectInOnEnable : MonoBehaviour
    {
        void OnEnable() { Callbacks.Add(this, "OnEnable"); DestroyImmediate(gameObject); }
    }

    public class DestroysItsObjectInOnDisable : MonoBehaviour
    {
        void OnDisable() { Callbacks.Add(this, "OnDisable"); DestroyImmediate(gameObject); }
    }

    // On a child: destroys the root of its hierarchy when disabled.
    public class DestroysTheRootInOnDisable : MonoBehaviour
    {
        void OnDisable() { Callbacks.Add(this, "OnDisable"); DestroyImmediate(transform.root.gameObject); }
    }

    // Only records: a neighbour that must be woken or left alone as the case says.
    public class Bystander : MonoBehaviour
    {
        void Awake() { Callbacks.Add(this, "Awake"); }
        void OnDisable() { Callbacks.Add(this, "OnDisable"); }
    }

    // Only records its waking.
    public class RecordsItsWaking : MonoBehaviour
    {
        void Awake() { Callbacks.Add(this, "Awake"); }
        void OnEnable() { Callbacks.Add(this, "OnEnable"); }
    }

    // Awake recurses through the engine until the stack guard refuses: the
    // engine logs the calls it skipped once Awake has returned, before OnEnable.
    public class RecursesInAwake : MonoBehaviour
    {
        void Awake() { Callbacks.Add(this, "Awake"); Down(int.MaxValue); }
        void Down(int levels) { if (levels > 0) gameObject.SendMessage("Down", levels - 1); }
        void OnEnable() { Callbacks.Add(this, "OnEnable"); }
    }

    // ---- Destroying what a native path holds ----------------------------------------------------

    // Destroys its victim with DestroyImmediate the first time one of its
    // callbacks runs: itself, its game object, the root of its hierarchy,
    // or the object the test names (a camera, the object whose call it is in).
    public class DestroysOnCue : MonoBehaviour
    {
        public static string Victim = "gameObject";
        public static Object Target;
        static bool s_Struck = true;

        // "none" disarms it.
        public static void Arm(string victim, Object target)
        {
            Victim = victim;
            Target = target;
            s_Struck = victim == "none";
        }

        // For static hooks, which have no object of their own.
        public static void StrikeTarget(string callback)
        {
            if (s_Struck)
                return;
            s_Struck = true;
            Callbacks.Add(new TerrainCull(), callback);
            DestroyImmediate(Target);
        }

        protected void Strike(string callback)
        {
            if (s_Struck)
                return;
            s_Struck = true;
            Callbacks.Add(this, callback);
            Object victim = Victim == "self" ? this
                : Victim == "gameObject" ? gameObject
                : Victim == "root" ? (Object)transform.root.gameObject
                : Target;
            DestroyImmediate(victim);
        }
    }

    // Names the terrain cull's calls in the record.
    public class TerrainCull
    {
    }

    public class DestroysInAwake : DestroysOnCue { void Awake() { Strike("Awake"); } }
    public class DestroysInOnEnable : DestroysOnCue { void OnEnable() { Strike("OnEnable"); } }
    public class DestroysInOnPreCull : DestroysOnCue { void OnPreCull() { Strike("OnPreCull"); } }
    public class DestroysInOnPreRender : DestroysOnCue { void OnPreRender() { Strike("OnPreRender"); } }
    public class DestroysInOnPostRender : DestroysOnCue { void OnPostRender() { Strike("OnPostRender"); } }
    public class DestroysInOnWillRenderObject : DestroysOnCue { void OnWillRenderObject() { Strike("OnWillRenderObject"); } }
    public class DestroysInOnBecameVisible : DestroysOnCue { void OnBecameVisible() { Strike("OnBecameVisible"); } }
    public class DestroysInOnBecameInvisible : DestroysOnCue { void OnBecameInvisible() { Strike("OnBecameInvisible"); } }
    public class DestroysInOnRenderObject : DestroysOnCue { void OnRenderObject() { Strike("OnRenderObject"); } }
    public class DestroysInOnRenderImage : DestroysOnCue
    {
        void OnRenderImage(RenderTexture source, RenderTexture destination) { Strike("OnRenderImage"); }
    }
    public class DestroysInOnDisable : DestroysOnCue { void OnDisable() { Strike("OnDisable"); } }
    public class DestroysInOnGUI : DestroysOnCue { void OnGUI() { Strike("OnGUI"); } }
    public class DestroysInUpdate : DestroysOnCue { void Update() { Strike("Update"); } }
    public class DestroysInMessage : DestroysOnCue { void Hit() { Strike("Hit"); } }
    public class DestroysInInvoke : DestroysOnCue
    {
        void Start() { Invoke("Later", 0f); }
        void Later() { Strike("Later"); }
    }
    public class DestroysInCoroutine : DestroysOnCue
    {
        IEnumerator Start()
        {
            yield return null;
            Strike("Coroutine");
            yield return null;
            Callbacks.Add(this, "AfterDestroy");
        }
    }

    // On a renderer walked after the destroyer's: records the visibility
    // messages it hears, which must stop with the camera that went.
    public class WatchesVisibility : MonoBehaviour
    {
        void OnBecameVisible() { Callbacks.Add(this, "OnBecameVisible"); }
        void OnWillRenderObject() { Callbacks.Add(this, "OnWillRenderObject"); }
    }

    public class LastBystander : MonoBehaviour
    {
        void OnDisable() { Callbacks.Add(this, "OnDisable"); }
    }

    // Removes the component before it when disabled.
    public class RemovesItsNeighbourInOnDisable : MonoBehaviour
    {
        public static Object Neighbour;

        void OnDisable()
        {
            Callbacks.Add(this, "OnDisable");
            DestroyImmediate(Neighbour);
        }
    }

    // ---- Delays that are no numbers ---------------------------------------------------------------

    public class InvokesWithoutADelay : MonoBehaviour
    {
        public static float s_Delay;

        void Start() { Callbacks.Add(this, "Start"); Invoke("Later", s_Delay); }
        void Later() { Callbacks.Add(this, "Later"); }
    }

    public class WaitsWithoutADelay : MonoBehaviour
    {
        public static float s_Delay;

        IEnumerator Start()
        {
            Callbacks.Add(this, "Start");
            yield return new WaitForSeconds(s_Delay);
            Callbacks.Add(this, "Waited");
        }
    }

    public class DestroysWithoutADelay : MonoBehaviour
    {
        public static float s_Delay;

        void Start() { Callbacks.Add(this, "Start"); Destroy(gameObject, s_Delay); }
    }

    // Runs as often as its tiny rate lets it.
    public class RepeatsTinily : MonoBehaviour
    {
        void Start() { InvokeRepeating("Tick", 0f, 0.00002f); }
        void Tick() { }
    }

    public class StartsLater : MonoBehaviour
    {
        void Start() { Callbacks.Add(this, "Start"); }
    }

    // ---- Calling back into the engine without end ------------------------------------------------

    public class Recurses : MonoBehaviour
    {
        public static int s_Depth;
        public static int s_Deepest;

        void Recurse()
        {
            ++s_Depth;
            s_Deepest = Math.Max(s_Deepest, s_Depth);
            gameObject.SendMessage("Recurse");
            --s_Depth;
        }

        void Broadcast()
        {
            ++s_Depth;
            s_Deepest = Math.Max(s_Deepest, s_Depth);
            gameObject.BroadcastMessage("Broadcast");
            --s_Depth;
        }

        void Nest() { StartCoroutine(Nested()); }

        IEnumerator Nested()
        {
            ++s_Depth;
            s_Deepest = Math.Max(s_Deepest, s_Depth);
            StartCoroutine(Nested());
            --s_Depth;
            yield break;
        }

        void NestByName() { StartCoroutine("NestedByName"); }

        IEnumerator NestedByName()
        {
            ++s_Depth;
            s_Deepest = Math.Max(s_Deepest, s_Depth);
            StartCoroutine("NestedByName");
            --s_Depth;
            yield break;
        }

        // How deep the last run went; the depth counters start again at 0.
        public static int TakeDeepest()
        {
            int deepest = s_Deepest;
            s_Deepest = 0;
            s_Depth = 0;
            return deepest;
        }
    }

    // Adds another of itself to a new object when it wakes.
    public class MultipliesInAwake : MonoBehaviour
    {
        void Awake()
        {
            ++Recurses.s_Depth;
            Recurses.s_Deepest = Math.Max(Recurses.s_Deepest, Recurses.s_Depth);
            new GameObject("Level").AddComponent<MultipliesInAwake>();
            --Recurses.s_Depth;
        }
    }

    // ---- Meshes edited past what they hold ----------------------------------------------------------

    public static class HostileMeshCalls
    {
        // A triangle on the renderer, each vertex wholly on bone 0 of the two bones given.
        public static Mesh SkinTriangle(SkinnedMeshRenderer renderer, Transform first, Transform second)
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] { new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(0, 1, 0) };
            mesh.triangles = new int[] { 0, 1, 2 };
            SetBoneIndex(mesh, 0);
            mesh.bindposes = new Matrix4x4[] { Matrix4x4.identity, Matrix4x4.identity };
            renderer.sharedMesh = mesh;
            renderer.bones = new Transform[] { first, second };
            return mesh;
        }

        // Every vertex wholly on that bone.
        public static void SetBoneIndex(Mesh mesh, int bone)
        {
            BoneWeight[] weights = new BoneWeight[mesh.vertexCount];
            for (int i = 0; i < weights.Length; ++i)
            {
                weights[i].boneIndex0 = bone;
                weights[i].weight0 = 1f;
            }
            mesh.boneWeights = weights;
        }

        // The first count bind poses, identities.
        public static void SetBindPoseCount(Mesh mesh, int count)
        {
            Matrix4x4[] poses = new Matrix4x4[count];
            for (int i = 0; i < count; ++i)
                poses[i] = Matrix4x4.identity;
            mesh.bindposes = poses;
        }

        public static void SetBones(SkinnedMeshRenderer renderer, Transform[] bones) { renderer.bones = bones; }

        // The submesh count the mesh has after it was asked for count.
        public static int SetSubMeshCount(Mesh mesh, int count)
        {
            mesh.subMeshCount = count;
            return mesh.subMeshCount;
        }
    }

    // ---- Entry points for the tests ---------------------------------------------------------------

    // ---- Copies of the engine's record holders --------------------------------------------------

    public class CopiesItself : MonoBehaviour
    {
        // Plain C#: object's MemberwiseClone is open to a class's own methods.
        public object CopyOfMe() { return MemberwiseClone(); }
    }

    [Serializable]
    public class PlainNested
    {
        public float x = 1;
    }

    public static class HolderCopies
    {
        static object Original(string kind, GameObject host)
        {
            switch (kind)
            {
                case "AnimationCurve": return new AnimationCurve(new Keyframe(0, 0, 0, 0), new Keyframe(1, 1, 0, 0));
                case "AnimationEvent": return new AnimationEvent();
                case "GUIStyle": return new GUIStyle();
                case "GameObject": return host;
                case "Transform": return host.transform;
                case "GUIStyleState": return new GUIStyleState();
                case "WaitForSeconds": return new WaitForSeconds(1);
                case "PlainNested": return new PlainNested();
                default: return null;
            }
        }

        static string Outcome(Func<object> copy)
        {
            try
            {
                return copy() != null ? "copied" : "null";
            }
            catch (System.Reflection.TargetInvocationException e)
            {
                return e.InnerException.GetType().Name;
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
        }

        // "copied", or the name of the exception that refused the copy of
        // the kind's object (made on host), by reflection.
        public static string Copy(string kind, GameObject host)
        {
            object original = Original(kind, host);
            var flags = System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance;
            System.Reflection.MethodInfo clone = typeof(object).GetMethod("MemberwiseClone", flags);
            return Outcome(() => clone.Invoke(original, null));
        }

        // The same, by a script's own method, without reflection.
        public static string CopyOwnScript(GameObject host)
        {
            CopiesItself script = host.AddComponent<CopiesItself>();
            return Outcome(() => script.CopyOfMe());
        }

        // A live game object's constructor called again by reflection: how
        // many game objects it made, and whether the handle still names the
        // first (destroyed through the handle at the end).
        public static string RemakeLive()
        {
            int before = Object.FindObjectsOfType(typeof(GameObject)).Length;
            GameObject first = new GameObject("first");
            typeof(GameObject).GetConstructor(new[] { typeof(string) }).Invoke(first, new object[] { "second" });
            int made = Object.FindObjectsOfType(typeof(GameObject)).Length - before;
            string named = first != null ? first.name : "destroyed";
            Object.DestroyImmediate(first);
            return made + " " + named + " " + (Object.FindObjectsOfType(typeof(GameObject)).Length - before);
        }
    }

    public static class HostileCalls
    {
        static Type ScriptType(string className)
        {
            return typeof(HostileCalls).Assembly.GetType("ScriptingTests." + className);
        }

        // AddComponent(Type) with the test script of that name: whether a component came back.
        public static bool AddByType(GameObject gameObject, string className)
        {
            return gameObject.AddComponent(ScriptType(className)) != null;
        }

        public static void SetActive(GameObject gameObject, bool active) { gameObject.active = active; }

        public static void SetActiveRecursively(GameObject gameObject, bool active)
        {
            gameObject.SetActiveRecursively(active);
        }

        public static void Destroy(GameObject gameObject) { Object.Destroy(gameObject); }

        public static void DestroyImmediate(GameObject gameObject) { Object.DestroyImmediate(gameObject); }

        public static void ArmDestroyer(string victim, Object target) { DestroysOnCue.Arm(victim, target); }

        // The scripts' terrain cull destroys the destroyer's target, or does nothing more.
        public static void DestroyInTerrainCull(bool destroy)
        {
            KestromEngine.Terrain.OnCull = destroy ? (Action)(() => DestroysOnCue.StrikeTarget("CullAllTerrains")) : null;
        }

        public static Object Instantiate(Object original) { return Object.Instantiate(original); }

        public static Object InstantiatePlaced(Object original)
        {
            return Object.Instantiate(original, new Vector3(1, 2, 3), Quaternion.identity);
        }

        public static void SendHit(GameObject gameObject) { gameObject.SendMessage("Hit"); }

        public static void SetNeighbour(Object neighbour) { RemovesItsNeighbourInOnDisable.Neighbour = neighbour; }

        // A quad of two triangles, a unit across, for the filter's renderer.
        public static void GiveQuad(MeshFilter filter)
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] { new Vector3(-1, -1, 0), new Vector3(1, -1, 0), new Vector3(1, 1, 0), new Vector3(-1, 1, 0) };
            mesh.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
            filter.sharedMesh = mesh;
        }

        public static void SetDelays(float delay)
        {
            InvokesWithoutADelay.s_Delay = delay;
            WaitsWithoutADelay.s_Delay = delay;
            DestroysWithoutADelay.s_Delay = delay;
        }

        // Sends the message to the object's scripts: the deepest nesting reached.
        public static int Send(GameObject gameObject, string message)
        {
            Recurses.TakeDeepest();
            gameObject.SendMessage(message);
            return Recurses.TakeDeepest();
        }

        public static int AddMultiplying(GameObject gameObject)
        {
            Recurses.TakeDeepest();
            gameObject.AddComponent<MultipliesInAwake>();
            return Recurses.TakeDeepest();
        }
    }
}
