using System;
using System.Collections.Generic;
using KestromEngine;

// Draws many managed sprites as one mesh: slot i of the batch owns vertices
// 4i to 4i+3 of the shared arrays and is bound to its sprite's transform.
// This holds the registration half: slots and their shared arrays, free and
// active entries, sprites queued before start-up, the draw order by layer
// and the dirty flags the entries raise. Uploading the shared mesh comes
// with the batch drawing.
public class SpriteBatchManager : MonoBehaviour
{
    public enum QUAD_WINDING { CCW = 0, CW = 1 }

    // Free entries, the last freed reused first.
    readonly Stack<SpriteMeshBatched> freeList = new Stack<SpriteMeshBatched>();
    SpriteMeshBatched[] slots;
    readonly List<SpriteMeshBatched> activeList = new List<SpriteMeshBatched>();
    // Every entry, free ones included, in drawing order.
    readonly List<SpriteMeshBatched> drawList = new List<SpriteMeshBatched>();
    readonly DrawLayerComparer layerComparer = new DrawLayerComparer();
    List<SpriteRoot> waitingSprites;
    Transform[] boneTransforms;
    Matrix4x4[] bindMatrices;
    Vector3[] positions;
    int[] indices;
    Vector2[] texCoords;
    Color[] vertexColors;
    public QUAD_WINDING windingOrder = QUAD_WINDING.CW;
    // Slots made by one growth, and at start-up.
    public int growBy = 10;
    [NonSerialized] public bool isReady;
    // Raised by the entries as they write the shared arrays; the upload clears them.
    [NonSerialized] public bool positionsDirty;
    [NonSerialized] public bool texCoordsDirty;
    [NonSerialized] public bool colorsDirty;
    [NonSerialized] public bool topologyDirty;

    // Sprites that register before this are queued and taken here.
    public virtual void Start()
    {
        Initialize();
    }

    // Once: the slots exist from then on.
    public void Initialize()
    {
        if (isReady)
            return;
        if (waitingSprites == null)
            waitingSprites = new List<SpriteRoot>();
        GrowSlots(growBy);
        isReady = true;
        // Sprites that woke before the manager, in the order they asked.
        List<SpriteRoot> waiting = waitingSprites;
        waitingSprites = new List<SpriteRoot>();
        foreach (SpriteRoot sprite in waiting)
            AddSprite(sprite);
    }

    public bool IsReady()
    {
        return isReady;
    }

    public int SlotCount()
    {
        return slots != null ? slots.Length : 0;
    }

    public SpriteMeshBatched GetEntry(int slot)
    {
        return slots != null && slot >= 0 && slot < slots.Length ? slots[slot] : null;
    }

    // The shared arrays, for the upload and for tests of what the entries wrote.
    public Vector3[] Positions() { return positions; }
    public Vector2[] TexCoords() { return texCoords; }
    public Color[] VertexColors() { return vertexColors; }
    public int[] Indices() { return indices; }

    // The sprite's entry; null while the manager has not started (the sprite
    // waits and is taken at start-up). A sprite already taken keeps its entry.
    public SpriteMeshBatched AddSprite(SpriteRoot sprite)
    {
        if (ReferenceEquals(sprite.manager, this) && sprite.registeredWithManager)
            return sprite.spriteMesh as SpriteMeshBatched;
        if (!isReady)
        {
            if (waitingSprites == null)
                waitingSprites = new List<SpriteRoot>();
            waitingSprites.Add(sprite);
            return null;
        }
        if (freeList.Count == 0)
            GrowSlots(growBy);
        SpriteMeshBatched entry = freeList.Pop();
        int slot = entry.index;
        sprite.SetMesh(entry);
        sprite.manager = this;
        sprite.registeredWithManager = true;
        entry.drawLayer = sprite.drawLayer;
        Transform bone = sprite.transform;
        boneTransforms[slot] = bone;
        bindMatrices[slot] = bone.worldToLocalMatrix * bone.localToWorldMatrix;
        activeList.Add(entry);
        entry.Init();
        ResortByDrawLayer();
        topologyDirty = positionsDirty = texCoordsDirty = true;
        return entry;
    }

    // Nothing unless the sprite draws through an entry.
    public void RemoveSprite(SpriteRoot sprite)
    {
        SpriteMeshBatched entry = sprite.spriteMesh as SpriteMeshBatched;
        if (entry == null)
            return;
        if (ReferenceEquals(sprite.manager, this))
        {
            sprite.manager = null;
            sprite.registeredWithManager = false;
        }
        RemoveSprite(entry);
    }

    // The quad collapses to a point instead of a rebuild of the triangles.
    public void RemoveSprite(SpriteMeshBatched entry)
    {
        for (int k = 0; k < 4; ++k)
            positions[entry.vertexIndices[k]] = Vector3.zero;
        activeList.Remove(entry);
        if (this != null)
            boneTransforms[entry.index] = transform;
        entry.ResetHidden();
        SpriteRoot sprite = entry.sprite;
        if (!ReferenceEquals(sprite, null))
            sprite.SetMesh(null);
        entry.sprite = null;
        freeList.Push(entry);
        positionsDirty = true;
    }

    // Lower layers draw first; equal layers in any order.
    public void ResortByDrawLayer()
    {
        drawList.Sort(layerComparer);
        for (int k = 0; k < drawList.Count; ++k)
            WriteQuadIndices(k, drawList[k]);
        topologyDirty = true;
    }

    // The atlas material of the batch's renderer, for its entries.
    internal Material SharedMaterial()
    {
        Renderer own = renderer;
        return own != null ? own.sharedMaterial : null;
    }

    void WriteQuadIndices(int position, SpriteMeshBatched entry)
    {
        int[] v = entry.vertexIndices;
        int at = 6 * position;
        if (windingOrder == QUAD_WINDING.CCW)
        {
            indices[at] = v[0]; indices[at + 1] = v[1]; indices[at + 2] = v[3];
            indices[at + 3] = v[3]; indices[at + 4] = v[1]; indices[at + 5] = v[2];
        }
        else
        {
            indices[at] = v[0]; indices[at + 1] = v[3]; indices[at + 2] = v[1];
            indices[at + 3] = v[3]; indices[at + 4] = v[2]; indices[at + 5] = v[1];
        }
    }

    // Adds count slots; the arrays only grow, old contents kept in front.
    void GrowSlots(int count)
    {
        int first = slots != null ? slots.Length : 0;
        int total = first + count;
        Array.Resize(ref slots, total);
        Array.Resize(ref boneTransforms, total);
        Array.Resize(ref bindMatrices, total);
        Array.Resize(ref positions, 4 * total);
        Array.Resize(ref texCoords, 4 * total);
        Array.Resize(ref vertexColors, 4 * total);
        Array.Resize(ref indices, 6 * total);
        for (int i = 0; i < first; ++i)
            slots[i].SetBuffers(positions, texCoords, vertexColors);

        Transform own = transform;
        Matrix4x4 restPose = own.worldToLocalMatrix * own.localToWorldMatrix;
        for (int i = first; i < total; ++i)
        {
            SpriteMeshBatched entry = new SpriteMeshBatched();
            slots[i] = entry;
            entry.index = i;
            entry.SetManager(this);
            entry.SetBuffers(positions, texCoords, vertexColors);
            for (int k = 0; k < 4; ++k)
                entry.vertexIndices[k] = entry.uvIndices[k] = entry.colorIndices[k] = 4 * i + k;
            freeList.Push(entry);
            drawList.Add(entry);
            WriteQuadIndices(drawList.Count - 1, entry);
            boneTransforms[i] = own;
            bindMatrices[i] = restPose;
        }
        positionsDirty = texCoordsDirty = colorsDirty = topologyDirty = true;
    }
}

// Orders batch entries by draw layer, lower first.
public class DrawLayerComparer : IComparer<SpriteMeshBatched>
{
    public virtual int Compare(SpriteMeshBatched a, SpriteMeshBatched b)
    {
        return a.drawLayer > b.drawLayer ? 1 : a.drawLayer < b.drawLayer ? -1 : 0;
    }
}
