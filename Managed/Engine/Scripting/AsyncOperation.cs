using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KestromEngine
{
    // Work the engine finishes over frames (a level or a bundle loading);
    // yielding it resumes the coroutine once it is done. It holds the
    // engine's operation and lets go of it when collected.
    [StructLayout(LayoutKind.Sequential)]
    public class AsyncOperation : YieldInstruction
    {
#pragma warning disable 169
        // Written by the engine.
        IntPtr ptr;
#pragma warning restore 169

        public AsyncOperation()
        {
        }

        ~AsyncOperation()
        {
            InternalDestroy();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InternalDestroy();
    }

    // An asset bundle made from bytes in the background.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AssetBundleCreateRequest : AsyncOperation
    {
        public AssetBundleCreateRequest()
        {
        }

        // Null until the bundle exists.
        public extern AssetBundle assetBundle
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }

    // An asset loaded from a bundle in the background; the engine fills its fields.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AssetBundleRequest : AsyncOperation
    {
#pragma warning disable 169
        int m_First;
        int m_Second;
        int m_Third;
#pragma warning restore 169

        public AssetBundleRequest()
        {
        }
    }
}
