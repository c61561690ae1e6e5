using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KestromEngine
{
    // What Graphics.DrawTexture draws, read by the engine in place: the screen
    // rectangle (pixels, y down), the texture, the part of it to draw (uv), the
    // borders in pixels that keep their size while the middle stretches, the
    // colour and the material (null: the default GUI texture material).
    [StructLayout(LayoutKind.Sequential)]
    public struct InternalDrawTextureArguments
    {
        public Rect screenRect;
        public Texture texture;
        public Rect sourceRect;
        public int leftBorder;
        public int rightBorder;
        public int topBorder;
        public int bottomBorder;
        public Color32 color;
        public Material material;
    }

    // Drawing without a camera's render loop.
    public sealed class Graphics
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DrawTexture(ref InternalDrawTextureArguments arguments);
    }
}
