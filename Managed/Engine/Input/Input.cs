using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KestromEngine
{
    // One finger of the closed frame, laid out as the engine's touch record.
    [StructLayout(LayoutKind.Sequential)]
    public struct Touch
    {
        int m_FingerId;
        Vector2 m_Position;
        Vector2 m_PositionDelta;
        float m_TimeDelta;
        int m_TapCount;
        int m_Phase;

        public int fingerId { get { return m_FingerId; } }
        public Vector2 position { get { return m_Position; } }
        public Vector2 deltaPosition { get { return m_PositionDelta; } }
        public float deltaTime { get { return m_TimeDelta; } }
        public int tapCount { get { return m_TapCount; } }
        public iPhoneTouchPhase phase { get { return (iPhoneTouchPhase)m_Phase; } }
    }

    // Keys, buttons, the mouse (emulated by the first touch) and touches of this frame.
    public static class Input
    {
        // Held or went down this frame; raises for codes outside 1 to 529 (None is false).
        public static bool GetKey(KeyCode key)
        {
            return GetKeyInt((int)key);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool GetKeyInt(int key);

        // Went down this frame; raises for an unknown key name.
        public static bool GetKeyDown(string name)
        {
            return GetKeyDownString(name);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool GetKeyDownString(string name);

        // Any button key of any axis of that name; false for a name no axis has.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool GetButton(string buttonName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool GetMouseButton(int button);

        public static extern Vector3 mousePosition
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Text typed this frame.
        public static extern string inputString
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int touchCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Raises "Index out of bounds." outside 0 to touchCount - 1.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Touch GetTouch(int index);

        public static Touch[] touches
        {
            get
            {
                int count = touchCount;
                Touch[] all = new Touch[count];
                for (int i = 0; i < count; ++i)
                    all[i] = GetTouch(i);
                return all;
            }
        }

        public static extern int deviceOrientation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
