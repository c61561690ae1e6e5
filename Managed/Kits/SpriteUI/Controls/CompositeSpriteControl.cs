using System;
using KestromEngine;

// What the progress bar and the slider share: the empty-bar child, the layer
// sprites cut like each part, and the cut itself.
public static class SplitBarParts
{
    public const string FilledState = "Filled";
    public const string EmptyState = "Empty";
    // The layer sprites' state names for the two parts.
    public const string FilledLayerState = "Filled";
    public const string EmptyLayerState = "Empty";
    public const string EmptyBarSuffix = " - Empty Bar";

    // Each layer's state index for the name, the layer shown in it; a null
    // layer is reported and keeps the entry 0.
    public static int[] LayerIndices(SpriteControlBase owner, SpriteRoot[] layers, string stateName)
    {
        int[] indices = new int[layers.Length];
        for (int i = 0; i < layers.Length; ++i)
        {
            SpriteRoot layer = layers[i];
            if (layer == null)
            {
                KitServices.LogError("Control \"" + owner.name + "\" has an empty layer sprite entry " + i +
                                     "; it is skipped.");
                continue;
            }
            indices[i] = layer.GetStateIndex(stateName);
            if (indices[i] != -1)
                layer.SetState(indices[i]);
        }
        return indices;
    }

    // The child sprite that shows the empty part: the owner's settings,
    // material or batch, anchor, size, camera and hidden state, playing its
    // own animation when the definition has frames.
    public static StateSprite CreateEmptyBar(SpriteControlBase owner, TextureAnimDef emptyAnim, int drawLayerOffset)
    {
        GameObject child = NewChild(owner, EmptyBarSuffix, Vector3.zero);
        StateSprite bar = (StateSprite)child.AddComponent(typeof(StateSprite));
        TakeSettings(owner, bar, drawLayerOffset);
        bar.SetAnchor(owner.anchor);
        bar.SetSize(owner.width, owner.height);
        if (emptyAnim != null && emptyAnim.frameInfos != null && emptyAnim.frameInfos.Length > 0)
        {
            SpriteAnimClip clip = new SpriteAnimClip();
            clip.BuildFromDef(emptyAnim, 0);
            bar.clips = new[] { clip };
            bar.PlayAnimByIndex(0);
        }
        if (owner.renderCamera != null)
            bar.SetCamera(owner.renderCamera);
        bar.Hide(owner.IsHidden());
        return bar;
    }

    // A child of the owner on its layer, named after it, at the place given.
    public static GameObject NewChild(Component owner, string suffix, Vector3 localPosition)
    {
        GameObject child = new GameObject(owner.name + suffix);
        child.transform.parent = owner.transform;
        child.transform.localPosition = localPosition;
        child.transform.localRotation = Quaternion.identity;
        child.transform.localScale = Vector3.one;
        child.layer = owner.gameObject.layer;
        return child;
    }

    // Orientation, resizing and persistence, then the owner's material, or
    // its batch one draw layer above by the offset.
    public static void TakeSettings(SpriteControlBase owner, SpriteRoot part, int drawLayerOffset)
    {
        part.plane = owner.plane;
        part.autoResize = owner.autoResize;
        part.pixelPerfect = owner.pixelPerfect;
        part.persistent = owner.persistent;
        if (!owner.managed)
        {
            Renderer own = (Renderer)owner.GetComponent(typeof(Renderer));
            Renderer theirs = (Renderer)part.GetComponent(typeof(Renderer));
            if (own != null && theirs != null)
                theirs.sharedMaterial = own.sharedMaterial;
            return;
        }
        if (owner.manager == null)
        {
            KitServices.LogError("Control \"" + owner.name + "\" is batched but has no sprite batch manager; its part \"" +
                                 part.name + "\" is drawn on its own.");
            return;
        }
        part.SetManaged(true);
        owner.manager.AddSprite(part);
        part.SetDrawLayer(owner.drawLayer + drawLayerOffset);
    }

    // The owner keeps its left part up to the fraction, the empty bar its
    // right part; layers without the part's state (index -1) stay whole.
    // Null layers, and layers before start-up has built their indices, are
    // passed by.
    public static void Cut(SpriteRoot owner, StateSprite emptyBar, SpriteRoot[] filledLayers, int[] filledIndex,
                           SpriteRoot[] emptyLayers, int[] emptyIndex, float fraction)
    {
        owner.SetHorizontalFillFromLeft(fraction);
        if (emptyBar != null)
            emptyBar.SetHorizontalFillFromRight(1f - fraction);
        CutLayers(filledLayers, filledIndex, fraction, true);
        CutLayers(emptyLayers, emptyIndex, 1f - fraction, false);
    }

    static void CutLayers(SpriteRoot[] layers, int[] indices, float fraction, bool keepLeft)
    {
        if (layers == null || indices == null)
            return;
        for (int i = 0; i < layers.Length && i < indices.Length; ++i)
        {
            if (layers[i] == null || indices[i] == -1)
                continue;
            if (keepLeft)
                layers[i].SetHorizontalFillFromLeft(fraction);
            else
                layers[i].SetHorizontalFillFromRight(fraction);
        }
    }

    // The children's objects leave the old container and join the new one;
    // missing children are passed by.
    public static void MoveContainer(IUIContainer from, IUIContainer to, Component first, Component second)
    {
        if (from == to)
            return;
        if (from != null)
        {
            if (first != null)
                from.RemoveChild(first.gameObject);
            if (second != null)
                from.RemoveChild(second.gameObject);
        }
        if (to != null)
        {
            if (first != null)
                to.AddChild(first.gameObject);
            if (second != null)
                to.AddChild(second.gameObject);
        }
    }
}

// The kit's progress bar: its own sprite draws the filled part, a child
// sprite made at start-up the empty part, and the value splits the width
// between them. It takes no input.
public class CompositeSpriteControl : SpriteControlBase
{
    [NonSerialized] public StateSprite emptyBar;
    public TextureAnimDef[] stateAnims = {
        new TextureAnimDef(SplitBarParts.FilledState), new TextureAnimDef(SplitBarParts.EmptyState) };
    public SpriteRoot[] filledLayers = new SpriteRoot[0];
    public SpriteRoot[] emptyLayers = new SpriteRoot[0];
    [NonSerialized] public int[] filledLayerIndex;
    [NonSerialized] public int[] emptyLayerIndex;
    public float progress;

    public float Value { get { return progress; } }

    public void SetProgress(float value)
    {
        progress = Mathf.Clamp01(value);
        UpdateBars();
    }

    public void UpdateBars()
    {
        SplitBarParts.Cut(this, emptyBar, filledLayers, filledLayerIndex, emptyLayers, emptyLayerIndex, progress);
    }

    // The layers are cut by their own states when the bar splits, not by its trim.
    protected override bool FollowersTakeTrims
    {
        get { return false; }
    }

    public override TextureAnimDef[] States { get { return stateAnims; } set { stateAnims = value; } }

    // The bar has no transitions: none for any state, and a set is ignored.
    public override ZarnTransitionList[] Transitions { get { return null; } set { } }

    // The bar ignores every pointer event: no hook, no handler, no container.
    public override void ProcessInput(ref POINTER_INFO ptr)
    {
    }

    // The empty bar takes the bar's hiding, colour and clipping after it.
    protected override void ForEachPart<T>(Action<SpriteRoot, T> apply, T argument)
    {
        if (emptyBar != null)
            apply(emptyBar, argument);
    }

    public override IUIContainer Container
    {
        get { return container; }
        set
        {
            SplitBarParts.MoveContainer(container, value, emptyBar, null);
            base.Container = value;
        }
    }

    public override void CopyControl(SpriteRoot source, int flags)
    {
        base.CopyControl(source, flags);
        CompositeSpriteControl bar = source as CompositeSpriteControl;
        if (bar == null || !KitServices.IsPlaying())
            return;
        if ((flags & CONTROL_COPY_FLAGS.COPY_APPEARANCE) != 0 && emptyBar != null && bar.emptyBar != null)
            emptyBar.Copy(bar.emptyBar);
    }

    public override void Start()
    {
        base.Start();
        followerSprites = new[] { filledLayers, emptyLayers };
        if (KitServices.IsPlaying())
        {
            filledLayerIndex = SplitBarParts.LayerIndices(this, filledLayers, SplitBarParts.FilledLayerState);
            emptyLayerIndex = SplitBarParts.LayerIndices(this, emptyLayers, SplitBarParts.EmptyLayerState);
            emptyBar = SplitBarParts.CreateEmptyBar(this, stateAnims.Length > 1 ? stateAnims[1] : null, 0);
            SetProgress(progress);
            if (container != null)
                container.AddChild(emptyBar.gameObject);
            SetState(0);
        }
        if (managed && hidden)
            Hide(true);
    }

    public static CompositeSpriteControl Create(string name, Vector3 position)
    {
        return Create(name, position, Quaternion.identity);
    }

    public static CompositeSpriteControl Create(string name, Vector3 position, Quaternion rotation)
    {
        return (CompositeSpriteControl)UIFactory.Make(name, position, rotation, typeof(CompositeSpriteControl));
    }
}
