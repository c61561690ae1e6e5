using System;
using System.Diagnostics;
using System.Reflection;
using System.Text;

namespace KestromEngine
{
    // The text of managed stack traces and exceptions as the engine logs them:
    // one frame a line, "Namespace.Class:Method(Parameters)", then
    // "(at file:line)" when the frame's source is known, files relative to the
    // project folder where they lie inside it.
    public static class StackTraceUtility
    {
        static string projectFolder = "";

        // Frames of these namespaces are the engine's or the class library's.
        static readonly string[] kSystemPrefixes = {
            "KestromEngine.", "KestromEditor.", "System.", "Mono.", "Microsoft.", "(wrapper"
        };

        public static void SetProjectFolder(string folder)
        {
            projectFolder = folder ?? "";
        }

        public static string ExtractStackTrace()
        {
            return ExtractFormattedStackTrace(new StackTrace(1, true));
        }

        public static string ExtractStringFromException(object exception)
        {
            string message;
            string stackTrace;
            ExtractStringFromExceptionInternal(exception, out message, out stackTrace);
            return message + "\n" + stackTrace;
        }

        const int kInnerExceptionsRead = 64;

        public static void ExtractStringFromExceptionInternal(object exceptionObject, out string message, out string stackTrace)
        {
            if (exceptionObject == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with null exception");
            Exception exception = exceptionObject as Exception;
            if (exception == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with an exception that was not of type System.Exception");

            // Message and StackTrace may be a script's own code: each is read
            // once an exception. A chain of inner exceptions is read to a
            // bound: one a script made circular by reflection would never end.
            message = "";
            string trace = "";
            int depth = 0;
            for (Exception current = exception; current != null && depth < kInnerExceptionsRead;
                 current = current.InnerException, ++depth)
            {
                string currentTrace = current.StackTrace ?? "";
                trace = trace.Length == 0 ? currentTrace : currentTrace + "\n" + trace;
                message = current.GetType().Name;
                string currentMessage = current.Message;
                if (currentMessage != null && currentMessage.Trim().Length != 0)
                    message += ": " + currentMessage;
                if (current.InnerException != null)
                    trace = "Rethrow as " + message + "\n" + trace;
            }
            StringBuilder builder = new StringBuilder(trace.Length * 2 + 512);
            builder.Append(trace + "\n");
            builder.Append(ExtractFormattedStackTrace(new StackTrace(1, true)));
            stackTrace = builder.ToString();
        }

        public static string PostprocessStacktrace(string text, bool strip)
        {
            if (text == null)
                return "";
            string[] lines = text.Split('\n');
            StringBuilder result = new StringBuilder(text.Length);
            for (int i = 0; i < lines.Length; i++)
                lines[i] = lines[i].Trim();

            for (int i = 0; i < lines.Length; i++)
            {
                string line = lines[i];
                if (line.Length == 0 || line.StartsWith("--- End of"))
                    continue;
                if (strip && i + 1 < lines.Length && IsSystemStacktraceType(FrameText(line)))
                {
                    if (IsSystemStacktraceType(FrameText(lines[i + 1])))
                        continue;
                    int marker = line.IndexOf(" [0x");
                    if (marker != -1)
                        line = line.Substring(0, marker);
                }
                if (IsDispatchFrame(line))
                    continue;
                if (line.StartsWith("at "))
                    line = line.Substring(3);
                int opening = line.IndexOf(" [0x");
                int closing = opening != -1 ? line.IndexOf("]", opening) : -1;
                if (closing != -1)
                    line = line.Remove(opening, closing - opening + 1);
                line = line.Replace(" in <filename unknown>:0", "").Replace(" in <unknown>:0", "");
                line = line.Replace("\\", "/");
                int location = line.LastIndexOf(" in ");
                if (location != -1)
                    line = line.Remove(location, 4).Insert(location, " (at ") + ")";
                result.Append(line).Append('\n');
            }
            return result.ToString();
        }

        // The runtime's wrappers and the engine's script loop, which only
        // carry the call into the script: a script's trace ends at its own frames.
        static readonly string[] kDispatchFrames = {
            "(wrapper managed-to-native)", "(wrapper native-to-managed)", "(wrapper runtime-invoke)",
            "(wrapper delegate-invoke)", "KestromEngine.ScriptUpdateLoop"
        };

        static bool IsDispatchFrame(string line)
        {
            foreach (string frame in kDispatchFrames)
            {
                if (line.IndexOf(frame) != -1)
                    return true;
            }
            return false;
        }

        public static bool IsSystemStacktraceType(object name)
        {
            string text = (string)name;
            foreach (string prefix in kSystemPrefixes)
            {
                if (text.StartsWith(prefix))
                    return true;
            }
            return false;
        }

        // A trace line without its leading "at ".
        static string FrameText(string line)
        {
            return line.StartsWith("at ") ? line.Substring(3) : line;
        }

        static string ExtractFormattedStackTrace(StackTrace stackTrace)
        {
            StringBuilder builder = new StringBuilder(255);
            for (int i = 0; i < stackTrace.FrameCount; i++)
            {
                StackFrame frame = stackTrace.GetFrame(i);
                MethodBase method = frame.GetMethod();
                if (method == null || method.DeclaringType == null)
                    continue;
                Type type = method.DeclaringType;
                if (!string.IsNullOrEmpty(type.Namespace))
                    builder.Append(type.Namespace).Append('.');
                builder.Append(type.Name).Append(':').Append(method.Name).Append('(');
                ParameterInfo[] parameters = method.GetParameters();
                for (int p = 0; p < parameters.Length; p++)
                {
                    if (p != 0)
                        builder.Append(", ");
                    builder.Append(parameters[p].ParameterType.Name);
                }
                builder.Append(')');
                string file = frame.GetFileName();
                if (file != null && !(type.Name == "Debug" && type.Namespace == "KestromEngine"))
                {
                    file = file.Replace("\\", "/");
                    if (projectFolder.Length != 0 && file.StartsWith(projectFolder))
                        file = file.Substring(projectFolder.Length);
                    builder.Append(" (at ").Append(file).Append(':').Append(frame.GetFileLineNumber()).Append(')');
                }
                builder.Append('\n');
            }
            return builder.ToString();
        }
    }
}
