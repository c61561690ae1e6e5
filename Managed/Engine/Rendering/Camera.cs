using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // A view into the scene.
    public class Camera : Behaviour
    {
        // The first enabled camera of the active objects tagged "MainCamera"; null when none.
        public static extern Camera main
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The same camera as main.
        public static Camera mainCamera
        {
            get { return main; }
        }

        public extern float nearClipPlane
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern float farClipPlane
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern float orthographicSize
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Bit n draws layer n.
        public extern int cullingMask
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float pixelWidth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern float pixelHeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // From the near plane through the screen point (z is not used).
        public Ray ScreenPointToRay(Vector3 position)
        {
            return INTERNAL_CALL_ScreenPointToRay(this, ref position);
        }

        public Vector3 ScreenToWorldPoint(Vector3 position)
        {
            return INTERNAL_CALL_ScreenToWorldPoint(this, ref position);
        }

        public Vector3 WorldToScreenPoint(Vector3 position)
        {
            return INTERNAL_CALL_WorldToScreenPoint(this, ref position);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Ray INTERNAL_CALL_ScreenPointToRay(Camera self, ref Vector3 position);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Vector3 INTERNAL_CALL_ScreenToWorldPoint(Camera self, ref Vector3 position);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Vector3 INTERNAL_CALL_WorldToScreenPoint(Camera self, ref Vector3 position);
    }
}
