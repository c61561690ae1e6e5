using System.Runtime.CompilerServices;
using KestromEngine;

namespace ScriptingTests
{
    // A script a network view observes: it packs one float through the
    // stream (with a packing call the network binding tests register) and
    // keeps what the message info told it.
    public class SyncedValue : MonoBehaviour
    {
        public float value;
        public string heard = "";
        public bool destroyWhileSerializing;
        static BitStream s_Kept;

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SerializeFloat(BitStream stream, ref float value);

        void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
        {
            SerializeFloat(stream, ref value);
            heard = info.sender + " " + info.networkView + " " + info.timestamp;
            s_Kept = stream;
            if (destroyWhileSerializing)
                DestroyImmediate(gameObject);
        }

        // Packs through the stream kept from the last call.
        public static void UseKeptStream()
        {
            float ignored = 0;
            SerializeFloat(s_Kept, ref ignored);
        }
    }
}
