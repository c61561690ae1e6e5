using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // A screen-space texture, plain or nine-sliced.
    public class GUITexture : GUIElement
    {
        // The vertex colour the texture is multiplied by.
        public Color color
        {
            get { Color value; INTERNAL_get_color(out value); return value; }
            set { INTERNAL_set_color(ref value); }
        }

        // Null clears the texture: nothing is drawn.
        public extern Texture texture
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_color(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_color(ref Color value);
    }
}
