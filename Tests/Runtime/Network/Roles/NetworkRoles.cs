using System.Collections.Generic;
using System.Runtime.CompilerServices;
using KestromEngine;

namespace NetworkRoles
{
    // What the role program (NetworkRolePlayer.cpp) gives the scripts: the
    // sending side of networking, which scripts otherwise lack, and a line
    // to the test that started the process.
    public static class RoleNet
    {
        // "server", "a" or "b".
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string Role();
        // Starts the server on a free loopback port; the port, or 0.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int StartServer();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool Connect();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject Instantiate(GameObject prefab, ref Vector3 position);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ViewID(GameObject gameObject, out NetworkViewID id);
        // Calls function on the view with one int argument, or none when
        // value is negative.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool Call(ref NetworkViewID view, string function, int mode, int target, int value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool Destroy(ref NetworkViewID view);
        // One line on the process's output, read by the test.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Say(string line);
        // The process's exit code; the program quits after the frame.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Finish(int code);

        public const int Server = 0, Others = 1, All = 2, Target = 3, Buffered = 4;
    }

    // What this process heard, in order.
    public static class Heard
    {
        public static readonly List<string> Lines = new List<string>();

        public static void Add(string line)
        {
            Lines.Add(line);
            RoleNet.Say("heard " + line);
        }

        public static int Count(string line)
        {
            int count = 0;
            foreach (string heard in Lines)
                if (heard == line)
                    ++count;
            return count;
        }
    }

    // The scene's object with a scene view: the calls every role makes.
    public class Hub : MonoBehaviour
    {
        [RPC]
        void Note(int value, NetworkMessageInfo info)
        {
            Heard.Add("Note " + value + " from " + info.sender);
        }

        [RPC]
        void Joined(NetworkPlayer player)
        {
            Heard.Add("Joined " + player);
        }

        [RPC]
        void End()
        {
            Heard.Add("End");
        }
    }

    // The ship prefab's script: it goes when Vanish arrives, inside the call.
    public class Ship : MonoBehaviour
    {
        void OnNetworkInstantiate(NetworkMessageInfo info)
        {
            Heard.Add("Ship made by " + info.sender);
            // The IDs go to the views in order: the root's, then its child's.
            NetworkViewID root, turret;
            RoleNet.ViewID(gameObject, out root);
            RoleNet.ViewID(transform.Find("Turret").gameObject, out turret);
            Heard.Add("Ship views " + root + ", " + turret);
        }

        [RPC]
        void Vanish()
        {
            Heard.Add("Vanish");
            DestroyImmediate(gameObject);
        }

        void OnDestroy()
        {
            Heard.Add("Ship gone");
        }
    }

    // The flash prefab's script: it goes as soon as it is made.
    public class Flash : MonoBehaviour
    {
        void OnNetworkInstantiate(NetworkMessageInfo info)
        {
            Heard.Add("Flash made by " + info.sender);
            DestroyImmediate(gameObject);
        }
    }

    // Plays the process's role from the scene's Director object. The server
    // starts and reports its port; client A instantiates and calls before B
    // joins, B gets what the server buffered, A calls in every mode once the
    // server tells it B joined, B answers, and the server ends the run. Each
    // role checks what it heard when it ends and says "passed" or what it
    // missed.
    public class Director : MonoBehaviour
    {
        public GameObject ship;
        public GameObject flash;
        public GameObject hub;

        string m_Role;
        NetworkViewID m_Hub;
        GameObject m_Ship;
        NetworkViewID m_SecondShip;
        int m_Disconnected;
        bool m_Ended;

        void Start()
        {
            m_Role = RoleNet.Role();
            RoleNet.ViewID(hub, out m_Hub);
            if (m_Role == "server")
            {
                int port = RoleNet.StartServer();
                if (port != 0)
                    RoleNet.Say("port " + port);
                else
                    EndWith("the server did not start");
            }
            else if (!RoleNet.Connect())
            {
                EndWith("the connection did not start");
            }
        }

        void Update()
        {
            if (m_Ended)
                return;
            if (m_Role == "server")
                UpdateServer();
            else if (m_Role == "a")
                UpdateA();
            else
                UpdateB();
        }

        // ---- The server ----------------------------------------------------------------------

        void OnPlayerConnected(NetworkPlayer player)
        {
            Heard.Add("Player " + player + " connected");
            if (player == new NetworkPlayer(2))
                CallHub("Joined", RoleNet.Others, 0, 2);
        }

        void OnPlayerDisconnected(NetworkPlayer player)
        {
            ++m_Disconnected;
        }

        bool m_SaidReady;
        bool m_SentEnd;

        void UpdateServer()
        {
            // A's first calls are in: B may join and find them buffered.
            if (!m_SaidReady && Heard.Count("Note 1 from 1") == 1)
            {
                m_SaidReady = true;
                RoleNet.Say("ready for b");
            }
            if (!m_SentEnd && Heard.Count("Note 100 from 2") == 1)
            {
                m_SentEnd = true;
                CallHub("End", RoleNet.Others, 0, -1);
            }
            if (m_Disconnected == 2)
            {
                Expect("Player 1 connected", 1);
                Expect("Player 2 connected", 1);
                Expect("Ship made by 1", 2);
                Expect("Flash made by 1", 1);
                ExpectShipViews();
                // Modes: 0 and 1 (buffered) before B, 2, 3 for the server
                // itself, 1 again; not 3 for B; B's answer.
                Expect("Note 0 from 1", 1);
                Expect("Note 1 from 1", 1);
                Expect("Note 2 from 1", 1);
                Expect("Note 3 from 1", 0);
                Expect("Note 30 from 1", 1);
                Expect("Note 99 from 1", 1);
                Expect("Note 100 from 2", 1);
                Expect("Vanish", 1);
                Expect("Ship gone", 2);
                End();
            }
        }

        // ---- Client A ------------------------------------------------------------------------

        bool m_Connected;
        bool m_SentModes;

        void OnConnectedToServer()
        {
            m_Connected = true;
            if (m_Role != "a")
                return;
            Vector3 at = new Vector3(1, 2, 3);
            m_Ship = RoleNet.Instantiate(ship, ref at);
            GameObject second = RoleNet.Instantiate(ship, ref at);
            if (m_Ship == null || second == null)
                Fail("the ships were not made");
            else
                RoleNet.ViewID(second, out m_SecondShip);
            // Made and gone at once here, but still sent.
            if (RoleNet.Instantiate(flash, ref at) != null)
                Fail("the flash outlived its instantiation");
            CallHub("Note", RoleNet.Server, 0, 0);
            CallHub("Note", RoleNet.Others | RoleNet.Buffered, 0, 1);
        }

        void UpdateA()
        {
            if (!m_Connected || m_SentModes || Heard.Count("Joined 2") == 0)
            {
                if (Heard.Count("End") == 1)
                    EndA();
                return;
            }
            m_SentModes = true;
            CallHub("Note", RoleNet.All, 0, 2);
            CallHub("Note", RoleNet.Target, 2, 3);
            CallHub("Note", RoleNet.Target, 0, 30);
            NetworkViewID first;
            RoleNet.ViewID(m_Ship, out first);
            if (!RoleNet.Destroy(ref first))
                Fail("Network.Destroy was refused");
            if (!RoleNet.Call(ref m_SecondShip, "Vanish", RoleNet.All, 0, -1))
                Fail("Vanish was not sent");
            CallHub("Note", RoleNet.Others, 0, 99);
        }

        void EndA()
        {
            Expect("Ship made by 1", 2);
            Expect("Flash made by 1", 1);
            ExpectShipViews();
            Expect("Joined 2", 1);
            // Only the call for all ran here; nothing came back.
            Expect("Note 2 from 1", 1);
            Expect("Note 0 from 1", 0);
            Expect("Note 1 from 1", 0);
            Expect("Note 3 from 1", 0);
            Expect("Note 99 from 1", 0);
            Expect("Note 100 from 0", 1);
            Expect("Vanish", 1);
            Expect("Ship gone", 2);
            End();
        }

        // ---- Client B ------------------------------------------------------------------------

        bool m_Answered;

        void UpdateB()
        {
            if (!m_Answered && Heard.Count("Note 99 from 0") == 1)
            {
                m_Answered = true;
                CallHub("Note", RoleNet.Others, 0, 100);
            }
            if (Heard.Count("End") != 1)
                return;
            // The buffered instantiations and call came from the server
            // (player 0), as did everything relayed.
            Expect("Ship made by 0", 2);
            Expect("Flash made by 0", 1);
            ExpectShipViews();
            Expect("Note 0 from 0", 0);
            Expect("Note 1 from 0", 1);
            Expect("Note 2 from 0", 1);
            Expect("Note 3 from 0", 1);
            Expect("Note 30 from 0", 0);
            Expect("Note 99 from 0", 1);
            Expect("Vanish", 1);
            Expect("Ship gone", 2);
            // The server sent its buffer before it announced B.
            ExpectBefore("Note 1 from 0", "Joined 2");
            ExpectBefore("Flash made by 0", "Joined 2");
            End();
        }

        // ---- Shared --------------------------------------------------------------------------

        void CallHub(string function, int mode, int target, int value)
        {
            if (!RoleNet.Call(ref m_Hub, function, mode, target, value))
                Fail(function + " " + value + " was not sent");
        }

        int m_Failures;

        void Expect(string line, int count)
        {
            int heard = Heard.Count(line);
            if (heard != count)
                Fail("heard '" + line + "' " + heard + " times, not " + count);
        }

        // A's first IDs, the same for its copies everywhere.
        void ExpectShipViews()
        {
            Expect("Ship views AllocatedID: 1, AllocatedID: 2", 1);
            Expect("Ship views AllocatedID: 3, AllocatedID: 4", 1);
        }

        void ExpectBefore(string first, string second)
        {
            int firstAt = Heard.Lines.IndexOf(first), secondAt = Heard.Lines.IndexOf(second);
            if (firstAt < 0 || firstAt > secondAt)
                Fail("heard '" + first + "' at " + firstAt + ", not before '" + second + "' at " + secondAt);
        }

        void Fail(string why)
        {
            ++m_Failures;
            RoleNet.Say("failed: " + why);
        }

        void EndWith(string failure)
        {
            Fail(failure);
            End();
        }

        void End()
        {
            m_Ended = true;
            RoleNet.Say(m_Failures == 0 ? "passed" : m_Failures + " failures");
            RoleNet.Finish(m_Failures == 0 ? 0 : 1);
        }
    }
}
