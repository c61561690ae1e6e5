using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // The base of script classes whose instances are assets, not components.
    public class ScriptableObject : Object
    {
        // The engine binds the instances it makes before their constructors
        // run; one made with `new` gets its engine object here.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern ScriptableObject();
    }
}
