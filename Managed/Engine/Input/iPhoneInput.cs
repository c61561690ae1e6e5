using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KestromEngine
{
    public enum iPhoneTouchPhase
    {
        Began = 0,
        Moved = 1,
        Stationary = 2,
        Ended = 3,
        Canceled = 4,
    }

    // One finger as the touch table reports it, laid out as the engine's record.
    [StructLayout(LayoutKind.Sequential)]
    public struct iPhoneTouch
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

    public sealed class iPhoneInput
    {
        public static extern int touchCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern iPhoneTouch GetTouch(int index);
    }

    public sealed class iPhoneSettings
    {
        public static extern int generation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int internetReachability
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string model
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
