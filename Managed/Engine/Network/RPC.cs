using System;

namespace KestromEngine
{
    // Marks a script method that other systems may call over the network.
    // Only methods with it are registered as remote calls, and a call that
    // names a method without it fails.
    [AttributeUsage(AttributeTargets.Method, AllowMultiple = false)]
    public sealed class RPC : Attribute
    {
    }
}
