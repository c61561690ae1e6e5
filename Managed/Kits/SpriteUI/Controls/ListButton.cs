using System;
using KestromEngine;

// A push button that is a scroll-list item: a drag across it scrolls the
// list, a tap makes it the list's selected item, and its own box collider
// follows the edge trims of its sprite. Without a list it is a plain button
// whose list steps are passed by.
public class ListButton : SpriteButton, IScrollListItem
{
    [NonSerialized] public ScrollList list;
    [NonSerialized] public int index;
    [NonSerialized] public bool selected;
    [NonSerialized] public Vector2 boxTopLeft;
    [NonSerialized] public Vector2 boxBottomRight;
    [NonSerialized] public Vector3 boxCenter;

    public override void Awake()
    {
        base.Awake();
        BoxCollider box = ownCollider ? (BoxCollider)GetComponent(typeof(BoxCollider)) : null;
        if (box != null)
        {
            Vector3 c = box.center, s = box.size;
            boxTopLeft = new Vector2(c.x - s.x * 0.5f, c.y + s.y * 0.5f);
            boxBottomRight = new Vector2(c.x + s.x * 0.5f, c.y - s.y * 0.5f);
            boxCenter = c;
        }
        labelInCollider = true;
    }

    public override void MeasureOuterEdges()
    {
        base.MeasureOuterEdges();
        if (ownCollider)
            return;
        boxTopLeft = outerTopLeft;
        boxBottomRight = outerBottomRight;
    }

    public override void Hide(bool hide)
    {
        base.Hide(hide);
        ControlSupport.ForEachFollower(this, layerSprites, (f, h) => f.Hide(h), hide);
        if (label != null)
            label.gameObject.active = !hide;
    }

    // ---- Edge trims: an own box follows the kept part, else the box is refitted

    public override void SetHorizontalFillFromLeft(float value)
    {
        base.SetHorizontalFillFromLeft(value);
        FitBox(Mathf.Clamp01(value), true, -1f);
    }

    public override void SetHorizontalFillFromRight(float value)
    {
        base.SetHorizontalFillFromRight(value);
        FitBox(Mathf.Clamp01(value), true, 1f);
    }

    public override void SetVerticalFillFromBottom(float value)
    {
        base.SetVerticalFillFromBottom(value);
        FitBox(Mathf.Clamp01(value), false, -1f);
    }

    public override void SetVerticalFillFromTop(float value)
    {
        base.SetVerticalFillFromTop(value);
        FitBox(Mathf.Clamp01(value), false, 1f);
    }

    public override void ResetFill()
    {
        base.ResetFill();
        BoxCollider box = (BoxCollider)GetComponent(typeof(BoxCollider));
        if (box == null)
            return;
        if (!ownCollider)
        {
            UpdateCollider();
            return;
        }
        box.center = boxCenter;
        box.size = new Vector3(boxBottomRight.x - boxTopLeft.x, boxTopLeft.y - boxBottomRight.y, 0.001f);
    }

    // The kept fraction's box, its centre moved towards the kept side.
    void FitBox(float kept, bool horizontal, float side)
    {
        BoxCollider box = (BoxCollider)GetComponent(typeof(BoxCollider));
        if (box == null)
            return;
        if (!ownCollider)
        {
            UpdateCollider();
            return;
        }
        Vector3 centre = box.center, size = box.size;
        if (horizontal)
        {
            float w = boxBottomRight.x - boxTopLeft.x;
            centre.x = side * (1f - kept) * w * 0.5f;
            size.x = kept * w;
        }
        else
        {
            float h = boxTopLeft.y - boxBottomRight.y;
            centre.y = side * (1f - kept) * h * 0.5f;
            size.y = kept * h;
        }
        box.center = centre;
        box.size = size;
    }

    // ---- The list item ------------------------------------------------------------------------

    public bool IsContainer() { return false; }
    public bool Managed { get { return managed; } }

    public Rect3D ClippingRect
    {
        get { return GetClippingRect(); }
        set { SetClippingRect(value); }
    }

    public bool Clipped
    {
        get { return IsClipped(); }
        set { SetClipped(value); }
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
        set
        {
            selected = value;
            SetButtonState(value ? SpriteButtonKind.PRESSED : SpriteButtonKind.NORMAL);
        }
    }

    // The sprite's and the label's meshes go now; the engine's own clean-up
    // when the object is destroyed then finds nothing left to free.
    public void Delete()
    {
        OnDestroy();
        if (label != null)
            label.DeleteMesh();
    }

    public override void CopyControl(SpriteRoot source, int flags)
    {
        base.CopyControl(source, flags);
        ListButton other = source as ListButton;
        if (other == null)
            return;
        if ((flags & CONTROL_COPY_FLAGS.COPY_SETTINGS) != 0)
            list = other.list;
        if ((flags & CONTROL_COPY_FLAGS.COPY_APPEARANCE) != 0)
        {
            outerTopLeft = other.outerTopLeft;
            outerBottomRight = other.outerBottomRight;
            boxTopLeft = other.boxTopLeft;
            boxBottomRight = other.boxBottomRight;
            boxCenter = other.boxCenter;
            ownCollider = other.ownCollider;
        }
    }

    // The first sprite text on the button or below it becomes its label.
    public void FindLabelText()
    {
        if (label == null)
            label = (SpriteText)GetComponentInChildren(typeof(SpriteText));
        if (label == null)
            return;
        label.gameObject.layer = gameObject.layer;
        label.parentControl = this;
    }

    // ---- Input ----------------------------------------------------------------------------------

    public override void ProcessInput(ref POINTER_INFO ptr)
    {
        if (!controlEnabled)
        {
            ListItemInput.Scroll(list, ref ptr, true);
            Forward(ref ptr);
            return;
        }
        ListItemInput.DragTest(list, ref ptr);
        if (!ControlCallbacks.RunInputHook(inputHook, ref ptr, this))
            return;
        React(ref ptr);
        // The list's hook sees the record here.
        Forward(ref ptr);
        if (ControlCallbacks.Stands(this))
            PushButtonRules.Invoke(this, ref ptr, buttonState == SpriteButtonKind.PRESSED, changedHandler);
    }

    protected virtual void React(ref POINTER_INFO ptr)
    {
        switch (ptr.eventType)
        {
        case POINTER_EVENT.IDLE:
            if (ptr.isDown && list != null)
                list.ScrollDragged(ptr);
            break;
        case POINTER_EVENT.PRESS:
            SetButtonState(SpriteButtonKind.PRESSED);
            break;
        case POINTER_EVENT.RELEASE:
        case POINTER_EVENT.RELEASE_OUTSIDE:
            Unpress();
            if (list != null)
                list.ReleaseDrag();
            break;
        case POINTER_EVENT.TAP:
            if (list != null)
            {
                list.ClickItem(this);
                list.ReleaseDrag();
            }
            break;
        case POINTER_EVENT.HOVER:
            if (!selected)
                Highlight();
            break;
        case POINTER_EVENT.LEAVE:
            Unpress();
            break;
        case POINTER_EVENT.DRAG:
            if (ptr.withinTap)
                SetButtonState(SpriteButtonKind.PRESSED);
            else
            {
                Unpress();
                if (list != null)
                    list.ScrollDragged(ptr);
            }
            break;
        }
    }

    protected void Highlight()
    {
        if (hoverSound != null && buttonState != SpriteButtonKind.HIGHLIGHTED)
            hoverSound.PlayOneShot(hoverSound.clip);
        SetButtonState(SpriteButtonKind.HIGHLIGHTED);
    }

    void Unpress()
    {
        if (!selected)
            SetButtonState(SpriteButtonKind.NORMAL);
    }

    protected void Forward(ref POINTER_INFO ptr)
    {
        if (container == null)
            return;
        ptr.forwarded = true;
        container.HandleInput(ptr);
    }

    public static new ListButton Create(string name, Vector3 position)
    {
        return Create(name, position, Quaternion.identity);
    }

    public static new ListButton Create(string name, Vector3 position, Quaternion rotation)
    {
        return (ListButton)UIFactory.Make(name, position, rotation, typeof(ListButton));
    }
}

// A list button that triggers the list's action without being selected.
public class ListActionButton : ListButton
{
    protected override void React(ref POINTER_INFO ptr)
    {
        switch (ptr.eventType)
        {
        case POINTER_EVENT.HOVER:
            Highlight();
            break;
        case POINTER_EVENT.LEAVE:
            SetButtonState(SpriteButtonKind.NORMAL);
            break;
        case POINTER_EVENT.DRAG:
            if (ptr.withinTap)
                SetButtonState(SpriteButtonKind.PRESSED);
            else
            {
                SetButtonState(SpriteButtonKind.NORMAL);
                if (list != null)
                    list.ScrollDragged(ptr);
            }
            break;
        case POINTER_EVENT.RELEASE:
        case POINTER_EVENT.TAP:
        case POINTER_EVENT.RELEASE_OUTSIDE:
            if (ptr.eventType == POINTER_EVENT.TAP && list != null)
                ListItemInput.Act(list);
            if (list != null)
                list.ReleaseDrag();
            bool over = ptr.pointerKind != POINTER_KIND.TOUCH && collider != null && ptr.hit.collider == collider;
            SetButtonState(over ? SpriteButtonKind.HIGHLIGHTED : SpriteButtonKind.NORMAL);
            break;
        default:
            base.React(ref ptr);
            break;
        }
    }

    public static new ListActionButton Create(string name, Vector3 position)
    {
        return Create(name, position, Quaternion.identity);
    }

    public static new ListActionButton Create(string name, Vector3 position, Quaternion rotation)
    {
        return (ListActionButton)UIFactory.Make(name, position, rotation, typeof(ListActionButton));
    }
}

// What every list item does with the pointer alike.
public static class ListItemInput
{
    // A held finger and a drag past the tap distance scroll; the end of a
    // press releases. A disabled item scrolls on every idle and drag record,
    // and invokes nothing.
    public static void Scroll(ScrollList list, ref POINTER_INFO ptr, bool disabled = false)
    {
        if (list == null)
            return;
        switch (ptr.eventType)
        {
        case POINTER_EVENT.IDLE:
            if (disabled || ptr.isDown)
                list.ScrollDragged(ptr);
            break;
        case POINTER_EVENT.DRAG:
            if (disabled || !ptr.withinTap)
                list.ScrollDragged(ptr);
            break;
        case POINTER_EVENT.RELEASE:
        case POINTER_EVENT.TAP:
        case POINTER_EVENT.RELEASE_OUTSIDE:
            list.ReleaseDrag();
            break;
        }
    }

    // A press that travelled past the list's tap distance is a drag: its tap
    // becomes a release.
    public static void DragTest(ScrollList list, ref POINTER_INFO ptr)
    {
        if (list == null)
            return;
        if (list.tapDistance * list.tapDistance < (ptr.pressPos - ptr.screenPos).sqrMagnitude)
        {
            ptr.withinTap = false;
            if (ptr.eventType == POINTER_EVENT.TAP)
                ptr.eventType = POINTER_EVENT.RELEASE;
        }
    }

    // A label that wraps may change the item's height: the list lays out again.
    public static void TextChanged(SpriteText label, ScrollList list)
    {
        if (label != null && label.maxWidth > 0f && list != null)
            list.LayoutItems();
    }

    // The list's action without a selection.
    public static void Act(ScrollList list)
    {
        if (list.messageTarget != null)
            list.messageTarget.Invoke(list.messageName, 0f);
        if (list.changedHandler != null)
            list.changedHandler(list);
    }
}
