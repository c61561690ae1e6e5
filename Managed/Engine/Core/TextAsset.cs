using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // A text imported as an asset.
    public class TextAsset : Object
    {
        public extern string text
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The text itself.
        public override string ToString()
        {
            return text;
        }
    }
}
