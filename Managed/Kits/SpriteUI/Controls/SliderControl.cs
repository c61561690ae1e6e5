using System;
using KestromEngine;

// The kit's horizontal slider: a split bar like the progress bar, and a
// knob child that the pointer drags along the bar. Dragging sets the value,
// calls a method by name on a target and raises the change handler; setting
// the value from code does neither.
public class SliderControl : SpriteControlBase
{
    public const string KnobSuffix = " - Knob";

    public MonoBehaviour messageTarget;
    public string messageName;
    [NonSerialized] public StateSprite emptyBar;
    [NonSerialized] public SliderKnobButton knob;
    public TextureAnimDef[] stateAnims = {
        new TextureAnimDef(SplitBarParts.FilledState), new TextureAnimDef(SplitBarParts.EmptyState),
        new TextureAnimDef("Knob Normal"), new TextureAnimDef("Knob Over"), new TextureAnimDef("Knob Active") };
    public ZarnTransitionList[] stateTransitions = NewTransitions();
    public SpriteRoot[] filledLayers = new SpriteRoot[0];
    public SpriteRoot[] emptyLayers = new SpriteRoot[0];
    public SpriteRoot[] knobLayers = new SpriteRoot[0];
    [NonSerialized] public int[] filledLayerIndex;
    [NonSerialized] public int[] emptyLayerIndex;
    [NonSerialized] public float sliderValue;
    public float startValue;
    public float endInset;
    public float knobDepth = 0.1f;
    public float knobWidth;
    public float knobHeight;
    public Vector2 knobColliderScale = new Vector2(1f, 1f);
    [NonSerialized] public float insetFraction;
    [NonSerialized] public float usableFraction;

    // Entries 2-4 become the knob's NORMAL, HIGHLIGHTED and PRESSED lists.
    static ZarnTransitionList[] NewTransitions()
    {
        ZarnTransitionList[] button = PushButtonRules.NewTransitions();
        return new[] { null, null, button[0], button[1], button[2] };
    }

    public float Value
    {
        get { return sliderValue; }
        set { SetValue(value); }
    }

    public SliderKnobButton Knob { get { return knob; } }

    // Silent: no target call and no change handler.
    public void SetValue(float value)
    {
        sliderValue = Mathf.Clamp01(value);
        UpdateVisuals();
    }

    // Called by the knob on every drag step; the knob has already moved.
    public void SetValueFromKnob(float value)
    {
        sliderValue = value;
        SetBarSplit(BarMaths.SplitAt(insetFraction, usableFraction, sliderValue));
        if (messageTarget != null)
            messageTarget.Invoke(messageName, 0f);
        if (changedHandler != null)
            changedHandler(this);
    }

    public void UpdateVisuals()
    {
        if (knob == null)
            return;
        SetBarSplit(BarMaths.SplitAt(insetFraction, usableFraction, sliderValue));
        knob.PlaceAtValue(sliderValue);
    }

    public void SetBarSplit(float fraction)
    {
        SplitBarParts.Cut(this, emptyBar, filledLayers, filledLayerIndex, emptyLayers, emptyLayerIndex, fraction);
    }

    public Vector3 KnobBasePosition()
    {
        return BarMaths.KnobBasePosition((int)anchor, width, height, endInset, knobDepth);
    }

    // The layers are cut by their own states when the bar splits, not by its trim.
    protected override bool FollowersTakeTrims
    {
        get { return false; }
    }

    // The per-state tables (entries 0 and 1 have no transitions), which the
    // base's state accessors serve.
    public override TextureAnimDef[] States { get { return stateAnims; } set { stateAnims = value; } }
    public override ZarnTransitionList[] Transitions { get { return stateTransitions; } set { stateTransitions = value; } }
    protected override bool TransitionsByState { get { return true; } }

    public override bool ControlEnabled
    {
        get { return controlEnabled; }
        set
        {
            controlEnabled = value;
            if (knob != null)
                knob.ControlEnabled = value;
        }
    }

    // The knob receives the pointer events, so it takes the hook once it exists.
    public override void SetInputHook(PointerRefHandler hook)
    {
        if (knob != null)
            knob.SetInputHook(hook);
        else
            inputHook = hook;
    }

    public override IUIContainer Container
    {
        get { return container; }
        set
        {
            SplitBarParts.MoveContainer(container, value, emptyBar, knob);
            base.Container = value;
        }
    }

    // The empty bar, then the knob, take the slider's hiding, colour and
    // clipping after it.
    protected override void ForEachPart<T>(Action<SpriteRoot, T> apply, T argument)
    {
        if (emptyBar != null)
            apply(emptyBar, argument);
        if (knob != null)
            apply(knob, argument);
    }

    public override void Awake()
    {
        base.Awake();
        sliderValue = startValue;
    }

    public override void CopyControl(SpriteRoot source, int flags)
    {
        base.CopyControl(source, flags);
        SliderControl slider = source as SliderControl;
        if (slider == null)
            return;
        if ((flags & CONTROL_COPY_FLAGS.COPY_INVOCATION) != 0)
        {
            messageTarget = slider.messageTarget;
            messageName = slider.messageName;
        }
        if ((flags & CONTROL_COPY_FLAGS.COPY_SETTINGS) != 0)
        {
            startValue = slider.startValue;
            endInset = slider.endInset;
            knobDepth = slider.knobDepth;
            knobWidth = slider.knobWidth;
            knobHeight = slider.knobHeight;
            knobColliderScale = slider.knobColliderScale;
        }
        if ((flags & CONTROL_COPY_FLAGS.COPY_APPEARANCE) != 0 && KitServices.IsPlaying())
        {
            if (emptyBar != null && slider.emptyBar != null)
                emptyBar.Copy(slider.emptyBar);
            if (knob != null && slider.knob != null)
                knob.CopyFrom(slider.knob, CONTROL_COPY_FLAGS.ALL);
            insetFraction = slider.insetFraction;
            usableFraction = slider.usableFraction;
        }
        if ((flags & CONTROL_COPY_FLAGS.COPY_STATE) != 0)
            SetValue(slider.sliderValue);
    }

    public override void Start()
    {
        base.Start();
        followerSprites = new[] { filledLayers, emptyLayers };
        if (KitServices.IsPlaying())
        {
            insetFraction = BarMaths.InsetFraction(endInset, width);
            usableFraction = BarMaths.UsableFraction(insetFraction);
            filledLayerIndex = SplitBarParts.LayerIndices(this, filledLayers, SplitBarParts.FilledLayerState);
            emptyLayerIndex = SplitBarParts.LayerIndices(this, emptyLayers, SplitBarParts.EmptyLayerState);
            knob = CreateKnob();
            emptyBar = SplitBarParts.CreateEmptyBar(this, stateAnims.Length > 1 ? stateAnims[1] : null, 0);
            SetValue(sliderValue);
            if (container != null)
            {
                container.AddChild(knob.gameObject);
                container.AddChild(emptyBar.gameObject);
            }
            SetState(0);
        }
        if (managed && hidden)
            Hide(true);
    }

    SliderKnobButton CreateKnob()
    {
        GameObject child = SplitBarParts.NewChild(this, KnobSuffix, KnobBasePosition());
        SliderKnobButton made = (SliderKnobButton)child.AddComponent(typeof(SliderKnobButton));
        SplitBarParts.TakeSettings(this, made, 1);
        made.pixelPerfect = false;
        if (pixelPerfect)
            made.pixelPerfect = true;
        else
            made.SetSize(knobWidth, knobHeight);
        made.SetColliderScale(knobColliderScale);
        made.SetSlider(this);
        made.SetTrackLength(BarMaths.TrackLength(width, endInset));
        made.SetInputHook(inputHook);
        for (int i = 0; i < 3; ++i)
        {
            if (stateTransitions != null && i + 2 < stateTransitions.Length && stateTransitions[i + 2] != null)
                made.stateTransitions[i] = stateTransitions[i + 2];
        }
        made.layerSprites = knobLayers ?? new SpriteRoot[0];
        foreach (SpriteRoot layer in made.layerSprites)
        {
            if (layer != null)
                layer.transform.parent = made.transform;
        }
        BuildKnobClips(made);
        made.Setup();
        if (renderCamera != null)
            made.SetCamera(renderCamera);
        made.Hide(IsHidden());
        made.ControlEnabled = controlEnabled;
        return made;
    }

    // The knob's NORMAL, HIGHLIGHTED and PRESSED clips from entries 2-4.
    void BuildKnobClips(SliderKnobButton made)
    {
        if (made.clips == null || made.clips.Length < 3)
            return;
        for (int i = 0; i < 3 && i + 2 < stateAnims.Length; ++i)
        {
            if (stateAnims[i + 2] == null || stateAnims[i + 2].frameInfos == null)
                continue;
            made.clips[i] = new SpriteAnimClip();
            made.clips[i].BuildFromDef(stateAnims[i + 2], i);
        }
    }

    public static SliderControl Create(string name, Vector3 position)
    {
        return Create(name, position, Quaternion.identity);
    }

    public static SliderControl Create(string name, Vector3 position, Quaternion rotation)
    {
        return (SliderControl)UIFactory.Make(name, position, rotation, typeof(SliderControl));
    }
}

// The slider's knob: a push button that the pointer drags along the bar's
// local x axis by steps, held between the track's ends.
public class SliderKnobButton : SpriteButton
{
    [NonSerialized] public SliderControl slider;
    [NonSerialized] public Vector3 trackOrigin;
    [NonSerialized] public float trackLength;
    [NonSerialized] public Plane dragPlane;
    [NonSerialized] public Vector2 colliderScale;
    [NonSerialized] public float halfColliderWidth;
    [NonSerialized] public float rayDistance;
    [NonSerialized] public Vector3 dragPoint;
    [NonSerialized] public Vector3 knobPosition;
    [NonSerialized] public Vector3 lastDragPoint;

    public override void Awake()
    {
        base.Awake();
        trackOrigin = transform.localPosition;
    }

    // Set up by its slider before the engine starts it: it starts once.
    public override void Start()
    {
        if (IsStarted())
            return;
        base.Start();
    }

    public void SetSlider(SliderControl owner) { slider = owner; }
    public void SetTrackLength(float length) { trackLength = length; }
    public void SetColliderScale(Vector2 scale) { colliderScale = scale; }

    public void Setup()
    {
        Start();
        InitUVs();
        ResetFill();
    }

    public void PlaceAtValue(float value)
    {
        transform.localPosition = trackOrigin + new Vector3(1f, 0f, 0f) * (trackLength * value);
    }

    public float ValueFromPosition()
    {
        return BarMaths.ValueFromPosition(transform.localPosition.x, trackOrigin.x, trackLength);
    }

    // The ray meets the knob's plane; a parallel ray gives distance 0 (its
    // origin), and a point behind the origin is used as well.
    public Vector3 PointOnDragPlane(Ray ray)
    {
        dragPlane.SetNormalAndPosition(transform.forward * -1f, transform.position);
        dragPlane.Raycast(ray, out rayDistance);
        Vector3 world = ray.origin + ray.direction * rayDistance;
        return transform.parent != null ? transform.parent.InverseTransformPoint(world) : world;
    }

    public override void ProcessInput(ref POINTER_INFO ptr)
    {
        base.ProcessInput(ref ptr);
        if (!controlEnabled || slider == null)
            return;
        if (ptr.eventType == POINTER_EVENT.PRESS)
            lastDragPoint = PointOnDragPlane(ptr.curRay);
        else if (ptr.eventType == POINTER_EVENT.DRAG)
            Drag(ptr.curRay);
    }

    void Drag(Ray ray)
    {
        dragPoint = PointOnDragPlane(ray);
        rayDistance = dragPoint.x - lastDragPoint.x;
        lastDragPoint = dragPoint;
        knobPosition = transform.localPosition;
        knobPosition.x = BarMaths.DraggedKnobX(knobPosition.x, rayDistance, trackOrigin.x, trackLength);
        transform.localPosition = knobPosition;
        lastDragPoint.x = BarMaths.HeldDragX(lastDragPoint.x, trackOrigin.x, halfColliderWidth, trackLength);
        slider.SetValueFromKnob(ValueFromPosition());
    }

    public override void UpdateCollider()
    {
        base.UpdateCollider();
        BoxCollider box = (BoxCollider)GetComponent(typeof(BoxCollider));
        if (box == null || IsHidden())
            return;
        Vector3 size = box.size;
        box.size = new Vector3(size.x * colliderScale.x, size.y * colliderScale.y, 0.001f);
        halfColliderWidth = box.size.x * 0.5f;
    }

    public override void CopyControl(SpriteRoot source, int flags)
    {
        base.CopyControl(source, flags);
        SliderKnobButton other = source as SliderKnobButton;
        if (other == null)
            return;
        if ((flags & CONTROL_COPY_FLAGS.COPY_STATE) != 0)
        {
            trackOrigin = other.trackOrigin;
            dragPlane = other.dragPlane;
            slider = other.slider;
        }
        if ((flags & CONTROL_COPY_FLAGS.COPY_SETTINGS) != 0)
        {
            trackLength = other.trackLength;
            colliderScale = other.colliderScale;
        }
    }

    public static new SliderKnobButton Create(string name, Vector3 position)
    {
        return Create(name, position, Quaternion.identity);
    }

    public static new SliderKnobButton Create(string name, Vector3 position, Quaternion rotation)
    {
        return (SliderKnobButton)UIFactory.Make(name, position, rotation, typeof(SliderKnobButton));
    }
}
