using System;
using System.Globalization;
using KestromEngine;

namespace ScriptingTests
{
    // A script component class of the test assembly.
    public class TestBehaviour : MonoBehaviour
    {
    }

    // Methods the host calls with no or one argument; each answers what it received.
    public class ArgumentTarget
    {
        public string NoArgument() { return "none"; }
        public string TakesInt(int value) { return "int " + value; }
        public string TakesFloat(float value) { return "float " + value.ToString(CultureInfo.InvariantCulture); }
        public string TakesBool(bool value) { return "bool " + value; }
        public string TakesVector(Vector3 value) { return "vector " + value.x.ToString(CultureInfo.InvariantCulture); }
        public string TakesComponent(Component value) { return "component"; }
        public string TakesString(string value) { return "string " + value; }
        public string TakesObject(object value) { return "object " + value; }
        public string TakesTwo(int first, int second) { return "two"; }
        public static string StaticTakesFloat(float value) { return "static float " + value.ToString(CultureInfo.InvariantCulture); }

        public void Throws()
        {
            throw new InvalidOperationException("thrown by script");
        }
    }
}

namespace ScriptingTests
{
    // An exception whose text (Message, or StackTrace when Through is
    // "stack") logs another of its kind through the engine's own logging of
    // script exceptions, reached by reflection: each text read would read
    // another.
    public class SelfLoggingException : Exception
    {
        public static string Through = "message";
        public static int Texts;
        static System.Reflection.MethodInfo s_Log;

        public static void LogThroughEngine(Exception exception)
        {
            if (s_Log == null)
            {
                Type loop = typeof(MonoBehaviour).Assembly.GetType("KestromEngine.ScriptUpdateLoop");
                s_Log = loop.GetMethod("LogException", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static);
            }
            s_Log.Invoke(null, new object[] { exception, 0 });
        }

        // Logs one through the engine; answers the texts read.
        public static int LogOne(string through)
        {
            Through = through;
            Texts = 0;
            LogThroughEngine(new SelfLoggingException());
            return Texts;
        }

        string Read(string part)
        {
            if (Through == part)
            {
                ++Texts;
                LogThroughEngine(new SelfLoggingException());
            }
            return "self-logging";
        }

        public override string Message { get { return Read("message"); } }
        public override string StackTrace { get { return Read("stack"); } }

        // An exception made its own inner exception by reflection, logged
        // through the engine.
        public static void LogCircular()
        {
            Exception circular = new InvalidOperationException("circular");
            System.Reflection.FieldInfo inner = typeof(Exception).GetField("_innerException",
                System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance) ??
                typeof(Exception).GetField("inner_exception",
                    System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance);
            inner.SetValue(circular, circular);
            LogThroughEngine(circular);
        }
    }
}

namespace ScriptingTests
{
    // A managed holder of a native record: its one field is the record's address.
    public class RecordHolder
    {
#pragma warning disable 169
        System.IntPtr ptr;
#pragma warning restore 169
    }
}
