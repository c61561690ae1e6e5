using System;
using System.Threading;
using KestromEngine;

namespace LoadingScriptsPlayer
{
    // What the holders' constructors do on the loading thread, named by the
    // environment (PlayLoadingScripts.cmake sets it).
    public static class LoadingAct
    {
        public static readonly string Name = Environment.GetEnvironmentVariable("LOADING_SCRIPT_ACT") ?? "";
        public static volatile bool Armed;
        public static int MainThreadId = -1;
        public static int Ran;
        public static readonly ManualResetEvent Never = new ManualResetEvent(false);
    }

    // An exception whose text never comes.
    public class UnendingMessageException : Exception
    {
        public override string Message
        {
            get
            {
                LoadingAct.Never.WaitOne();
                return "never";
            }
        }
    }

    public class UnendingStackTraceException : Exception
    {
        public override string StackTrace
        {
            get
            {
                for (;;)
                    Thread.Sleep(10);
            }
        }
    }

    // Six of these in the level, made on the loading thread when it loads.
    public class LoadedHolder : MonoBehaviour
    {
        public LoadedHolder()
        {
            if (!LoadingAct.Armed || Thread.CurrentThread.ManagedThreadId == LoadingAct.MainThreadId)
                return;
            Interlocked.Increment(ref LoadingAct.Ran);
            switch (LoadingAct.Name)
            {
                case "exception-message": throw new UnendingMessageException();
                case "exception-stack-trace": throw new UnendingStackTraceException();
                case "many-short-calls": Thread.Sleep(400); break;
                case "queued-loads": Thread.Sleep(40); break;
                case "exit":
                    Environment.Exit(8);
                    Console.WriteLine("racer: Exit returned");
                    break;
            }
        }
    }

    // Loads its level at once at frame 2, arming the holders; the game goes
    // on with one error about the loading thread's script code, and a line
    // at frame 30.
    public class LoadingRacer : MonoBehaviour
    {
        static bool s_Loaded;
        static bool s_Told;
        static int s_Errors;

        void Awake()
        {
            LoadingAct.MainThreadId = Thread.CurrentThread.ManagedThreadId;
            Application.RegisterLogCallback(OnLog);
        }

        static void OnLog(string message, string stackTrace, LogType type)
        {
            if (type == LogType.Error && message.StartsWith("Script code on the loading thread"))
                ++s_Errors;
        }

        static int ConstructorsThatReturn()
        {
            switch (LoadingAct.Name)
            {
                case "many-short-calls": return 6;
                case "queued-loads": return 36;
                default: return 0;
            }
        }

        void OnApplicationQuit()
        {
            Debug.Log("racer: quitting");
        }

        void Update()
        {
            if (Time.frameCount >= 2 && !s_Loaded)
            {
                s_Loaded = true;
                LoadingAct.Armed = true;
                // Six loads one behind the other, each within the limit.
                if (LoadingAct.Name == "queued-loads")
                {
                    for (int i = 0; i < 5; ++i)
                        Application.LoadLevelAdditiveAsync(0);
                }
                Application.LoadLevel(0);
            }
            // Acts whose constructors all return: the frames go on slowly until
            // every one has run, so that the quit finds the loading thread out
            // of script code (one left in it is abandoned, as in the other acts).
            if (s_Loaded && LoadingAct.Ran < ConstructorsThatReturn())
                Thread.Sleep(20);
            if (Time.frameCount >= 30 && !s_Told)
            {
                s_Told = true;
                Debug.Log("racer: frame 30 played (" + LoadingAct.Name + "), constructors run " + (LoadingAct.Ran > 0 ? "some" : "none") + ", errors " + s_Errors + ".");
            }
        }
    }
}
