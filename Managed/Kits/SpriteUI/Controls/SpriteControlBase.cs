using System;
using KestromEngine;

// The base of the sprite controls, so far the part that carries a text
// label: the label made on the first non-empty text, the box collider that
// may enclose it, and the outer edges of sprite and label. Input, states,
// transitions, containers and copying join this class here, with the
// controls that use them.
public abstract class SpriteControlBase : StateSpriteBase
{
    public const string LabelName = "Label";

    public string text;
    [NonSerialized] public SpriteText label;
    // Depth offset, anchor and alignment given to the label.
    public float labelDepthOffset = -0.1f;
    // The collider also encloses the label.
    public bool labelInCollider;
    public SpriteText.KindA labelAnchor = SpriteText.KindA.MiddleCenter;
    public SpriteText.KindB labelAlignment = SpriteText.KindB.Center;
    // The object carried its own collider at wake-up: the control never fits it.
    [NonSerialized] public bool ownCollider;
    // Sprite and label together, in the control's local space.
    [NonSerialized] public Vector2 outerTopLeft;
    [NonSerialized] public Vector2 outerBottomRight;

    public virtual string Text
    {
        get { return text; }
        set
        {
            text = value;
            if (label == null)
            {
                if (string.IsNullOrEmpty(value))
                    return;
                if (!UIInputManager.Exists)
                {
                    KitServices.LogWarning("Control \"" + name + "\" has no UI input manager to give its label a font.");
                    return;
                }
                if (UIInputManager.Instance.labelFont == null)
                {
                    KitServices.LogWarning("The UI input manager has no label font for control \"" + name + "\".");
                    return;
                }
                CreateLabel();
            }
            label.SetText(value);
            if (labelInCollider)
                UpdateCollider();
        }
    }

    // A child at the control's origin with the manager's font and material.
    void CreateLabel()
    {
        UIInputManager manager = UIInputManager.Instance;
        GameObject owner = new GameObject(LabelName);
        owner.layer = gameObject.layer;
        owner.transform.parent = transform;
        owner.transform.localPosition = Vector3.zero;
        owner.transform.localRotation = Quaternion.identity;
        MeshRenderer labelRenderer = (MeshRenderer)owner.AddComponent(typeof(MeshRenderer));
        labelRenderer.sharedMaterial = manager.labelFontMaterial;
        label = (SpriteText)owner.AddComponent(typeof(SpriteText));
        label.fontAsset = manager.labelFont;
        label.offsetZ = labelDepthOffset;
        label.parentControl = this;
        label.anchor = labelAnchor;
        label.alignment = labelAlignment;
        label.pixelPerfect = true;
        label.SetPersistent(persistent);
        label.SetCamera(renderCamera);
    }

    // Fits the box collider to the quad and, with labelInCollider, to a
    // label of some width and height; nothing for a control that brought its
    // own collider or shows nothing.
    public virtual void UpdateCollider()
    {
        BoxCollider box = (BoxCollider)GetComponent(typeof(BoxCollider));
        if (spriteMesh == null || hidden || destroyed || box == null || ownCollider)
            return;
        Vector3 min = spriteMesh.vertices[1], max = spriteMesh.vertices[3];
        if (labelInCollider && label != null)
        {
            Vector3 topLeft = LabelPoint(label.GetTopLeft()), bottomRight = LabelPoint(label.GetBottomRight());
            if (bottomRight.x - topLeft.x > 0f && topLeft.y - bottomRight.y > 0f)
            {
                min.x = Mathf.Min(min.x, topLeft.x);
                min.y = Mathf.Min(min.y, bottomRight.y);
                max.x = Mathf.Max(max.x, bottomRight.x);
                max.y = Mathf.Max(max.y, topLeft.y);
            }
        }
        Vector3 size = max - min;
        box.size = size;
        box.center = min + size * 0.5f;
        box.isTrigger = true;
    }

    // The sprite's corners widened by the label's.
    public virtual void MeasureOuterEdges()
    {
        if (destroyed)
            return;
        if (!started)
            Start();
        Vector3 topLeft = GetTopLeft(), bottomRight = GetBottomRight();
        if (label != null)
        {
            Vector3 labelTopLeft = LabelPoint(label.GetTopLeft()), labelBottomRight = LabelPoint(label.GetBottomRight());
            topLeft.x = Mathf.Min(topLeft.x, labelTopLeft.x);
            topLeft.y = Mathf.Max(topLeft.y, labelTopLeft.y);
            bottomRight.x = Mathf.Max(bottomRight.x, labelBottomRight.x);
            bottomRight.y = Mathf.Min(bottomRight.y, labelBottomRight.y);
        }
        outerTopLeft = new Vector2(topLeft.x, topLeft.y);
        outerBottomRight = new Vector2(bottomRight.x, bottomRight.y);
    }

    public Vector2 OuterTopLeft { get { return outerTopLeft; } }
    public Vector2 OuterBottomRight { get { return outerBottomRight; } }

    public override void Awake()
    {
        ownCollider = GetComponent(typeof(Collider)) != null;
        InitStateAnims();
        SyncTexture();
    }

    // A point of the label's local space in the control's.
    Vector3 LabelPoint(Vector3 local)
    {
        return transform.InverseTransformPoint(label.transform.TransformPoint(local));
    }
}
