using KestromEngine;

// Edit mode only: a copy of a sprite text's settings, so that the editor's
// refresh can tell whether anything changed since the last look.
public class SpriteTextSnapshot
{
    public string text;
    public TextAsset fontAsset;
    public Camera renderCamera;
    public float offsetZ;
    public float characterSize;
    public float lineSpacing;
    public SpriteText.KindA anchor;
    public SpriteText.KindB alignment;
    public int tabSize;
    public Color color;
    public float maxWidth;
    public bool pixelPerfect;
    public bool hideAtStart;

    // True at the first setting that differs; the copy is left as it was.
    // hideAtStart is applied before it is compared.
    public virtual bool CompareAndApply(SpriteText source)
    {
        if (source.text != text || source.fontAsset != fontAsset)
            return true;
        if (source.offsetZ != offsetZ || source.characterSize != characterSize || source.lineSpacing != lineSpacing)
            return true;
        if (source.anchor != anchor || source.alignment != alignment || source.tabSize != tabSize)
            return true;
        if (source.color.r != color.r || source.color.g != color.g || source.color.b != color.b ||
            source.color.a != color.a)
            return true;
        if (source.maxWidth != maxWidth || source.pixelPerfect != pixelPerfect || source.renderCamera != renderCamera)
            return true;
        source.Hide(source.hideAtStart);
        return source.hideAtStart != hideAtStart;
    }

    public virtual bool Validate(SpriteText source)
    {
        return true;
    }

    public virtual void Capture(SpriteText source)
    {
        text = source.text;
        fontAsset = source.fontAsset;
        renderCamera = source.renderCamera;
        offsetZ = source.offsetZ;
        characterSize = source.characterSize;
        lineSpacing = source.lineSpacing;
        anchor = source.anchor;
        alignment = source.alignment;
        tabSize = source.tabSize;
        color = source.color;
        maxWidth = source.maxWidth;
        pixelPerfect = source.pixelPerfect;
        hideAtStart = source.hideAtStart;
    }
}
