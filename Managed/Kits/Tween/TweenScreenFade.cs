using KestromEngine;

// The screen fade: one overlay, a game object with a GUITexture centred on
// the screen (0.5, 0.5) and drawn over the other screen images by its depth
// (its z). It starts fully transparent; ScreenFadeTo and ScreenFadeFrom
// tween its colour. Whether it exists is the engine's truth test on
// screenFade, so a destroyed overlay counts as absent although the
// reference stays (until the end of the frame that destroys it, it is
// still present).
public partial class Tween
{
    public const string ScreenFadeObjectName = "TweenScreenFade";

    // The screen images' untinted grey, fully transparent.
    static readonly Color s_ScreenFadeStartColor = new Color(0.5f, 0.5f, 0.5f, 0f);

    public static GameObject screenFade;

    // The overlay, or null when one exists already (which is left as it is).
    public static GameObject AddScreenFade(Texture2D texture, int depth)
    {
        if (screenFade)
            return null;
        return MakeScreenFade(texture, depth);
    }

    public static GameObject AddScreenFade(Texture2D texture)
    {
        return AddScreenFade(texture, TweenDefaults.screenFadeDepth);
    }

    // Over a screen-sized opaque black texture.
    public static GameObject AddScreenFade()
    {
        if (screenFade)
            return null;
        return MakeScreenFade(MakeScreenTexture(Color.black), TweenDefaults.screenFadeDepth);
    }

    static GameObject MakeScreenFade(Texture2D texture, int depth)
    {
        screenFade = new GameObject(ScreenFadeObjectName);
        screenFade.transform.position = new Vector3(0.5f, 0.5f, depth);
        GUITexture image = (GUITexture)screenFade.AddComponent("GUITexture");
        image.texture = texture;
        image.color = s_ScreenFadeStartColor;
        return screenFade;
    }

    // A null texture is handed on: the overlay then draws nothing.
    public static void SwapScreenFadeTexture(Texture2D texture)
    {
        if (screenFade)
            ((GUITexture)screenFade.GetComponent(typeof(GUITexture))).texture = texture;
    }

    public static void SetScreenFadeDepth(int depth)
    {
        if (!screenFade)
            return;
        Transform own = screenFade.transform;
        Vector3 position = own.position;
        own.position = new Vector3(position.x, position.y, depth);
    }

    // Destroyed at the end of the frame; a later frame's AddScreenFade makes a new one.
    public static void RemoveScreenFade()
    {
        if (screenFade)
            Destroy(screenFade);
    }

    // A texture of the screen's size filled with color; the caller owns it.
    // 153,600 entries on a 480 × 320 screen, uploaded once.
    public static Texture2D MakeScreenTexture(Color color)
    {
        int width = Screen.width;
        int height = Screen.height;
        Texture2D texture = new Texture2D(width, height, (int)ScreenTextureFormat.ARGB32, false);
        Color[] pixels = new Color[width * height];
        for (int i = 0; i < pixels.Length; ++i)
            pixels[i] = color;
        texture.SetPixels(pixels);
        texture.Apply();
        return texture;
    }

    enum ScreenTextureFormat
    {
        ARGB32 = 5,
    }
}
