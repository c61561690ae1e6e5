using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // Messages to the engine log, optionally naming the object they concern.
    public static class Debug
    {
        public static void Log(object message)
        {
            Internal_Log(0, message != null ? message.ToString() : "Null", null);
        }

        public static void Log(object message, Object context)
        {
            Internal_Log(0, message != null ? message.ToString() : "Null", context);
        }

        // Unlike Log, a null message raises.
        public static void LogWarning(object message)
        {
            Internal_Log(1, message.ToString(), null);
        }

        public static void LogError(object message)
        {
            Internal_Log(2, message.ToString(), null);
        }

        // Level 0 log, 1 warning, anything else error.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Log(int level, string message, Object context);

        // No effect in the player.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Break();

        // No effect in the player.
        public static void DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest)
        {
            INTERNAL_CALL_DrawLine(ref start, ref end, ref color, duration, depthTest);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_DrawLine(ref Vector3 start, ref Vector3 end, ref Color color, float duration,
                                                  bool depthTest);
    }
}
