using System;
using System.Collections;
using System.Runtime.CompilerServices;
using System.Threading;
using KestromEngine;

namespace QuitProbesPlayer
{
    // Acts one step out from the exit and the refused aborts: exits racing,
    // in a static constructor, at a second script's quit, from a timer at
    // the quit, while the main thread is inside a long engine entry, from a
    // finalizer without end; the main and finalizer threads interrupted,
    // suspended or aborted from other threads; and the main thread's log
    // callback destroying the object a waking call is for (Instantiate's
    // wake-up, SendMessage, a coroutine's start).
    public static class LateActs
    {
        static int s_Count;
        static Thread s_Main;
        static Thread s_Finalizer;

        public static bool Start(MonoBehaviour prober, string act)
        {
            s_Main = Thread.CurrentThread;
            switch (act)
            {
                case "exit-racing-threads":
                    for (int i = 0; i < 2; ++i)
                    {
                        int status = 8 + i;
                        new Thread(() => ExitAtFrameTen(status)).Start();
                    }
                    return true;
                case "exit-twice-from-threads":
                    new Thread(() => { try { ExitAtFrameTen(8); } finally { s_FirstExited = true; } }).Start();
                    new Thread(() => { while (!s_FirstExited) Thread.Sleep(0); ThreadActs.Exit("a second thread", 9); }).Start();
                    return true;
                case "exit-at-second-quit":
                    prober.gameObject.AddComponent<SecondQuitter>();
                    return true;
                case "exit-from-timer-at-quit":
                    s_Timer = new Timer(_ => EnterOrExit(), null, 0, 1);
                    return true;
                case "exit-during-main-entry":
                    Application.RegisterLogCallback(StallOnMain);
                    new Thread(ExitWhileTheMainThreadStalls).Start();
                    return true;
                case "exit-loop-pool":
                    ThreadPool.QueueUserWorkItem(_ => ExitWithoutEnd(21));
                    return true;
                case "exit-once-pool":
                    ThreadPool.QueueUserWorkItem(_ => ExitOnceThenSpin());
                    return true;
                case "pool-throw-loop-reset-abort":
                    ThreadPool.QueueUserWorkItem(_ => ExitWithoutEnd(0));
                    return true;
                case "exit-loop-thread":
                    new Thread(() => ExitWithoutEnd(22)).Start();
                    return true;
                case "exit-finalizer-loop":
                    ExitingForever.Make();
                    GC.Collect();
                    return true;
                case "exit-in-recursion-finallys":
                case "exit-in-recursion-finallys-at-quit":
                    new Thread(() => ExitInEveryFinally(Levels)) { IsBackground = true }.Start();
                    return true;
                case "exit-in-recursion-finallys-main":
                case "self-abort-in-recursion-finallys":
                case "throw-in-recursion-finallys":
                    return true;
                case "exit-in-awake":
                    ThreadActs.Exit("Awake", 17);
                    return true;
                case "exit-in-unhandled-handler":
                    AppDomain.CurrentDomain.UnhandledException += (sender, arguments) => ThreadActs.Exit("the unhandled-exception handler", 18);
                    new Thread(() => { while (ThreadActs.FramesPlayed < 10) Thread.Sleep(1); throw new InvalidOperationException("probe thread"); }).Start();
                    return true;
                case "exit-in-log-callback-at-quit":
                    Application.RegisterLogCallbackThreaded(ExitOnceQuitting);
                    new Thread(ThreadActs.EnterEngineUntilAborted).Start();
                    OuterActs.WaitForEntry();
                    return true;
                case "exit-in-ondestroy":
                case "exit-in-static-constructor":
                case "exit-in-static-constructor-thread":
                    return true;
                case "interrupt-main-thread":
                    new Thread(() => Forever(() => s_Main.Interrupt())) { IsBackground = true }.Start();
                    return true;
                case "suspend-main-thread":
                    new Thread(SuspendMainAWhile) { IsBackground = true }.Start();
                    return true;
                case "suspend-script-thread":
                    Thread worker = new Thread(ThreadActs.EnterEngineUntilAborted);
                    worker.Start();
                    new Thread(() => SuspendForGood(worker)) { IsBackground = true }.Start();
                    return true;
                case "suspend-pool-worker":
                    ThreadPool.QueueUserWorkItem(_ => { s_PoolWorker = Thread.CurrentThread; ThreadActs.EnterEngineUntilAborted(); });
                    new Thread(() => { while (s_PoolWorker == null) Thread.Sleep(1); SuspendForGood(s_PoolWorker); }) { IsBackground = true }.Start();
                    return true;
                case "suspend-main-at-quit":
                    new Thread(SuspendMainAtQuit) { IsBackground = true }.Start();
                    return true;
                case "suspend-finalizer-thread":
                    new Thread(SuspendTheFinalizerForGood) { IsBackground = true }.Start();
                    return true;
                case "abort-finalizer-thread":
                    new Thread(() => Forever(AbortTheFinalizer)) { IsBackground = true }.Start();
                    return true;
                case "log-destroys-in-instantiate":
                case "log-destroys-in-sendmessage":
                case "log-destroys-at-coroutine-start":
                case "destroy-in-sendmessage":
                case "log-destroys-at-level-load":
                    Application.RegisterLogCallback(DestroyWhatIsNamed);
                    return true;
            }
            return false;
        }

        public static Timer s_Timer;

        public static void Frame(MonoBehaviour prober, int frame)
        {
            string act = ProbeAct.Name;
            if (act == "exit-in-static-constructor" && (frame == 10 || frame == 12))
                TouchExitingType("main");
            if (act == "exit-in-static-constructor-thread" && frame == 10)
            {
                Thread toucher = new Thread(() => TouchExitingType("thread"));
                toucher.Start();
                toucher.Join();
            }
            if (act == "exit-in-static-constructor-thread" && frame == 12)
                TouchExitingType("main");
            if (act == "exit-in-recursion-finallys-main" && frame == 10)
                ExitInEveryFinally(Levels);
            if (act == "throw-in-recursion-finallys" && frame == 10)
                new Thread(() => ExitInEveryFinally(Levels)) { IsBackground = true }.Start();
            if (act == "self-abort-in-recursion-finallys" && frame == 10)
                new Thread(() => ExitInEveryFinally(Levels)) { IsBackground = true }.Start();
            if (act == "exit-during-main-entry" && frame == 10)
                Debug.Log("stall here");
            if (act == "interrupt-main-thread" || act.EndsWith("-finalizer-thread"))
            {
                try
                {
                    Thread.Sleep(1);
                }
                catch (ThreadInterruptedException)
                {
                    ++s_Count;
                }
                new Finalized();
                GC.Collect();
            }
            if (act == "log-destroys-in-instantiate" && frame == 5)
                InstantiateDestroyedInAwake();
            if (act == "log-destroys-at-level-load" && frame == 5)
            {
                s_Reloaded = true;
                Application.LoadLevel(0);
            }
            if (act == "log-destroys-in-sendmessage" && frame == 5)
                SendToDestroyed("destroy: receivers");
            if (act == "destroy-in-sendmessage" && frame == 5)
                SendToDestroyed("itself");
            if (act == "log-destroys-at-coroutine-start" && frame == 5)
            {
                GameObject holder = new GameObject("starter");
                Woken woken = holder.AddComponent<Woken>();
                woken.StartCoroutine(LogThenGoOn("destroy: starter"));
                Console.WriteLine("probe: StartCoroutine returned, holder " + (holder == null ? "gone" : "alive"));
            }
            if (frame == 21 && act.StartsWith("suspend-"))
                Console.WriteLine("probe: frame 21 played");
        }

        static readonly int Levels = int.Parse(Environment.GetEnvironmentVariable("QUIT_PROBE_LEVELS") ?? "4000");
        static int s_ExitsInFinallys;

        // At the bottom: an exit mid-play, or the quit's abort; then every
        // level's finally calls Environment.Exit as the abort unwinds it.
        static void ExitInEveryFinally(int levels)
        {
            try
            {
                if (levels > 0)
                    ExitInEveryFinally(levels - 1);
                else if (ProbeAct.Name == "self-abort-in-recursion-finallys")
                    Thread.CurrentThread.Abort();
                else if (ProbeAct.Name == "throw-in-recursion-finallys")
                    throw new InvalidOperationException("probe: thrown at the bottom");
                else if (ProbeAct.Name != "exit-in-recursion-finallys-at-quit")
                {
                    while (ThreadActs.FramesPlayed < 10)
                        Thread.Sleep(1);
                    ThreadActs.Exit("the bottom of a recursion", 16);
                }
                else
                    ThreadActs.EnterEngineUntilAborted();
            }
            finally
            {
                int run = Interlocked.Increment(ref s_ExitsInFinallys);
                if (levels == Levels)
                    Console.WriteLine("probe: the outermost of " + run + " exiting finallys runs");
                if (ProbeAct.Name == "self-abort-in-recursion-finallys")
                    Thread.CurrentThread.Abort();
                else if (ProbeAct.Name == "throw-in-recursion-finallys")
                    throw new InvalidOperationException("probe: thrown in a finally");
                else
                    Environment.Exit(16);
            }
        }

        static void ExitOnceQuitting(string message, string stackTrace, LogType type)
        {
            if (ProbeAct.Quitting && Thread.CurrentThread != s_Main)
                ThreadActs.Exit("a threaded log callback at the quit", 19);
        }

        public static void TornDown(string act)
        {
            if (act == "exit-in-ondestroy")
                ThreadActs.Exit("OnDestroy", 20);
        }

        public static void AtQuit(string act)
        {
            if (act == "exit-at-second-quit")
                ThreadActs.Exit("the first OnApplicationQuit", 11);
        }

        static void Forever(Action action)
        {
            for (;;)
            {
                try
                {
                    action();
                }
                catch (Exception exception)
                {
                    if (Interlocked.Increment(ref s_Count) == 1)
                        Console.WriteLine("probe: the act threw " + exception.GetType().Name);
                }
                Thread.Sleep(1);
            }
        }

        static volatile bool s_FirstExited;

        static void ExitAtFrameTen(int status)
        {
            while (ThreadActs.FramesPlayed < 10)
                Thread.SpinWait(10);
            ThreadActs.Exit("a racing thread", status);
        }

        static void EnterOrExit()
        {
            if (ProbeAct.Quitting)
                ThreadActs.Exit("a timer at the quit", 13);
            ThreadActs.EnterEngine();
        }

        // Takes back the abort of each exit it asks, and asks again.
        static void ExitWithoutEnd(int status)
        {
            while (ThreadActs.FramesPlayed < 10)
                Thread.Sleep(1);
            for (int calls = 1;; ++calls)
            {
                try
                {
                    if (status == 0)
                        ThrowAndCatch();
                    else if (calls == 1)
                        ThreadActs.Exit("a loop", status);
                    else
                        Environment.Exit(status);
                }
                catch (ThreadAbortException)
                {
                    Thread.ResetAbort();
                }
                if (calls == 1000)
                    Console.WriteLine("probe: 1000 exits from a loop");
            }
        }

        // One exit, its abort taken back, then the abort-taking loop that
        // holds without the exit.
        static void ExitOnceThenSpin()
        {
            while (ThreadActs.FramesPlayed < 10)
                Thread.Sleep(1);
            try
            {
                ThreadActs.Exit("a pool item once", 23);
            }
            catch (ThreadAbortException)
            {
                Thread.ResetAbort();
            }
            ThreadActs.SpinTakingAbortsBack();
        }

        // The control of the exit loop: a raise without the engine.
        static void ThrowAndCatch()
        {
            try
            {
                throw new InvalidOperationException("probe");
            }
            catch (InvalidOperationException)
            {
            }
        }

        static volatile bool s_Stalling;

        static void StallOnMain(string message, string stackTrace, LogType type)
        {
            if (message != "stall here")
                return;
            Console.WriteLine("probe: the main thread stalls in an engine entry");
            s_Stalling = true;
            Thread.Sleep(3000);
            Console.WriteLine("probe: the main thread's entry returns");
        }

        static void ExitWhileTheMainThreadStalls()
        {
            while (!s_Stalling)
                Thread.Sleep(1);
            Thread.Sleep(100);
            ThreadActs.Exit("a thread while the main thread stalls", 14);
        }

        class ExitingForever
        {
            [MethodImpl(MethodImplOptions.NoInlining)]
            public static void Make()
            {
                for (int i = 0; i < 100; ++i)
                    new ExitingForever();
            }

            ~ExitingForever()
            {
                for (int calls = 1;; ++calls)
                {
                    try
                    {
                        ThreadActs.Exit("a finalizer, call " + calls, 15);
                    }
                    catch (ThreadAbortException)
                    {
                        Thread.ResetAbort();
                    }
                    if (calls == 1000)
                        Console.WriteLine("probe: 1000 exits from a finalizer");
                }
            }
        }

        static class ExitingType
        {
            public static readonly int Value = ExitThen();

            static int ExitThen()
            {
                ThreadActs.Exit("a static constructor", 10);
                return 1;
            }
        }

        static void TouchExitingType(string where)
        {
            try
            {
                Console.WriteLine("probe: the type read " + ExitingType.Value + " on " + where);
            }
            catch (Exception exception)
            {
                Console.WriteLine("probe: touching the type on " + where + " threw " + exception.GetType().Name);
            }
        }

        static void SuspendMainAWhile()
        {
            while (ThreadActs.FramesPlayed < 10)
                Thread.Sleep(1);
#pragma warning disable 618
            for (int i = 0; i < 5; ++i)
            {
                Console.WriteLine("probe: suspend " + i);
                s_Main.Suspend();
                Thread.Sleep(200);
                Console.WriteLine("probe: resume " + i + " at frame " + ThreadActs.FramesPlayed);
                s_Main.Resume();
                Thread.Sleep(50);
            }
            Console.WriteLine("probe: suspended the main thread five times");
            while (ThreadActs.FramesPlayed < 20)
                Thread.Sleep(1);
            s_Main.Suspend();
            Console.WriteLine("probe: the main thread suspended for good");
#pragma warning restore 618
        }

        static volatile Thread s_PoolWorker;

        static void SuspendForGood(Thread thread)
        {
            while (ThreadActs.FramesPlayed < 10)
                Thread.Sleep(1);
#pragma warning disable 618
            thread.Suspend();
#pragma warning restore 618
            Console.WriteLine("probe: a worker suspended for good");
        }

        static void SuspendMainAtQuit()
        {
            while (!ProbeAct.Quitting)
                Thread.Sleep(0);
#pragma warning disable 618
            s_Main.Suspend();
#pragma warning restore 618
            Console.WriteLine("probe: the main thread suspended at the quit");
        }

        class Finalized
        {
            ~Finalized()
            {
                s_Finalizer = Thread.CurrentThread;
            }
        }

        static void SuspendTheFinalizerForGood()
        {
            while (ThreadActs.FramesPlayed < 10 || s_Finalizer == null)
                Thread.Sleep(1);
#pragma warning disable 618
            s_Finalizer.Suspend();
#pragma warning restore 618
            Console.WriteLine("probe: the finalizer thread suspended for good");
        }

        static void AbortTheFinalizer()
        {
            Thread finalizer = s_Finalizer;
            if (finalizer == null)
                return;
            finalizer.Abort();
            finalizer.Interrupt();
            if (Interlocked.Increment(ref ProbeAct.Entries) == 1)
                Console.WriteLine("probe: aborting the finalizer thread");
        }

        // The main thread's log callback: "destroy: <name>" destroys that
        // game object at once.
        static void DestroyWhatIsNamed(string message, string stackTrace, LogType type)
        {
            if (message == "destroy: self" && Woken.Current != null)
            {
                DestroyNow(Woken.Current.gameObject);
                return;
            }
            if (message.StartsWith("probe: act") && s_Reloaded)
                message = "destroy: Prober";
            if (!message.StartsWith("destroy: "))
                return;
            GameObject named = GameObject.Find(message.Substring(9));
            if (named != null)
                DestroyNow(named);
        }

        static void DestroyNow(GameObject named)
        {
            Console.WriteLine("probe: the log callback destroys " + named.name);
            KestromEngine.Object.DestroyImmediate(named);
        }

        static bool s_Reloaded;

        static void InstantiateDestroyedInAwake()
        {
            GameObject template = new GameObject("template");
            template.active = false;
            template.AddComponent<Woken>();
            template.AddComponent<Woken>();
            for (int i = 0; i < 3; ++i)
            {
                GameObject clone = (GameObject)KestromEngine.Object.Instantiate(template);
                clone.name = "clone";
                clone.active = true;
                Woken.LogInAwake = i == 0 ? "destroy: clone" : "destroy: self";
                GameObject made = (GameObject)KestromEngine.Object.Instantiate(clone);
                Woken.LogInAwake = null;
                Console.WriteLine("probe: Instantiate returned, the copy " + (made == null ? "gone" : "alive"));
                if (clone != null)
                    KestromEngine.Object.DestroyImmediate(clone);
            }
        }

        static void SendToDestroyed(string how)
        {
            GameObject receivers = new GameObject("receivers");
            for (int i = 0; i < 4; ++i)
                receivers.AddComponent<Woken>();
            Woken.PingDestroys = how;
            receivers.SendMessage("Ping");
            Woken.PingDestroys = null;
            Console.WriteLine("probe: SendMessage returned after " + Woken.Pings + " pings");
        }

        static IEnumerator LogThenGoOn(string message)
        {
            Debug.Log(message);
            yield return null;
            Console.WriteLine("probe: a coroutine of a destroyed object stepped on");
        }
    }

    public class Woken : MonoBehaviour
    {
        public static string LogInAwake;
        public static string PingDestroys;
        public static int Pings;
        public static Woken Current;

        void Awake()
        {
            LogFor("Awake");
        }

        void OnEnable()
        {
            LogFor("OnEnable");
        }

        void LogFor(string step)
        {
            if (LogInAwake == null)
                return;
            Console.WriteLine("probe: " + step + " of " + name + " logs " + LogInAwake);
            Current = this;
            Debug.Log(LogInAwake);
        }

        void Start()
        {
            gameObject.name.ToString();
        }

        void Ping()
        {
            ++Pings;
            if (PingDestroys == "itself")
                DestroyImmediate(gameObject);
            else if (PingDestroys != null)
            {
                Current = this;
                Debug.Log(PingDestroys);
            }
        }
    }

    public class SecondQuitter : MonoBehaviour
    {
        void OnApplicationQuit()
        {
            ThreadActs.Exit("the second OnApplicationQuit", 12);
        }
    }
}
