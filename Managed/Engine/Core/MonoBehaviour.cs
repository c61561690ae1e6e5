using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // The base of every script component.
    public partial class MonoBehaviour : Behaviour
    {
        // Every script's constructor ends here; the engine binds the instance itself.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern MonoBehaviour();
    }
}
