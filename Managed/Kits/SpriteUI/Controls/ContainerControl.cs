using System;
using System.Collections.Generic;
using KestromEngine;

// A scroll-list item made of the sprites, texts and controls below it: the
// controls take it as their container, so their forwarded records reach it
// and it passes the scroll gestures on to its list. Its extent is the union
// of its pieces (always holding its origin); it hides and clips them together.
public class ContainerControl : UIControlBase, IScrollListItem, IUIContainer
{
    [NonSerialized] public List<SpriteRoot> sprites = new List<SpriteRoot>();
    [NonSerialized] public List<SpriteText> texts = new List<SpriteText>();
    [NonSerialized] public ScrollList list;
    [NonSerialized] public bool started;
    [NonSerialized] public Vector2 outerTopLeft;
    [NonSerialized] public Vector2 outerBottomRight;
    [NonSerialized] public Rect3D clippingRect;
    [NonSerialized] public bool clipped;
    [NonSerialized] public int index;
    [NonSerialized] public bool selected;

    public virtual void Start()
    {
        if (started)
            return;
        started = true;
        CollectChildren();
    }

    public void CollectChildren()
    {
        int uiLayer = UIInputManager.Exists ? UIInputManager.Instance.gameObject.layer : -1;
        bool onUILayer = gameObject.layer == uiLayer;
        sprites.Clear();
        foreach (Component found in GetComponentsInChildren(typeof(SpriteRoot), true))
        {
            if (onUILayer)
                SetLayer(found.transform, uiLayer);
            SpriteControlBase control = found as SpriteControlBase;
            if (control == null || control.ClaimContainer(this))
                sprites.Add((SpriteRoot)found);
        }
        texts.Clear();
        foreach (Component found in GetComponentsInChildren(typeof(SpriteText), true))
        {
            SpriteText text = (SpriteText)found;
            if (text.parentControl != null)
                continue;
            if (onUILayer)
                SetLayer(found.transform, uiLayer);
            texts.Add(text);
        }
    }

    static void SetLayer(Transform piece, int layer)
    {
        piece.gameObject.layer = layer;
        for (int i = 0; i < piece.childCount; ++i)
            SetLayer(piece.GetChild(i), layer);
    }

    public void MakeChild(GameObject go)
    {
        AddChild(go);
        go.transform.parent = transform;
    }

    public SpriteRoot GetSprite(string pieceName)
    {
        foreach (SpriteRoot sprite in sprites)
        {
            if (sprite != null && sprite.name == pieceName)
                return sprite;
        }
        return null;
    }

    public SpriteText GetText(string pieceName)
    {
        foreach (SpriteText text in texts)
        {
            if (text != null && text.name == pieceName)
                return text;
        }
        return null;
    }

    // ---- IUIContainer -------------------------------------------------------------------------

    public void AddChild(GameObject go)
    {
        SpriteRoot sprite = (SpriteRoot)go.GetComponent(typeof(SpriteRoot));
        if (sprite != null)
        {
            SpriteControlBase control = sprite as SpriteControlBase;
            if (control != null && control.Container != (IUIContainer)this)
                control.Container = this;
            sprites.Add(sprite);
            return;
        }
        SpriteText text = (SpriteText)go.GetComponent(typeof(SpriteText));
        if (text != null)
            texts.Add(text);
    }

    public void RemoveChild(GameObject go)
    {
        SpriteRoot sprite = (SpriteRoot)go.GetComponent(typeof(SpriteRoot));
        if (sprite != null)
        {
            sprites.Remove(sprite);
            SpriteControlBase control = sprite as SpriteControlBase;
            if (control != null && control.Container == (IUIContainer)this)
                control.Container = null;
            return;
        }
        SpriteText text = (SpriteText)go.GetComponent(typeof(SpriteText));
        if (text != null)
            texts.Remove(text);
    }

    // ---- The list item ------------------------------------------------------------------------

    public bool IsContainer() { return true; }
    public bool Managed { get { return false; } }
    public Vector2 OuterTopLeft { get { return outerTopLeft; } }
    public Vector2 OuterBottomRight { get { return outerBottomRight; } }

    public void MeasureOuterEdges()
    {
        if (!started)
            Start();
        outerTopLeft = outerBottomRight = Vector2.zero;
        if (label != null)
            Widen(label.transform, label.GetTopLeft(), label.GetBottomRight());
        foreach (SpriteText text in texts)
        {
            if (text != null)
                Widen(text.transform, text.GetTopLeft(), text.GetBottomRight());
        }
        foreach (SpriteRoot sprite in sprites)
        {
            if (sprite == null)
                continue;
            SpriteControlBase control = sprite as SpriteControlBase;
            if (control != null)
            {
                control.MeasureOuterEdges();
                Widen(sprite.transform, control.OuterTopLeft, control.OuterBottomRight);
            }
            else
                Widen(sprite.transform, sprite.GetTopLeft(), sprite.GetBottomRight());
        }
    }

    void Widen(Transform piece, Vector3 topLeft, Vector3 bottomRight)
    {
        Vector3 a = transform.InverseTransformPoint(piece.TransformPoint(topLeft));
        Vector3 b = transform.InverseTransformPoint(piece.TransformPoint(bottomRight));
        outerTopLeft.x = Mathf.Min(outerTopLeft.x, a.x);
        outerTopLeft.y = Mathf.Max(outerTopLeft.y, a.y);
        outerBottomRight.x = Mathf.Max(outerBottomRight.x, b.x);
        outerBottomRight.y = Mathf.Min(outerBottomRight.y, b.y);
    }

    public void Hide(bool hide)
    {
        foreach (SpriteRoot sprite in sprites)
        {
            if (sprite != null)
                sprite.Hide(hide);
        }
        foreach (SpriteText text in texts)
        {
            if (text != null)
                text.Hide(hide);
        }
        if (label != null)
            label.Hide(hide);
    }

    public Rect3D ClippingRect
    {
        get { return clippingRect; }
        set
        {
            clippingRect = value;
            ClipPieces();
        }
    }

    public bool Clipped
    {
        get { return clipped; }
        set
        {
            if (value && !clipped)
                ClipPieces();
            else if (!value && clipped)
                Unclip();
        }
    }

    void ClipPieces()
    {
        clipped = true;
        foreach (SpriteRoot sprite in sprites)
        {
            if (sprite != null)
                sprite.SetClippingRect(clippingRect);
        }
        foreach (SpriteText text in texts)
        {
            if (text != null)
                text.SetClippingRect(clippingRect);
        }
        if (label != null)
            label.SetClippingRect(clippingRect);
    }

    public void Unclip()
    {
        clipped = false;
        foreach (SpriteRoot sprite in sprites)
        {
            if (sprite != null)
                sprite.Unclip();
        }
        foreach (SpriteText text in texts)
        {
            if (text != null)
                text.ClearClipping();
        }
        if (label != null)
            label.ClearClipping();
    }

    public override void UpdateCollider()
    {
        foreach (SpriteRoot sprite in sprites)
        {
            SpriteControlBase control = sprite as SpriteControlBase;
            if (control != null)
                control.UpdateCollider();
        }
    }

    public ScrollList List { set { list = value; } }

    public int Index
    {
        get { return index; }
        set { index = value; }
    }

    public override string Text
    {
        get { return base.Text; }
        set
        {
            base.Text = value;
            MeasureOuterEdges();
            ListItemInput.TextChanged(label, list);
        }
    }

    public SpriteText TextObject { get { return label; } }

    public bool Selected
    {
        get { return selected; }
        set { selected = value; }
    }

    // The pieces' meshes go now; the engine's clean-up on destruction then
    // finds nothing left to free.
    public void Delete()
    {
        foreach (SpriteRoot sprite in sprites)
        {
            if (sprite != null)
                sprite.OnDestroy();
        }
        foreach (SpriteText text in texts)
        {
            if (text != null)
                text.DeleteMesh();
        }
    }

    // ---- Input and the control's own operations ------------------------------------------------

    public override void HandleInput(POINTER_INFO ptr)
    {
        if (!controlEnabled)
        {
            ListItemInput.Scroll(list, ref ptr, true);
            base.HandleInput(ptr);
            return;
        }
        ListItemInput.DragTest(list, ref ptr);
        if (!ControlCallbacks.RunInputHook(inputHook, ref ptr, this))
            return;
        ListItemInput.Scroll(list, ref ptr);
        base.HandleInput(ptr);
    }

    public override ZarnTransitionList GetTransitions(int stateIndex) { return null; }

    public override ZarnTransitionList[] Transitions
    {
        get { return null; }
        set { }
    }

    public override string[] GetStateNames() { return null; }

    public static ContainerControl Create(string name, Vector3 position)
    {
        return Create(name, position, Quaternion.identity);
    }

    public static ContainerControl Create(string name, Vector3 position, Quaternion rotation)
    {
        return (ContainerControl)UIFactory.Make(name, position, rotation, typeof(ContainerControl));
    }
}
