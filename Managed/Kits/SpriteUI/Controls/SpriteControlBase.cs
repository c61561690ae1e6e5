using System;
using KestromEngine;
using Object = KestromEngine.Object;

// The groups of settings a control's copy takes; the one-argument copy takes all.
public static class CONTROL_COPY_FLAGS
{
    public const int COPY_APPEARANCE = 1;
    public const int COPY_SOUND = 2;
    public const int COPY_TEXT = 4;
    public const int COPY_DATA = 8;
    public const int COPY_STATE = 16;
    public const int COPY_TRANSITIONS = 32;
    public const int COPY_INVOCATION = 64;
    public const int COPY_SETTINGS = 128;
    public const int ALL = 65535;
}

// One state of a control as the editor shows it.
public class StateElementInfo
{
    public TextureAnimDef stateObj;
    public ZarnTransitionList transitions;
    public string stateLabel;
}

// Edit mode only: a sprite control's snapshot also watches its text and the
// label's depth offset.
public class ControlSnapshot : SpriteSettingsSnapshot
{
    public string text;
    public float labelDepthOffset;

    public override bool CompareAndNotify(SpriteRoot sprite)
    {
        SpriteControlBase control = (SpriteControlBase)sprite;
        if (control.text != text)
        {
            control.Text = control.text;
            return true;
        }
        if (control.labelDepthOffset != labelDepthOffset)
        {
            // The label takes the offset now set, not the one it had.
            if (control.label != null)
                control.label.offsetZ = control.labelDepthOffset;
            return true;
        }
        return base.CompareAndNotify(sprite);
    }

    public override void Capture(SpriteRoot sprite)
    {
        base.Capture(sprite);
        SpriteControlBase control = (SpriteControlBase)sprite;
        text = control.text;
        labelDepthOffset = control.labelDepthOffset;
    }
}

// The base of every control that is itself a sprite: a state sprite that
// takes pointer input through the control interfaces, with a text label
// made on demand as a child, a trigger box collider fitted to the sprite
// (and label) so that the input manager's ray tests find it, a container
// that hears what the control does not handle, follower sprites that share
// its hiding, clipping and trims, and copying between controls. Subclasses
// supply the states, transitions and the reaction to input.
public abstract class SpriteControlBase : StateSpriteBase, IUIControl, IUIObject
{
    public const string LabelName = "Label";
    // A state label equal to this leaves the control's text as it is.
    public const string KeepTextMarker = "[keep text]";

    public string text;
    [NonSerialized] public SpriteText label;
    [NonSerialized] public object userData;
    // Extra sprites that follow the control's visibility, clipping and trims
    // and join its container; subclasses fill it.
    [NonSerialized] public SpriteRoot[][] followerSprites;
    [NonSerialized] public IUIContainer container;
    [NonSerialized] public PointerRefHandler inputHook;
    [NonSerialized] public ValueChangedHandler changedHandler;
    [NonSerialized] public bool cameraWasUnset;
    public float labelDepthOffset = -0.1f;
    // The collider also encloses the label.
    public bool labelInCollider;
    public SpriteText.KindA labelAnchor = SpriteText.KindA.MiddleCenter;
    public SpriteText.KindB labelAlignment = SpriteText.KindB.Center;
    // The object carried its own collider at wake-up: the control never adds,
    // fits or triggers it (hiding still zeroes and restores a box's size).
    [NonSerialized] public bool ownCollider;
    [NonSerialized] public Vector3 savedColliderSize;
    // Sprite, label and followers together, in the control's local space.
    [NonSerialized] public Vector2 outerTopLeft;
    [NonSerialized] public Vector2 outerBottomRight;
    public bool controlEnabled = true;

    // ---- Text and label ------------------------------------------------------------------

    public virtual string Text
    {
        get { return text; }
        set
        {
            text = value;
            bool made = label == null;
            label = ControlLabels.ForText(this, label, value, labelDepthOffset, labelAnchor, labelAlignment);
            if (label == null)
                return;
            if (made)
            {
                label.SetPersistent(persistent);
                label.SetCamera(renderCamera);
            }
            label.SetText(value);
            if (labelInCollider)
                UpdateCollider();
        }
    }

    public object UserData
    {
        get { return userData; }
        set { userData = value; }
    }

    // ---- Copying -----------------------------------------------------------------------

    public void CopyFrom(IUIObject source)
    {
        CopyFrom(source, CONTROL_COPY_FLAGS.ALL);
    }

    public void CopyFrom(IUIObject source, int flags)
    {
        SpriteControlBase control = source as SpriteControlBase;
        if (control != null)
            CopyControl(control, flags);
    }

    // A sprite's copy is a control copy of every group.
    public override void Copy(SpriteRoot other)
    {
        CopyControl(other, CONTROL_COPY_FLAGS.ALL);
    }

    // Without COPY_APPEARANCE the source must be a control: anything else is
    // refused with an invalid cast before anything is copied.
    public virtual void CopyControl(SpriteRoot source, int flags)
    {
        bool playing = KitServices.IsPlaying();
        if ((flags & CONTROL_COPY_FLAGS.COPY_APPEARANCE) != 0)
        {
            if (playing && source.IsStarted())
                base.Copy(source);
            else
                CopyWithDefs(source);
            if (!(source is SpriteControlBase))
            {
                if (pixelPerfect || autoResize)
                    CalcSize();
                else
                    SetSize(source.width, source.height);
                return;
            }
        }
        SpriteControlBase control = (SpriteControlBase)source;
        if ((flags & CONTROL_COPY_FLAGS.COPY_TRANSITIONS) != 0)
            Transitions = ControlCopies.CopyTransitions(control.Transitions, Transitions,
                                                        !playing || control.ClonesTransitionsOnCopy);
        if ((flags & CONTROL_COPY_FLAGS.COPY_TEXT) != 0 && label == null && control.label != null)
        {
            label = ControlCopies.DuplicateLabel(control.label, this);
            text = control.text;
        }
        if ((flags & CONTROL_COPY_FLAGS.COPY_DATA) != 0)
            userData = control.userData;
        if ((flags & CONTROL_COPY_FLAGS.COPY_APPEARANCE) != 0)
        {
            Collider copied = ControlCopies.CopyCollider(control.collider, gameObject);
            if (playing && (copied is BoxCollider || copied is SphereCollider))
                UpdateCollider();
        }
        if ((flags & CONTROL_COPY_FLAGS.COPY_INVOCATION) != 0)
        {
            changedHandler = control.changedHandler;
            inputHook = control.inputHook;
        }
        if ((flags & (CONTROL_COPY_FLAGS.COPY_STATE | CONTROL_COPY_FLAGS.COPY_APPEARANCE)) != 0)
        {
            Container = control.Container;
            if (playing)
            {
                ControlEnabled = control.ControlEnabled;
                Hide(control.IsHidden());
            }
            ReplayState();
        }
    }

    // True for a control whose transitions a copy clones even while the
    // game plays (they are its own per state, not shared settings).
    public virtual bool ClonesTransitionsOnCopy { get { return false; } }

    // ---- Collider and edges --------------------------------------------------------------

    public virtual void AddCollider()
    {
        if (ControlLabels.AddBoxCollider(this, ownCollider))
            UpdateCollider();
    }

    // Fits the box collider to the quad and, with labelInCollider, to a
    // label of some width and height, as a trigger; nothing for a control
    // that brought its own collider or shows nothing.
    public virtual void UpdateCollider()
    {
        if (spriteMesh == null || hidden || destroyed || ownCollider)
            return;
        BoxCollider box = (BoxCollider)GetComponent(typeof(BoxCollider));
        if (box == null)
            return;
        Vector3 min = spriteMesh.vertices[1], max = spriteMesh.vertices[3];
        if (labelInCollider && label != null)
        {
            Vector3 topLeft = ControlLabels.PointIn(this, label, label.GetTopLeft());
            Vector3 bottomRight = ControlLabels.PointIn(this, label, label.GetBottomRight());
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

    // The sprite's corners widened by the label's and the followers'.
    public virtual void MeasureOuterEdges()
    {
        if (destroyed)
            return;
        if (!started)
            Start();
        Vector3 topLeft = GetTopLeft(), bottomRight = GetBottomRight();
        if (label != null)
            Widen(ref topLeft, ref bottomRight, ControlLabels.PointIn(this, label, label.GetTopLeft()),
                  ControlLabels.PointIn(this, label, label.GetBottomRight()));
        if (followerSprites != null)
        {
            foreach (SpriteRoot[] layer in followerSprites)
            {
                if (layer == null)
                    continue;
                foreach (SpriteRoot follower in layer)
                {
                    if (follower != null)
                        Widen(ref topLeft, ref bottomRight, ControlLabels.PointIn(this, follower, follower.GetTopLeft()),
                              ControlLabels.PointIn(this, follower, follower.GetBottomRight()));
                }
            }
        }
        outerTopLeft = new Vector2(topLeft.x, topLeft.y);
        outerBottomRight = new Vector2(bottomRight.x, bottomRight.y);
    }

    public Vector2 OuterTopLeft { get { return outerTopLeft; } }
    public Vector2 OuterBottomRight { get { return outerBottomRight; } }

    static void Widen(ref Vector3 topLeft, ref Vector3 bottomRight, Vector3 otherTopLeft, Vector3 otherBottomRight)
    {
        topLeft.x = Mathf.Min(topLeft.x, otherTopLeft.x);
        topLeft.y = Mathf.Max(topLeft.y, otherTopLeft.y);
        bottomRight.x = Mathf.Max(bottomRight.x, otherBottomRight.x);
        bottomRight.y = Mathf.Min(bottomRight.y, otherBottomRight.y);
    }

    // ---- IUIObject -----------------------------------------------------------------------

    public virtual bool ControlEnabled { get { return controlEnabled; } set { controlEnabled = value; } }

    // The label and the followers leave the old container and join the new one.
    public virtual IUIContainer Container
    {
        get { return container; }
        set
        {
            if (container != null)
                ForEachMember(container.RemoveChild);
            if (value != null)
                ForEachMember(value.AddChild);
            container = value;
        }
    }

    public bool ClaimContainer(IUIContainer candidate) { return ControlLabels.Claim(this, transform, candidate); }
    public virtual bool AcceptsFocus() { return false; }
    public virtual void SetInputHook(PointerRefHandler hook) { inputHook = hook; }
    public virtual void SetChangedHandler(ValueChangedHandler handler) { changedHandler = handler; }

    public virtual void HandleInput(POINTER_INFO ptr) { ProcessInput(ref ptr); }

    // What a subclass does not handle goes to the container, marked forwarded.
    public virtual void ProcessInput(ref POINTER_INFO ptr)
    {
        ControlLabels.Forward(container, ref ptr);
    }

    // How a control that acts on input takes a record: while it is disabled
    // or hidden the record only goes on to the container (false); otherwise
    // the input hook sees it first (true).
    protected bool TakeInput(ref POINTER_INFO ptr)
    {
        if (!controlEnabled || IsHidden())
        {
            ControlLabels.Forward(container, ref ptr);
            return false;
        }
        return ControlCallbacks.RunInputHook(inputHook, ref ptr, this);
    }

    // ---- IUIControl's edit-time and state operations ---------------------------------------

    public virtual int DrawStateEditorHeader(int stateIndex, bool inInspector) { return 0; }
    public virtual int DrawStateEditorFooter(int stateIndex) { return 0; }
    public virtual void SelectTargetInEditor(int stateIndex, IScriptSelector selector) { }

    public virtual string[] StateNames()
    {
        TextureAnimDef[] states = States ?? new TextureAnimDef[0];
        string[] names = new string[states.Length];
        for (int i = 0; i < names.Length; ++i)
            names[i] = states[i] != null ? states[i].defName : null;
        return names;
    }

    // ---- The per-state tables ----------------------------------------------------------------
    // Most controls keep a transition list per state and many a text per
    // state, in fields of their own where their stored forms have them. Such
    // a control says so below, and these accessors serve it; a control that
    // keeps none answers null for every state and ignores a label set.

    // Transitions holds one list per state: GetTransitions answers entry i.
    protected virtual bool TransitionsByState { get { return false; } }
    // The text per state, or null.
    protected virtual string[] StateLabels { get { return null; } }

    // Null outside the lists.
    public virtual ZarnTransitionList GetTransitions(int stateIndex)
    {
        return TransitionsByState ? ControlSupport.TransitionAt(Transitions, stateIndex) : null;
    }

    public abstract ZarnTransitionList[] Transitions { get; set; }

    // An index outside the table is an index error.
    public virtual string GetStateLabel(int stateIndex)
    {
        string[] texts = StateLabels;
        return texts != null ? texts[stateIndex] : null;
    }

    public virtual void SetStateLabel(int stateIndex, string value)
    {
        string[] texts = StateLabels;
        if (texts != null)
            texts[stateIndex] = value;
    }

    public void ApplyStateLabel(int stateIndex)
    {
        string stateLabel = GetStateLabel(stateIndex);
        if (stateLabel == KeepTextMarker || (string.IsNullOrEmpty(stateLabel) && label == null))
            return;
        Text = stateLabel;
    }

    public StateElementInfo GetStateElementInfo(int stateIndex)
    {
        TextureAnimDef[] states = States;
        StateElementInfo info = new StateElementInfo();
        info.stateObj = states != null && stateIndex >= 0 && stateIndex < states.Length ? states[stateIndex] : null;
        info.transitions = GetTransitions(stateIndex);
        info.stateLabel = GetStateLabel(stateIndex);
        return info;
    }

    // ---- The sprite's operations, followed by label, followers and collider -------------------

    public override void Awake()
    {
        InitStateAnims();
        ownCollider = GetComponent(typeof(Collider)) != null;
        cameraWasUnset = renderCamera == null;
        SyncTexture();
    }

    public override void Start()
    {
        base.Start();
        if (cameraWasUnset && UIInputManager.Exists)
        {
            CameraRaySettings[] cameras = UIInputManager.Instance.cameras;
            if (cameras != null && cameras.Length > 0 && cameras[0] != null && cameras[0].camera != null)
                SetCamera(cameras[0].camera);
        }
        if (label != null)
            label.SetPersistent(persistent);
    }

    // The control's and its object's animations stop with it.
    public override void OnDisable()
    {
        base.OnDisable();
        if (!KitServices.IsPlaying() || !ZarnAnimManager.Exists)
            return;
        ZarnAnimManager.Instance.StopAnims(gameObject);
        ZarnAnimManager.Instance.StopAnims(this);
    }

    // A batch takes a returning sprite as shown: a hidden one hides again.
    public override void OnEnable()
    {
        base.OnEnable();
        if (managed && hidden && spriteMesh != null)
            spriteMesh.Hide(true);
    }

    // A box collider's size is zeroed while hidden and restored when shown,
    // also when it is the object's own.
    public override void Hide(bool hide)
    {
        BoxCollider box = (BoxCollider)GetComponent(typeof(BoxCollider));
        if (box != null)
        {
            if (!hidden && hide)
            {
                savedColliderSize = box.size;
                box.size = Vector3.zero;
            }
            else if (hidden && !hide)
                box.size = savedColliderSize;
        }
        base.Hide(hide);
        ControlSupport.ForEachFollower(this, followerSprites, (f, h) => f.Hide(h), hide);
        if (label != null)
            label.Hide(hide);
        UpdateCollider();
        ForEachPart((p, h) => p.Hide(h), hide);
    }

    public override void SetColor(Color value)
    {
        base.SetColor(value);
        ForEachPart((p, c) => p.SetColor(c), value);
    }

    public override void SetCamera(Camera camera)
    {
        base.SetCamera(camera);
        UpdateCollider();
    }

    protected override SpriteSettingsSnapshot NewSettingsSnapshot()
    {
        return new ControlSnapshot();
    }

    public override void SetClipped(bool value)
    {
        base.SetClipped(value);
        if (label != null)
            label.Clipped = value;
        ControlSupport.ForEachFollower(this, followerSprites, (f, v) => f.SetClipped(v), value);
        UpdateCollider();
        ForEachPart((p, v) => p.SetClipped(v), value);
    }

    public override void SetClippingRect(Rect3D rect)
    {
        base.SetClippingRect(rect);
        if (label != null)
            label.SetClippingRect(rect);
        ControlSupport.ForEachFollower(this, followerSprites, (f, r) => f.SetClippingRect(r), rect);
        UpdateCollider();
        ForEachPart((p, r) => p.SetClippingRect(r), rect);
    }

    public override void Unclip()
    {
        base.Unclip();
        if (label != null)
            label.ClearClipping();
        ControlSupport.ForEachFollower(this, followerSprites, (f, unused) => f.Unclip(), false);
        UpdateCollider();
        ForEachPart((p, unused) => p.Unclip(), false);
    }

    public override void ResetFill()
    {
        base.ResetFill();
        TrimFollowers((f, unused) => f.ResetFill(), 0f);
    }

    public override void SetVerticalFillFromTop(float value)
    {
        base.SetVerticalFillFromTop(value);
        TrimFollowers((f, v) => f.SetVerticalFillFromTop(v), value);
    }

    public override void SetVerticalFillFromBottom(float value)
    {
        base.SetVerticalFillFromBottom(value);
        TrimFollowers((f, v) => f.SetVerticalFillFromBottom(v), value);
    }

    public override void SetHorizontalFillFromRight(float value)
    {
        base.SetHorizontalFillFromRight(value);
        TrimFollowers((f, v) => f.SetHorizontalFillFromRight(v), value);
    }

    public override void SetHorizontalFillFromLeft(float value)
    {
        base.SetHorizontalFillFromLeft(value);
        TrimFollowers((f, v) => f.SetHorizontalFillFromLeft(v), value);
    }

    // ---- Helpers ----------------------------------------------------------------------------

    // The follower walk's marks (ControlWalk): walking its followers now,
    // the walk that last reached it, and whether a cycle through it was told.
    [NonSerialized] internal bool walkingFollowers;
    [NonSerialized] internal int walkedIn;
    [NonSerialized] bool m_FollowerCycleReported;

    // One error in the control's life.
    internal void ReportFollowerCycle()
    {
        if (m_FollowerCycleReported)
            return;
        m_FollowerCycleReported = true;
        KitServices.LogError("Control \"" + name + "\" follows itself through its layer sprites (directly or " +
                             "through another control); the operation reaches it once.");
    }

    // The sprites a control made as parts of itself (a bar's empty part, a
    // slider's knob): after the control, its label and its followers they
    // take its hiding, colour and clipping, each part that exists. The base
    // has none.
    protected virtual void ForEachPart<T>(Action<SpriteRoot, T> apply, T argument)
    {
    }

    // Whether the followers take the control's trims. A control whose
    // layers have trims of their own (a split bar cuts each layer by its
    // state) answers false.
    protected virtual bool FollowersTakeTrims
    {
        get { return true; }
    }

    void TrimFollowers(Action<SpriteRoot, float> apply, float fraction)
    {
        if (FollowersTakeTrims)
            ControlSupport.ForEachFollower(this, followerSprites, apply, fraction);
    }

    // The followers' objects, then the label's: what the container registers.
    void ForEachMember(Action<GameObject> apply)
    {
        ControlSupport.ForEachFollower(this, followerSprites, (f, a) => a(f.gameObject), apply);
        if (label != null)
            apply(label.gameObject);
    }

    void ReplayState()
    {
        if (clips == null || clips.Length == 0)
            return;
        SetState(currentClip != null && currentClipIndex >= 0 && currentClipIndex < clips.Length ? currentClipIndex : 0);
    }
}
