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
        }
    }
}
