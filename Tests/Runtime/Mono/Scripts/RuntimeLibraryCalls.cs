using System.Runtime.CompilerServices;

// The members the engine's runtime additions serve, declared as the class
// library that calls them declares them.
namespace System
{
    public static class Environment
    {
        public static extern string EmbeddingHostName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool SocketSecurityEnabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}

namespace System.IO
{
    public static class KestromLogWriter
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void WriteStringToKestromLog(string text);
    }
}
