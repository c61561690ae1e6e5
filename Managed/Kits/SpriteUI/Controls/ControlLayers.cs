using KestromEngine;

// The layer sprites of a state control: a table [layer, state] of each
// layer's state index, -1 hiding the layer. Null layers, and every layer
// before the control's Start has built the table, are passed by.
public static class ControlLayers
{
    public static void Show(SpriteRoot[] layers, int[,] table, int state)
    {
        if (table == null)
            return;
        for (int i = 0; i < layers.Length && i < table.GetLength(0); ++i)
            ShowOne(layers, table, i, state);
    }

    public static void ShowOne(SpriteRoot[] layers, int[,] table, int i, int state)
    {
        SpriteRoot layer = layers[i];
        if (layer == null)
            return;
        int index = table[i, state];
        if (index == -1)
            layer.Hide(true);
        else
        {
            layer.Hide(false);
            layer.SetState(index);
        }
    }

    // Layers without a look for the state keep theirs.
    public static void ShowDisabled(SpriteRoot[] layers, int[,] table, int state)
    {
        if (table == null)
            return;
        for (int i = 0; i < layers.Length && i < table.GetLength(0); ++i)
        {
            if (layers[i] != null && table[i, state] != -1)
                layers[i].SetState(table[i, state]);
        }
    }

    public static void ReportEmpty(string control, int i)
    {
        KitServices.LogError("Button \"" + control + "\" has an empty layer sprite entry " + i + "; it is skipped.");
    }
}
