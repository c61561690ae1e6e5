using System;
using KestromEngine;
using Object = KestromEngine.Object;

// The base of every sprite of the kit: one textured quad cut from an atlas,
// drawn through its own mesh (SpriteMeshData) or as an entry of a batch
// manager's shared mesh (SpriteMeshBatched, when managed). It owns the quad's
// size, anchor, plane, winding, offset, colour and visibility, and measures
// a screen pixel at its depth for pixel-perfect sizing. Texture mapping,
// fill and clipping are in SpriteRootUVs.cs.
//
// Subclasses (state sprites, the controls) rely on the order of the virtual
// operations below and on the fields: the settings are stored by scenes in
// this order; the run-time state is not stored.
public abstract partial class SpriteRoot : MonoBehaviour, ZarnListItem
{
    public enum SpritePlane { XY = 0, XZ = 1, ZY = 2 }
    public enum WindingOrder { CounterClockwise = 0, Clockwise = 1 }
    public enum AnchorPosition
    {
        UpperLeft = 0, UpperCenter = 1, UpperRight = 2,
        MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
        LowerLeft = 6, LowerCenter = 7, LowerRight = 8,
        // Corners from the frame's scale factor and corner offsets.
        TextureOffset = 9,
    }

    // Ends the name of a game object copied at run time: a copy shares its
    // original's leftover mesh and must not destroy it.
    public const string CopyNameSuffix = "(Clone)";

    static readonly Vector3[] s_NoVertices = new Vector3[0];

    // The batch manager that draws the sprite when managed.
    public SpriteBatchManager manager;
    [NonSerialized] public ISpriteMesh spriteMesh;
    [NonSerialized] public SpriteRoot prevLink;
    [NonSerialized] public SpriteRoot nextLink;
    // Pixel-perfect sizing measures through it; the main camera when null.
    public Camera renderCamera;
    // Called after every size change with (width, height, sprite).
    [NonSerialized] public SpriteRootResizeHandler resizeHandler;
    [NonSerialized] public SpriteSettingsSnapshot settingsSnapshot;
    [NonSerialized] public Mesh meshFoundOnAwake;
    // The manager to rejoin on enable, kept while disabled.
    [NonSerialized] public SpriteBatchManager savedManager;
    public bool managed;
    // Set and cleared only by the batch manager.
    [NonSerialized] public bool registeredWithManager;
    public int drawLayer;
    // The object and its engine mesh survive scene loads.
    public bool persistent;
    public SpritePlane plane = SpritePlane.XY;
    public WindingOrder winding = WindingOrder.Clockwise;
    public float width;
    public float height;
    // Texture pixels cut from every side of the UV rectangle.
    public Vector2 pixelDimensions;
    [NonSerialized] public Vector2 uvDimensions;
    public AnchorPosition anchor = AnchorPosition.TextureOffset;
    public bool pixelPerfect;
    // The size follows changes of the frame's UV size.
    public bool autoResize;
    [NonSerialized] public SPRITE_FRAME frameInfo = new SPRITE_FRAME(0f);
    // The UV rectangle written to the mesh.
    [NonSerialized] public Rect uvRect;
    [NonSerialized] public Vector2 scaleFactor = new Vector2(0.5f, 0.5f);
    [NonSerialized] public Vector2 topLeftOffset = new Vector2(-1f, 1f);
    [NonSerialized] public Vector2 bottomRightOffset = new Vector2(1f, -1f);
    // The corners relative to offset after fill, clipping and winding (x and y only).
    [NonSerialized] public Vector3 topLeft;
    [NonSerialized] public Vector3 bottomRight;
    // The anchor corners plus offset, before fill, clipping and winding.
    [NonSerialized] public Vector3 unclippedTopLeft;
    [NonSerialized] public Vector3 unclippedBottomRight;
    // Fractions kept at the left (x) and top (y) edge, and at the right and bottom edge.
    [NonSerialized] public Vector2 fillTopLeft = new Vector2(1f, 1f);
    [NonSerialized] public Vector2 fillBottomRight = new Vector2(1f, 1f);
    [NonSerialized] public bool filled;
    // The clipping rectangle in world space, and in the sprite's local space.
    [NonSerialized] public Rect3D clippingRect;
    [NonSerialized] public Rect localClipRect;
    // Visible fractions left after clipping at each edge.
    [NonSerialized] public float clipLeft = 1f;
    [NonSerialized] public float clipRight = 1f;
    [NonSerialized] public float clipTop = 1f;
    [NonSerialized] public float clipBottom = 1f;
    [NonSerialized] public bool clipped;
    [NonSerialized] public bool isCopy;
    [NonSerialized] public bool started;
    [NonSerialized] public bool destroyed;
    public Vector3 offset;
    public Color color = Color.white;
    // The camera's pixel size last seen.
    [NonSerialized] public Vector2 screenSize;
    // The frame's UV rectangle at the last CalcSize, for auto-resizing.
    [NonSerialized] public Rect lastUVRect;
    [NonSerialized] public Vector2 textureSize;
    // World length of one screen pixel at the sprite's depth.
    [NonSerialized] public float worldUnitsPerPixel;
    public bool hideAtStart;
    [NonSerialized] public bool hidden;
    // The last auto-resize ratio; scratch for SetUVsFromPixelCoords.
    [NonSerialized] public Vector2 sizeRatio;

    // ---- Virtual operations, in slot order ----------------------------------

    public virtual ZarnListItem prev
    {
        get { return prevLink; }
        set { prevLink = (SpriteRoot)value; }
    }

    public virtual ZarnListItem next
    {
        get { return nextLink; }
        set { nextLink = (SpriteRoot)value; }
    }

    // Edit mode: compares the settings with the snapshot and applies the
    // first change found. Nothing while the game plays.
    public virtual void RefreshInEditor()
    {
        if (KitServices.IsPlaying())
            return;
        if (screenSize.x == 0f || screenSize.y == 0f)
            Start();
        if (settingsSnapshot == null)
        {
            settingsSnapshot = NewSettingsSnapshot();
            settingsSnapshot.Capture(this);
        }
        settingsSnapshot.Validate(this);
        if (settingsSnapshot.CompareAndNotify(this))
        {
            SyncTexture();
            settingsSnapshot.Capture(this);
        }
    }

    public virtual void RequestEditorRefresh()
    {
        RefreshInEditor();
    }

    // The snapshot kind the edit-mode check keeps; a sprite with settings of
    // its own watches them through a snapshot of its own kind.
    protected virtual SpriteSettingsSnapshot NewSettingsSnapshot()
    {
        return new SpriteSettingsSnapshot();
    }

    public abstract void SetState(int index);
    // -1 when no state has that name.
    public abstract int GetStateIndex(string stateName);

    // The states' names in order, as GetStateIndex compares them (ignoring
    // case), so that a caller asking for many names reads them once; null
    // for a sprite that only answers GetStateIndex.
    internal virtual string[] StateNamesForLookup()
    {
        return null;
    }

    // StateNamesForLookup of a sprite whose states are clips.
    internal static string[] NamesOf<T>(T[] clips, Func<T, string> nameOf)
    {
        string[] names = new string[clips.Length];
        for (int i = 0; i < names.Length; ++i)
            names[i] = nameOf(clips[i]);
        return names;
    }
    public abstract Vector2 GetDefaultPixelSize(StringFilter guidToPath, AssetLoader loader);

    public virtual void SetClipped(bool value)
    {
        if (value && !clipped)
        {
            clipped = true;
            CalcSize();
        }
        else if (!value && clipped)
            Unclip();
    }

    public virtual bool IsClipped()
    {
        return clipped;
    }

    public virtual void SetClippingRect(Rect3D rect)
    {
        clippingRect = rect;
        localClipRect = Rect3D.Multiply(rect, transform.worldToLocalMatrix).GetRect();
        clipped = true;
        CalcSize();
        ApplyUVs();
    }

    public virtual Rect3D GetClippingRect()
    {
        return clippingRect;
    }

    public virtual void Hide(bool hide)
    {
        if (spriteMesh != null)
            spriteMesh.Hide(hide);
        hidden = hide;
    }

    // Measures the world height of one screen pixel at the sprite's depth
    // and resizes. In edit mode a camera of 100 pixels height or less (an
    // editor view being laid out) gives no measurement.
    public virtual void SetCamera(Camera camera)
    {
        if (camera == null || !started)
            return;
        Transform view = camera.transform;
        Plane cameraPlane = new Plane(view.forward, view.position);
        if (!KitServices.IsPlaying())
        {
            if (screenSize.x == 0f || camera != renderCamera)
            {
                if (camera.pixelHeight > 100f)
                    screenSize = new Vector2(camera.pixelWidth, camera.pixelHeight);
            }
            if (screenSize.x == 0f)
                return;
            renderCamera = camera;
            MeasurePixel(camera, cameraPlane);
            if (!hideAtStart)
                CalcSize();
            return;
        }
        MeasurePixel(camera, cameraPlane);
        screenSize = new Vector2(camera.pixelWidth, camera.pixelHeight);
        renderCamera = camera;
        CalcSize();
    }

    public virtual void SetColor(Color value)
    {
        color = value;
        if (spriteMesh != null)
            spriteMesh.UpdateColors(value);
    }

    public virtual void ApplyUVs()
    {
        scaleFactor = frameInfo.scaleFactor;
        topLeftOffset = frameInfo.topLeftOffset;
        bottomRightOffset = frameInfo.bottomRightOffset;
        if (filled)
            uvRect = SpriteGeometry.FilledUVs(frameInfo.uvs, fillTopLeft, fillBottomRight, clipLeft, clipRight, clipTop,
                                              clipBottom);
        else if (clipped)
            uvRect = SpriteGeometry.ClippedUVs(frameInfo.uvs, clipLeft, clipRight, clipTop, clipBottom);
        if (spriteMesh == null)
            return;
        SpriteGeometry.WriteUVs(spriteMesh.uvs, uvRect);
        spriteMesh.UpdateUVs();
    }

    public virtual void Unclip()
    {
        clipLeft = clipRight = clipTop = clipBottom = 1f;
        clipped = false;
        uvRect = frameInfo.uvs;
        RefreshPixelDimensions();
        CalcSize();
    }

    public virtual void ResetFill()
    {
        fillTopLeft = fillBottomRight = new Vector2(1f, 1f);
        filled = false;
        uvRect = frameInfo.uvs;
        RefreshPixelDimensions();
        CalcSize();
    }

    public virtual void SetVerticalFillFromTop(float value)
    {
        fillBottomRight.y = Mathf.Clamp01(value);
        fillTopLeft.y = 1f;
        ApplyFill();
    }

    public virtual void SetVerticalFillFromBottom(float value)
    {
        fillTopLeft.y = Mathf.Clamp01(value);
        fillBottomRight.y = 1f;
        ApplyFill();
    }

    public virtual void SetHorizontalFillFromRight(float value)
    {
        fillTopLeft.x = Mathf.Clamp01(value);
        fillBottomRight.x = 1f;
        ApplyFill();
    }

    public virtual void SetHorizontalFillFromLeft(float value)
    {
        fillBottomRight.x = Mathf.Clamp01(value);
        fillTopLeft.x = 1f;
        ApplyFill();
    }

    // Leaving the batch: the manager to rejoin on enable is remembered.
    public virtual void OnDisable()
    {
        if (managed && manager != null)
        {
            savedManager = manager;
            manager.RemoveSprite(this);
        }
    }

    // Only a managed sprite rejoins a batch, and a remembered manager serves
    // once: a sprite made unmanaged while disabled must not draw twice.
    public virtual void OnEnable()
    {
        SpriteBatchManager saved = savedManager;
        savedManager = null;
        if (!managed)
            return;
        if (manager != null && started)
            manager.AddSprite(this);
        else if (saved != null)
            saved.AddSprite(this);
    }

    public virtual void OnDestroy()
    {
        destroyed = true;
        SpriteMeshData own = spriteMesh as SpriteMeshData;
        // A sprite destroying itself runs this before the engine does.
        if (managed || own == null || own.mesh == null || !KitServices.IsPlaying())
            return;
        KitMeshes.Destroy(own.mesh);
        own.mesh = null;
    }

    public virtual void InitUVs()
    {
        uvRect = frameInfo.uvs;
    }

    // Copies the other sprite's settings and look; neither the size is
    // re-applied nor the batching, frame, fill or clipping state copied.
    public virtual void Copy(SpriteRoot other)
    {
        SpriteMeshData own = spriteMesh as SpriteMeshData;
        if (!managed)
        {
            if (own != null && other.spriteMesh != null)
                own.SetMaterial(other.spriteMesh.material);
            else if (!other.managed && renderer != null && other.renderer != null)
                // A source that has not woken may have no renderer yet.
                renderer.sharedMaterial = other.renderer.sharedMaterial;
        }
        drawLayer = other.drawLayer;
        if (other.renderCamera != null)
            SetCamera(other.renderCamera);
        if (renderCamera == null)
            renderCamera = Camera.main;
        if (spriteMesh != null)
        {
            if (spriteMesh.texture != null)
                SetTextureSizeFrom(spriteMesh.texture);
            else if (own != null)
                own.SetMaterial(renderer.sharedMaterial);
        }
        plane = other.plane;
        winding = other.winding;
        offset = other.offset;
        anchor = other.anchor;
        pixelDimensions = other.pixelDimensions;
        autoResize = other.autoResize;
        pixelPerfect = other.pixelPerfect;
        uvRect = other.uvRect;
        scaleFactor = other.scaleFactor;
        topLeftOffset = other.topLeftOffset;
        bottomRightOffset = other.bottomRightOffset;
        width = other.width;
        height = other.height;
        SetColor(other.color);
    }

    public virtual void Clear()
    {
        SetColor(Color.white);
        offset = Vector3.zero;
    }

    // Re-reads the texture size and re-initialises the mesh object, which
    // runs the UV and size set-up again through this sprite.
    public virtual void SyncTexture()
    {
        if (spriteMesh == null)
            return;
        if (persistent && !managed)
        {
            SpriteMeshData own = spriteMesh as SpriteMeshData;
            if (own != null && own.mesh != null)
                Object.DontDestroyOnLoad(own.mesh);
        }
        if (spriteMesh.texture != null)
            SetTextureSizeFrom(spriteMesh.texture);
        spriteMesh.Init();
    }

    public virtual void Start()
    {
        started = true;
        if (!managed)
        {
            if (KitServices.IsPlaying())
            {
                // The leftover mesh of the scene; a copy shares it with its original.
                if (!isCopy && KitMeshes.IsLeftover(meshFoundOnAwake))
                    Object.Destroy(meshFoundOnAwake);
                meshFoundOnAwake = null;
            }
        }
        else if (spriteMesh != null)
            SyncTexture();
        if (persistent)
        {
            Object.DontDestroyOnLoad(this);
            SpriteMeshData own = spriteMesh as SpriteMeshData;
            if (own != null)
                own.MakePersistent();
        }
        lastUVRect = frameInfo.uvs;
        // Started without having woken (its Awake refused or failed): the
        // filter may show its original's mesh, never this sprite's to take.
        if (spriteMesh == null && !managed)
        {
            ReplaceFilterMesh();
            SyncTexture();
        }
        if (spriteMesh != null && spriteMesh.texture != null)
            SetTextureSizeFrom(spriteMesh.texture);
        SetCamera(renderCamera != null ? renderCamera : Camera.main);
        if (clipped)
            ApplyUVs();
        if (hideAtStart)
            Hide(true);
    }

    // Concrete sprites run SyncTexture right after this, which builds and
    // fills the own engine mesh.
    public virtual void Awake()
    {
        screenSize = Vector2.zero;
        if (name.EndsWith(CopyNameSuffix, StringComparison.Ordinal))
            isCopy = true;
        if (!managed)
            meshFoundOnAwake = ReplaceFilterMesh();
        else if (manager != null)
            manager.AddSprite(this);
        else
            KitServices.LogError("Sprite \"" + name + "\" is managed but has no batch manager to draw it; assign one.");
    }

    // ---- Size and corners ------------------------------------------------------

    // Rewrites the four vertices in place and uploads only them. Without a
    // mesh object nothing is stored; on a plane outside the three nothing is
    // written, yet the resize handler still hears of the request.
    public void SetSize(float w, float h)
    {
        if (spriteMesh == null)
            return;
        if (plane == SpritePlane.XY || plane == SpritePlane.XZ || plane == SpritePlane.ZY)
        {
            width = w;
            height = h;
            CalcEdges();
            SpriteGeometry.WriteQuad(spriteMesh.vertices, plane, offset, topLeft, bottomRight);
            spriteMesh.UpdateVertices();
        }
        if (resizeHandler != null)
            resizeHandler(w, h, this);
    }

    public void CalcEdges()
    {
        SpriteGeometry.AnchorCorners(anchor, width, height, scaleFactor, topLeftOffset, bottomRightOffset, ref topLeft,
                                     ref bottomRight);
        unclippedTopLeft = topLeft + offset;
        unclippedBottomRight = bottomRight + offset;
        if (filled)
            SpriteGeometry.Fill(ref topLeft, ref bottomRight, fillTopLeft, fillBottomRight);
        if (clipped)
        {
            Rect clip = localClipRect;
            clip.x -= offset.x;
            clip.y -= offset.y;
            SpriteGeometry.Clip(ref topLeft, ref bottomRight, clip, ref clipLeft, ref clipRight, ref clipTop,
                                ref clipBottom);
        }
        SpriteGeometry.ApplyWinding(winding, ref topLeft, ref bottomRight);
    }

    // The size from the frame: texture pixels at the measured pixel size when
    // pixel-perfect, else scaled with the frame's UV size when auto-resizing.
    public void CalcSize()
    {
        if (uvRect.width == 0f)
            uvRect.width = 1e-7f;
        if (uvRect.height == 0f)
            uvRect.height = 1e-7f;
        Rect frame = frameInfo.uvs;
        if (pixelPerfect)
        {
            width = worldUnitsPerPixel * frame.width * textureSize.x;
            height = worldUnitsPerPixel * frame.height * textureSize.y;
        }
        else if (autoResize && lastUVRect.width != 0f && lastUVRect.height != 0f)
        {
            sizeRatio = new Vector2(frame.width / lastUVRect.width, frame.height / lastUVRect.height);
            width *= sizeRatio.x;
            height *= sizeRatio.y;
        }
        lastUVRect = frame;
        SetSize(width, height);
    }

    public void SetAnchor(AnchorPosition value)
    {
        anchor = value;
        SetSize(width, height);
    }

    public void SetOffset(Vector3 value)
    {
        offset = value;
        SetSize(width, height);
    }

    public void SetPlane(SpritePlane value)
    {
        plane = value;
        SetSize(width, height);
    }

    // Shows at the next size change.
    public void SetWindingOrder(WindingOrder value)
    {
        winding = value;
        SpriteMeshData own = spriteMesh as SpriteMeshData;
        if (!managed && own != null)
            own.SetWindingOrder(value);
    }

    // Only a managed sprite has a draw layer. Before its manager has taken
    // it, the layer is stored alone: the manager copies it when it does.
    public void SetDrawLayer(int layer)
    {
        if (!managed)
            return;
        drawLayer = layer;
        SpriteMeshBatched entry = spriteMesh as SpriteMeshBatched;
        if (entry == null)
            return;
        entry.drawLayer = layer;
        if (manager != null)
            manager.ResortByDrawLayer();
    }

    public void SetManaged(bool value)
    {
        if (value)
        {
            if (!managed)
                DestroyOwnMesh();
            managed = true;
            return;
        }
        if (managed)
        {
            if (manager != null)
                manager.RemoveSprite(this);
            manager = null;
            savedManager = null;
        }
        managed = false;
        if (!(spriteMesh is SpriteMeshData))
            CreateOwnMesh();
    }

    public bool IsManaged()
    {
        return managed;
    }

    // Attaches a mesh object, or detaches with null; a batched entry brings its manager.
    public void SetMesh(ISpriteMesh mesh)
    {
        spriteMesh = mesh;
        if (mesh == null)
            return;
        if (!ReferenceEquals(mesh.sprite, this))
            mesh.sprite = this;
        SpriteMeshBatched entry = mesh as SpriteMeshBatched;
        if (managed && entry != null)
            manager = entry.manager;
    }

    public ISpriteMesh GetMesh()
    {
        return spriteMesh;
    }

    public bool IsHidden()
    {
        return hidden;
    }

    public bool IsStarted()
    {
        return started;
    }

    public void SetTextureSize(int w, int h)
    {
        textureSize = new Vector2(w, h);
    }

    public void SetTextureSizeFrom(Texture texture)
    {
        textureSize = new Vector2(texture.width, texture.height);
    }

    // A copy of the own mesh's vertices, or the batched entry's; empty before
    // a managed sprite's manager has taken it.
    public Vector3[] GetVertices()
    {
        SpriteMeshData own = spriteMesh as SpriteMeshData;
        if (!managed)
            return own != null && own.mesh != null ? own.mesh.vertices : s_NoVertices;
        return spriteMesh != null ? spriteMesh.vertices : s_NoVertices;
    }

    public Vector3 GetTopLeft()
    {
        if (!started)
            Start();
        return unclippedTopLeft;
    }

    public Vector3 GetBottomRight()
    {
        if (!started)
            Start();
        return unclippedBottomRight;
    }

    public Vector3 GetMeshTopLeft()
    {
        return spriteMesh != null ? spriteMesh.vertices[0] : Vector3.zero;
    }

    public Vector3 GetMeshBottomRight()
    {
        return spriteMesh != null ? spriteMesh.vertices[2] : Vector3.zero;
    }

    public static Vector3 GetCenterPoint(SpriteRoot sprite)
    {
        if (sprite.spriteMesh == null)
            return Vector3.zero;
        Vector3[] quad = sprite.spriteMesh.vertices;
        return SpriteGeometry.CenterPoint(sprite.plane, quad[0], quad[2], sprite.offset);
    }

    // ---- Own mesh ----------------------------------------------------------------

    public void CreateOwnMesh()
    {
        SpriteMeshData own = new SpriteMeshData();
        spriteMesh = own;
        own.sprite = this;
    }

    // Makes the own mesh in place of what the game object's filter shows (a
    // stored scene's leftover, or in a copy its original's), and answers that.
    Mesh ReplaceFilterMesh()
    {
        MeshFilter filter = (MeshFilter)GetComponent(typeof(MeshFilter));
        Mesh found = null;
        if (filter != null)
        {
            found = filter.sharedMesh;
            filter.sharedMesh = null;
        }
        CreateOwnMesh();
        return found;
    }

    // Detaches the own mesh and removes the renderer and MeshFilter at once.
    public void DestroyOwnMesh()
    {
        if (spriteMesh != null)
            spriteMesh.sprite = null;
        spriteMesh = null;
        Renderer ownRenderer = renderer;
        if (ownRenderer != null)
            Object.DestroyImmediate(ownRenderer);
        Component filter = GetComponent(typeof(MeshFilter));
        if (filter != null)
            Object.DestroyImmediate(filter);
    }

    // The concrete sprites' Setup: the world size, then the material of an
    // own mesh (a batched sprite draws with its batch's), then the texture.
    internal void SetUpSizeAndMaterial(float w, float h, Material material)
    {
        width = w;
        height = h;
        SpriteMeshData own = spriteMesh as SpriteMeshData;
        if (!managed && own != null)
            own.SetMaterial(material);
        SyncTexture();
    }

    // The material the sprite's mesh has now; null without a mesh.
    internal Material MeshMaterial
    {
        get { return spriteMesh != null ? spriteMesh.material : null; }
    }

    void MeasurePixel(Camera camera, Plane cameraPlane)
    {
        float depth = cameraPlane.GetDistanceToPoint(transform.position);
        worldUnitsPerPixel = Vector3.Distance(camera.ScreenToWorldPoint(new Vector3(0f, 1f, depth)),
                                              camera.ScreenToWorldPoint(new Vector3(0f, 0f, depth)));
    }
}
