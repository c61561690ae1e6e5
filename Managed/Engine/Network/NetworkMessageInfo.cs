using System.Runtime.InteropServices;

namespace KestromEngine
{
    // What a state or call from the network carries besides its values: when
    // it was sent (seconds of the sender's clock moved to ours, -1 when
    // packed here), by whom, and for which view. The engine fills it in
    // place: its layout is checked against the engine's record at start-up.
    [StructLayout(LayoutKind.Sequential)]
    public struct NetworkMessageInfo
    {
        internal double m_TimeStamp;
        internal NetworkPlayer m_Sender;
        internal NetworkViewID m_ViewID;

        public double timestamp
        {
            get { return m_TimeStamp; }
        }

        public NetworkPlayer sender
        {
            get { return m_Sender; }
        }

        public NetworkViewID networkView
        {
            get { return m_ViewID; }
        }
    }
}
