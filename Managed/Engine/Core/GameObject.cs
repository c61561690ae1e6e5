using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace KestromEngine
{
    public enum PrimitiveType
    {
        Sphere = 0,
        Capsule = 1,
        Cylinder = 2,
        Cube = 3,
        Plane = 4,
    }

    // Whether a message sent to a game object must find a receiver.
    public enum SendMessageOptions
    {
        RequireReceiver = 0,
        DontRequireReceiver = 1,
    }

    // A named, tagged holder of components placed in the scene by its Transform.
    public sealed class GameObject : Object
    {
        // An active game object with a Transform.
        public GameObject(string name)
        {
            Internal_CreateGameObject(this, name);
        }

        // Named "New Game Object".
        public GameObject()
        {
            Internal_CreateGameObject(this, null);
        }

        public GameObject(string name, params Type[] components)
        {
            Internal_CreateGameObject(this, name);
            foreach (Type type in components)
                AddComponent(type);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_CreateGameObject(GameObject mono, string name);

        // Null while the engine has no primitive factory.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject CreatePrimitive(PrimitiveType type);

        // ---- Components ------------------------------------------------------------------

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component GetComponent(Type type);

        public T GetComponent<T>() where T : Component
        {
            return GetComponent(typeof(T)) as T;
        }

        // By engine class name or script class name.
        public Component GetComponent(string type)
        {
            return GetComponentByName(type);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Component GetComponentByName(string type);

        // This object's first (when it is active), else the first found depth
        // first below it; inactive objects are skipped but not their children.
        public Component GetComponentInChildren(Type type)
        {
            int bottom = BeginHierarchyWalk(this);
            try
            {
                GameObject reached = this;
                bool entered = true;
                do
                {
                    if (entered && reached != null && reached.active)
                    {
                        Component component = reached.GetComponent(type);
                        if (component != null)
                            return component;
                    }
                } while (StepHierarchyWalk(bottom, out reached, out entered));
                return null;
            }
            finally
            {
                EndHierarchyWalk(bottom);
            }
        }

        public T GetComponentInChildren<T>() where T : Component
        {
            return GetComponentInChildren(typeof(T)) as T;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component[] GetComponents(Type type);

        public T[] GetComponents<T>() where T : Component
        {
            return (T[])GetComponentsWithCorrectReturnType(typeof(T));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Component[] GetComponentsWithCorrectReturnType(Type type);

        public Component[] GetComponentsInChildren(Type type)
        {
            return GetComponentsInChildren(type, false);
        }

        // Depth first, children in order; without includeInactive the
        // components of inactive objects are left out, their children are not.
        public Component[] GetComponentsInChildren(Type type, bool includeInactive)
        {
            List<Component> found = new List<Component>();
            CollectComponentsInChildren(type, includeInactive, found);
            return found.ToArray();
        }

        public T[] GetComponentsInChildren<T>(bool includeInactive) where T : Component
        {
            List<Component> found = new List<Component>();
            CollectComponentsInChildren(typeof(T), includeInactive, found);
            T[] result = new T[found.Count];
            for (int i = 0; i < result.Length; ++i)
                result[i] = (T)found[i];
            return result;
        }

        public T[] GetComponentsInChildren<T>() where T : Component
        {
            return GetComponentsInChildren<T>(false);
        }

        void CollectComponentsInChildren(Type type, bool includeInactive, List<Component> found)
        {
            int bottom = BeginHierarchyWalk(this);
            try
            {
                GameObject reached = this;
                bool entered = true;
                do
                {
                    if (entered && reached != null && (includeInactive || reached.active))
                    {
                        Component[] own = reached.GetComponents(type);
                        if (own != null)
                            found.AddRange(own);
                    }
                } while (StepHierarchyWalk(bottom, out reached, out entered));
            }
            finally
            {
                EndHierarchyWalk(bottom);
            }
        }

        // ---- Hierarchy walks -----------------------------------------------------------------
        // Scripts build hierarchies deeper than any call stack: the walks keep
        // their pending levels (a game object and its next child) on these
        // shared lists, never one call per level, and allocate nothing once
        // the lists have grown. A walk that runs scripts may start another;
        // each works above the entries it found and leaves them as they were.

        static readonly List<GameObject> s_WalkObjects = new List<GameObject>();
        static readonly List<int> s_WalkNextChild = new List<int>();
        static readonly List<Transform> s_WalkEnteredChild = new List<Transform>();

        static int BeginHierarchyWalk(GameObject root)
        {
            int bottom = s_WalkObjects.Count;
            s_WalkObjects.Add(root);
            s_WalkNextChild.Add(0);
            s_WalkEnteredChild.Add(null);
            return bottom;
        }

        // One step, depth first in child order (each child list read when the
        // walk gets there): a game object reached for the first time (entered,
        // its children follow), or one whose children are all done. A game
        // object destroyed meanwhile comes back as null and takes nothing below it.
        static bool StepHierarchyWalk(int bottom, out GameObject reached, out bool entered)
        {
            int top = s_WalkObjects.Count - 1;
            if (top < bottom)
            {
                reached = null;
                entered = false;
                return false;
            }
            GameObject level = s_WalkObjects[top];
            Transform own = level != null ? level.transform : null;
            int next = s_WalkNextChild[top];
            // A script run for the child entered last may have taken it, or an
            // earlier sibling, out of the list: the next one then stands in its place.
            if (own != null && next > 0 && (next > own.childCount || own.GetChild(next - 1) != s_WalkEnteredChild[top]))
                --next;
            if (own != null && next < own.childCount)
            {
                Transform child = own.GetChild(next);
                s_WalkNextChild[top] = next + 1;
                s_WalkEnteredChild[top] = child;
                reached = child.gameObject;
                entered = true;
                s_WalkObjects.Add(reached);
                s_WalkNextChild.Add(0);
                s_WalkEnteredChild.Add(null);
                return true;
            }
            s_WalkObjects.RemoveAt(top);
            s_WalkNextChild.RemoveAt(top);
            s_WalkEnteredChild.RemoveAt(top);
            reached = level;
            entered = false;
            return true;
        }

        static void EndHierarchyWalk(int bottom)
        {
            s_WalkObjects.RemoveRange(bottom, s_WalkObjects.Count - bottom);
            s_WalkNextChild.RemoveRange(bottom, s_WalkNextChild.Count - bottom);
            s_WalkEnteredChild.RemoveRange(bottom, s_WalkEnteredChild.Count - bottom);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component AddComponent(string className);

        // Null, with the reason logged, when the game object refuses it.
        public Component AddComponent(Type componentType)
        {
            return Internal_AddComponentWithType(componentType);
        }

        public T AddComponent<T>() where T : Component
        {
            return AddComponent(typeof(T)) as T;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Component Internal_AddComponentWithType(Type componentType);

        // ---- Component shortcuts: the first of the class, or null ---------------------------

        public extern Transform transform { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Rigidbody rigidbody { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Camera camera { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Light light { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Animation animation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern ConstantForce constantForce { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Renderer renderer { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern AudioSource audio { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern GUIText guiText { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern NetworkView networkView { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern GUIElement guiElement { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern GUITexture guiTexture { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Collider collider { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern HingeJoint hingeJoint { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern ParticleEmitter particleEmitter { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public GameObject gameObject
        {
            get { return this; }
        }

        // ---- State ---------------------------------------------------------------------------------

        // Reads false whatever was set: static batching is decided before play.
        public extern bool isStatic
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // 0 to 31; other values are refused (logged).
        public extern int layer
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool active
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Children first, deepest first, this object last. Allocates nothing:
        // a list showing and hiding its items every frame makes no garbage.
        public void SetActiveRecursively(bool state)
        {
            int bottom = BeginHierarchyWalk(this);
            try
            {
                GameObject reached;
                bool entered;
                while (StepHierarchyWalk(bottom, out reached, out entered))
                {
                    if (!entered && reached != null)
                        reached.active = state;
                }
            }
            finally
            {
                EndHierarchyWalk(bottom);
            }
        }

        public extern string tag
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool CompareTag(string tag);

        // ---- Finding ---------------------------------------------------------------------------

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject FindGameObjectWithTag(string tag);

        public static GameObject FindWithTag(string tag)
        {
            return FindGameObjectWithTag(tag);
        }

        // Empty, never null, when no active object carries the tag.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject[] FindGameObjectsWithTag(string tag);

        // "name", "parent/child", or "/root/child" for roots only.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject Find(string name);

        // ---- Messages: calls by name on the script components --------------------------------

        // This object's scripts, then each ancestor's, nearest first; true when one received it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool SendMessageUpwards(string methodName, object value, SendMessageOptions options);

        public void SendMessageUpwards(string methodName, object value)
        {
            SendMessageUpwards(methodName, value, SendMessageOptions.RequireReceiver);
        }

        public void SendMessageUpwards(string methodName)
        {
            SendMessageUpwards(methodName, null, SendMessageOptions.RequireReceiver);
        }

        public void SendMessageUpwards(string methodName, SendMessageOptions options)
        {
            SendMessageUpwards(methodName, null, options);
        }

        // Every script of this object that has the method; nothing on an inactive object.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool SendMessage(string methodName, object value, SendMessageOptions options);

        public void SendMessage(string methodName, object value)
        {
            SendMessage(methodName, value, SendMessageOptions.RequireReceiver);
        }

        public void SendMessage(string methodName)
        {
            SendMessage(methodName, null, SendMessageOptions.RequireReceiver);
        }

        public void SendMessage(string methodName, SendMessageOptions options)
        {
            SendMessage(methodName, null, options);
        }

        // This object's scripts, then every descendant's, depth first.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool BroadcastMessage(string methodName, object parameter, SendMessageOptions options);

        public void BroadcastMessage(string methodName, object parameter)
        {
            BroadcastMessage(methodName, parameter, SendMessageOptions.RequireReceiver);
        }

        public void BroadcastMessage(string methodName)
        {
            BroadcastMessage(methodName, null, SendMessageOptions.RequireReceiver);
        }

        public void BroadcastMessage(string methodName, SendMessageOptions options)
        {
            BroadcastMessage(methodName, null, options);
        }

        // ---- Animation ------------------------------------------------------------------------

        // Poses the hierarchy as the clip has it at time seconds.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SampleAnimation(AnimationClip animation, float time);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void PlayAnimation(AnimationClip animation);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void StopAnimation();
    }
}
