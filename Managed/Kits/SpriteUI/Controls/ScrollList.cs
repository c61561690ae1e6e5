using System;
using System.Collections.Generic;
using KestromEngine;
using Object = KestromEngine.Object;

public enum ScrollListOrientation
{
    HORIZONTAL = 0,
    VERTICAL = 1,
}

// A prefab the list makes an item of at start-up, with the item's text.
[Serializable]
public class ScrollListPrefabItem
{
    public GameObject prefab;
    public string text;
}

// What a scroll list needs of its items, in this order.
public interface IScrollListItem
{
    bool IsContainer();
    void MeasureOuterEdges();
    Vector2 OuterTopLeft { get; }
    Vector2 OuterBottomRight { get; }
    void Hide(bool hide);
    bool Managed { get; }
    Rect3D ClippingRect { get; set; }
    bool Clipped { get; set; }
    void Unclip();
    void UpdateCollider();
    GameObject gameObject { get; }
    Transform transform { get; }
    ScrollList List { set; }
    int Index { get; set; }
    string Text { get; set; }
    SpriteText TextObject { get; }
    object UserData { get; set; }
    bool Selected { get; set; }
    void Delete();
}

// A row or column of items seen through a window: dragged by a finger,
// thrown with inertia, sprung back past either end, its items clipped to
// the window each time it moves. Items wholly outside are hidden and, unless
// batched, deactivated. It keeps one selected item and may drive a slider.
public class ScrollList : MonoBehaviour, IUIObject
{
    public const string ItemRootName = "Items";
    static readonly Color s_GizmoColour = new Color(1f, 0f, 0.5f, 1f);

    public ScrollListOrientation orientation = ScrollListOrientation.HORIZONTAL;
    public Vector2 windowSize;
    public float gap;
    public SliderControl slider;
    public bool dragScrolls = true;
    public bool activateAddedItems = true;
    public bool reclipOnMove;
    public float tapDistance = float.NaN;
    public GameObject[] presetObjects = new GameObject[0];
    public ScrollListPrefabItem[] presetPrefabs = new ScrollListPrefabItem[0];
    public SpriteBatchManager spriteManager;
    public MonoBehaviour messageTarget;
    public string messageName;
    public bool controlEnabled = true;

    [NonSerialized] public GameObject itemRoot;
    [NonSerialized] public List<IScrollListItem> items = new List<IScrollListItem>();
    [NonSerialized] public List<IScrollListItem> visibleItems = new List<IScrollListItem>();
    [NonSerialized] public List<IScrollListItem> scratchItems = new List<IScrollListItem>();
    [NonSerialized] public IScrollListItem selectedItem;
    [NonSerialized] public IUIContainer container;
    [NonSerialized] public PointerRefHandler inputHook;
    [NonSerialized] public ValueChangedHandler changedHandler;
    [NonSerialized] public Rect3D clippingRect;
    [NonSerialized] public float rowLength;
    [NonSerialized] public float scrollFraction;
    [NonSerialized] public float overscrollAllowance;
    [NonSerialized] public float speed;
    [NonSerialized] public float averageSpeed;
    [NonSerialized] public bool isScrolling;
    [NonSerialized] public bool released;
    [NonSerialized] public bool started;
    [NonSerialized] public float lastTime;
    [NonSerialized] public float frameTime;
    [NonSerialized] public Vector3 cachedPosition;
    [NonSerialized] public Quaternion cachedRotation;
    [NonSerialized] public Vector3 cachedScale;
    // Each item's trailing coordinate along the row in the item root's
    // space, refreshed by every layout: the clipping pass reads no item.
    [NonSerialized] float[] trailingEdges = new float[16];
    [NonSerialized] ValueChangedHandler sliderHandler;
    // Set while the list lays itself out again without items a script destroyed.
    [NonSerialized] bool droppingDestroyed;

    bool Horizontal { get { return orientation == ScrollListOrientation.HORIZONTAL; } }
    float Viewable { get { return Horizontal ? windowSize.x : windowSize.y; } }
    float Play { get { return ScrollListMaths.PlayAmount(rowLength, gap, Viewable); } }

    public int Count { get { return items.Count; } }
    public float RowLength { get { return rowLength; } }

    public float ScrollPosition
    {
        get { return scrollFraction; }
        set { ScrollTo(value); }
    }

    public IScrollListItem SelectedItem
    {
        get { return selectedItem; }
        set
        {
            selectedItem = value;
            if (value != null)
                value.Selected = true;
        }
    }

    // ---- Engine notifications -----------------------------------------------------------------

    public void Awake()
    {
        itemRoot = new GameObject(ItemRootName);
        itemRoot.transform.parent = transform;
        itemRoot.transform.localPosition = Vector3.zero;
        itemRoot.transform.localRotation = Quaternion.identity;
        itemRoot.transform.localScale = Vector3.one;
    }

    public void Start()
    {
        if (started)
            return;
        started = true;
        lastTime = KitServices.RealTime();
        CacheTransform();
        SetupWindow();
        if (slider != null)
        {
            sliderHandler = OnSliderChanged;
            slider.SetChangedHandler(sliderHandler);
        }
        if (GetComponent(typeof(Collider)) == null && dragScrolls)
        {
            BoxCollider box = (BoxCollider)gameObject.AddComponent(typeof(BoxCollider));
            box.size = new Vector3(windowSize.x, windowSize.y, 0.001f);
            box.center = new Vector3(0f, 0f, 0.01f);
            box.isTrigger = true;
        }
        AddPresets();
        if (float.IsNaN(tapDistance))
            tapDistance = UIInputManager.Exists ? UIInputManager.Instance.tapSlop : 5f;
    }

    void AddPresets()
    {
        if (presetObjects != null)
        {
            foreach (GameObject preset in presetObjects)
            {
                if (preset != null)
                    AddItem(preset);
            }
        }
        if (presetPrefabs == null)
            return;
        foreach (ScrollListPrefabItem entry in presetPrefabs)
        {
            if (entry == null)
                continue;
            GameObject prefab = entry.prefab != null ? entry.prefab : presetPrefabs[0] != null ? presetPrefabs[0].prefab : null;
            if (prefab == null)
                continue;
            CreateItem(prefab, string.IsNullOrEmpty(entry.text) ? null : entry.text);
        }
    }

    // Reactivates the whole tree; items outside the window stay hidden.
    public void OnEnable()
    {
        gameObject.SetActiveRecursively(true);
        RefreshVisibleItems();
    }

    public void Update()
    {
        float now = KitServices.RealTime();
        frameTime = now - lastTime;
        lastTime = now;
        if (transform.position != cachedPosition || transform.rotation != cachedRotation ||
            transform.lossyScale != cachedScale)
        {
            CacheTransform();
            SetupWindow();
            if (reclipOnMove)
                RefreshVisibleItems();
        }
        if (!isScrolling || !released)
        {
            averageSpeed = ScrollListMaths.AverageSpeed(averageSpeed, speed);
            return;
        }
        ScrollListMaths.Coast(ref scrollFraction, ref speed, frameTime, overscrollAllowance);
        MoveTo(scrollFraction + speed);
        if (slider != null)
            slider.Value = scrollFraction;
        if (ScrollListMaths.AtRest(scrollFraction, speed))
            isScrolling = false;
    }

    public void OnDrawGizmos()
    {
        Vector3 scale = transform.lossyScale;
        Vector3 across = transform.TransformDirection(Vector3.right) * (windowSize.x * 0.5f * scale.x);
        Vector3 up = transform.TransformDirection(Vector3.up) * (windowSize.y * 0.5f * scale.y);
        KitGizmos.DrawRect(transform.position, across, up, s_GizmoColour);
    }

    // ---- Items ----------------------------------------------------------------------------------

    public void AddItem(IScrollListItem item)
    {
        InsertItem(item, items.Count, null);
    }

    public void AddItem(IScrollListItem item, string text)
    {
        InsertItem(item, items.Count, text);
    }

    public void AddItem(GameObject obj)
    {
        IScrollListItem item = obj.GetComponent(typeof(IScrollListItem)) as IScrollListItem;
        if (item == null)
        {
            KitServices.LogWarning("\"" + obj.name + "\" has no list item component; scroll list \"" + name +
                                   "\" does not add it.");
            return;
        }
        AddItem(item);
    }

    public void InsertItem(IScrollListItem item, int position)
    {
        InsertItem(item, position, null);
    }

    public void InsertItem(IScrollListItem item, int position, string text)
    {
        if (!started)
            Start();
        GameObject owner = item.gameObject;
        if (activateAddedItems && !owner.active)
            owner.SetActiveRecursively(true);
        // Waking the item runs its scripts, as hiding it below does: either
        // may destroy the item or this list.
        if (!StillAdding(item))
            return;
        owner.layer = gameObject.layer;
        if (container != null)
            container.AddChild(owner);
        item.transform.parent = itemRoot.transform;
        item.transform.localRotation = Quaternion.identity;
        item.transform.localScale = Vector3.one;
        item.transform.localPosition = Vector3.zero;
        if (text != null)
            item.Text = text;
        item.List = this;
        item.MeasureOuterEdges();
        item.UpdateCollider();
        HideItem(item);
        if (!StillAdding(item))
            return;
        // Appending places the item after the last one: one a script
        // destroyed (hiding the item runs scripts too) leaves the list
        // first, and the row is laid out afresh.
        bool dropped = items.Count > 0 && IsGone(items[items.Count - 1]) && DropDestroyedItems();
        position = Mathf.Clamp(position, 0, items.Count);
        if (position < items.Count || dropped)
        {
            items.Insert(position, item);
            LayoutItems();
            return;
        }
        item.transform.localPosition = AppendedPosition(item);
        item.Index = items.Count;
        items.Add(item);
        CacheTrailingEdge(item);
        ResizeRow(ItemLength(item) + gap);
        RefreshVisibleItems();
    }

    Vector3 AppendedPosition(IScrollListItem item)
    {
        IScrollListItem last = items.Count > 0 ? items[items.Count - 1] : null;
        if (Horizontal)
        {
            float x = last == null
                ? -windowSize.x * 0.5f - item.OuterTopLeft.x + gap
                : last.transform.localPosition.x + last.OuterBottomRight.x + gap - item.OuterTopLeft.x;
            return new Vector3(x, 0f, 0f);
        }
        float y = last == null
            ? windowSize.y * 0.5f - item.OuterTopLeft.y - gap
            : last.transform.localPosition.y + last.OuterBottomRight.y - gap - item.OuterTopLeft.y;
        return new Vector3(0f, y, 0f);
    }

    public IScrollListItem CreateItem(GameObject prefab)
    {
        return CreateItem(prefab, items.Count, null);
    }

    public IScrollListItem CreateItem(GameObject prefab, string text)
    {
        return CreateItem(prefab, items.Count, text);
    }

    public IScrollListItem CreateItem(GameObject prefab, int position)
    {
        return CreateItem(prefab, position, null);
    }

    public IScrollListItem CreateItem(GameObject prefab, int position, string text)
    {
        IScrollListItem prototype = prefab != null ? prefab.GetComponent(typeof(IScrollListItem)) as IScrollListItem : null;
        if (prototype == null)
            return null;
        GameObject made;
        if (spriteManager == null)
            made = (GameObject)Instantiate(prefab);
        else if (!prototype.IsContainer())
        {
            SpriteRoot sprite = spriteManager.CreateSprite(prefab);
            if (sprite == null)
                return null;
            made = sprite.gameObject;
        }
        else
        {
            made = (GameObject)Instantiate(prefab);
            foreach (Component piece in made.GetComponentsInChildren(typeof(SpriteRoot)))
                spriteManager.AddSprite((SpriteRoot)piece);
        }
        IScrollListItem item = made.GetComponent(typeof(IScrollListItem)) as IScrollListItem;
        if (item == null)
            return null;
        InsertItem(item, position, text);
        return item;
    }

    public void RemoveItem(int index, bool destroy)
    {
        if (index < 0 || index >= items.Count)
            return;
        IScrollListItem item = items[index];
        if (IsGone(item))
        {
            DropDestroyedItems();
            LayoutItems();
            return;
        }
        if (container != null)
            container.RemoveChild(item.gameObject);
        if (selectedItem == item)
        {
            selectedItem = null;
            item.Selected = false;
        }
        visibleItems.Remove(item);
        if (destroy)
        {
            item.Delete();
            Destroy(item.gameObject);
        }
        else
        {
            item.transform.parent = null;
            item.gameObject.SetActiveRecursively(false);
        }
        items.RemoveAt(index);
        LayoutItems();
    }

    public void RemoveItem(IScrollListItem item, bool destroy)
    {
        RemoveItem(items.IndexOf(item), destroy);
    }

    public void ClearList(bool destroy)
    {
        if (selectedItem != null && !IsGone(selectedItem))
            selectedItem.Selected = false;
        selectedItem = null;
        for (int i = 0; i < items.Count; ++i)
        {
            IScrollListItem item = items[i];
            if (IsGone(item))
                continue;
            if (container != null)
                container.RemoveChild(item.gameObject);
            item.transform.parent = null;
            if (destroy)
                Destroy(item.gameObject);
            else
                item.gameObject.SetActiveRecursively(false);
        }
        visibleItems.Clear();
        items.Clear();
        LayoutItems();
    }

    public IScrollListItem GetItem(int index)
    {
        return index >= 0 && index < items.Count ? items[index] : null;
    }

    public void LayoutItems()
    {
        DropDestroyedItems();
        rowLength = 0f;
        float edge = Horizontal ? -windowSize.x * 0.5f + gap : windowSize.y * 0.5f - gap;
        for (int i = 0; i < items.Count; ++i)
        {
            IScrollListItem item = items[i];
            float length = ItemLength(item);
            if (Horizontal)
            {
                item.transform.localPosition = new Vector3(edge - item.OuterTopLeft.x, 0f, 0f);
                edge += length + gap;
            }
            else
            {
                item.transform.localPosition = new Vector3(0f, edge - item.OuterTopLeft.y, 0f);
                edge -= length + gap;
            }
            rowLength += length + gap;
            item.Index = i;
            CacheTrailingEdge(item);
        }
        ResizeRow(0f);
        RefreshVisibleItems();
    }

    // Keeps the row's offset when its length changes.
    void ResizeRow(float change)
    {
        rowLength += change;
        float oldPlay = rowLength - change + gap - Viewable;
        float newPlay = Play;
        overscrollAllowance = ScrollListMaths.OverscrollAllowance(Viewable, newPlay);
        MoveTo(ScrollListMaths.ResizedFraction(oldPlay, scrollFraction, newPlay));
    }

    float ItemLength(IScrollListItem item)
    {
        return Horizontal ? item.OuterBottomRight.x - item.OuterTopLeft.x : item.OuterTopLeft.y - item.OuterBottomRight.y;
    }

    void CacheTrailingEdge(IScrollListItem item)
    {
        int index = item.Index;
        if (index >= trailingEdges.Length)
            Array.Resize(ref trailingEdges, Math.Max(index + 1, trailingEdges.Length * 2));
        Vector3 place = item.transform.localPosition;
        trailingEdges[index] = Horizontal ? place.x + item.OuterBottomRight.x : place.y + item.OuterBottomRight.y;
    }

    // ---- Scrolling and selection ------------------------------------------------------------

    public void ScrollTo(float position)
    {
        averageSpeed = 0f;
        speed = 0f;
        MoveTo(position);
    }

    // A position that is no finite number (a drag through a transform
    // scaled to 0 or past what floats hold, a script's) is refused once:
    // the list stays where it was and stops.
    void MoveTo(float position)
    {
        if (float.IsNaN(position) || float.IsInfinity(position))
        {
            KitServices.LogError("Scroll list \"" + name + "\" cannot scroll to " + position +
                                 "; it stays where it is (check its transform's scale).");
            speed = 0f;
            averageSpeed = 0f;
            isScrolling = false;
            return;
        }
        float offset = ScrollListMaths.RootOffset(Play, position);
        if (itemRoot != null)
            itemRoot.transform.localPosition = Horizontal ? new Vector3(-offset, 0f, 0f) : new Vector3(0f, offset, 0f);
        scrollFraction = position;
        RefreshVisibleItems();
        if (slider != null)
            slider.Value = scrollFraction;
    }

    void OnSliderChanged(IUIObject control)
    {
        MoveTo(((SliderControl)control).Value);
    }

    public void ScrollDragged(POINTER_INFO ptr)
    {
        if (!dragScrolls)
            return;
        if (ptr.moveDelta.sqrMagnitude == 0f)
        {
            speed = 0f;
            return;
        }
        Plane plane = new Plane();
        plane.SetNormalAndPosition(itemRoot.transform.forward * -1f, itemRoot.transform.position);
        Vector3 difference = PointOn(plane, ptr.curRay) - PointOn(plane, ptr.lastRay);
        Vector3 scale = transform.localScale;
        speed = Horizontal ? ScrollListMaths.DragSpeed(difference.x, Play, scale.x, true)
                           : ScrollListMaths.DragSpeed(difference.y, Play, scale.y, false);
        speed = ScrollListMaths.DampedDragSpeed(speed, scrollFraction, overscrollAllowance);
        MoveTo(scrollFraction + speed);
        released = false;
        isScrolling = true;
    }

    Vector3 PointOn(Plane plane, Ray ray)
    {
        float distance;
        plane.Raycast(ray, out distance);
        return transform.InverseTransformPoint(ray.origin + ray.direction * distance);
    }

    public void ReleaseDrag()
    {
        released = true;
        if (averageSpeed != 0f)
            speed = averageSpeed;
        averageSpeed = 0f;
    }

    public void ClickItem(IScrollListItem item)
    {
        if (selectedItem != null && !IsGone(selectedItem))
            selectedItem.Selected = false;
        item.Selected = true;
        selectedItem = item;
        ListItemInput.Act(this);
    }

    public void SetSelectedItem(int index)
    {
        if (index < 0 || index >= items.Count || IsGone(items[index]))
            return;
        if (selectedItem != null && !IsGone(selectedItem))
            selectedItem.Selected = false;
        selectedItem = items[index];
        selectedItem.Selected = true;
    }

    // ---- Window and clipping ----------------------------------------------------------------

    void CacheTransform()
    {
        cachedPosition = transform.position;
        cachedRotation = transform.rotation;
        cachedScale = transform.lossyScale;
    }

    void SetupWindow()
    {
        float w = windowSize.x * 0.5f, h = windowSize.y * 0.5f;
        clippingRect = new Rect3D(new Vector3(-w, h, 0f), new Vector3(w, h, 0f), new Vector3(-w, -h, 0f));
        clippingRect.MultFast(transform.localToWorldMatrix);
        for (int i = 0; i < items.Count; ++i)
        {
            if (IsGone(items[i]))
                continue;
            SpriteText text = items[i].TextObject;
            if (text != null)
                text.SetClippingRect(clippingRect);
        }
    }

    // Shows the items the window reaches, the two at its edges clipped, and
    // hides those it no longer reaches, walking only the rows it must.
    public void RefreshVisibleItems()
    {
        if (itemRoot == null || items.Count == 0)
            return;
        Vector3 root = itemRoot.transform.localPosition;
        bool horizontal = Horizontal;
        float leading = horizontal ? -windowSize.x * 0.5f - root.x : windowSize.y * 0.5f - root.y;
        float far = horizontal ? windowSize.x * 0.5f - root.x : -windowSize.y * 0.5f - root.y;
        int first, last;
        if (!ScrollListMaths.VisibleRange(trailingEdges, items.Count, scrollFraction, leading, far, horizontal,
                                          out first, out last))
            return;
        bool sawGone = false;
        for (int i = first; i <= last; ++i)
        {
            IScrollListItem item = items[i];
            // Showing an item activates it, which runs its scripts: they may
            // destroy it, or any other item.
            if (IsGone(item) || !ShowItem(item))
            {
                sawGone = true;
                continue;
            }
            if (i == first || (i == last && ScrollListMaths.Reaches(trailingEdges[i], far, horizontal)))
                item.ClippingRect = clippingRect;
            else
                item.Clipped = false;
            scratchItems.Add(item);
        }
        sawGone |= HideLeavers(first, last);
        List<IScrollListItem> swap = visibleItems;
        visibleItems = scratchItems;
        scratchItems = swap;
        scratchItems.Clear();
        // Met an item a script destroyed: the list lets it go and lays the
        // rest out again (once; a pass inside that one only skips).
        if (sawGone && !droppingDestroyed)
        {
            droppingDestroyed = true;
            try
            {
                LayoutItems();
            }
            finally
            {
                droppingDestroyed = false;
            }
        }
    }

    // The item being added and this list both stand after the item's scripts ran.
    bool StillAdding(IScrollListItem item)
    {
        return !IsGone(item) && ControlCallbacks.Stands(this);
    }

    // An item whose component or game object a script destroyed while the list held it.
    static bool IsGone(IScrollListItem item)
    {
        Object engineObject = item as Object;
        return ReferenceEquals(engineObject, null) ? item == null : engineObject == null;
    }

    // Forgets every destroyed item (the selection too); true when one went.
    // Costs a walk of the items: only paths that walk them all, or that met
    // a destroyed one, call it.
    bool DropDestroyedItems()
    {
        int before = items.Count;
        items.RemoveAll(IsGone);
        visibleItems.RemoveAll(IsGone);
        scratchItems.RemoveAll(IsGone);
        if (selectedItem != null && IsGone(selectedItem))
            selectedItem = null;
        return items.Count != before;
    }

    // True when it met an item a script destroyed (hiding runs scripts too).
    bool HideLeavers(int first, int last)
    {
        int count = visibleItems.Count;
        if (count == 0)
            return false;
        bool sawGone = false;
        bool overlap = visibleItems[0].Index <= last && visibleItems[count - 1].Index >= first;
        for (int i = 0; i < count; ++i)
        {
            IScrollListItem item = visibleItems[i];
            if (IsGone(item))
                sawGone = true;
            else if (!overlap || item.Index < first || item.Index > last)
                HideItem(item);
        }
        return sawGone;
    }

    // False when the item's scripts destroyed it on the way.
    static bool ShowItem(IScrollListItem item)
    {
        if (!item.gameObject.active)
            item.gameObject.SetActiveRecursively(true);
        if (IsGone(item))
            return false;
        item.Hide(false);
        return true;
    }

    static void HideItem(IScrollListItem item)
    {
        item.Hide(true);
        if (!item.Managed && item.gameObject.active)
            item.gameObject.SetActiveRecursively(false);
    }

    // ---- IUIObject ------------------------------------------------------------------------------

    public bool ControlEnabled
    {
        get { return controlEnabled; }
        set
        {
            controlEnabled = value;
            for (int i = 0; i < items.Count; ++i)
            {
                IUIObject control = items[i] as IUIObject;
                if (control != null && !IsGone(items[i]))
                    control.ControlEnabled = value;
            }
        }
    }

    public IUIContainer Container
    {
        get { return container; }
        set
        {
            if (value == container)
                return;
            if (container != null)
            {
                for (int i = 0; i < items.Count; ++i)
                    if (!IsGone(items[i]))
                        container.RemoveChild(items[i].gameObject);
            }
            container = value;
            if (container != null)
            {
                for (int i = 0; i < items.Count; ++i)
                    if (!IsGone(items[i]))
                        container.AddChild(items[i].gameObject);
            }
        }
    }

    public bool ClaimContainer(IUIContainer candidate)
    {
        if (!ControlLabels.IsContainerAbove(transform, candidate))
            return false;
        container = candidate;
        return true;
    }

    public bool AcceptsFocus()
    {
        return false;
    }

    public void HandleInput(POINTER_INFO ptr)
    {
        if (!controlEnabled)
        {
            Forward(ref ptr);
            return;
        }
        ListItemInput.DragTest(this, ref ptr);
        if (!ControlCallbacks.RunInputHook(inputHook, ref ptr, this))
            return;
        ListItemInput.Scroll(this, ref ptr);
        Forward(ref ptr);
    }

    void Forward(ref POINTER_INFO ptr)
    {
        if (container == null)
            return;
        ptr.forwarded = true;
        container.HandleInput(ptr);
    }

    public void SetInputHook(PointerRefHandler hook)
    {
        inputHook = hook;
    }

    public void SetChangedHandler(ValueChangedHandler handler)
    {
        changedHandler = handler;
    }

    public static ScrollList Create(string name, Vector3 position)
    {
        return Create(name, position, Quaternion.identity);
    }

    public static ScrollList Create(string name, Vector3 position, Quaternion rotation)
    {
        return (ScrollList)UIFactory.Make(name, position, rotation, typeof(ScrollList));
    }
}
