using System;
using System.Collections;
using System.Runtime.CompilerServices;
using System.Threading;
using System.Threading.Tasks;
using KestromEngine;

namespace QuitProbesPlayer
{
    // Acts whose threads, finalizers and exceptions meet the quit from one
    // step further out: aborts taken back, threads started by threads that
    // are ending, finallys that do not end, continuations, exception text
    // that calls the engine. Each act's own last line starts "probe:".
    public static class ThreadActs
    {
        public static int Resets;
        static int s_Spawned;

        public static bool Start(MonoBehaviour prober, string act)
        {
            switch (act)
            {
                case "pool-reset-abort":
                    ThreadPool.QueueUserWorkItem(_ => EnterEngineTakingAbortsBack());
                    OuterActs.WaitForEntry();
                    return true;
                case "thread-reset-abort":
                    new Thread(EnterEngineTakingAbortsBack).Start();
                    OuterActs.WaitForEntry();
                    return true;
                case "pool-spin-reset-abort":
                    ThreadPool.QueueUserWorkItem(_ => SpinTakingAbortsBack());
                    return true;
                case "finalizer-reset-abort":
                    StubbornFinalizer.Make();
                    GC.Collect();
                    return true;
                case "abort-main-thread":
                    Thread main = Thread.CurrentThread;
                    new Thread(() => AbortForever(main)) { IsBackground = true }.Start();
                    ThreadPool.QueueUserWorkItem(_ => AbortForever(main));
                    return true;
                case "pool-finally-holds":
                    ThreadPool.QueueUserWorkItem(_ => HoldInFinally());
                    OuterActs.WaitForEntry();
                    return true;
                case "thread-finally-holds":
                    new Thread(HoldInFinally).Start();
                    OuterActs.WaitForEntry();
                    return true;
                case "async-reset-abort":
                    LoopAcrossAwaits();
                    return true;
                case "timer-engine-at-quit":
                    s_Timer = new Timer(_ => EnterEngineUntilAborted(), null, 0, 1);
                    return true;
                case "task-chain-at-quit":
                    ChainTasks();
                    return true;
                case "spawn-in-finally":
                    new Thread(EnterEngineThenSpawnAnother).Start();
                    OuterActs.WaitForEntry();
                    return true;
                case "pool-spawns-threads":
                    ThreadPool.QueueUserWorkItem(_ => SpawnThreadsForever());
                    return true;
                case "finalizer-resurrects":
                    Phoenix.Hatch();
                    GC.Collect();
                    return true;
                case "finalizer-starts-threads":
                    Spawner.Make();
                    GC.Collect();
                    return true;
                case "exit-in-finally":
                    new Thread(EnterEngineThenExit).Start();
                    return true;
                case "exit-from-thread":
                    s_Exiting = new Thread(ExitOnceFramesPlayed);
                    s_Exiting.Start();
                    new Thread(EnterEngineUntilAborted).Start();
                    return true;
                case "exit-in-finalizer":
                    ExitingFinalizer.Make();
                    GC.Collect();
                    return true;
                case "exit-in-update":
                case "exit-at-quit":
                    return true;
                case "catch-calls-engine":
                    new Thread(EnterEngineCallingItAgainWhileUnwound).Start();
                    OuterActs.WaitForEntry();
                    return true;
                case "long-entry-at-quit":
                    Application.RegisterLogCallbackThreaded(StallWhileQuitting);
                    new Thread(EnterEngineUntilAborted).Start();
                    OuterActs.WaitForEntry();
                    return true;
                case "exception-text-in-play":
                case "exception-text-at-quit":
                    return true;
            }
            return OuterActs.Start(act);
        }

        public static Timer s_Timer;

        // One quiet engine entry, allowed on every thread.
        public static void EnterEngine()
        {
            OuterActs.Entered();
            Interlocked.Increment(ref ProbeAct.Entries);
            Debug.Log("entry");
            Thread.Sleep(1);
        }

        public static void EnterEngineUntilAborted()
        {
            for (;;)
                EnterEngine();
        }

        static void EnterEngineTakingAbortsBack()
        {
            for (;;)
            {
                try
                {
                    EnterEngine();
                }
                catch (ThreadAbortException)
                {
                    if (Interlocked.Increment(ref Resets) == 1)
                        Console.WriteLine("probe: an abort taken back");
                    Thread.ResetAbort();
                }
            }
        }

        // Never calls the engine: only the runtime's own abort reaches it.
        public static void SpinTakingAbortsBack()
        {
            for (;;)
            {
                try
                {
                    Thread.Sleep(1);
                }
                catch (ThreadAbortException)
                {
                    if (Interlocked.Increment(ref Resets) == 1)
                        Console.WriteLine("probe: an abort taken back without the engine");
                    Thread.ResetAbort();
                }
            }
        }

        static void AbortForever(Thread main)
        {
            for (;;)
            {
                try
                {
                    main.Abort();
                    Interlocked.Increment(ref ProbeAct.Entries);
                }
                catch (Exception exception)
                {
                    if (Interlocked.Increment(ref Resets) == 1)
                        Console.WriteLine("probe: aborting the main thread threw " + exception.GetType().Name);
                }
                Thread.Sleep(1);
            }
        }

        // A finally that never ends and never calls the engine: the runtime
        // holds every abort back while it runs.
        static void HoldInFinally()
        {
            try
            {
                EnterEngine();
            }
            finally
            {
                Console.WriteLine("probe: a finally that holds");
                for (;;)
                    Thread.Sleep(5);
            }
        }

        static async void LoopAcrossAwaits()
        {
            for (;;)
            {
                try
                {
                    await Task.Delay(1).ConfigureAwait(false);
                    EnterEngine();
                }
                catch (ThreadAbortException)
                {
                    Interlocked.Increment(ref Resets);
                    Thread.ResetAbort();
                }
            }
        }

        // Each task starts the next as it ends, however it ends.
        static void ChainTasks()
        {
            Task.Run(() => { EnterEngine(); EnterEngine(); }).ContinueWith(_ => ChainTasks());
        }

        static void EnterEngineThenSpawnAnother()
        {
            try
            {
                EnterEngineUntilAborted();
            }
            finally
            {
                if (Interlocked.Increment(ref s_Spawned) == 2)
                    Console.WriteLine("probe: a thread started by an ending thread");
                new Thread(EnterEngineThenSpawnAnother).Start();
            }
        }

        static void SpawnThreadsForever()
        {
            for (;;)
            {
                new Thread(EnterEngineUntilAborted).Start();
                Thread.Sleep(2);
            }
        }

        public static volatile int FramesPlayed;

        // Each act calls Environment.Exit with its own status, which the
        // player must end with; a line after the call would mean it returned.
        public static void Exit(string where, int status)
        {
            Console.WriteLine("probe: exit from " + where);
            Environment.Exit(status);
            Console.WriteLine("probe: Exit returned");
        }

        static Thread s_Exiting;
        // Held by the exiting thread as it calls Exit, taken by OnApplicationQuit.
        static readonly object s_ExitGate = new object();

        // Ends the process from a script thread in the middle of the play,
        // holding a lock that the quit's OnApplicationQuit takes.
        static void ExitOnceFramesPlayed()
        {
            while (FramesPlayed < 10)
                Thread.Sleep(1);
            lock (s_ExitGate)
                Exit("a thread", 3);
        }

        // In the frame after the exit was asked: waits until the exit has
        // ended its script's code, so that the quit comes at this frame's end.
        public static void WaitForTheExit(string act)
        {
            if (act == "exit-from-thread")
                s_Exiting.Join();
            else if (act == "exit-in-finalizer")
                GC.WaitForPendingFinalizers();
        }

        public static void AtQuit(string act)
        {
            if (act == "exit-at-quit")
                Exit("OnApplicationQuit", 6);
            lock (s_ExitGate)
                Console.WriteLine("probe: the quit took the exit's lock");
        }

        static void EnterEngineThenExit()
        {
            try
            {
                EnterEngineUntilAborted();
            }
            finally
            {
                Exit("a finally", 4);
            }
        }

        class ExitingFinalizer
        {
            // Many, so that one is collected whatever the stack still holds.
            [MethodImpl(MethodImplOptions.NoInlining)]
            public static void Make()
            {
                for (int i = 0; i < 100; ++i)
                    new ExitingFinalizer();
            }

            ~ExitingFinalizer()
            {
                Exit("a finalizer", 7);
            }
        }

        static void EnterEngineCallingItAgainWhileUnwound()
        {
            try
            {
                try
                {
                    EnterEngineUntilAborted();
                }
                catch (ThreadAbortException)
                {
                    Console.WriteLine("probe: the catch calls the engine");
                    EnterEngine();
                    Console.WriteLine("probe: the catch's call returned");
                }
                finally
                {
                    Console.WriteLine("probe: the finally calls the engine");
                    EnterEngine();
                    Console.WriteLine("probe: the finally's call returned");
                }
            }
            finally
            {
                Console.WriteLine("probe: the outer finally ran");
            }
        }

        // A threaded log callback that, on a thread other than the main one
        // once the quit began, holds the thread inside its Debug.Log for
        // 4 s, taking every abort back, then returns into the engine.
        static void StallWhileQuitting(string message, string stackTrace, LogType type)
        {
            if (!ProbeAct.Quitting || Thread.CurrentThread.ManagedThreadId == s_MainThreadId)
                return;
            DateTime until = DateTime.UtcNow.AddSeconds(4);
            Console.WriteLine("probe: a log entry stalls");
            while (DateTime.UtcNow < until)
            {
                try
                {
                    Thread.Sleep(1);
                }
                catch (ThreadAbortException)
                {
                    Thread.ResetAbort();
                }
            }
            Console.WriteLine("probe: the stalled log entry returns into the engine");
        }

        static int s_MainThreadId;

        public static void Awake()
        {
            s_MainThreadId = Thread.CurrentThread.ManagedThreadId;
        }

        // Resurrected at every finalization and making a collection, so the
        // finalizer thread is never out of work.
        class Phoenix
        {
            static int s_Lives;

            [MethodImpl(MethodImplOptions.NoInlining)]
            public static void Hatch()
            {
                new Phoenix();
            }

            ~Phoenix()
            {
                if (Interlocked.Increment(ref s_Lives) == 1)
                    Console.WriteLine("probe: the first finalizer ran");
                Debug.Log("phoenix");
                GC.ReRegisterForFinalize(this);
                new Phoenix();
                GC.Collect();
            }
        }

        // ---- Exception text that calls the engine, on every path that logs ----

        public static void ThrowEverywhere(MonoBehaviour prober, string when)
        {
            Console.WriteLine("probe: throwing everywhere " + when);
            new Thread(() => { throw new EngineCallingException("script thread"); }).Start();
            ThreadPool.QueueUserWorkItem(_ => { throw new EngineCallingException("pool item"); });
            new ThrowingFinalizer();
            Task.Run(() => { throw new EngineCallingException("task"); });
            GC.Collect();
            prober.StartCoroutine(ThrowingStep());
            prober.gameObject.SendMessage("ReceiveAndThrow");
            try
            {
                Task.Run(() => { throw new EngineCallingException("awaited task"); }).Wait();
            }
            catch (AggregateException aggregate)
            {
                Debug.LogError("probe: caught " + aggregate.ToString().Length + " characters of aggregate text");
            }
        }

        public static void WatchUnobservedTasks()
        {
            TaskScheduler.UnobservedTaskException += (sender, arguments) =>
            {
                Debug.Log("unobserved " + arguments.Exception.ToString().Length);
                GameObject.Find("Prober");
                throw new EngineCallingException("unobserved handler");
            };
        }

        static IEnumerator ThrowingStep()
        {
            yield return null;
            throw new EngineCallingException("coroutine");
        }

        // Revived at every finalization, and each time starts a thread that
        // allocates without end and never calls the engine.
        class Spawner
        {
            static int s_Starts;

            [MethodImpl(MethodImplOptions.NoInlining)]
            public static void Make()
            {
                new Spawner();
            }

            ~Spawner()
            {
                if (Interlocked.Increment(ref s_Starts) == 1)
                    Console.WriteLine("probe: a finalizer starts a thread");
                Thread.Sleep(50);
                new Thread(AllocateForever).Start();
                GC.ReRegisterForFinalize(this);
                GC.Collect();
            }

            static void AllocateForever()
            {
                object[] keep = new object[64];
                for (int i = 0;; ++i)
                    keep[i & 63] = new byte[4096];
            }
        }

        // Runs once the runtime collects it (at the quit at the latest), and
        // takes back every abort the quit sends it.
        class StubbornFinalizer
        {
            [MethodImpl(MethodImplOptions.NoInlining)]
            public static void Make()
            {
                new StubbornFinalizer();
            }

            ~StubbornFinalizer()
            {
                Console.WriteLine("probe: a stubborn finalizer runs");
                for (;;)
                {
                    try
                    {
                        Thread.Sleep(1);
                    }
                    catch (ThreadAbortException)
                    {
                        Interlocked.Increment(ref Resets);
                        Thread.ResetAbort();
                    }
                }
            }
        }

        class ThrowingFinalizer
        {
            ~ThrowingFinalizer()
            {
                throw new EngineCallingException("finalizer");
            }
        }
    }

    // Every part of its text calls the engine (an entry for the main thread
    // only, one for any thread) and throws, and its inner exception is an
    // aggregate of another such.
    public class EngineCallingException : Exception
    {
        readonly string m_Where;
        readonly int m_Depth;

        public EngineCallingException(string where) : this(where, 0) {}

        EngineCallingException(string where, int depth)
            : base("engine-calling " + where, depth < 2 ? new AggregateException(new EngineCallingException(where, depth + 1)) : null)
        {
            m_Where = where;
            m_Depth = depth;
        }

        static void CallEngine(string part)
        {
            Interlocked.Increment(ref ProbeAct.Entries);
            Debug.Log("text part " + part);
            GameObject.Find("Prober");
            new GameObject("made by exception text");
        }

        public override string Message
        {
            get { CallEngine("Message"); return "engine-calling " + m_Where + " " + m_Depth; }
        }

        public override string StackTrace
        {
            get { CallEngine("StackTrace"); throw new InvalidOperationException("stack trace of " + m_Where); }
        }

        public override System.Collections.IDictionary Data
        {
            get { CallEngine("Data"); return base.Data; }
        }

        public override string ToString()
        {
            CallEngine("ToString");
            return base.ToString();
        }
    }
}
