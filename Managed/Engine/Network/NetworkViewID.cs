using System.Runtime.InteropServices;

namespace KestromEngine
{
    // A network view's identity: a scene identifier under the level prefix
    // it was loaded with (type 1), or an allocated one (type 0). The fields
    // mirror the engine's record.
    [StructLayout(LayoutKind.Sequential)]
    public struct NetworkViewID
    {
        internal uint m_LevelPrefix;
        internal uint m_ID;
        internal uint m_Type;

        public static NetworkViewID unassigned
        {
            get { return new NetworkViewID(); }
        }

        public override bool Equals(object other)
        {
            if (!(other is NetworkViewID))
                return false;
            NetworkViewID id = (NetworkViewID)other;
            return id.m_LevelPrefix == m_LevelPrefix && id.m_ID == m_ID && id.m_Type == m_Type;
        }

        public override int GetHashCode()
        {
            return (int)(m_ID ^ (m_LevelPrefix << 16) ^ (m_Type << 31));
        }

        public static bool operator ==(NetworkViewID a, NetworkViewID b)
        {
            return a.Equals(b);
        }

        public static bool operator !=(NetworkViewID a, NetworkViewID b)
        {
            return !a.Equals(b);
        }

        public override string ToString()
        {
            if (m_Type == 1)
                return string.Format("SceneID: {0} Level Prefix: {1}", m_ID, m_LevelPrefix);
            return string.Format("AllocatedID: {0}", (int)m_ID);
        }
    }
}
