using System;
using KestromEngine;

// Edit mode only: a non-sprite control's text and label depth offset as last seen.
public class ControlTextSnapshot
{
    public string text;
    public float labelDepthOffset;

    public void Capture(UIControlBase control)
    {
        text = control.text;
        labelDepthOffset = control.labelDepthOffset;
    }
}

// The base of the controls that are not sprites themselves: their looks come
// from other objects while the control gives behaviour. It takes input
// through the control interfaces as the sprite controls do, with a label
// made on demand, a trigger box collider, a container link, the input hook
// and change handler and copying; it has no followers, hiding, clipping or
// render camera of its own.
public abstract class UIControlBase : MonoBehaviour, IUIControl, IUIObject
{
    [NonSerialized] public ControlTextSnapshot editSnapshot;
    public string text;
    [NonSerialized] public SpriteText label;
    [NonSerialized] public object userData;
    [NonSerialized] public IUIContainer container;
    [NonSerialized] public PointerRefHandler inputHook;
    [NonSerialized] public ValueChangedHandler changedHandler;
    public float labelDepthOffset = -0.1f;
    // The collider also encloses the label.
    public bool labelInCollider;
    public SpriteText.KindA labelAnchor = SpriteText.KindA.MiddleCenter;
    public SpriteText.KindB labelAlignment = SpriteText.KindB.Center;
    // A collider was on the object at wake-up: the control never resizes it.
    [NonSerialized] public bool ownCollider;
    public bool controlEnabled = true;

    // ---- Text and label ------------------------------------------------------------------

    public virtual string Text
    {
        get { return text; }
        set
        {
            text = value;
            label = ControlLabels.ForText(this, label, value, labelDepthOffset, labelAnchor, labelAlignment);
            if (label == null)
                return;
            label.SetText(value);
            if (labelInCollider)
                UpdateCollider();
        }
    }

    public virtual void Awake()
    {
        ownCollider = GetComponent(typeof(Collider)) != null;
    }

    public virtual void AddCollider()
    {
        if (ControlLabels.AddBoxCollider(this, ownCollider))
            UpdateCollider();
    }

    // With labelInCollider, widens the box to hold the label as well as its
    // previous extent, kept at full size; a label of no width or height adds
    // nothing. The box is always made a trigger. Unlike the sprite base, which
    // fits the box to its quad, this keeps the box it was given: the two
    // bases differ here by design.
    public virtual void UpdateCollider()
    {
        if (ownCollider)
            return;
        BoxCollider box = (BoxCollider)GetComponent(typeof(BoxCollider));
        if (box == null)
            return;
        if (labelInCollider && label != null)
        {
            Vector3 topLeft = ControlLabels.PointIn(this, label, label.GetTopLeft());
            Vector3 bottomRight = ControlLabels.PointIn(this, label, label.GetBottomRight());
            if (bottomRight.x - topLeft.x > 0f && topLeft.y - bottomRight.y > 0f)
            {
                Bounds extent = new Bounds(box.center, box.size);
                extent.Encapsulate(topLeft);
                extent.Encapsulate(bottomRight);
                box.center = extent.center;
                box.size = extent.size;
            }
        }
        box.isTrigger = true;
    }

    // ---- IUIObject -----------------------------------------------------------------------

    public virtual bool ControlEnabled { get { return controlEnabled; } set { controlEnabled = value; } }

    // Only the label is registered with a container.
    public virtual IUIContainer Container
    {
        get { return container; }
        set
        {
            if (container != null && label != null)
                container.RemoveChild(label.gameObject);
            if (value != null && label != null)
                value.AddChild(label.gameObject);
            container = value;
        }
    }

    public bool ClaimContainer(IUIContainer candidate) { return ControlLabels.Claim(this, transform, candidate); }
    public virtual bool AcceptsFocus() { return false; }
    public virtual void SetInputHook(PointerRefHandler hook) { inputHook = hook; }
    public virtual void SetChangedHandler(ValueChangedHandler handler) { changedHandler = handler; }

    // What the control does not handle goes to the container, marked forwarded.
    public virtual void HandleInput(POINTER_INFO ptr)
    {
        ControlLabels.Forward(container, ref ptr);
    }

    // How a control that acts on input takes its copy of a record: while it
    // is disabled the record only goes on to the container (false);
    // otherwise the input hook sees it first (true). There is no hiding here.
    protected bool TakeInput(ref POINTER_INFO ptr)
    {
        if (!controlEnabled)
        {
            ControlLabels.Forward(container, ref ptr);
            return false;
        }
        return ControlCallbacks.RunInputHook(inputHook, ref ptr, this);
    }

    // ---- IUIControl ----------------------------------------------------------------------

    public object UserData
    {
        get { return userData; }
        set { userData = value; }
    }

    public virtual void CopyFrom(IUIObject source)
    {
        CopyFrom(source, CONTROL_COPY_FLAGS.ALL);
    }

    // Only from another non-sprite control.
    public virtual void CopyFrom(IUIObject source, int flags)
    {
        UIControlBase control = source as UIControlBase;
        if (control == null)
            return;
        bool playing = KitServices.IsPlaying();
        if ((flags & CONTROL_COPY_FLAGS.COPY_TRANSITIONS) != 0)
            Transitions = ControlCopies.CopyTransitions(control.Transitions, Transitions,
                                                        !playing || control.ClonesTransitionsOnCopy);
        if ((flags & CONTROL_COPY_FLAGS.COPY_TEXT) != 0)
        {
            if (label == null && control.label != null)
                label = ControlCopies.DuplicateLabel(control.label, this);
            Text = control.Text;
        }
        if ((flags & CONTROL_COPY_FLAGS.COPY_APPEARANCE) != 0)
            ControlCopies.CopyCollider(control.collider, gameObject);
        if ((flags & CONTROL_COPY_FLAGS.COPY_INVOCATION) != 0)
        {
            changedHandler = control.changedHandler;
            inputHook = control.inputHook;
        }
        if ((flags & CONTROL_COPY_FLAGS.COPY_STATE) != 0)
        {
            Container = control.Container;
            if (playing)
                ControlEnabled = control.ControlEnabled;
        }
    }

    // True for a control whose transitions a copy clones even while the game plays.
    public virtual bool ClonesTransitionsOnCopy { get { return false; } }

    public abstract string[] GetStateNames();

    public virtual int DrawStateEditorHeader(int stateIndex, bool inInspector) { return 0; }
    public virtual int DrawStateEditorFooter(int stateIndex) { return 0; }
    public virtual void SelectTargetInEditor(int stateIndex, IScriptSelector selector) { }

    public virtual string[] StateNames()
    {
        return GetStateNames();
    }

    public abstract ZarnTransitionList GetTransitions(int stateIndex);
    public abstract ZarnTransitionList[] Transitions { get; set; }

    // Edit mode only: a changed text is set again; a changed depth offset
    // goes to the label.
    public virtual void RefreshInEditor()
    {
        if (KitServices.IsPlaying())
            return;
        if (editSnapshot == null)
        {
            editSnapshot = new ControlTextSnapshot();
            editSnapshot.Capture(this);
        }
        bool changed = false;
        if (text != editSnapshot.text)
        {
            Text = text;
            changed = true;
        }
        else if (labelDepthOffset != editSnapshot.labelDepthOffset)
        {
            if (label != null)
                label.offsetZ = labelDepthOffset;
            changed = true;
        }
        if (changed)
            editSnapshot.Capture(this);
    }
}
