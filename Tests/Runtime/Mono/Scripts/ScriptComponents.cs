using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.CompilerServices;
using KestromEngine;

namespace ScriptingTests
{
    // What the script components below were told, in order, as "Class.Callback".
    public static class Callbacks
    {
        static readonly List<string> s_Calls = new List<string>();

        public static void Add(object script, string callback)
        {
            s_Calls.Add(script.GetType().Name + "." + callback);
        }

        // The calls since the last Take, joined by spaces.
        public static string Take()
        {
            string calls = string.Join(" ", s_Calls.ToArray());
            s_Calls.Clear();
            return calls;
        }
    }

    // ---- Method cache -------------------------------------------------------------------

    public class UpdateTakesParameter : MonoBehaviour
    {
        void Update(int frame) { Callbacks.Add(this, "Update"); }
    }

    public class EnumeratorOnEnable : MonoBehaviour
    {
        IEnumerator OnEnable() { yield return null; }
    }

    public class PlainStart : MonoBehaviour
    {
        void Start() { }
    }

    public class EnumeratorStart : MonoBehaviour
    {
        IEnumerator Start() { yield return null; }
    }

    public class CollisionWithComponent : MonoBehaviour
    {
        void OnCollisionEnter(Component other) { }
    }

    public class CollisionWithObject : MonoBehaviour
    {
        void OnCollisionStay(object other) { }
    }

    public class PauseWithBool : MonoBehaviour
    {
        void OnApplicationPause(bool paused) { }
    }

    public class PauseWithInt : MonoBehaviour
    {
        void OnApplicationPause(int paused) { }
    }

    public class BaseScript : MonoBehaviour
    {
        protected void Update() { Callbacks.Add(this, "BaseUpdate"); }
        protected void Awake() { Callbacks.Add(this, "BaseAwake"); }
    }

    public class DerivedScript : BaseScript
    {
        new void Awake() { Callbacks.Add(this, "DerivedAwake"); }
    }

    public class PlainAsset : ScriptableObject
    {
    }

    public class NotAScript
    {
    }

    public abstract class AbstractScript : MonoBehaviour
    {
    }

    // ---- Life cycle -----------------------------------------------------------------------

    public class LifeCycle : MonoBehaviour
    {
        void Awake() { Callbacks.Add(this, "Awake"); }
        void OnEnable() { Callbacks.Add(this, "OnEnable"); }
        void Start() { Callbacks.Add(this, "Start"); }
        void Update() { Callbacks.Add(this, "Update"); }
        void LateUpdate() { Callbacks.Add(this, "LateUpdate"); }
        void FixedUpdate() { Callbacks.Add(this, "FixedUpdate"); }
        void OnDisable() { Callbacks.Add(this, "OnDisable"); }
        void OnDestroy() { Callbacks.Add(this, "OnDestroy"); }
    }

    public class EnableOnly : MonoBehaviour
    {
        void Awake() { Callbacks.Add(this, "Awake"); }
        void OnEnable() { Callbacks.Add(this, "OnEnable"); }
    }

    public class StartOnly : MonoBehaviour
    {
        void Start() { Callbacks.Add(this, "Start"); }
    }

    public class ThrowingAwake : MonoBehaviour
    {
        void Awake()
        {
            Callbacks.Add(this, "Awake");
            throw new InvalidOperationException("Awake failed");
        }

        void OnEnable() { Callbacks.Add(this, "OnEnable"); }
    }

    public class AssetLifeCycle : ScriptableObject
    {
        void Awake() { Callbacks.Add(this, "Awake"); }
        void OnEnable() { Callbacks.Add(this, "OnEnable"); }
        void OnDisable() { Callbacks.Add(this, "OnDisable"); }
        void OnDestroy() { Callbacks.Add(this, "OnDestroy"); }
    }

    // Counts its updates without allocating.
    public class Counter : MonoBehaviour
    {
        public static int s_Updates;
        static long s_MemoryAtSnapshot;

        void Update() { ++s_Updates; }

        public virtual void Tick() { ++s_Updates; }

        // The same instances updated from one managed loop of virtual calls.
        public static void TickAll(Counter[] counters)
        {
            for (int i = 0; i < counters.Length; ++i)
                counters[i].Tick();
        }

        public static void TakeMemorySnapshot()
        {
            s_MemoryAtSnapshot = GC.GetTotalMemory(false);
        }

        // Managed heap growth since the snapshot, in bytes.
        public static long AllocatedSinceSnapshot()
        {
            return GC.GetTotalMemory(false) - s_MemoryAtSnapshot;
        }
    }

    // ---- The Update pass as one managed loop ---------------------------------------------------

    // Each step records its Update. The plan makes the actor's Update throw,
    // or act on the victim: disable or enable it, or destroy its object.
    public class Step : MonoBehaviour
    {
        public const int kThrow = 0, kDisable = 1, kEnable = 2, kDestroy = 3, kDestroyAndThrow = 4;

        static Step s_Actor;
        static Behaviour s_Victim;
        static int s_Action = -1;

        public static void Plan(Step actor, Behaviour victim, int action)
        {
            s_Actor = actor;
            s_Victim = victim;
            s_Action = action;
        }

        void Start() { Callbacks.Add(this, "Start"); }

        void Update()
        {
            Callbacks.Add(this, "Update");
            if (!ReferenceEquals(this, s_Actor))
                return;
            switch (s_Action)
            {
            case kThrow: throw new InvalidOperationException(GetType().Name + " failed");
            case kDisable: ServiceCalls.SetEnabled(s_Victim, false); break;
            case kEnable: ServiceCalls.SetEnabled(s_Victim, true); break;
            case kDestroy: ServiceCalls.DestroyGameObjectOf(s_Victim); break;
            case kDestroyAndThrow:
                ServiceCalls.DestroyGameObjectOf(s_Victim);
                throw new InvalidOperationException(GetType().Name + " failed");
            }
        }
    }

    public class StepA : Step { }
    public class StepB : Step { }
    public class StepC : Step { }

    // ---- Callbacks that destroy their own object ------------------------------------------

    public static class ServiceCalls
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int TagToID(string tag);
        // Destroys the component's game object at once.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyGameObjectOf(Component component);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetEnabled(Behaviour behaviour, bool enabled);

        // The tag's number, or the exception it raised.
        public static string Tag(string name)
        {
            try { return TagToID(name).ToString(); }
            catch (Exception exception) { return exception.GetType().Name + ": " + exception.Message; }
        }

        public static PlainAsset NewAsset()
        {
            return new PlainAsset();
        }
    }

    public class DestroyedInStart : MonoBehaviour
    {
        void Start()
        {
            Callbacks.Add(this, "Start");
            ServiceCalls.DestroyGameObjectOf(this);
        }

        void Update() { Callbacks.Add(this, "Update"); }
        void OnDestroy() { Callbacks.Add(this, "OnDestroy"); }
    }

    // Destroys its object when enabled once armed.
    public class DestroyedInOnEnable : MonoBehaviour
    {
        public static bool s_Armed;

        public static void Arm(bool armed) { s_Armed = armed; }

        void OnEnable()
        {
            Callbacks.Add(this, "OnEnable");
            if (s_Armed)
                ServiceCalls.DestroyGameObjectOf(this);
        }

        void OnGUI() { Callbacks.Add(this, "OnGUI"); }
        void OnRenderObject() { Callbacks.Add(this, "OnRenderObject"); }
        void OnDisable() { Callbacks.Add(this, "OnDisable"); }
    }

    // ---- Finding components ------------------------------------------------------------------

    public interface IDamageable
    {
    }

    public class Target : MonoBehaviour, IDamageable
    {
    }

    public class SpecialTarget : Target
    {
    }

    // ---- GUI and rendering ---------------------------------------------------------------------

    // Records each GUI pass as "OnGUI:<event type>:<owner is this>", and uses
    // events right of x = 100.
    public class GUIRecorder : MonoBehaviour
    {
        void Start() { Callbacks.Add(this, "Start"); }

        void OnGUI()
        {
            Event current = Event.current;
            Callbacks.Add(this, "OnGUI:" + (int)current.rawType + ":" + (GUIUtility.GetPassScriptID() == GetInstanceID()));
            if (current.mousePosition.x > 100f)
                current.Use();
        }

        void OnRenderObject() { Callbacks.Add(this, "OnRenderObject"); }

        // Whether a GUI pass is still open.
        public static bool InsidePass() { return Event.current != null; }
    }

    // An OnGUI that pushes a clip on the stack the pass opened, draws a label
    // with a style and pops, through the engine's GUI calls (reached by
    // reflection: they are the engine assembly's own). Records the mouse
    // inside the clip.
    public class GUIClipUser : MonoBehaviour
    {
        const BindingFlags Any = BindingFlags.Static | BindingFlags.Instance | BindingFlags.Public |
                                 BindingFlags.NonPublic;

        static Type EngineType(string name)
        {
            return typeof(Event).Assembly.GetType("KestromEngine." + name);
        }

        // The overload that takes as many arguments as given.
        static object Call(string type, string method, params object[] arguments)
        {
            foreach (MethodInfo candidate in EngineType(type).GetMethods(Any))
            {
                if (candidate.Name == method && candidate.GetParameters().Length == arguments.Length)
                    return candidate.Invoke(null, arguments);
            }
            throw new MissingMethodException(type, method);
        }

        void OnGUI()
        {
            Event current = Event.current;
            int type = (int)current.rawType;
            Call("GUIClip", "INTERNAL_CALL_Push", current, type, new Rect(10, 10, 100, 50), Vector2.zero,
                 Vector2.zero, false);
            Callbacks.Add(this, "OnGUI:" + type + ":" + current.mousePosition.x + "," + current.mousePosition.y);

            GUIStyle style = new GUIStyle();
            Type argumentsType = EngineType("Internal_DrawArguments");
            object arguments = Activator.CreateInstance(argumentsType);
            argumentsType.GetField("text").SetValue(arguments, "Label");
            argumentsType.GetField("target").SetValue(arguments, typeof(GUIStyle).GetField("m_Ptr", Any).GetValue(style));
            argumentsType.GetField("position").SetValue(arguments, new Rect(0, 0, 80, 20));
            Call("GUIStyle", "Internal_Draw", arguments, false, false, false, false);
            // Freed now rather than by a finalizer that may never run in a test program.
            typeof(GUIStyle).GetMethod("Cleanup", Any).Invoke(style, null);

            Call("GUIClip", "Pop", current, type);
        }
    }

    public class GUILeavesEarly : MonoBehaviour
    {
        void OnGUI()
        {
            Event.current.Use();
            throw new ExitGUIException();
        }
    }

    public class GUIFails : MonoBehaviour
    {
        void OnGUI() { throw new InvalidOperationException("GUI failed"); }
    }

    // Takes any two objects, as the render textures it would get.
    public class ImageEffect : MonoBehaviour
    {
        void OnRenderImage(object source, object destination) { }
    }
}
