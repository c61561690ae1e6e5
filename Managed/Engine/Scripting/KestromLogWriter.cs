using System;
using System.Runtime.CompilerServices;
using System.Text;

namespace System.IO
{
    // The class library console's output, written to the engine's console.
    public class KestromLogWriter : TextWriter
    {
        public override Encoding Encoding
        {
            get { return Encoding.UTF8; }
        }

        public override void Write(string value)
        {
            WriteStringToKestromLog(value);
        }

        public override void Write(char value)
        {
            WriteStringToKestromLog(value.ToString());
        }

        public static void Init()
        {
            Console.SetOut(new KestromLogWriter());
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void WriteStringToKestromLog(string s);
    }
}

namespace KestromEngine
{
    // Run by the engine once its assembly is loaded.
    public static class ClassLibraryInitializer
    {
        public static void Init()
        {
            System.IO.KestromLogWriter.Init();
            AppDomain.CurrentDomain.UnhandledException -= LogUnhandledException;
            AppDomain.CurrentDomain.UnhandledException += LogUnhandledException;
        }

        // Raised on a thread a script started, where an exception no handler
        // takes was thrown (for endless recursion, at the end of the stack):
        // the engine logs it as the thread ends; the player goes on.
        static void LogUnhandledException(object sender, UnhandledExceptionEventArgs arguments)
        {
            RecordExceptionEndingAScriptThread(arguments.ExceptionObject);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void RecordExceptionEndingAScriptThread(object exception);
    }
}
