using System.Collections;
using System.Threading;
using KestromEngine;

namespace ScriptThreadsPlayer
{
    // Hazards of a careless script for the player's whole run: Awake and a
    // coroutine's third step abort the main thread, and a foreground thread
    // never ends. The player must log each abort, play every frame and quit.
    public class ThreadHazards : MonoBehaviour
    {
        int m_Frames;

        void Awake()
        {
            Debug.Log("hazards: Awake aborts the main thread");
            Thread.CurrentThread.Abort();
        }

        void Start()
        {
            Thread endless = new Thread(() => { while (true) Thread.Sleep(20); });
            endless.Start();
            StartCoroutine(AbortAtThirdStep());
        }

        IEnumerator AbortAtThirdStep()
        {
            yield return null;
            yield return null;
            Debug.Log("hazards: the coroutine aborts the main thread");
            Thread.CurrentThread.Abort();
            yield return null;
        }

        void Update()
        {
            ++m_Frames;
            if (m_Frames == 20)
                Debug.Log("hazards: frame 20 played");
        }

        void OnApplicationQuit()
        {
            Debug.Log("hazards: quitting");
        }
    }
}
