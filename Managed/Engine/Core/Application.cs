using System;
using System.Collections;
using System.Globalization;
using System.Runtime.CompilerServices;
using System.Text;

namespace KestromEngine
{
    // The class of a log entry as the log callback sees it.
    public enum LogType
    {
        Error = 0,
        Assert = 1,
        Warning = 2,
        Log = 3,
        Exception = 4
    }

    // The loading thread's priority.
    public enum ThreadPriority
    {
        Low = 1,
        BelowNormal = 1,
        Normal = 2,
        High = 4
    }

    public enum RuntimePlatform
    {
        IPhonePlayer = 8
    }

    public enum NetworkReachability
    {
        NotReachable = 0,
        ReachableViaCarrierDataNetwork = 1,
        ReachableViaLocalAreaNetwork = 2
    }

    // The running application: its levels, folders and facts, quitting, and
    // the callback that hears every log entry.
    public sealed class Application
    {
        public delegate void LogCallback(string condition, string stackTrace, LogType type);

        static LogCallback s_LogCallback;

        // ---- Quitting and levels ----

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Quit();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CancelQuit();

        public static extern int loadedLevel { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string loadedLevelName { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool isLoadingLevel { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int levelCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int streamedBytes { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool isPlaying { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GetStreamProgressForLevel(int levelIndex);

        public static float GetStreamProgressForLevel(string levelName)
        {
            return GetStreamProgressForLevelByName(levelName);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float GetStreamProgressForLevelByName(string levelName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool CanStreamedLevelBeLoaded(int levelIndex);

        public static bool CanStreamedLevelBeLoaded(string levelName)
        {
            return CanStreamedLevelBeLoadedByName(levelName);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool CanStreamedLevelBeLoadedByName(string levelName);

        public static void LoadLevel(int index) { LoadLevelAsync(null, index, false, true); }
        public static void LoadLevel(string name) { LoadLevelAsync(name, -1, false, true); }
        public static AsyncOperation LoadLevelAsync(int index) { return LoadLevelAsync(null, index, false, false); }
        public static AsyncOperation LoadLevelAsync(string levelName) { return LoadLevelAsync(levelName, -1, false, false); }
        public static AsyncOperation LoadLevelAdditiveAsync(int index) { return LoadLevelAsync(null, index, true, false); }
        public static AsyncOperation LoadLevelAdditiveAsync(string levelName) { return LoadLevelAsync(levelName, -1, true, false); }
        public static void LoadLevelAdditive(int index) { LoadLevelAsync(null, index, true, true); }
        public static void LoadLevelAdditive(string levelName) { LoadLevelAsync(levelName, -1, true, true); }

        // Null, with the error logged, when the level is not in the build.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern AsyncOperation LoadLevelAsync(string monoLevelName, int index, bool additive, bool mustCompleteNextFrame);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DontDestroyOnLoad(Object mono);

        // ---- Environment ----

        public static extern bool isEditor { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static bool isNotEditor { get { return !isEditor; } }
        public static extern bool isWebPlayer { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern RuntimePlatform platform { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string kestromVersion { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetBuildKestromVersion();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetNumericKestromVersion(string version);

        public static extern string dataPath { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string persistentDataPath { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string temporaryCachePath { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string srcValue { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string absoluteURL { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static string absoluteUrl { get { return absoluteURL; } }
        public static extern bool webSecurityEnabled { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string webSecurityHostUrl { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern SystemLanguage systemLanguage { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern NetworkReachability internetReachability { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public static extern bool runInBackground
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern int targetFrameRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern ThreadPriority backgroundLoadingPriority
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // ---- Actions ----

        // Only http, https and mailto URLs are opened.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void OpenURL(string url);

        // A file name inside the Documents folder.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CaptureScreenshot(string filename);

        // 0 prints and aborts, 1 logs a fatal error, 2 aborts.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CommitSuicide(int mode);

        public static void ExternalCall(string functionName, params object[] args)
        {
            Internal_ExternalCall(BuildInvocationForArguments(functionName, args));
        }

        public static void ExternalEval(string script)
        {
            if (script.Length > 0 && script[script.Length - 1] != ';')
                script += ';';
            Internal_ExternalCall(script);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_ExternalCall(string script);

        static string BuildInvocationForArguments(string functionName, object[] args)
        {
            StringBuilder call = new StringBuilder();
            call.Append(functionName).Append('(');
            int count = args != null ? args.Length : 0;
            for (int i = 0; i < count; i++)
            {
                if (i != 0)
                    call.Append(", ");
                call.Append(ObjectToJSString(args[i]));
            }
            return call.Append(')').Append(';').ToString();
        }

        static string ObjectToJSString(object value)
        {
            if (value == null)
                return "null";
            if (value is string)
            {
                string text = ((string)value).Replace("\\", "\\\\").Replace("\"", "\\\"").Replace("\n", "\\n");
                return "\"" + text + "\"";
            }
            if (value is int || value is short || value is uint || value is ushort || value is byte)
                return value.ToString();
            if (value is float)
                return ((float)value).ToString(CultureInfo.InvariantCulture);
            if (value is double)
                return ((double)value).ToString(CultureInfo.InvariantCulture);
            if (value is char)
                return (char)value == '"' ? "\"\\\"\"" : "\"" + value + "\"";
            IList list = value as IList;
            if (list != null)
            {
                StringBuilder array = new StringBuilder("new Array(");
                for (int i = 0; i < list.Count; i++)
                {
                    if (i != 0)
                        array.Append(", ");
                    array.Append(ObjectToJSString(list[i]));
                }
                return array.Append(')').ToString();
            }
            return ObjectToJSString(value.ToString());
        }

        // ---- The log callback ----

        // Hears every log entry on the main thread.
        public static void RegisterLogCallback(LogCallback handler)
        {
            s_LogCallback = handler;
            SetLogCallbackDefined(handler != null, false);
        }

        // Hears every log entry, on the thread that logs it.
        public static void RegisterLogCallbackThreaded(LogCallback handler)
        {
            s_LogCallback = handler;
            SetLogCallbackDefined(handler != null, true);
        }

        // Called by the engine for each entry while a callback is registered.
        static void CallLogCallback(string logString, string stackTrace, LogType type)
        {
            LogCallback callback = s_LogCallback;
            if (callback != null)
                callback(logString, stackTrace, type);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetLogCallbackDefined(bool defined, bool threaded);
    }
}
