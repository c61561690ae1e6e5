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
            if (active)
            {
                Component component = GetComponent(type);
                if (component != null)
                    return component;
            }
            Transform own = transform;
            if (own != null)
            {
                foreach (Transform child in own)
                {
                    Component component = child.gameObject.GetComponentInChildren(type);
                    if (component != null)
                        return component;
                }
            }
            return null;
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
            if (includeInactive || active)
            {
                Component[] own = GetComponents(type);
                if (own != null)
                    found.AddRange(own);
            }
            Transform ownTransform = transform;
            if (ownTransform == null)
                return;
            foreach (Transform child in ownTransform)
                child.gameObject.CollectComponentsInChildren(type, includeInactive, found);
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

        // Children first, deepest first, this object last.
        // By index: a list showing and hiding its items every frame allocates no enumerator.
        // A child's OnEnable or OnDisable may destroy a child, this object or
        // an ancestor: a destroyed child moves the next one into its place,
        // and an object destroyed meanwhile is left alone.
        public void SetActiveRecursively(bool state)
        {
            Transform own = transform;
            for (int i = 0; own != null && i < own.childCount;)
            {
                Transform child = own.GetChild(i);
                child.gameObject.SetActiveRecursively(state);
                if (child != null && own != null && i < own.childCount && own.GetChild(i) == child)
                    ++i;
            }
            if (this != null)
                active = state;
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
