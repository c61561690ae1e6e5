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

namespace ScriptingTests
{
    // Remote calls: the first script in component order with the function runs it.
    public class RpcTarget : MonoBehaviour
    {
        [RPC]
        void Hit(int count, float amount, NetworkMessageInfo info)
        {
            Callbacks.Add(this, "Hit " + count + " " + amount + " " + info.sender + " " + info.networkView + " " + info.timestamp);
        }

        [RPC]
        void Twice(double value) { Callbacks.Add(this, "Twice"); }

        [RPC]
        void Shared(int value) { Callbacks.Add(this, "Shared " + value); }

        [RPC]
        void Say(string text) { Callbacks.Add(this, "Say " + (text == null ? "null" : text)); }

        [RPC]
        void Ints(int[] values) { Callbacks.Add(this, "Ints"); }

        [RPC]
        void Move(Vector3 position, Quaternion rotation, byte[] data, NetworkViewID id, NetworkPlayer player, bool flag)
        {
            Callbacks.Add(this, "Move " + position.x + " " + rotation.w + " " + data.Length + ":" + data[data.Length - 1] + " " + id + " " + player + " " + flag);
        }

        [RPC]
        void Throw() { throw new System.InvalidOperationException("thrown in an RPC"); }

        [RPC]
        System.Collections.IEnumerator Routine()
        {
            Callbacks.Add(this, "Routine 1");
            yield return null;
            Callbacks.Add(this, "Routine 2");
        }

        [RPC]
        void DestroySelf() { DestroyImmediate(gameObject); }

        void Plain(int value) { Callbacks.Add(this, "Plain"); }

        void OnNetworkInstantiate(NetworkMessageInfo info) { Callbacks.Add(this, "OnNetworkInstantiate " + info.sender); }
    }

    public class RpcSecond : MonoBehaviour
    {
        [RPC]
        void Twice(int value) { Callbacks.Add(this, "Twice " + value); }

        [RPC]
        void Shared(int value) { Callbacks.Add(this, "Shared " + value); }

        [RPC]
        void Plain(int value) { Callbacks.Add(this, "Plain"); }
    }
}

namespace ScriptingTests
{
    // The remote-call benchmark's receiver: the same method arrives as a call
    // or is called straight through its thunk.
    public class RpcBench : MonoBehaviour
    {
        public static float s_Last;

        [RPC]
        void Receive(int count, float amount, Vector3 where)
        {
            s_Last = count + amount + where.z;
        }
    }
}
