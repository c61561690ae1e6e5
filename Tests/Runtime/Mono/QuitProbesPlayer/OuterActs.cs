using System;
using System.Net;
using System.Net.Sockets;
using System.Runtime.CompilerServices;
using System.Threading;
using System.Threading.Tasks;
using KestromEngine;

namespace QuitProbesPlayer
{
    // Acts one step further from the quit's stop of script threads and pool
    // workers: a worker's finally that keeps calling the engine, work queued
    // by work being stopped, several workers held by one parallel call,
    // workers blocked in a wait, a deep recursion with a finally or a catch
    // at every level, work queued by a finalizer after the threads were
    // stopped, sixteen timers starting one after another across the quit. QUIT_PROBE_LEVELS sets the depth of the recursions with a
    // handler at every level (4000).
    public static class OuterActs
    {
        public static volatile bool TornDown;
        static readonly Timer[] s_Timers = new Timer[16];
        static int s_Once;

        // A new thread or the pool's first work item may start only frames
        // later (many under the address sanitizer): the acts whose work calls
        // the engine wait in Awake until it has, so the quit meets that work
        // where the act means it to.
        static readonly ManualResetEvent s_Entered = new ManualResetEvent(false);

        public static bool Start(string act)
        {
            if (!StartAct(act))
                return false;
            if (act.StartsWith("pool-") || act.StartsWith("parallel-for-at") || act.StartsWith("recursion-"))
                WaitForEntry();
            return true;
        }

        public static void Entered()
        {
            s_Entered.Set();
        }

        public static void WaitForEntry()
        {
            s_Entered.WaitOne(10000);
        }

        static bool StartAct(string act)
        {
            switch (act)
            {
                case "pool-finally-calls-engine":
                    ThreadPool.QueueUserWorkItem(_ => CallEngineInFinallyForever("pool"));
                    return true;
                case "pool-requeues-in-finally":
                    ThreadPool.QueueUserWorkItem(_ => EnterEngineThenRequeue());
                    return true;
                case "parallel-for-at-quit":
                    new Thread(() => Parallel.For(0, 64, i => ThreadActs.EnterEngineUntilAborted())).Start();
                    return true;
                case "parallel-for-reset-abort":
                    new Thread(() => Parallel.For(0, 64, i => ThreadActs.SpinTakingAbortsBack())).Start();
                    return true;
                case "pool-waitall-at-quit":
                    ThreadPool.QueueUserWorkItem(_ => WaitForTasksThatCallTheEngine());
                    return true;
                case "blocked-at-quit":
                    BlockEverywhere();
                    return true;
                case "recursion-finallys-at-quit":
                case "recursion-quiet-finallys-at-quit":
                    new Thread(() => RecurseWithFinallys(RecursionLevels)) { IsBackground = true }.Start();
                    return true;
                case "finalizer-queues-pool-work":
                    PoolFeeder.Make();
                    GC.Collect();
                    return true;
                case "pool-recursion-finallys-at-quit":
                    ThreadPool.QueueUserWorkItem(_ => RecurseWithFinallys(RecursionLevels));
                    return true;
                case "recursion-catches-at-quit":
                    new Thread(() => RecurseWithCatches(RecursionLevels)) { IsBackground = true }.Start();
                    return true;
                case "timer-storm-at-quit":
                    for (int i = 0; i < 16; ++i)
                        s_Timers[i] = new Timer(_ => ThreadActs.EnterEngineUntilAborted(), null, i * 60, 1);
                    return true;
                case "deep-thread-at-quit":
                    new Thread(() => RecurseThenEnter(100000), 64 << 20) { IsBackground = true }.Start();
                    return true;
            }
            return false;
        }

        static void CallEngineInFinallyForever(string where)
        {
            try
            {
                try
                {
                    ThreadActs.EnterEngineUntilAborted();
                }
                finally
                {
                    Console.WriteLine("probe: a " + where + " finally calls the engine");
                    for (;;)
                        ThreadActs.EnterEngine();
                }
            }
            finally
            {
                Console.WriteLine("probe: the " + where + " item's outer finally ran");
            }
        }

        static int s_Requeued;

        // Each item, as the quit stops it, queues another and starts a timer
        // that queues another.
        static void EnterEngineThenRequeue()
        {
            try
            {
                ThreadActs.EnterEngineUntilAborted();
            }
            finally
            {
                if (Interlocked.Increment(ref s_Requeued) == 1)
                    Console.WriteLine("probe: a stopped work item queues another");
                ThreadPool.QueueUserWorkItem(_ => EnterEngineThenRequeue());
                new Timer(_ => EnterEngineThenRequeue(), null, 1, Timeout.Infinite);
            }
        }

        static void WaitForTasksThatCallTheEngine()
        {
            Task[] tasks = new Task[8];
            for (int i = 0; i < tasks.Length; ++i)
                tasks[i] = Task.Run(() => ThreadActs.EnterEngineUntilAborted());
            Console.WriteLine("probe: a work item waits for eight tasks");
            Task.WaitAll(tasks);
        }

        static readonly object s_Never = new object();

        // Pool workers and script threads blocked in a wait that nothing
        // ends: a monitor, an endless sleep, a socket read with no sender;
        // the script threads take each abort back and block again.
        static void BlockEverywhere()
        {
            TcpListener listener = new TcpListener(IPAddress.Loopback, 0);
            listener.Start();
            int port = ((IPEndPoint)listener.LocalEndpoint).Port;
            Action[] waits =
            {
                () => { lock (s_Never) Monitor.Wait(s_Never); },
                () => Thread.Sleep(Timeout.Infinite),
                () => ReadWithNoSender(listener, port),
            };
            foreach (Action wait in waits)
            {
                Action blocked = wait;
                ThreadPool.QueueUserWorkItem(_ => blocked());
                new Thread(() => BlockTakingAbortsBack(blocked)).Start();
            }
            Console.WriteLine("probe: blocked in waits");
        }

        static void ReadWithNoSender(TcpListener listener, int port)
        {
            using (TcpClient client = new TcpClient())
            {
                client.Connect(IPAddress.Loopback, port);
                client.GetStream().Read(new byte[16], 0, 16);
            }
        }

        static void BlockTakingAbortsBack(Action wait)
        {
            for (;;)
            {
                try
                {
                    wait();
                }
                catch (ThreadAbortException)
                {
                    if (Interlocked.Increment(ref ThreadActs.Resets) == 1)
                        Console.WriteLine("probe: a blocked thread took an abort back");
                    Thread.ResetAbort();
                }
                catch (Exception)
                {
                }
            }
        }

        static readonly int FeederDelayMs = EnvironmentNumber("QUIT_PROBE_DELAY_MS", 200);
        static readonly int RecursionLevels = EnvironmentNumber("QUIT_PROBE_LEVELS", 4000);

        static int EnvironmentNumber(string name, int otherwise)
        {
            int value;
            return int.TryParse(Environment.GetEnvironmentVariable(name), out value) ? value : otherwise;
        }

        static int s_FinallysRun;

        static void EnterEngineAtTheBottom()
        {
            Console.WriteLine("probe: recursion reached its bottom");
            ThreadActs.EnterEngineUntilAborted();
        }

        // Every level's finally calls the engine as the quit's abort unwinds
        // the recursion.
        static void RecurseWithFinallys(int levels)
        {
            try
            {
                if (levels > 0)
                    RecurseWithFinallys(levels - 1);
                else
                    EnterEngineAtTheBottom();
            }
            finally
            {
                int run = Interlocked.Increment(ref s_FinallysRun);
                if (levels == RecursionLevels)
                    Console.WriteLine("probe: the outermost of " + run + " finallys runs");
                if (ProbeAct.Name != "recursion-quiet-finallys-at-quit")
                    ThreadActs.EnterEngine();
            }
        }

        // Every level's catch of the quit's abort calls the engine.
        static void RecurseWithCatches(int levels)
        {
            try
            {
                if (levels > 0)
                    RecurseWithCatches(levels - 1);
                else
                    EnterEngineAtTheBottom();
            }
            catch (ThreadAbortException)
            {
                Interlocked.Increment(ref s_FinallysRun);
                ThreadActs.EnterEngine();
            }
        }

        // A deep stack with no handler on it.
        static int RecurseThenEnter(int levels)
        {
            if (levels > 0)
                return RecurseThenEnter(levels - 1) + 1;
            EnterEngineAtTheBottom();
            return 0;
        }

        // Revived at every finalization and collecting again, so the
        // finalizer thread runs through the quit; once the quit destroyed the
        // scripts, it queues a work item that takes every abort back.
        class PoolFeeder
        {
            [MethodImpl(MethodImplOptions.NoInlining)]
            public static void Make()
            {
                new PoolFeeder();
            }

            ~PoolFeeder()
            {
                Thread.Sleep(20);
                if (TornDown)
                {
                    if (Interlocked.Exchange(ref s_Once, 1) != 0)
                        return;
                    Thread.Sleep(FeederDelayMs);
                    Console.WriteLine("probe: a finalizer queues work after the teardown");
                    ThreadPool.QueueUserWorkItem(_ => ThreadActs.SpinTakingAbortsBack());
                    return;
                }
                GC.ReRegisterForFinalize(this);
                GC.Collect();
            }
        }
    }
}
