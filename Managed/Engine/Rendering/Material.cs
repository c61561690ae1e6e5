using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // A shader with its property values; properties are set and read by name.
    public class Material : Object
    {
        public extern Shader shader
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The main colour, "_Color".
        public Color color
        {
            get { return GetColor("_Color"); }
            set { SetColor("_Color", value); }
        }

        // The main texture, "_MainTex".
        public Texture mainTexture
        {
            get { return GetTexture("_MainTex"); }
            set { SetTexture("_MainTex", value); }
        }

        public void SetColor(string propertyName, Color color)
        {
            INTERNAL_CALL_SetColor(this, propertyName, ref color);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetColor(Material self, string propertyName, ref Color color);

        // (0, 0, 0, 0) when the material has no such colour.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color GetColor(string propertyName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetTexture(string propertyName, Texture texture);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Texture GetTexture(string propertyName);

        public void SetTextureOffset(string propertyName, Vector2 offset)
        {
            INTERNAL_CALL_SetTextureOffset(this, propertyName, ref offset);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetTextureOffset(Material self, string propertyName, ref Vector2 offset);

        public void SetTextureScale(string propertyName, Vector2 scale)
        {
            INTERNAL_CALL_SetTextureScale(this, propertyName, ref scale);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetTextureScale(Material self, string propertyName, ref Vector2 scale);
    }

    public class Shader : Object
    {
        // The shader of that name (an old name through its alias); null when none.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Shader Find(string name);
    }
}
