// Managed half of the embedding smoke test: calls back into the host through
// an internal call and throws on request, so the host sees both directions.
using System;
using System.Runtime.CompilerServices;

namespace KestromSmoke
{
    public static class Native
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int Add(int a, int b);
    }

    public static class Entry
    {
        // The doubling happens on the managed side so the result proves the
        // value went native -> managed -> native -> managed.
        public static int AddTwiceThroughHost(int a, int b)
        {
            return Native.Add(a, b) * 2;
        }

        public static void Fail(string message)
        {
            throw new InvalidOperationException(message);
        }

        public static string FormatHalf()
        {
            return (0.5f).ToString();
        }
    }
}
