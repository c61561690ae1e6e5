using System;

namespace KestromEngine
{
    // The stream an OnSerializeNetworkView method packs or unpacks its
    // state through. It exists only for the length of that call: the engine
    // clears its pointer when the method returns, so a stream kept past the
    // call refers to nothing.
    public sealed class BitStream
    {
        internal IntPtr m_Ptr;

        internal BitStream()
        {
        }

        internal bool isValid
        {
            get { return m_Ptr != IntPtr.Zero; }
        }
    }
}
