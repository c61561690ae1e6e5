using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KestromEngine
{
    // The control-ID list of one script's GUI code. Its one field holds the
    // address of the engine's record; the engine clears it when the record
    // goes away, and then makes the script a new list.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class IDList
    {
#pragma warning disable 414
        private IntPtr m_Ref;
#pragma warning restore 414

        public IDList(IntPtr record)
        {
            m_Ref = record;
        }

        // The list's own record address is what the three calls take.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void ResetIdx(IntPtr list);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int CalculateNextFromHintList(IntPtr list, int hint);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_SkipToControlID(IntPtr list, int id);
    }
}
