using System;
using System.Collections.Generic;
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

    // Cells of one control's table at most: a stored control of thousands
    // of layers over thousands of states would otherwise fill hundreds of
    // megabytes from a few hundred kilobytes (a real control has a few
    // states over a few layers). The rows past it are left out, with one error.
    public const int kMostTableCells = 1 << 18;

    // The table for the layers over the states of those names (a null name
    // matches no state), each layer shown in the current state; joins hears
    // every layer and state that the layer has a look for. Each distinct
    // layer's names are read once, so the cost is the table's size and the
    // layers' states, not their product.
    public static int[,] BuildTable(SpriteControlBase owner, SpriteRoot[] layers, string[] stateNames, int current,
                                    Action<SpriteRoot, int> joins)
    {
        int rows = RowsWithin(owner, layers.Length, stateNames.Length);
        int[,] table = new int[rows, stateNames.Length];
        LayerStateLookup lookup = new LayerStateLookup();
        for (int i = 0; i < rows; ++i)
        {
            SpriteRoot layer = layers[i];
            if (layer == null)
            {
                ReportEmpty(owner.name, i);
                continue;
            }
            for (int s = 0; s < stateNames.Length; ++s)
            {
                table[i, s] = lookup.IndexOf(layer, stateNames[s]);
                if (table[i, s] != -1)
                    joins(layer, s);
            }
            ShowOne(layers, table, i, current);
        }
        return table;
    }

    static int RowsWithin(SpriteControlBase owner, int layers, int states)
    {
        int most = kMostTableCells / Math.Max(states, 1);
        if (layers <= most)
            return layers;
        KitServices.LogError("Control \"" + owner.name + "\" has " + layers + " layer sprites over " + states +
                             " states, more than " + kMostTableCells + " pairs; the layers after the first " + most +
                             " do not follow it.");
        return most;
    }

    public static void ReportEmpty(string control, int i)
    {
        KitServices.LogError("Button \"" + control + "\" has an empty layer sprite entry " + i + "; it is skipped.");
    }
}

// Layers' state indices by name, each distinct layer's names read once and
// matched ignoring case as GetStateIndex does (the first state of a name
// wins); a layer that cannot list its names is asked name by name.
internal sealed class LayerStateLookup
{
    readonly Dictionary<SpriteRoot, Dictionary<string, int>> m_Indices =
        new Dictionary<SpriteRoot, Dictionary<string, int>>(ReferenceComparer.Instance);

    public int IndexOf(SpriteRoot layer, string stateName)
    {
        Dictionary<string, int> byName;
        if (!m_Indices.TryGetValue(layer, out byName))
        {
            byName = ByName(layer.StateNamesForLookup());
            m_Indices.Add(layer, byName);
        }
        if (byName == null || stateName == null)
            return layer.GetStateIndex(stateName);
        int index;
        return byName.TryGetValue(stateName, out index) ? index : -1;
    }

    static Dictionary<string, int> ByName(string[] names)
    {
        if (names == null)
            return null;
        Dictionary<string, int> byName = new Dictionary<string, int>(names.Length, StateNameIndex.NameComparer.Instance);
        for (int i = 0; i < names.Length; ++i)
        {
            if (names[i] != null && !byName.ContainsKey(names[i]))
                byName.Add(names[i], i);
        }
        return byName;
    }

    // Layers by identity: the engine's equality answers for destroyed objects too.
    sealed class ReferenceComparer : IEqualityComparer<SpriteRoot>
    {
        public static readonly ReferenceComparer Instance = new ReferenceComparer();
        public bool Equals(SpriteRoot a, SpriteRoot b) { return ReferenceEquals(a, b); }
        public int GetHashCode(SpriteRoot layer) { return System.Runtime.CompilerServices.RuntimeHelpers.GetHashCode(layer); }
    }
}
