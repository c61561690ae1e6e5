// The game's fixed texts that scenes, settings and scripts must agree on:
// tags, layers, object and child names, shader and texture property names.
// The content generator and the settings read the same texts.
public static class GameNames
{
    // The play camera's tag: the noise preview parents its quad under it and
    // the run controller frames the run through it.
    public const string PlayCameraTag = "PlayCamera";

    // Every tag the game's scenes use, in the tag manager's order.
    public static readonly string[] Tags = { PlayCameraTag };

    // Level trigger spheres, and the menus with their own camera.
    public const int TriggerLayer = 9;
    public const string TriggerLayerName = "Triggers";
    public const int MenuLayer = 11;
    public const string MenuLayerName = "Menus";

    // Single instances made on demand are named after their type with this after it.
    public const string SingleInstanceSuffix = "Singleton";

    // A flipbook's children: the frame under the animator, the quad under the frame.
    public const string FlipbookFrameChild = "Frame";
    public const string FlipbookQuadChild = "Quad";
    // The sheet texture of flipbooks and textured quads.
    public const string SheetTextureProperty = "_MainTex";
    // The shader of textured quads (the fader's overlay, the noise preview).
    public const string TexturedQuadShader = "Game/Textured Quad";
    public const string NoisePreviewObject = "Noise Preview";

    // The method that every animation event of the game calls on the relay
    // of a character's animated child.
    public const string ClipEventReceiver = "OnClipEvent";

    // The level every bundle of the game starts on.
    public const string BootLevel = "Boot";
}
