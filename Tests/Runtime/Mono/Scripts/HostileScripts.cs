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

    // ---- Entry points for the tests ---------------------------------------------------------------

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
    }
}
