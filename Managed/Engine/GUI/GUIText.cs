using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // A screen-space text. Its text comes from the level's data.
    public class GUIText : GUIElement
    {
        // The text's own copy of its material (made on the first read).
        public extern Material material
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
