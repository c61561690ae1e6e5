using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KestromEngine
{
    // The handle of one engine object. The engine writes both fields when it
    // makes the handle and clears cachedPtr when the object is destroyed; the
    // instance ID stays. The engine reads their places from this class.
    [StructLayout(LayoutKind.Sequential)]
    public class Object
    {
        // Written by the engine only; the engine's loops read cachedPtr to
        // skip objects that are gone.
#pragma warning disable 169, 649
        private int instanceId;
        internal IntPtr cachedPtr;
#pragma warning restore 169, 649

        public Object()
        {
        }

        // A handle whose object is gone equals null, so `if (obj)` and
        // `obj == null` tell live objects from destroyed ones.
        public override bool Equals(object o)
        {
            return CompareBaseObjects(this, o as Object);
        }

        public override int GetHashCode()
        {
            return instanceId;
        }

        public int GetInstanceID()
        {
            return instanceId;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool CompareBaseObjects(Object lhs, Object rhs);

        // A copy of the object (with its whole hierarchy for a game object or
        // a component), named after it with "(Clone)".
        public static Object Instantiate(Object original)
        {
            CheckNullArgument(original, "The thing you want to instantiate is null.");
            return Internal_CloneSingle(original);
        }

        // A copy whose root is placed at the world position and rotation.
        public static Object Instantiate(Object original, Vector3 position, Quaternion rotation)
        {
            CheckNullArgument(original, "The prefab you want to instantiate is null.");
            return Internal_InstantiateSingle(original, position, rotation);
        }

        static Object Internal_InstantiateSingle(Object data, Vector3 position, Quaternion rotation)
        {
            return INTERNAL_CALL_Internal_InstantiateSingle(data, ref position, ref rotation);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Object INTERNAL_CALL_Internal_InstantiateSingle(Object data, ref Vector3 position,
                                                                      ref Quaternion rotation);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Object Internal_CloneSingle(Object data);

        static void CheckNullArgument(object argument, string message)
        {
            if (argument == null)
                throw new ArgumentException(message);
        }

        // Destroyed t seconds from now (at the next delayed-call pass for 0).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Destroy(Object obj, float t);

        public static void Destroy(Object obj)
        {
            Destroy(obj, 0.0f);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyImmediate(Object obj, bool allowDestroyingAssets);

        public static void DestroyImmediate(Object obj)
        {
            DestroyImmediate(obj, false);
        }

        // The scene's live objects of the type (active ones for components and game objects).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindObjectsOfType(Type type);

        public static Object FindObjectOfType(Type type)
        {
            Object[] objects = FindObjectsOfType(type);
            return objects != null && objects.Length > 0 ? objects[0] : null;
        }

        public extern string name
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Kept when a new level loads.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DontDestroyOnLoad(Object target);

        // "name (KestromEngine.Class)", or "null" once the object is gone.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public override extern string ToString();

        public static implicit operator bool(Object exists)
        {
            return !CompareBaseObjects(exists, null);
        }

        public static bool operator ==(Object x, Object y)
        {
            return CompareBaseObjects(x, y);
        }

        public static bool operator !=(Object x, Object y)
        {
            return !CompareBaseObjects(x, y);
        }
    }
}
