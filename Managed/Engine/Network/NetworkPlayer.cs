using System.Runtime.InteropServices;

namespace KestromEngine
{
    // A player of a networked game by its player ID: 0 is the server, -1
    // nobody (a message info packed on this system).
    [StructLayout(LayoutKind.Sequential)]
    public struct NetworkPlayer
    {
        internal int m_Index;

        public NetworkPlayer(int index)
        {
            m_Index = index;
        }

        public override bool Equals(object other)
        {
            return other is NetworkPlayer && ((NetworkPlayer)other).m_Index == m_Index;
        }

        public override int GetHashCode()
        {
            return m_Index.GetHashCode();
        }

        public static bool operator ==(NetworkPlayer a, NetworkPlayer b)
        {
            return a.m_Index == b.m_Index;
        }

        public static bool operator !=(NetworkPlayer a, NetworkPlayer b)
        {
            return a.m_Index != b.m_Index;
        }

        public override string ToString()
        {
            return m_Index.ToString();
        }
    }
}
