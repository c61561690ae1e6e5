using System.Reflection;

namespace KestromEngine
{
    // The engine calls script methods by name through here when the argument
    // it has does not match the parameter as it is: reflection converts it.
    public class SetupCoroutine
    {
        const BindingFlags kInstanceMethod =
            BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance | BindingFlags.InvokeMethod;
        const BindingFlags kStaticMethod =
            BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static | BindingFlags.InvokeMethod;

        public static object InvokeMember(object target, string methodName, object argument)
        {
            return target.GetType().InvokeMember(methodName, kInstanceMethod, null, target, Arguments(argument), null, null, null);
        }

        public static object InvokeStatic(System.Type type, string methodName, object argument)
        {
            return type.InvokeMember(methodName, kStaticMethod, null, null, Arguments(argument), null, null, null);
        }

        // None for a null argument, so a method without parameters is found.
        static object[] Arguments(object argument)
        {
            return argument != null ? new object[] { argument } : null;
        }
    }
}
