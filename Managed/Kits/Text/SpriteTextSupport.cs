using KestromEngine;

// The process-wide font cache: each definition asset is parsed once while
// the game plays and its font shared by every text that names it. In edit
// mode every request parses again, so that edits of the definition show at
// once. Fonts are few: a plain array, searched in order, grown by one.
public static class SpriteTextSupport
{
    public static BitmapFont[] loadedFonts;

    static SpriteTextSupport()
    {
        loadedFonts = new BitmapFont[0];
    }

    public static BitmapFont GetFont(TextAsset definition)
    {
        if (definition == null)
            return null;
        for (int i = 0; i < loadedFonts.Length; ++i)
        {
            if (loadedFonts[i].definitionAsset != definition)
                continue;
            if (!KitServices.IsPlaying())
                loadedFonts[i] = new BitmapFont(definition);
            return loadedFonts[i];
        }
        BitmapFont font = new BitmapFont(definition);
        AddFont(font);
        return font;
    }

    public static void AddFont(BitmapFont font)
    {
        BitmapFont[] grown = new BitmapFont[loadedFonts.Length + 1];
        loadedFonts.CopyTo(grown, 0);
        grown[loadedFonts.Length] = font;
        loadedFonts = grown;
    }
}
