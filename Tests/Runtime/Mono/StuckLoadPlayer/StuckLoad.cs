using System.Threading;
using KestromEngine;

namespace StuckLoadPlayer
{
    // Made on the loading thread whenever the level loads in the background:
    // once armed, its constructor there waits for a signal no one ever gives.
    public class StuckHolder : MonoBehaviour
    {
        public static volatile bool Armed;
        public static int Stuck;
        static readonly ManualResetEvent s_Never = new ManualResetEvent(false);

        public StuckHolder()
        {
            if (!Armed || Thread.CurrentThread.ManagedThreadId == StuckLoadRacer.MainThreadId)
                return;
            Interlocked.Increment(ref Stuck);
            s_Never.WaitOne();
        }
    }

    // Loads its level in the background at frame 2, where a holder's
    // constructor waits for good, and at once at frame 10: the game goes on
    // with one error naming the constructor, and the player quits at the end.
    public class StuckLoadRacer : MonoBehaviour
    {
        public static int MainThreadId = -1;
        int m_Frames;
        int m_Errors;

        void Awake()
        {
            MainThreadId = Thread.CurrentThread.ManagedThreadId;
            Application.RegisterLogCallback(OnLog);
        }

        void OnLog(string message, string stackTrace, LogType type)
        {
            if (type == LogType.Error && message.Contains("StuckHolder") && message.Contains("has not returned"))
                ++m_Errors;
        }

        void Update()
        {
            ++m_Frames;
            if (m_Frames == 2)
            {
                StuckHolder.Armed = true;
                Application.LoadLevelAdditiveAsync(0);
            }
            if (m_Frames == 10)
                Application.LoadLevel(0);
            if (m_Frames == 30)
                Debug.Log("racer: frame 30 played, constructors stuck " + StuckHolder.Stuck + ", errors " + m_Errors + ".");
        }
    }
}
