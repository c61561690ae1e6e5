using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // A sound asset.
    public class AudioClip : Object
    {
        // Seconds; 0 for a clip that streams or has no sound.
        public extern float length
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
