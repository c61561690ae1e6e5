using System;
using System.Collections.Generic;
using System.Threading;
using KestromEngine;

namespace ScriptingTests
{
    // A nested field whose constructor makes a game object and adds to it:
    // what a walk that fills null nested fields would run.
    [Serializable]
    public class MakesObjectsWhenMade
    {
        public static int s_Made;
        public int value;

        public MakesObjectsWhenMade()
        {
            ++s_Made;
            GameObject made = new GameObject("MadeByNestedConstructor");
            made.AddComponent<EngineWalkMarker>();
        }
    }

    public class EngineWalkMarker : MonoBehaviour
    {
    }

    public class HoldsNestedMaker : MonoBehaviour
    {
        public MakesObjectsWhenMade nested;

        // As a kept script does in OnDisable before a level's collection.
        public void ClearNested() { nested = null; }
    }

    // A copy's constructor: records the game object it sees and adds to it
    // (a helper it needs), when armed for the next construction.
    public class AddsToItsGameObjectWhenMade : MonoBehaviour
    {
        public static bool s_Armed;
        public static int s_SeenGameObject;
        public int value = 7;

        public AddsToItsGameObjectWhenMade()
        {
            if (!s_Armed)
                return;
            s_Armed = false;
            s_SeenGameObject = gameObject.GetInstanceID();
            gameObject.AddComponent<EngineWalkMarker>();
        }
    }

    // A field initializer of a level's script, run on the loading thread.
    public class CallsTheEngineWhenMade : MonoBehaviour
    {
        public static string s_Answers = "";

        public CallsTheEngineWhenMade()
        {
            GameObject found = GameObject.Find("Anything");
            Quaternion turned = Quaternion.AngleAxis(90.0f, Vector3.up);
            s_Answers = (found == null ? "no object" : "found") + ", " + (turned.w > 0.7f ? "math" : "no math");
        }
    }

    // A nested constructor run inside a copy that re-parents, puts to sleep
    // and keeps across loads what the copy reads.
    public class ChangesTheHierarchyWhenMade
    {
        public static GameObject s_Root;
        public static Behaviour s_Script;

        public ChangesTheHierarchyWhenMade()
        {
            s_Root.transform.DetachChildren();
            s_Root.active = false;
            s_Script.enabled = false;
            KestromEngine.Object.DontDestroyOnLoad(s_Root);
        }
    }

    // A nested field's constructor run by a walk (the source's null field,
    // filled as a copy or a file write writes it, or read by a load): does
    // s_Act to s_Target with an entry whose name tells no change but that
    // makes a copy or changes what it holds, or with one the walk refuses by
    // name (making, adding, copying, destroying).
    [Serializable]
    public class ActsOnATargetWhenMade
    {
        public static string s_Act = "";
        public static GameObject s_Target;
        public static int s_Acted;
        public int value;

        public ActsOnATargetWhenMade()
        {
            GameObject target = s_Target;
            if (target == null)
                return;
            switch (s_Act)
            {
                case "material": target.renderer.material.color = Color.red; break;
                case "materials": target.renderer.materials[1].color = Color.red; break;
                case "mesh": target.GetComponent<MeshFilter>().mesh.Clear(); break;
                case "clear": target.GetComponent<MeshFilter>().sharedMesh.Clear(); break;
                case "text-material": target.guiText.material.color = Color.red; break;
                case "play": target.animation.Play("probe"); break;
                case "sample": target.SampleAnimation(target.animation["probe"].clip, 0.5f); break;
                case "instantiate": KestromEngine.Object.Instantiate(target); break;
                case "add-component": target.AddComponent<EngineWalkMarker>(); break;
                case "new-game-object": new GameObject("MadeInAWalk"); break;
                case "destroy": KestromEngine.Object.Destroy(target); break;
                case "destroy-immediate": KestromEngine.Object.DestroyImmediate(target); break;
            }
            ++s_Acted;
        }
    }

    public class HoldsATargetActor : MonoBehaviour
    {
        public ActsOnATargetWhenMade nested;

        public void ClearNested() { nested = null; }
    }

    // A stored script whose constructor, run as a load reads it (a prefab
    // loaded on the main thread), aims its nested field's actor at its own
    // game object, which the load is still reading and waking.
    public class AimsItsActorWhenRead : HoldsATargetActor
    {
        public static bool s_Armed;

        public AimsItsActorWhenRead()
        {
            if (s_Armed)
                ActsOnATargetWhenMade.s_Target = gameObject;
        }
    }

    // Aborts the main thread from Update (the batched loop), when armed.
    public class AbortsItsThread : MonoBehaviour
    {
        public static bool s_AbortInUpdate;
        public static int s_Updates;

        void Update()
        {
            ++s_Updates;
            if (!s_AbortInUpdate)
                return;
            s_AbortInUpdate = false;
            Thread.CurrentThread.Abort();
        }
    }

    // Has another thread abort the main thread from Update, when armed, and
    // waits for it there: an abort the runtime took lands in the wait.
    public class AbortsTheMainThreadFromAnother : MonoBehaviour
    {
        public static bool s_Armed;
        public static int s_UpdatesEnded;

        void Update()
        {
            if (s_Armed)
            {
                s_Armed = false;
                Thread main = Thread.CurrentThread;
                Thread aborting = new Thread(() => main.Abort());
                aborting.Start();
                aborting.Join();
                Thread.Sleep(20);
            }
            ++s_UpdatesEnded;
        }
    }

    // Recursion a script leaves to the runtime: its overflow exception.
    public class OverflowsAndRethrows : MonoBehaviour
    {
        static int Forever(int depth)
        {
            return Forever(depth + 1) + 1;
        }

        // Reached by SendMessage: overflows, then rethrows its own overflow.
        void Overflow()
        {
            try
            {
                Forever(0);
            }
            catch (StackOverflowException)
            {
                throw;
            }
        }

        public static int s_Heard;

        void Hear() { ++s_Heard; }
    }

    // An ordinary chain through AddComponent in Awake, with an OnEnable the
    // refused levels skip.
    public class AddsItselfInAwake : MonoBehaviour
    {
        public static int s_Awoken;
        public static int s_Enabled;
        public static int s_Limit;

        void Awake()
        {
            if (++s_Awoken < s_Limit)
                new GameObject("AwakeChain").AddComponent<AddsItselfInAwake>();
        }

        void OnEnable() { ++s_Enabled; }
    }

    // Copied while armed, its constructor recurses through messages until the
    // stack guard refuses: the scripts copied with it are constructed after
    // it, while the stack unwinds.
    public class RecursesWhenCopied : MonoBehaviour
    {
        public static bool s_Armed;

        public RecursesWhenCopied()
        {
            if (!s_Armed)
                return;
            s_Armed = false;
            gameObject.SendMessage("Deeper", 1000000);
        }

        void Deeper(int levels)
        {
            if (levels > 1)
                gameObject.SendMessage("Deeper", levels - 1);
        }

        // Reached by a message, so the copy is made inside a script call.
        void CopyYourself()
        {
            s_Armed = true;
            Instantiate(gameObject);
        }
    }

    // Its field initializer makes the list that its Start reads (not copied: a
    // copy has what its own initializer made).
    public class ListsInItsInitializer : MonoBehaviour
    {
        public static int s_Started;
        [NonSerialized] public List<int> items = new List<int>();

        void Start()
        {
            items.Add(1);
            ++s_Started;
        }
    }

    // Its finalizer never returns: a script waiting for what never comes.
    public class BlocksInItsFinalizer
    {
        public static volatile bool s_Entered;

        ~BlocksInItsFinalizer()
        {
            s_Entered = true;
            while (true)
                Thread.Sleep(20);
        }

        public static void Drop()
        {
            for (int i = 0; i < 4; ++i)
                new BlocksInItsFinalizer();
        }
    }

    // An engine object read through the quit, off the main thread, by the
    // entries open to every thread: a script's thread that loops comparing it
    // with null (as a careless script's would, never sleeping), and a
    // finalizer that never returns doing the same. Its own script's OnDestroy,
    // run by the quit's teardown, logs when that thread still ran beside it.
    public class ReadThroughTheQuit : MonoBehaviour
    {
        static GameObject s_Target;
        static Thread s_Reader;
        static volatile bool s_ReaderStarted;
        static volatile bool s_TeardownBegan;
        static volatile bool s_ReaderSawTheTeardown;

        class ReadsInItsFinalizer
        {
            public static volatile bool s_Entered;

            ~ReadsInItsFinalizer()
            {
                s_Entered = true;
                while (true)
                {
                    if (s_Target == null)
                        Thread.Sleep(1);
                    Thread.Sleep(1);
                }
            }
        }

        // True once the finalizer and the thread both read.
        public static bool Start()
        {
            s_Target = new GameObject("ReadThroughTheQuit");
            s_Target.AddComponent<ReadThroughTheQuit>();
            new ReadsInItsFinalizer();
            for (int i = 0; i < 2000 && !ReadsInItsFinalizer.s_Entered; ++i)
            {
                GC.Collect();
                Thread.Sleep(10);
            }
            s_Reader = new Thread(() =>
            {
                while (true)
                {
                    if (s_Target == null)
                        s_ReaderStarted = true;
                    s_ReaderStarted = true;
                    if (s_TeardownBegan)
                        s_ReaderSawTheTeardown = true;
                }
            });
            s_Reader.Start();
            for (int i = 0; i < 2000 && !s_ReaderStarted; ++i)
                Thread.Sleep(10);
            return ReadsInItsFinalizer.s_Entered && s_ReaderStarted;
        }

        void OnDestroy()
        {
            s_TeardownBegan = true;
            for (int i = 0; i < 200 && s_Reader != null && s_Reader.IsAlive && !s_ReaderSawTheTeardown; ++i)
                Thread.Sleep(10);
            if (s_ReaderSawTheTeardown)
                Debug.Log("a script's thread ran on while the engine was torn down");
        }
    }

    // A log callback that destroys its target at once, whatever the engine was
    // doing when it logged.
    public static class DestroysInLogCallback
    {
        static KestromEngine.Object s_Target;
        static int s_Heard;

        public static void Arm(KestromEngine.Object target)
        {
            s_Target = target;
            s_Heard = 0;
            Application.RegisterLogCallback(Heard);
        }

        // How many entries naming the active render texture the callback heard.
        public static int Disarm()
        {
            Application.RegisterLogCallback(null);
            s_Target = null;
            return s_Heard;
        }

        static void Heard(string message, string stackTrace, LogType type)
        {
            if (message.Contains("RenderTexture.active"))
                ++s_Heard;
            if (s_Target != null)
                KestromEngine.Object.DestroyImmediate(s_Target);
        }
    }

    // Makes two more of its kind as it is disabled and as it is destroyed at
    // quit, while any are left to make; each made one has the quit-time
    // callbacks too.
    public class MakesWhenItGoes : MonoBehaviour
    {
        public static int s_LeftToMake;

        void OnApplicationQuit() { }

        void OnDisable() { MakeTwo(); }

        void OnDestroy() { MakeTwo(); }

        void MakeTwo()
        {
            for (int i = 0; i < 2 && s_LeftToMake > 0; ++i)
            {
                --s_LeftToMake;
                GameObject made = new GameObject("MadeAtQuit");
                if (made != null)
                    made.AddComponent<MakesWhenItGoes>();
            }
        }
    }

    // Honest code on the way out: destroys what it was given.
    public class DestroysWhenItGoes : MonoBehaviour
    {
        public GameObject other;

        void OnDestroy()
        {
            if (other != null)
                Destroy(other);
        }
    }

    // Its finalizer throws, or counts when it is not told to throw.
    public class ThrowsInItsFinalizer
    {
        public static int s_Finalized;
        static int s_Thrown;
        readonly bool m_Throws;

        ThrowsInItsFinalizer(bool throws) { m_Throws = throws; }

        ~ThrowsInItsFinalizer()
        {
            if (m_Throws)
            {
                Interlocked.Increment(ref s_Thrown);
                throw new InvalidOperationException("left unhandled in a finalizer");
            }
            Interlocked.Increment(ref s_Finalized);
        }

        // Drops objects whose finalizers throw, then ones that count, and
        // collects until every one of them ran (within 20 s): how many
        // counting ones did.
        public static int DropAndCollect(int throwing, int counting)
        {
            s_Finalized = 0;
            s_Thrown = 0;
            Drop(throwing, counting);
            for (int i = 0; i < 2000 && (Volatile.Read(ref s_Finalized) < counting || Volatile.Read(ref s_Thrown) < throwing); ++i)
            {
                GC.Collect();
                GC.WaitForPendingFinalizers();
                Thread.Sleep(10);
            }
            GC.WaitForPendingFinalizers();
            return s_Finalized;
        }

        static void Drop(int throwing, int counting)
        {
            for (int i = 0; i < throwing; ++i)
                new ThrowsInItsFinalizer(true);
            for (int i = 0; i < counting; ++i)
                new ThrowsInItsFinalizer(false);
        }
    }

    public static class EngineWalkCalls
    {
        public static void MakeQuitScene(int leftToMake)
        {
            MakesWhenItGoes.s_LeftToMake = leftToMake;
            new GameObject("Maker").AddComponent<MakesWhenItGoes>();
            new GameObject("Destroyer").AddComponent<DestroysWhenItGoes>().other = new GameObject("Given");
        }

        // A descent of managed frames far above the overflow, then a message
        // whose receiver overflows and rethrows: the handler here catches it
        // past the engine's frames. True when it was caught.
        public static bool CatchOverflowPastTheEngine(GameObject receiver)
        {
            try
            {
                return Descend(receiver, 4000);
            }
            catch (StackOverflowException)
            {
                return true;
            }
        }

        static bool Descend(GameObject receiver, int levels)
        {
            // Locals that keep each frame large, so the handler above lies
            // far from the throw.
            long a = levels, b = a * 3, c = b * 5, d = c * 7;
            if (levels == 0)
            {
                receiver.SendMessage("Overflow");
                return false;
            }
            return Descend(receiver, levels - 1) && (a + b + c + d) != 0;
        }

        public static void ArmHierarchyChanges(GameObject root, Behaviour script)
        {
            ChangesTheHierarchyWhenMade.s_Root = root;
            ChangesTheHierarchyWhenMade.s_Script = script;
        }

        public static string Answers() { return CallsTheEngineWhenMade.s_Answers; }

        // Drops objects whose finalizers never return and collects until
        // the finalizer thread is held by one; false when none ran in 20 s.
        public static bool HoldTheFinalizerThread()
        {
            BlocksInItsFinalizer.Drop();
            for (int i = 0; i < 2000 && !BlocksInItsFinalizer.s_Entered; ++i)
            {
                GC.Collect();
                Thread.Sleep(10);
            }
            return BlocksInItsFinalizer.s_Entered;
        }

        public static void SendCopyYourself(GameObject receiver) { receiver.SendMessage("CopyYourself"); }

        // How many messages reached Hear.
        public static int SendHear(GameObject receiver)
        {
            OverflowsAndRethrows.s_Heard = 0;
            receiver.SendMessage("Hear");
            return OverflowsAndRethrows.s_Heard;
        }

        public static int AwakeChain(int limit)
        {
            AddsItselfInAwake.s_Awoken = 0;
            AddsItselfInAwake.s_Enabled = 0;
            AddsItselfInAwake.s_Limit = limit;
            new GameObject("AwakeChain").AddComponent<AddsItselfInAwake>();
            return AddsItselfInAwake.s_Awoken;
        }

        // A thread the script starts whose exception nobody handles; the
        // caller goes on. True once the thread ended.
        public static bool ThrowOnAThread(int how)
        {
            Thread thread = new Thread(() =>
            {
                // The runtime's finalizer thread has this name too.
                if (how == 2)
                    Thread.CurrentThread.Name = "Finalizer";
                if (how != 1)
                    throw new InvalidOperationException("left unhandled on a script's thread");
                Recurse(0);
            });
            thread.Start();
            return thread.Join(60000);
        }

        // Queues work items that throw, then ordinary ones, and waits for the
        // ordinary ones and for the pool to be idle: the workers the pool
        // still counts as busy then (0 when every worker came back), or -1
        // when the ordinary items did not all run within a minute.
        public static int PoolWorkersMissingAfterThrows(int throwers)
        {
            const int kItems = 64;
            int done = 0;
            for (int i = 0; i < throwers; ++i)
                ThreadPool.QueueUserWorkItem(_ => { throw new InvalidOperationException("left unhandled in a work item"); });
            for (int i = 0; i < kItems; ++i)
                ThreadPool.QueueUserWorkItem(_ => { Interlocked.Increment(ref done); });
            DateTime limit = DateTime.UtcNow.AddSeconds(60);
            while (Volatile.Read(ref done) < kItems && DateTime.UtcNow < limit)
                Thread.Sleep(5);
            if (Volatile.Read(ref done) < kItems)
                return -1;
            int missing = 0;
            while (DateTime.UtcNow < limit)
            {
                int maxWorkers, maxPorts, available, availablePorts;
                ThreadPool.GetMaxThreads(out maxWorkers, out maxPorts);
                ThreadPool.GetAvailableThreads(out available, out availablePorts);
                missing = maxWorkers - available;
                if (missing == 0)
                    break;
                Thread.Sleep(5);
            }
            return missing;
        }

        // Starts a thread that logs without end, as a careless script's
        // would, and returns once it logged.
        public static bool StartReadingThroughTheQuit() { return ReadThroughTheQuit.Start(); }

        public static bool StartLoggingForGood()
        {
            int logged = 0;
            Thread thread = new Thread(() =>
            {
                for (long i = 0; ; ++i)
                {
                    Debug.Log("a script's thread logs " + i);
                    Interlocked.Exchange(ref logged, 1);
                }
            });
            thread.Start();
            for (int i = 0; i < 2000 && Volatile.Read(ref logged) == 0; ++i)
                Thread.Sleep(10);
            return Volatile.Read(ref logged) != 0;
        }

        static readonly object s_QuitGate = new object();
        static int s_WorkItemsLogging;
        static int s_WorkItemFinallysRun;

        // A thread that logs under a lock without end, and two thread-pool
        // work items that log without end, each counting its `finally`.
        public static bool StartLoggingThroughTheQuit()
        {
            new Thread(() =>
            {
                for (;;)
                {
                    lock (s_QuitGate)
                        Debug.Log("a script's thread logs under its lock");
                }
            }).Start();
            for (int i = 0; i < 2; ++i)
            {
                ThreadPool.QueueUserWorkItem(_ =>
                {
                    Interlocked.Increment(ref s_WorkItemsLogging);
                    try
                    {
                        for (;;)
                            Debug.Log("a work item logs");
                    }
                    finally
                    {
                        Interlocked.Increment(ref s_WorkItemFinallysRun);
                    }
                });
            }
            for (int i = 0; i < 2000 && Volatile.Read(ref s_WorkItemsLogging) < 2; ++i)
                Thread.Sleep(10);
            return Volatile.Read(ref s_WorkItemsLogging) == 2;
        }

        // Once the quit closed the engine: -1 while the thread's lock is held,
        // else how many work items ran their `finally` to its end (the waits
        // are a stall's).
        public static int LoggersRanTheirFinallys()
        {
            if (!Monitor.TryEnter(s_QuitGate, 10000))
                return -1;
            Monitor.Exit(s_QuitGate);
            for (int i = 0; i < 1000 && Volatile.Read(ref s_WorkItemFinallysRun) < 2; ++i)
                Thread.Sleep(10);
            return Volatile.Read(ref s_WorkItemFinallysRun);
        }

        static int s_PoolItemsStarted;
        static int s_PoolItemsEnded;

        // Two work items the quit's abort does not end, neither calling the
        // engine: one takes every abort back, one waits in its `finally`.
        public static bool StartPoolItemsThatNeverEnd()
        {
            ThreadPool.QueueUserWorkItem(_ =>
            {
                Interlocked.Increment(ref s_PoolItemsStarted);
                for (;;)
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
            });
            ThreadPool.QueueUserWorkItem(_ =>
            {
                try
                {
                    Interlocked.Increment(ref s_PoolItemsStarted);
                }
                finally
                {
                    for (;;)
                        Thread.Sleep(5);
                }
            });
            for (int i = 0; i < 2000 && Volatile.Read(ref s_PoolItemsStarted) < 2; ++i)
                Thread.Sleep(10);
            return Volatile.Read(ref s_PoolItemsStarted) == 2;
        }

        // Work items that all returned, leaving the pool's workers waiting for
        // more.
        public static bool RunPoolItemsToTheirEnd()
        {
            const int items = 8;
            for (int i = 0; i < items; ++i)
                ThreadPool.QueueUserWorkItem(_ => Interlocked.Increment(ref s_PoolItemsEnded));
            for (int i = 0; i < 2000 && Volatile.Read(ref s_PoolItemsEnded) < items; ++i)
                Thread.Sleep(10);
            Thread.Sleep(100);
            return Volatile.Read(ref s_PoolItemsEnded) == items;
        }

        public static int FinalizersRunAfterThrowingOnes(int throwing, int counting)
        {
            return ThrowsInItsFinalizer.DropAndCollect(throwing, counting);
        }

        static volatile bool s_StopComparing;
        static Thread s_Comparer;
        static int s_Compared;
        static int s_WrongAnswers;

        // A thread of the script's comparing a destroyed and a live object
        // with null, over and over, while the main thread goes on.
        public static void StartComparing(GameObject destroyed, GameObject live)
        {
            s_StopComparing = false;
            s_Compared = 0;
            s_WrongAnswers = 0;
            s_Comparer = new Thread(() =>
            {
                while (!s_StopComparing)
                {
                    if (destroyed != null || live == null)
                        ++s_WrongAnswers;
                    ++s_Compared;
                }
            });
            s_Comparer.Start();
        }

        // The comparisons made, or -1 when one was answered wrongly.
        public static int StopComparing()
        {
            s_StopComparing = true;
            s_Comparer.Join();
            return s_WrongAnswers == 0 ? s_Compared : -1;
        }

        // A script's thread builds a curve of its own and changes one the main
        // thread's engine reads: the key count of each afterwards.
        public static string CurvesFromAThread()
        {
            AnimationCurve shared = AnimationCurve.Linear(0, 0, 1, 1);
            AnimationCurve made = null;
            Thread thread = new Thread(() =>
            {
                made = new AnimationCurve(new Keyframe(0, 0, 0, 0), new Keyframe(1, 1, 0, 0), new Keyframe(2, 0, 0, 0));
                shared.AddKey(2, 2);
                shared.keys = new Keyframe[0];
            });
            thread.Start();
            thread.Join();
            return made.length + " " + shared.length;
        }

        static AnimationCurve s_Shared;

        // A curve of three keys the main thread's engine holds.
        public static AnimationCurve SharedCurve()
        {
            s_Shared = new AnimationCurve(new Keyframe(0, 0, 0, 0), new Keyframe(1, 1, 0, 0), new Keyframe(2, 0, 0, 0));
            return s_Shared;
        }

        // A script's thread calls the shared curve's making and its finalizer's
        // release, private entries safe on any thread, by reflection.
        public static string RemakeAndReleaseOnAThread()
        {
            const System.Reflection.BindingFlags flags =
                System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance;
            AnimationCurve shared = s_Shared;
            Thread thread = new Thread(() =>
            {
                typeof(AnimationCurve).GetMethod("Init", flags).Invoke(shared, new object[] { new Keyframe[5] });
                typeof(AnimationCurve).GetMethod("Cleanup", flags).Invoke(shared, null);
            });
            thread.Start();
            thread.Join();
            return "released";
        }

        // Two threads remaking and releasing one curve at once, as fast as they can.
        // The operation's finalizer release, called by reflection on a script's own thread.
        public static void ReleaseOperationOnAThread(AsyncOperation operation)
        {
            System.Reflection.MethodInfo release = typeof(AsyncOperation).GetMethod(
                "InternalDestroy", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance);
            Thread thread = new Thread(() => release.Invoke(operation, null));
            thread.Start();
            thread.Join();
        }

        public static string RaceRemakesAndReleases()
        {
            const System.Reflection.BindingFlags flags =
                System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance;
            AnimationCurve shared = new AnimationCurve(new Keyframe(0, 0, 0, 0), new Keyframe(1, 1, 0, 0));
            System.Reflection.MethodInfo init = typeof(AnimationCurve).GetMethod("Init", flags);
            System.Reflection.MethodInfo cleanup = typeof(AnimationCurve).GetMethod("Cleanup", flags);
            Thread[] threads = new Thread[2];
            for (int t = 0; t < threads.Length; ++t)
            {
                threads[t] = new Thread(() =>
                {
                    for (int i = 0; i < 20000; ++i)
                    {
                        cleanup.Invoke(shared, null);
                        init.Invoke(shared, new object[] { new Keyframe[1] });
                    }
                });
                threads[t].Start();
            }
            foreach (Thread thread in threads)
                thread.Join();
            return "raced";
        }

        static int Recurse(int depth)
        {
            return Recurse(depth + 1) + 1;
        }
    }
}
