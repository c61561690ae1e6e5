using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // The base of every texture: its size and how it wraps.
    public class Texture : Object
    {
        public virtual int height { get { return Internal_GetHeight(this); } }
        public virtual int width { get { return Internal_GetWidth(this); } }

        // 0 repeats, 1 clamps.
        public extern int wrapMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_GetWidth(Texture t);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_GetHeight(Texture t);
    }

    // A texture whose pixels scripts may write while it is readable.
    public class Texture2D : Texture
    {
        // Format 5 (32-bit ARGB) with mip levels.
        public Texture2D(int width, int height)
        {
            Internal_Create(this, width, height, 5, true);
        }

        public Texture2D(int width, int height, int format, bool mipmap)
        {
            Internal_Create(this, width, height, format, mipmap);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Create(Texture2D self, int width, int height, int format, bool mipmap);

        public void SetPixel(int x, int y, Color color)
        {
            INTERNAL_CALL_SetPixel(this, x, y, ref color);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetPixel(Texture2D self, int x, int y, ref Color color);

        public void SetPixels(Color[] colors)
        {
            SetPixels(colors, 0);
        }

        // The whole of the mip level: each side shifted down by the level, at least 1.
        public void SetPixels(Color[] colors, int miplevel)
        {
            int blockWidth = width >> miplevel;
            if (blockWidth < 1)
                blockWidth = 1;
            int blockHeight = height >> miplevel;
            if (blockHeight < 1)
                blockHeight = 1;
            SetPixels(0, 0, blockWidth, blockHeight, colors, miplevel);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetPixels(int x, int y, int blockWidth, int blockHeight, Color[] colors, int miplevel);

        public void Apply()
        {
            Apply(true, false);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Apply(bool updateMipmaps, bool makeNoLongerReadable);

        // PNG or JPEG bytes; anything else leaves an 8 x 8 placeholder.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool LoadImage(byte[] data);
    }

    // A texture cameras render into.
    public class RenderTexture : Texture
    {
        public override int width { get { return Internal_GetWidth(this); } }
        public override int height { get { return Internal_GetHeight(this); } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_GetWidth(RenderTexture rt);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_GetHeight(RenderTexture rt);
    }
}
