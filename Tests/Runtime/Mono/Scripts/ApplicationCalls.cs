using System;
using System.Collections.Generic;
using System.Threading;
using KestromEngine;

namespace ScriptingTests
{
    // Application and Debug as scripts use them; entries the log callback heard.
    public static class ApplicationCalls
    {
        static readonly List<string> s_Entries = new List<string>();

        public static string Facts()
        {
            Application.targetFrameRate = -1;
            return string.Join(" ", new string[] {
                ((int)Application.platform).ToString(), Application.kestromVersion, Application.isEditor.ToString(),
                Application.isWebPlayer.ToString(), Application.webSecurityEnabled.ToString(),
                "[" + Application.webSecurityHostUrl + "]", Application.streamedBytes.ToString(),
                Application.CanStreamedLevelBeLoaded(-1).ToString(),
                Application.GetStreamProgressForLevel("NoSuchLevel").ToString(),
                Application.GetStreamProgressForLevel(-1).ToString(),
                Application.targetFrameRate.ToString(), Application.dataPath.EndsWith("/Data").ToString(),
                (Application.GetNumericKestromVersion("3.4.0f5") > Application.GetNumericKestromVersion("3.3.0f1")).ToString()
            });
        }

        public static void Quit() { Application.Quit(); }
        public static void CancelQuit() { Application.CancelQuit(); }

        public static bool LoadPastTheCount()
        {
            return Application.LoadLevelAsync(Application.levelCount + 5) == null;
        }

        // The thread that last began listening, and how many entries the
        // callback heard on any other.
        static int s_ListeningThread;
        static int s_HeardElsewhere;

        public static void Listen(bool threaded)
        {
            lock (s_Entries)
                s_Entries.Clear();
            s_ListeningThread = Thread.CurrentThread.ManagedThreadId;
            s_HeardElsewhere = 0;
            if (threaded)
                Application.RegisterLogCallbackThreaded(Record);
            else
                Application.RegisterLogCallback(Record);
        }

        // A callback that logs as it hears, a script entry and an engine one.
        public static void ListenLoudly()
        {
            lock (s_Entries)
                s_Entries.Clear();
            Application.RegisterLogCallback(RecordAndLog);
        }

        static void RecordAndLog(string message, string stackTrace, LogType type)
        {
            Record(message, stackTrace, type);
            Debug.Log("echo " + message);
            Application.LoadLevelAsync(Application.levelCount + 5);
        }

        public static int EntryCount()
        {
            lock (s_Entries)
                return s_Entries.Count;
        }

        public static void StopListening()
        {
            Application.RegisterLogCallback(null);
        }

        public static int HeardElsewhere()
        {
            return s_HeardElsewhere;
        }

        static void Record(string message, string stackTrace, LogType type)
        {
            if (Thread.CurrentThread.ManagedThreadId != s_ListeningThread)
                Interlocked.Increment(ref s_HeardElsewhere);
            lock (s_Entries)
                s_Entries.Add(type + "|" + message + "|" + stackTrace);
        }

        public static string Entries()
        {
            lock (s_Entries)
                return string.Join("\n--\n", s_Entries.ToArray());
        }

        public static void LogHello()
        {
            Debug.Log("hello");
        }

        // Logs once on a thread of its own and waits for it.
        public static void LogOnAThread()
        {
            System.Threading.Thread thread = new System.Threading.Thread(LogFromTheThread);
            thread.Start();
            thread.Join();
        }

        static void LogFromTheThread()
        {
            Debug.Log("from a script's thread");
        }

        public static string LogNulls()
        {
            Debug.Log(null);
            try
            {
                Debug.LogWarning(null);
                return "no exception";
            }
            catch (NullReferenceException)
            {
                return "raised";
            }
        }

        public static void CommitSuicide(int mode)
        {
            Application.CommitSuicide(mode);
        }
    }
}
