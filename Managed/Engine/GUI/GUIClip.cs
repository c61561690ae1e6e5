using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // The clip stack of the GUI event being handled: nested rectangles that
    // move the mouse into their coordinates and cut what is drawn.
    internal sealed class GUIClip
    {
        internal static void Push(Rect screenRect)
        {
            Push(screenRect, Vector2.zero);
        }

        internal static void Push(Rect screenRect, Vector2 scrollOffset)
        {
            Event evt = Event.current;
            GUINative.current.ClipPush(evt, (int)evt.rawType, screenRect, scrollOffset, Vector2.zero, false);
        }

        internal static void Pop()
        {
            Event evt = Event.current;
            GUINative.current.ClipPop(evt, (int)evt.rawType);
        }

        // From the current clip's space to the screen, and back.
        internal static Vector2 Unclip(Vector2 pos)
        {
            return GUINative.current.Unclip(pos);
        }

        internal static Rect Unclip(Rect rect)
        {
            return GUINative.current.Unclip(rect);
        }

        internal static Vector2 Clip(Vector2 absolutePos)
        {
            return GUINative.current.Clip(absolutePos);
        }

        internal static extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Begin(Event evt, int eventType);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void End(int eventType);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void EndThroughException();
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_Push(Event evt, int eventType, ref Rect screenRect,
                                                       ref Vector2 scrollOffset, ref Vector2 renderOffset,
                                                       bool resetOffset);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Pop(Event evt, int eventType);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_SetMatrix(Event evt, int eventType, ref Matrix4x4 m);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Matrix4x4 GetMatrix();
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_Clip_Vector2(ref Vector2 absolutePos);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_Unclip_Vector2(ref Vector2 pos);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_Unclip_Rect(ref Rect rect);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_GetAbsoluteMousePosition(out Vector2 output);
    }
}
