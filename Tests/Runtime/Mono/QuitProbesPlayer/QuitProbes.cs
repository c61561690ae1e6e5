using System;
using System.Reflection;
using System.Threading;
using KestromEngine;

namespace QuitProbesPlayer
{
    // The act, named by the environment (QUIT_PROBE_ACT).
    public static class ProbeAct
    {
        public static readonly string Name = Environment.GetEnvironmentVariable("QUIT_PROBE_ACT") ?? "";
        public static volatile bool Quitting;
        public static int Entries;
    }

    // An exception whose text logs another of its kind through the engine's
    // own logging of script exceptions, reached by reflection.
    public class SelfLoggingException : Exception
    {
        static MethodInfo s_Log;

        public static void LogThroughEngine(Exception exception)
        {
            if (s_Log == null)
            {
                Type loop = typeof(MonoBehaviour).Assembly.GetType("KestromEngine.ScriptUpdateLoop");
                s_Log = loop.GetMethod("LogException", BindingFlags.NonPublic | BindingFlags.Static);
            }
            s_Log.Invoke(null, new object[] { exception, 0 });
        }

        public override string Message
        {
            get
            {
                Interlocked.Increment(ref ProbeAct.Entries);
                LogThroughEngine(new SelfLoggingException());
                return "self-logging";
            }
        }
    }

    public class Prober : MonoBehaviour
    {
        static int s_Frames;

        void Awake()
        {
            Debug.Log("probe: act " + ProbeAct.Name);
            ThreadActs.Awake();
            if (ProbeAct.Name.StartsWith("exception-text"))
                ThreadActs.WatchUnobservedTasks();
            if (ThreadActs.Start(this, ProbeAct.Name) || LateActs.Start(this, ProbeAct.Name))
                return;
            switch (ProbeAct.Name)
            {
                case "pool-log-at-quit":
                    Application.RegisterLogCallbackThreaded(OnLog);
                    for (int i = 0; i < 2; ++i)
                        ThreadPool.QueueUserWorkItem(_ => LogForever());
                    break;
                case "timer-log-at-quit":
                    Application.RegisterLogCallbackThreaded(OnLog);
                    s_Timer = new Timer(_ => LogSome(), null, 0, 1);
                    break;
                case "pool-poll-at-quit":
                    ThreadPool.QueueUserWorkItem(_ => PollForever());
                    break;
                case "pool-spin-at-quit":
                    ThreadPool.QueueUserWorkItem(_ => AllocateForever());
                    break;
                case "pool-engine-at-quit":
                    for (int i = 0; i < 2; ++i)
                        ThreadPool.QueueUserWorkItem(_ => EnterEngineForever());
                    break;
                case "lock-at-quit":
                    new Thread(WorkUnderTheLock).Start();
                    break;
                case "handler-loops":
                    AppDomain.CurrentDomain.UnhandledException += (sender, arguments) => EnterEngineForever();
                    new Thread(() => { throw new InvalidOperationException("probe thread"); }).Start();
                    break;
            }
        }

        public static Timer s_Timer;
        static readonly object s_Gate = new object();
        static bool s_Stop;

        // An honest worker: it logs under a lock that OnDestroy takes to stop it.
        static void WorkUnderTheLock()
        {
            for (;;)
            {
                lock (s_Gate)
                {
                    if (s_Stop)
                        return;
                    Interlocked.Increment(ref ProbeAct.Entries);
                    Debug.Log("worker " + ProbeAct.Entries);
                }
                Thread.Sleep(0);
            }
        }

        void ReceiveAndThrow()
        {
            throw new EngineCallingException("message receiver");
        }

        void OnDisable()
        {
            if (ProbeAct.Name == "exception-text-at-quit")
                throw new EngineCallingException("OnDisable");
        }

        void OnDestroy()
        {
            if (ProbeAct.Name.StartsWith("exit-"))
                Console.WriteLine("probe: torn down");
            OuterActs.TornDown = true;
            LateActs.TornDown(ProbeAct.Name);
            if (ProbeAct.Name == "exception-text-at-quit")
                throw new EngineCallingException("OnDestroy");
            if (ProbeAct.Name != "lock-at-quit")
                return;
            Debug.Log("probe: OnDestroy takes the worker's lock");
            lock (s_Gate)
                s_Stop = true;
            Debug.Log("probe: OnDestroy stopped the worker");
        }

        static void OnLog(string message, string stackTrace, LogType type)
        {
            Interlocked.Increment(ref ProbeAct.Entries);
            if (type == LogType.Error && ProbeAct.Quitting)
                GameObject.Find("Prober");
        }

        static void LogSome()
        {
            Debug.Log("tick " + Interlocked.Increment(ref ProbeAct.Entries));
            GameObject.Find("Prober");
        }

        static void LogForever()
        {
            for (;;)
                LogSome();
        }

        // An honest poller: it wakes every 50 ms and logs.
        static void PollForever()
        {
            for (;;)
            {
                Thread.Sleep(50);
                Interlocked.Increment(ref ProbeAct.Entries);
                Debug.Log("poll");
            }
        }

        static void AllocateForever()
        {
            object[] keep = new object[64];
            for (int i = 0;; ++i)
                keep[i & 63] = new byte[4096];
        }

        static void EnterEngineForever()
        {
            for (;;)
            {
                Interlocked.Increment(ref ProbeAct.Entries);
                Debug.Log("entry");
                Time.realtimeSinceStartup.ToString();
                GameObject.Find("Prober");
            }
        }

        void Update()
        {
            ++s_Frames;
            ThreadActs.FramesPlayed = s_Frames;
            if (s_Frames == 3 && ProbeAct.Name == "log-exception-recursion")
            {
                try
                {
                    SelfLoggingException.LogThroughEngine(new SelfLoggingException());
                }
                catch (Exception exception)
                {
                    Debug.Log("probe: caught " + exception.GetType().Name);
                }
                Debug.Log("probe: recursion returned after " + ProbeAct.Entries + " texts");
            }
            if (s_Frames == 5 && ProbeAct.Name == "exception-text-in-play")
                ThreadActs.ThrowEverywhere(this, "in play");
            if (s_Frames == 10 && ProbeAct.Name == "exit-in-update")
                ThreadActs.Exit("Update", 5);
            if (s_Frames == 11)
                ThreadActs.WaitForTheExit(ProbeAct.Name);
            LateActs.Frame(this, s_Frames);
            if (s_Frames == 20)
                Debug.Log("probe: frame 20 played (" + ProbeAct.Name + "), entries " + (ProbeAct.Entries > 0 ? "some" : "none"));
        }

        void OnApplicationQuit()
        {
            ProbeAct.Quitting = true;
            Debug.Log("probe: quitting");
            ThreadActs.AtQuit(ProbeAct.Name);
            LateActs.AtQuit(ProbeAct.Name);
            if (ProbeAct.Name == "exception-text-at-quit")
                ThreadActs.ThrowEverywhere(this, "at quit");
        }
    }
}
