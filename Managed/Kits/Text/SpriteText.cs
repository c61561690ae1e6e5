using System;
using KestromEngine;
using Object = KestromEngine.Object;

// A string drawn with a bitmap font as one textured quad per character, on a
// mesh of its own. The game's scripts call SetText; the kit's controls make
// one per caption and text field, write some settings directly and are told
// after every rebuild. Every change rebuilds at once; nothing runs per frame.
//
// The string processing is SpriteTextProcessor's and the layout
// SpriteTextLayout's, both plain code: this component holds the settings,
// hands them over before each step and uploads the result (the mesh side is
// in SpriteTextMesh.cs). The settings are stored by scenes in this order.
public partial class SpriteText : MonoBehaviour
{
    public enum KindA
    {
        UpperLeft = 0, UpperCenter = 1, UpperRight = 2,
        MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
        LowerLeft = 6, LowerCenter = 7, LowerRight = 8,
    }

    public enum KindB { Left = 0, Center = 1, Right = 2 }

    // A line break made by wrapping: at the character at index of plainText,
    // with added 1 when a line feed was inserted, 0 when a blank became one.
    public struct NewlineInsertInfo
    {
        public int index;
        public int added;

        public NewlineInsertInfo(int index, int added)
        {
            this.index = index;
            this.added = added;
        }
    }

    // ---- Settings ---------------------------------------------------------------------

    const int kInitialTabSize = 4;

    public string text = "Text";
    public TextAsset fontAsset;
    // The control that owns the text; null for a free-standing one.
    public MonoBehaviour parentControl;
    public Camera renderCamera;
    public float offsetZ;
    // The world height that the font's nominal size maps to.
    public float characterSize = 1f;
    // Baseline distance as a multiple of the font's line height.
    public float lineSpacing = 1.1f;
    public KindA anchor = KindA.UpperLeft;
    public KindB alignment = KindB.Left;
    public int tabSize = kInitialTabSize;
    public Color color = Color.white;
    // One font pixel on one screen pixel.
    public bool pixelPerfect;
    // Line width in world units; 0 or less never wraps.
    public float maxWidth;
    public bool removeMissingChars = true;
    // Off for outside text (player names, chat), which must show as typed.
    public bool parseColorTags = true;
    public string[] colorTagOpeners = { SpriteTextProcessor.DecimalTagOpener, SpriteTextProcessor.HexTagOpener };
    public bool persistent;
    public bool hideAtStart;

    // ---- State ----------------------------------------------------------------------------

    [NonSerialized] public string tabSpaces = "    ";
    [NonSerialized] public BitmapFont font;
    [NonSerialized] public SpriteTextProcessor processing = new SpriteTextProcessor();
    [NonSerialized] public SpriteTextLayout layout = new SpriteTextLayout();
    [NonSerialized] public string lastBuiltText = "";
    [NonSerialized] public float lineSpan;
    [NonSerialized] public float worldUnitsPerTexel;
    [NonSerialized] public Vector2 uvToWorld;
    [NonSerialized] public Vector2 textureSize;
    [NonSerialized] public float worldUnitsPerScreenPixel;
    [NonSerialized] public Vector2 screenSize;
    [NonSerialized] public Texture texture;
    [NonSerialized] public Mesh mesh;
    [NonSerialized] public MeshFilter meshFilter;
    [NonSerialized] public MeshRenderer meshRenderer;
    [NonSerialized] public Mesh meshFoundOnAwake;
    [NonSerialized] public bool clipped;
    [NonSerialized] public Rect3D clippingRect;
    [NonSerialized] public bool resplitLines = true;
    [NonSerialized] public bool started;
    [NonSerialized] public bool isCopy;
    [NonSerialized] public bool hidden;
    [NonSerialized] public SpriteTextSnapshot editorSnapshot;

    // ---- Virtual operations, in slot order -------------------------------------------------

    // Edit mode: re-initialises when a setting changed since the last look.
    public virtual void RefreshInEditor()
    {
        if (KitServices.IsPlaying())
            return;
        if (screenSize.x == 0f || screenSize.y == 0f)
            Start();
        if (editorSnapshot == null)
        {
            editorSnapshot = new SpriteTextSnapshot();
            editorSnapshot.Capture(this);
        }
        editorSnapshot.Validate(this);
        if (!editorSnapshot.CompareAndApply(this))
            return;
        resplitLines = true;
        Init();
        CalcSize();
        editorSnapshot.Capture(this);
    }

    public virtual void RequestEditorRefresh()
    {
        RefreshInEditor();
    }

    public virtual void Hide(bool hide)
    {
        hidden = hide;
        if (meshRenderer != null)
            meshRenderer.enabled = !hide;
    }

    public virtual void Copy(SpriteText other)
    {
        offsetZ = other.offsetZ;
        characterSize = other.characterSize;
        lineSpacing = other.lineSpacing;
        lineSpan = other.lineSpan;
        anchor = other.anchor;
        alignment = other.alignment;
        tabSize = other.tabSize;
        texture = other.texture;
        if (texture != null)
            SetTextureSizeFrom(texture);
        fontAsset = other.fontAsset;
        font = SpriteTextSupport.GetFont(fontAsset);
        if (font != null)
            lineSpan = lineSpacing * font.lineHeight * worldUnitsPerTexel;
        color = other.color;
        text = other.text;
        resplitLines = true;
        ProcessText(text);
        pixelPerfect = other.pixelPerfect;
        SetCamera(other.renderCamera);
        hideAtStart = other.hideAtStart;
        hidden = other.hidden;
        Hide(hidden);
    }

    // Animations write to their subject every step: none may outlive it.
    public virtual void StopOwnAnimations()
    {
        if (!KitServices.IsPlaying() || !ZarnAnimManager.Exists)
            return;
        ZarnAnimManager.Instance.StopAnims(gameObject);
        ZarnAnimManager.Instance.StopAnims(this);
    }

    public virtual void Init()
    {
        if (fontAsset == null && UIInputManager.Exists)
            fontAsset = UIInputManager.Instance.labelFont;
        if (fontAsset != null)
            font = SpriteTextSupport.GetFont(fontAsset);
        else if (KitServices.IsPlaying())
            KitServices.LogWarning("Sprite text \"" + name + "\" has no font definition; it shows nothing.");
        if (mesh == null && meshFilter != null)
        {
            mesh = KitMeshes.Make();
            meshFilter.sharedMesh = mesh;
        }
        if (persistent)
            SetPersistent(true);
        if (texture != null)
            SetTextureSizeFrom(texture);
        tabSpaces = TabSpaces();
        ProcessText(text);
    }

    // tabSize blanks. A stored size beyond what one mesh shows would build a
    // string of that many blanks for nothing: it is an error, and the
    // initial size takes its place.
    string TabSpaces()
    {
        if (tabSize < 0 || tabSize > kMostCharacters)
        {
            KitServices.LogError("Sprite text \"" + name + "\" has a tabSize of " + tabSize + ", outside 0 to " +
                                 kMostCharacters + "; a tab is " + kInitialTabSize + " blanks.");
            tabSize = kInitialTabSize;
        }
        return new string(' ', tabSize);
    }

    public virtual void Start()
    {
        started = true;
        if (KitServices.IsPlaying() && !isCopy)
        {
            // The leftover mesh of the scene; a copy shares it with its original.
            if (KitMeshes.IsLeftover(meshFoundOnAwake))
                Object.Destroy(meshFoundOnAwake);
            meshFoundOnAwake = null;
        }
        if (renderCamera == null)
        {
            if (UIInputManager.Exists && UIInputManager.Instance.cameras != null &&
                UIInputManager.Instance.cameras.Length > 0 && UIInputManager.Instance.cameras[0] != null)
                renderCamera = UIInputManager.Instance.cameras[0].camera;
            else
                renderCamera = Camera.main;
        }
        SetCamera(renderCamera);
        UpdateMesh();
    }

    // A label a control adds at run time may come without filter or
    // renderer: they are added, so that the text always has a mesh to show.
    public virtual void Awake()
    {
        isCopy = name.EndsWith(SpriteRoot.CopyNameSuffix, StringComparison.Ordinal);
        meshFilter = (MeshFilter)GetComponent(typeof(MeshFilter));
        if (meshFilter == null)
            meshFilter = (MeshFilter)gameObject.AddComponent(typeof(MeshFilter));
        meshRenderer = (MeshRenderer)GetComponent(typeof(MeshRenderer));
        if (meshRenderer == null)
            meshRenderer = (MeshRenderer)gameObject.AddComponent(typeof(MeshRenderer));
        if (meshFilter != null)
        {
            meshFoundOnAwake = meshFilter.sharedMesh;
            meshFilter.sharedMesh = null;
        }
        Material material = meshRenderer != null ? meshRenderer.sharedMaterial : null;
        if (material != null)
            texture = material.mainTexture;
        else if (KitServices.IsPlaying())
            KitServices.LogWarning("Sprite text \"" + name + "\" has no material; it shows nothing.");
        Init();
    }

    // ---- Engine messages ------------------------------------------------------------------

    // Follows the owning control's visibility.
    public void OnEnable()
    {
        SpriteControlBase spriteControl = parentControl as SpriteControlBase;
        if (spriteControl != null)
            Hide(spriteControl.IsHidden());
        else if (parentControl != null)
            gameObject.active = parentControl.gameObject.active;
    }

    // The text's own mesh goes with it; a persistent or deleted one is not
    // destroyed twice.
    public void OnDestroy()
    {
        StopOwnAnimations();
        if (KitServices.IsPlaying())
            KitMeshes.Destroy(mesh);
        mesh = null;
    }

    // ---- Text -------------------------------------------------------------------------------

    public string Text { get { return text; } }
    public string PlainText { get { return processing.plainText; } }
    public string DisplayText { get { return processing.displayText; } }

    // Ignored until the text has a font.
    public void SetText(string value)
    {
        if (font == null)
            return;
        resplitLines = true;
        if (removeMissingChars)
            value = font.StripMissingChars(value);
        ProcessText(value);
        UpdateMesh();
    }

    public void ProcessText(string value)
    {
        processing.font = font;
        processing.maxWidth = maxWidth;
        processing.worldUnitsPerTexel = worldUnitsPerTexel;
        processing.parseColorTags = parseColorTags;
        processing.color = color;
        processing.tabSpaces = tabSpaces;
        processing.colorTagOpeners = colorTagOpeners;
        text = value;
        if (font == null && maxWidth > 0f)
        {
            // Wrapping measures with the font: without one the text waits for it.
            processing.maxWidth = 0f;
        }
        processing.ProcessText(value);
        if (processing.refusedTabLength > 0)
            KitServices.LogError("Sprite text \"" + name + "\" would be " + processing.refusedTabLength +
                                 " characters long with its tabs expanded, more than one mesh shows; it shows nothing.");
    }

    public void UpdateText()
    {
        resplitLines = true;
        ProcessText(text);
        UpdateMesh();
    }

    // ---- Settings -----------------------------------------------------------------------------

    public void SetColor(Color value)
    {
        color = value;
        SetText(text);
    }

    public void SetCharacterSize(float size)
    {
        if (font == null)
            return;
        pixelPerfect = false;
        characterSize = size;
        if (texture != null)
            SetTextureSizeFrom(texture);
        lineSpan = lineSpacing * font.lineHeight * worldUnitsPerTexel;
        UpdateText();
    }

    public void SetLineSpacing(float spacing)
    {
        lineSpacing = spacing;
        if (font == null)
            return;
        lineSpan = lineSpacing * font.lineHeight * worldUnitsPerTexel;
        UpdateText();
    }

    public void SetAnchor(KindA value)
    {
        anchor = value;
        UpdateText();
    }

    public void SetAlignment(KindB value)
    {
        alignment = value;
        UpdateText();
    }

    public void SetFont(TextAsset definition, Material material)
    {
        SetFont(SpriteTextSupport.GetFont(definition), material);
    }

    public void SetFont(BitmapFont newFont, Material material)
    {
        font = newFont;
        if (meshRenderer != null)
            meshRenderer.sharedMaterial = material;
        texture = material != null ? material.mainTexture : null;
        if (texture != null)
            SetTextureSizeFrom(texture);
        if (font != null)
            lineSpan = lineSpacing * font.lineHeight * worldUnitsPerTexel;
        CalcSize();
        UpdateText();
    }

    // Measures a screen pixel at the text's depth. In edit mode a camera of
    // 100 pixels height or less (an editor view being laid out) gives no
    // measurement.
    public void SetCamera(Camera camera)
    {
        if (camera == null || !started)
            return;
        if (KitServices.IsPlaying())
        {
            MeasurePixel(camera);
            screenSize = new Vector2(camera.pixelWidth, camera.pixelHeight);
            renderCamera = camera;
            CalcSize();
            return;
        }
        if ((screenSize.x == 0f || camera != renderCamera) && camera.pixelHeight > 100f)
            screenSize = new Vector2(camera.pixelWidth, camera.pixelHeight);
        if (screenSize.x == 0f)
            return;
        renderCamera = camera;
        MeasurePixel(camera);
        if (!hideAtStart)
            CalcSize();
    }

    void MeasurePixel(Camera camera)
    {
        Transform view = camera.transform;
        float depth = new Plane(view.forward, view.position).GetDistanceToPoint(transform.position);
        worldUnitsPerScreenPixel = Vector3.Distance(camera.ScreenToWorldPoint(new Vector3(0f, 1f, depth)),
                                                    camera.ScreenToWorldPoint(new Vector3(0f, 0f, depth)));
    }

    // Without pixel-perfect sizing the font's nominal size is characterSize
    // high in the world; with it, one font pixel is one screen pixel.
    public void CalcSize()
    {
        if (font == null)
            return;
        if (pixelPerfect)
        {
            characterSize = font.pixelSize * worldUnitsPerScreenPixel;
            worldUnitsPerTexel = worldUnitsPerScreenPixel;
            uvToWorld = worldUnitsPerTexel * textureSize;
        }
        lineSpan = lineSpacing * font.lineHeight * worldUnitsPerTexel;
        UpdateMesh();
    }

    public void SetTextureSize(int width, int height)
    {
        if (font == null)
            return;
        textureSize = new Vector2(width, height);
        worldUnitsPerTexel = font.pixelSize > 0 ? characterSize / font.pixelSize : 0f;
        uvToWorld = worldUnitsPerTexel * textureSize;
    }

    public void SetTextureSizeFrom(Texture source)
    {
        SetTextureSize(source.width, source.height);
    }

    // Only ever switched on: the text and its mesh survive scene loads.
    public void SetPersistent(bool value)
    {
        if (!value)
            return;
        Object.DontDestroyOnLoad(this);
        if (mesh != null)
            Object.DontDestroyOnLoad(mesh);
        persistent = true;
    }

    public void SetClippingRect(Rect3D rect)
    {
        clippingRect = rect;
        clipped = true;
        UpdateMesh();
    }

    public void ClearClipping()
    {
        clipped = false;
        UpdateMesh();
    }

    public bool Clipped
    {
        get { return clipped; }
        set
        {
            if (value && !clipped)
                SetClippingRect(clippingRect);
            else if (!value && clipped)
                ClearClipping();
        }
    }

    public MonoBehaviour ParentControl
    {
        get { return parentControl; }
        set { parentControl = value; }
    }

    // A control discarding its text: the mesh goes at once.
    public void DeleteMesh()
    {
        if (!KitServices.IsPlaying() || mesh == null)
            return;
        KitMeshes.Destroy(mesh);
        mesh = null;
    }

    public bool IsHidden { get { return hidden; } }
    public bool IsPersistent { get { return persistent; } }
    public Rect3D ClippingRect { get { return clippingRect; } }
    public float LineSpan { get { return lineSpan; } }

    // From the top of a line to its baseline, in world units.
    public float BaseHeight { get { return font != null ? font.baseHeight * worldUnitsPerTexel : 0f; } }
}
