using System;
using System.Collections.Generic;
using KestromEngine;
using Object = KestromEngine.Object;

// Draws any number of managed sprites as one skinned mesh in one draw call.
// Slot i of the batch owns vertices 4i to 4i+3 of the shared arrays, kept in
// its sprite's local space and bound with weight 1 to bone i, the sprite's
// own Transform (identity bind pose): moving a sprite moves its quad through
// skinning without rewriting a vertex. Entries write their own quads and
// raise the dirty flags; LateUpdate uploads what changed, after Update and
// the animation pumps and before the frame's skinning. Bones, bind poses and
// weights reach the mesh only on a full rebuild.
//
// The GameObject needs a SkinnedMeshRenderer whose material holds the atlas;
// code that makes a manager adds the renderer first, so that the manager is
// ready from its Awake and every sprite of a loaded scene has its entry
// before its Start syncs its texture.
public class SpriteBatchManager : MonoBehaviour
{
    public enum QUAD_WINDING { CCW = 0, CW = 1 }

    const string kMainTexture = "_MainTex";
    const int kInitialGrowBy = 10;
    // One mesh holds 65535 vertices, four a slot.
    public const int kMostSlots = 65535 / 4;
    const string kMarkBoundsDirty = "MarkBoundsDirty";

    // Entries not drawing a sprite; the front one is reused next, so the
    // last slot made (or freed) is the first one taken.
    readonly ZarnLinkedList<SpriteMeshBatched> freeList = new ZarnLinkedList<SpriteMeshBatched>();
    // Every entry; the index is the entry's slot number.
    SpriteMeshBatched[] slots;
    readonly ZarnLinkedList<SpriteMeshBatched> activeList = new ZarnLinkedList<SpriteMeshBatched>();
    // Every entry, free ones included, in drawing order: position k owns
    // indices 6k to 6k+5.
    readonly List<SpriteMeshBatched> drawList = new List<SpriteMeshBatched>();
    readonly DrawLayerComparer layerComparer = new DrawLayerComparer();
    // Adds and layer changes only ask for a re-sort; it runs once, before the
    // drawing order is next read, moved or uploaded, so that n sprites added
    // in one frame cost one sort instead of n. Equal layers keep the order
    // they had, so a sort of a sorted list changes nothing.
    bool drawOrderUnsorted;
    QUAD_WINDING pendingWinding;
    LayerThenPositionComparer sortComparer;
    // Sprites that asked before the manager was ready, in that order; kept
    // after start-up.
    List<SpriteRoot> waitingSprites;
    SkinnedMeshRenderer skinRenderer;
    Mesh sharedMesh;
    // The atlas, for the pixel conversions only.
    Texture atlasTexture;
    // A used slot's bone is its sprite's transform; a free one's the manager's.
    Transform[] boneTransforms;
    BoneWeight[] weights;
    Matrix4x4[] bindMatrices;
    Vector3[] positions;
    int[] indices;
    Vector2[] texCoords;
    Color[] vertexColors;
    // The winding ResortByDrawLayer writes; growth always writes CW.
    public QUAD_WINDING windingOrder = QUAD_WINDING.CW;
    // Slots made by one growth, and at start-up.
    public int growBy = kInitialGrowBy;
    public bool recalcBoundsOnChange = true;
    public bool showBoundsGizmo;
    // The manager and its mesh outlive level loads; the old level's sprites
    // free their slots as they are disabled.
    public bool keepAcrossLevels;
    [NonSerialized] public bool isReady;
    // Raised by the entries as they write the shared arrays; the upload clears them.
    [NonSerialized] public bool positionsDirty;
    [NonSerialized] public bool texCoordsDirty;
    [NonSerialized] public bool colorsDirty;
    // The slot count or the triangle order changed: the whole mesh is rebuilt.
    [NonSerialized] public bool topologyDirty;
    [NonSerialized] public bool boundsDirty;
    [NonSerialized] public float boundsRefreshPeriod;

    // One quad's indices, moved as a block by the drawing-order operations.
    readonly int[] m_Block = new int[6];

    // ---- Engine messages ------------------------------------------------------------------

    public void Awake()
    {
        Initialize();
    }

    public void LateUpdate()
    {
        UploadChanges();
    }

    public void OnDrawGizmos()
    {
        EditorRefresh();
    }

    public void OnDrawGizmosSelected()
    {
        DrawSelectedGizmo();
    }

    // Once. Without a SkinnedMeshRenderer the manager names itself in an
    // error and stays unready: every sprite only queues.
    public void Initialize()
    {
        if (isReady)
            return;
        if (waitingSprites == null)
            waitingSprites = new List<SpriteRoot>();
        skinRenderer = (SkinnedMeshRenderer)GetComponent(typeof(SkinnedMeshRenderer));
        if (skinRenderer == null)
        {
            KitServices.LogError("Sprite batch manager \"" + name +
                                 "\" has no SkinnedMeshRenderer on its object; it draws nothing and its sprites wait.");
            return;
        }
        Material shared = skinRenderer.sharedMaterial;
        if (shared != null)
            atlasTexture = shared.GetTexture(kMainTexture);
        if (skinRenderer.sharedMesh == null)
            skinRenderer.sharedMesh = new Mesh();
        sharedMesh = skinRenderer.sharedMesh;
        if (keepAcrossLevels)
        {
            Object.DontDestroyOnLoad(this);
            Object.DontDestroyOnLoad(sharedMesh);
        }
        CheckGrowBy();
        GrowSlots(growBy);
        transform.rotation = Quaternion.identity;
        isReady = true;
        // Sprites that woke before the manager, in the order they asked; one
        // destroyed meanwhile is passed over.
        for (int i = 0; i < waitingSprites.Count; ++i)
        {
            if (waitingSprites[i] != null)
                AddSprite(waitingSprites[i]);
        }
    }

    // Once a frame. A changed slot count or triangle order rebuilds the whole
    // mesh, bones included; otherwise only the channels written are uploaded.
    public virtual void UploadChanges()
    {
        Upload(true);
    }

    // Edit mode only: the same uploads without normals or bounds on a rebuild,
    // bounds after every position upload, then the bounds gizmo when asked.
    public virtual void EditorRefresh()
    {
        if (KitServices.IsPlaying())
            return;
        Upload(false);
        if (showBoundsGizmo)
            DrawBoundsGizmo();
    }

    public void DrawSelectedGizmo()
    {
        DrawBoundsGizmo();
    }

    // ---- Registration ---------------------------------------------------------------------

    // The sprite's entry; null while the manager is not ready (the sprite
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
        if (freeList.Head == null)
            GrowSlots(growBy);
        SpriteMeshBatched entry = freeList.Head;
        if (entry == null)
        {
            KitServices.LogError("Sprite batch manager \"" + name + "\" already draws " + kMostSlots +
                                 " sprites, the most one mesh holds; sprite \"" + sprite.name + "\" is not drawn.");
            return null;
        }
        int slot = entry.index;
        freeList.Remove(entry);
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

    // Null when the object carries no sprite.
    public SpriteMeshBatched AddSprite(GameObject owner)
    {
        SpriteRoot sprite = (SpriteRoot)owner.GetComponent(typeof(SpriteRoot));
        return sprite != null ? AddSprite(sprite) : null;
    }

    // A copy of the prefab, placed and added; null when it holds no sprite.
    public SpriteRoot CreateSprite(GameObject prefab, Vector3 position, Quaternion rotation)
    {
        GameObject made = (GameObject)Object.Instantiate(prefab, position, rotation);
        SpriteMeshBatched entry = AddSprite(made);
        return entry != null ? entry.sprite : null;
    }

    public SpriteRoot CreateSprite(GameObject prefab)
    {
        return CreateSprite(prefab, Vector3.zero, Quaternion.identity);
    }

    // Nothing unless the sprite draws through an entry of this manager.
    public void RemoveSprite(SpriteRoot sprite)
    {
        SpriteMeshBatched entry = sprite.spriteMesh as SpriteMeshBatched;
        if (entry == null || !IsOwnEntry(entry, sprite.name))
            return;
        if (ReferenceEquals(sprite.manager, this))
        {
            sprite.manager = null;
            sprite.registeredWithManager = false;
        }
        FreeEntry(entry);
    }

    // The quad collapses to a point instead of a rebuild of the triangles.
    // Another manager's entry, or one already free, is refused with an error:
    // freeing it here would hand one slot to two sprites.
    public void RemoveSprite(SpriteMeshBatched entry)
    {
        SpriteRoot sprite = entry.sprite;
        if (IsOwnEntry(entry, ReferenceEquals(sprite, null) ? "(none)" : sprite.name))
            FreeEntry(entry);
    }

    public bool IsRegistered(SpriteRoot sprite)
    {
        for (SpriteMeshBatched entry = activeList.Head; entry != null; entry = (SpriteMeshBatched)entry.next)
        {
            if (entry.sprite == sprite)
                return true;
        }
        return false;
    }

    // Null for a slot number outside the slots.
    public SpriteMeshBatched GetEntry(int slot)
    {
        return slots != null && slot >= 0 && slot < slots.Length ? slots[slot] : null;
    }

    public bool IsReady()
    {
        return isReady;
    }

    // ---- Drawing order --------------------------------------------------------------------

    // Lower layers draw first; equal layers keep their order. The indices
    // are written in the winding set now, when the sort runs.
    public void ResortByDrawLayer()
    {
        drawOrderUnsorted = true;
        pendingWinding = windingOrder;
        topologyDirty = true;
    }

    // The moves keep every draw layer, so the next re-sort undoes them.
    public void BringToTop(SpriteMeshBatched entry)
    {
        int p = DrawPositionOf(entry);
        if (p != -1)
            MoveBlock(p, drawList.Count - 1);
    }

    public void SendToBottom(SpriteMeshBatched entry)
    {
        int p = DrawPositionOf(entry);
        if (p != -1)
            MoveBlock(p, 0);
    }

    // Right after the target; nothing when already after it.
    public void PlaceAbove(SpriteMeshBatched entry, SpriteMeshBatched target)
    {
        int p = DrawPositionOf(entry);
        int t = DrawPositionOf(target);
        if (p != -1 && p <= t)
            MoveBlock(p, t);
    }

    // Right before the target; nothing when already before it.
    public void PlaceBelow(SpriteMeshBatched entry, SpriteMeshBatched target)
    {
        int p = DrawPositionOf(entry);
        int t = DrawPositionOf(target);
        if (p != -1 && t != -1 && p >= t)
            MoveBlock(p, t);
    }

    // ---- Dirty flags and bounds -------------------------------------------------------------

    public void MarkPositionsDirty() { positionsDirty = true; }
    public void MarkTexCoordsDirty() { texCoordsDirty = true; }
    public void MarkColorsDirty() { colorsDirty = true; }
    public void MarkBoundsDirty() { boundsDirty = true; }

    // Bounds recalculated every period seconds, for batches that upload
    // positions without recalculating them.
    public void StartBoundsRefresh(float period)
    {
        boundsRefreshPeriod = period;
        InvokeRepeating(kMarkBoundsDirty, period, period);
    }

    public void StopBoundsRefresh()
    {
        CancelInvoke(kMarkBoundsDirty);
    }

    // ---- Pixel conversions against the atlas; (0, 0) without one ------------------------------

    public Vector2 PixelSizeToUV(Vector2 size)
    {
        if (atlasTexture == null)
            return Vector2.zero;
        return new Vector2(size.x / atlasTexture.width, size.y / atlasTexture.height);
    }

    public Vector2 PixelSizeToUV(int x, int y)
    {
        return PixelSizeToUV(new Vector2(x, y));
    }

    public Vector2 PixelCoordToUV(Vector2 coord)
    {
        if (atlasTexture == null)
            return Vector2.zero;
        return new Vector2(coord.x / (atlasTexture.width - 1), 1f - coord.y / (atlasTexture.height - 1));
    }

    public Vector2 PixelCoordToUV(int x, int y)
    {
        return PixelCoordToUV(new Vector2(x, y));
    }

    // ---- For the entries, tests and tools -----------------------------------------------------

    public int SlotCount()
    {
        return slots != null ? slots.Length : 0;
    }

    // The shared arrays and the draw order as they stand (not copies).
    public Vector3[] Positions() { return positions; }
    public Vector2[] TexCoords() { return texCoords; }
    public Color[] VertexColors() { return vertexColors; }
    public int[] Indices()
    {
        SortDrawOrderIfAsked();
        return indices;
    }

    public BoneWeight[] Weights() { return weights; }
    public Transform[] Bones() { return boneTransforms; }
    public Matrix4x4[] BindPoses() { return bindMatrices; }
    public List<SpriteMeshBatched> DrawOrder()
    {
        SortDrawOrderIfAsked();
        return drawList;
    }

    public SpriteMeshBatched FirstFree() { return freeList.Head; }
    public SpriteMeshBatched FirstActive() { return activeList.Head; }
    public int FreeCount() { return freeList.Count; }
    public int ActiveCount() { return activeList.Count; }
    public List<SpriteRoot> WaitingSprites() { return waitingSprites; }
    public Mesh SharedMesh() { return sharedMesh; }

    // The atlas material of the batch's renderer, for its entries.
    internal Material SharedMaterial()
    {
        return skinRenderer != null ? skinRenderer.sharedMaterial : null;
    }

    // ---- Helpers ----------------------------------------------------------------------------

    bool IsOwnEntry(SpriteMeshBatched entry, string spriteName)
    {
        if (!ReferenceEquals(entry.GetManager(), this))
        {
            KitServices.LogError("Sprite batch manager \"" + name + "\" was asked to free the entry of sprite \"" +
                                 spriteName + "\", which belongs to another manager; nothing is freed.");
            return false;
        }
        if (ReferenceEquals(entry.sprite, null))
        {
            KitServices.LogError("Sprite batch manager \"" + name + "\" was asked to free slot " + entry.index +
                                 ", which is already free; nothing is freed.");
            return false;
        }
        return true;
    }

    void FreeEntry(SpriteMeshBatched entry)
    {
        for (int k = 0; k < 4; ++k)
            positions[entry.vertexIndices[k]] = Vector3.zero;
        activeList.Remove(entry);
        if (this != null)
            boneTransforms[entry.index] = transform;
        entry.ResetHidden();
        entry.sprite.SetMesh(null);
        entry.sprite = null;
        freeList.Add(entry);
        positionsDirty = true;
    }

    void Upload(bool playing)
    {
        if (sharedMesh == null)
            return;
        SortDrawOrderIfAsked();
        if (topologyDirty)
        {
            topologyDirty = positionsDirty = texCoordsDirty = colorsDirty = boundsDirty = false;
            skinRenderer.bones = boneTransforms;
            sharedMesh.Clear();
            sharedMesh.vertices = positions;
            sharedMesh.bindposes = bindMatrices;
            sharedMesh.boneWeights = weights;
            sharedMesh.uv = texCoords;
            sharedMesh.colors = vertexColors;
            sharedMesh.triangles = indices;
            if (!playing)
                return;
            sharedMesh.RecalculateNormals();
            if (recalcBoundsOnChange)
                sharedMesh.RecalculateBounds();
            return;
        }
        if (positionsDirty)
        {
            positionsDirty = false;
            if (recalcBoundsOnChange || !playing)
                boundsDirty = true;
            sharedMesh.vertices = positions;
        }
        if (boundsDirty)
        {
            sharedMesh.RecalculateBounds();
            boundsDirty = false;
        }
        if (colorsDirty)
        {
            colorsDirty = false;
            sharedMesh.colors = vertexColors;
        }
        if (texCoordsDirty)
        {
            texCoordsDirty = false;
            sharedMesh.uv = texCoords;
        }
    }

    void DrawBoundsGizmo()
    {
        if (skinRenderer == null)
            return;
        Bounds box = skinRenderer.bounds;
        Gizmos.color = Color.yellow;
        DrawCenterCross(box);
        Gizmos.DrawWireCube(box.center, box.size);
    }

    static void DrawCenterCross(Bounds box)
    {
        Vector3 c = box.center;
        Vector3 s = box.size;
        float length = 0.015f * Mathf.Max(s.x, Mathf.Max(s.y, s.z));
        Gizmos.DrawLine(c - Vector3.up * length, c + Vector3.up * length);
        Gizmos.DrawLine(c - Vector3.right * length, c + Vector3.right * length);
        Gizmos.DrawLine(c - Vector3.forward * length, c + Vector3.forward * length);
    }

    static void WriteQuadIndices(int position, SpriteMeshBatched entry, QUAD_WINDING winding, int[] into)
    {
        int[] v = entry.vertexIndices;
        int at = 6 * position;
        // Corners 0 top-left, 1 bottom-left, 2 bottom-right, 3 top-right.
        if (winding == QUAD_WINDING.CCW)
        {
            into[at] = v[0]; into[at + 1] = v[1]; into[at + 2] = v[3];
            into[at + 3] = v[3]; into[at + 4] = v[1]; into[at + 5] = v[2];
        }
        else
        {
            into[at] = v[0]; into[at + 1] = v[3]; into[at + 2] = v[1];
            into[at + 3] = v[3]; into[at + 4] = v[2]; into[at + 5] = v[1];
        }
    }

    void WriteQuadIndices(int position, SpriteMeshBatched entry, QUAD_WINDING winding)
    {
        WriteQuadIndices(position, entry, winding, indices);
    }

    // The re-sort asked for since the order was last used, with every
    // position and block written again.
    void SortDrawOrderIfAsked()
    {
        if (!drawOrderUnsorted)
            return;
        drawOrderUnsorted = false;
        if (sortComparer == null)
            sortComparer = new LayerThenPositionComparer(layerComparer);
        drawList.Sort(sortComparer);
        for (int k = 0; k < drawList.Count; ++k)
        {
            drawList[k].drawPosition = k;
            WriteQuadIndices(k, drawList[k], pendingWinding);
        }
        topologyDirty = true;
    }

    // -1 for an entry not in this drawing order (another batch's, or none).
    int DrawPositionOf(SpriteMeshBatched entry)
    {
        SortDrawOrderIfAsked();
        if (entry == null || !ReferenceEquals(entry.GetManager(), this))
            return -1;
        int p = entry.drawPosition;
        return p >= 0 && p < drawList.Count && ReferenceEquals(drawList[p], entry) ? p : -1;
    }

    // The entry at position from goes to position to with its six indices;
    // the blocks between shift one place towards from.
    void MoveBlock(int from, int to)
    {
        SpriteMeshBatched entry = drawList[from];
        Array.Copy(indices, 6 * from, m_Block, 0, 6);
        if (from < to)
            Array.Copy(indices, 6 * (from + 1), indices, 6 * from, 6 * (to - from));
        else if (from > to)
            Array.Copy(indices, 6 * to, indices, 6 * (to + 1), 6 * (from - to));
        Array.Copy(m_Block, 0, indices, 6 * to, 6);
        drawList.RemoveAt(from);
        drawList.Insert(to, entry);
        for (int k = Math.Min(from, to); k <= Math.Max(from, to); ++k)
            drawList[k].drawPosition = k;
        topologyDirty = true;
    }

    // A stored growBy sizes the first growth and every later one: beyond
    // what one mesh holds it made that many slots and their arrays for
    // nothing. Such a value is an error, and the initial one takes its
    // place; one of 0 or less grows by one slot.
    void CheckGrowBy()
    {
        if (growBy <= kMostSlots)
            return;
        KitServices.LogError("Sprite batch manager \"" + name + "\" has a growBy of " + growBy + ", more than the " +
                             kMostSlots + " sprites one mesh holds; it grows by " + kInitialGrowBy + ".");
        growBy = kInitialGrowBy;
    }

    // Adds count slots (at least one, and never past what one mesh holds:
    // none once it is full); the arrays only grow, old contents kept in
    // front, and the entries are pointed at the new shared arrays.
    void GrowSlots(int count)
    {
        int first = slots != null ? slots.Length : 0;
        count = Math.Min(Math.Max(1, count), kMostSlots - first);
        if (count <= 0)
            return;
        int total = first + count;
        Array.Resize(ref slots, total);
        Array.Resize(ref boneTransforms, total);
        Array.Resize(ref bindMatrices, total);
        Array.Resize(ref positions, 4 * total);
        Array.Resize(ref weights, 4 * total);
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
            freeList.Add(entry);
            entry.drawPosition = drawList.Count;
            drawList.Add(entry);
            WriteQuadIndices(drawList.Count - 1, entry, QUAD_WINDING.CW);
            boneTransforms[i] = own;
            bindMatrices[i] = restPose;
            for (int k = 0; k < 4; ++k)
            {
                BoneWeight weight = new BoneWeight();
                weight.boneIndex0 = i;
                weight.weight0 = 1f;
                weights[4 * i + k] = weight;
            }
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

// The layer comparer, ties broken by the place each entry has before the
// sort: the sort keeps equal layers in their order.
sealed class LayerThenPositionComparer : IComparer<SpriteMeshBatched>
{
    readonly DrawLayerComparer m_Layers;

    public LayerThenPositionComparer(DrawLayerComparer layers)
    {
        m_Layers = layers;
    }

    public int Compare(SpriteMeshBatched a, SpriteMeshBatched b)
    {
        int byLayer = m_Layers.Compare(a, b);
        return byLayer != 0 ? byLayer : a.drawPosition.CompareTo(b.drawPosition);
    }
}
