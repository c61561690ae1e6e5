using System;
using System.Text;
using KestromEngine;

// The field's text rules, kept free of engine calls: cuts and carets never
// split a UTF-16 surrogate pair, and a secure field shows one mask
// character per code point.
public static class InputFieldText
{
    public const char MaskCharacter = '*';

    // The first maxLength UTF-16 units, one fewer when that would split a pair.
    public static string Cut(string text, int maxLength)
    {
        if (maxLength <= 0 || text.Length <= maxLength)
            return text;
        int end = maxLength;
        if (char.IsHighSurrogate(text[end - 1]))
            --end;
        return text.Substring(0, end);
    }

    // Inside the text and on a pair's first unit.
    public static int ClampCaret(string text, int caret)
    {
        caret = Mathf.Clamp(caret, 0, text.Length);
        if (caret > 0 && caret < text.Length && char.IsLowSurrogate(text[caret]) && char.IsHighSurrogate(text[caret - 1]))
            --caret;
        return caret;
    }

    public static int CodePoints(string text, int end)
    {
        int count = 0;
        for (int i = 0; i < end; ++i)
        {
            if (!(char.IsLowSurrogate(text[i]) && i > 0 && char.IsHighSurrogate(text[i - 1])))
                ++count;
        }
        return count;
    }

    public static string Mask(string text)
    {
        return new string(MaskCharacter, CodePoints(text, text.Length));
    }

    // The first line feed, then the first carriage return, dropped; true
    // when there was either.
    public static bool DropLineBreak(ref string text)
    {
        bool dropped = false;
        foreach (char breakChar in new[] { '\n', '\r' })
        {
            int at = text.IndexOf(breakChar);
            if (at < 0)
                continue;
            text = text.Remove(at, 1);
            dropped = true;
        }
        return dropped;
    }

    // The caret's index in the shown text: what precedes it, as the label
    // shows it (tabs expanded, characters its font lacks dropped).
    public static int ShownIndex(string text, int caret, string tabSpaces, Func<char, bool> shows)
    {
        int shown = 0;
        for (int i = 0; i < caret && i < text.Length; ++i)
        {
            char c = text[i];
            if (c == '\t')
                shown += tabSpaces.Length;
            else if (c == '\n' || shows(c))
                ++shown;
        }
        return shown;
    }
}

// The edit-time settings the text area follows.
public class SpriteInputFieldSnapshot : ControlSnapshot
{
    public Vector2 margins;
    public bool multiline;

    public override void Capture(SpriteRoot sprite)
    {
        base.Capture(sprite);
        SpriteInputField field = (SpriteInputField)sprite;
        margins = field.margins;
        multiline = field.multiline;
    }

    public override bool CompareAndNotify(SpriteRoot sprite)
    {
        SpriteInputField field = (SpriteInputField)sprite;
        if (field.margins != margins || field.width != width || field.height != height)
        {
            field.SetMargins(field.margins.x, field.margins.y);
            field.UpdateClip();
            margins = field.margins;
        }
        if (field.multiline != multiline)
            return true;
        return base.CompareAndNotify(sprite);
    }
}

// The kit's text field typed on the on-screen keyboard: a press makes it
// the input manager's keyboard focus; the keyboard's text comes back into
// its label, a blinking caret marks the insertion point, the text scrolls to
// keep the caret inside the text area, and a commit calls a method by name
// and raises the commit handler. A secure field shows a mask; its text is
// kept in the field only and never logged.
public class SpriteInputField : SpriteControlBase, IKeyFocusable
{
    public const string CaretSuffix = " - Caret";
    const string Placeholder = "Text";
    static readonly Color s_TextAreaColour = new Color(1f, 0f, 0.5f, 1f);

    public TextureAnimDef[] stateAnims = { new TextureAnimDef("Field"), new TextureAnimDef("Caret") };
    public ZarnTransitionList[] stateTransitions = {
        null, new ZarnTransitionList(new[] { new ZarnTransition("Caret Flash") }) };
    public MonoBehaviour messageTarget;
    public string messageName;
    [NonSerialized] public KeyFocusHandler commitHandler;
    public AudioSource typingSound;
    public AudioSource overflowSound;
    [NonSerialized] public StateSprite caretSprite;
    public Vector2 margins;
    [NonSerialized] public Rect3D clipArea;
    [NonSerialized] public Vector2 areaTopLeft;
    [NonSerialized] public Vector2 areaBottomRight;
    public int maxLength;
    public bool multiline;
    public Vector2 caretSize;
    public int caretAnchor = 6;
    public Vector3 caretOffset = new Vector3(0f, 0f, -0.1f);
    public int keyboardType;
    public bool autoCorrect;
    public bool secureEntry;
    public bool alertStyle;
    [NonSerialized] public int caretIndex;
    [NonSerialized] public Vector3 lastPosition;
    [NonSerialized] public Quaternion lastRotation;
    [NonSerialized] public Vector3 lastScale;
    [NonSerialized] public bool hasFocus;
    [NonSerialized] public Vector3 textOrigin;

    ZarnTransition CaretBlink { get { return stateTransitions[1].list[0]; } }

    // The per-state tables (the field's own look has no transitions), which
    // the base's state accessors serve.
    public override TextureAnimDef[] States { get { return stateAnims; } set { stateAnims = value; } }
    public override ZarnTransitionList[] Transitions { get { return stateTransitions; } set { stateTransitions = value; } }
    protected override bool TransitionsByState { get { return true; } }

    public override void SelectTargetInEditor(int stateIndex, IScriptSelector selector)
    {
        messageTarget = selector.SelectTarget(messageTarget, ref messageName);
    }

    public override void Awake()
    {
        base.Awake();
        labelAnchor = SpriteText.KindA.UpperLeft;
        labelAlignment = SpriteText.KindB.Left;
    }

    // The label shows the mask of a secure field; the text stays here.
    public override string Text
    {
        get { return text; }
        set
        {
            bool hadLabel = label != null;
            if (secureEntry)
            {
                // The label never holds the clear text.
                base.Text = value == null ? null : InputFieldText.Mask(value);
                text = value;
            }
            else
                base.Text = value;
            if (!hadLabel && label != null)
            {
                label.transform.localPosition = new Vector3(-width * 0.5f + margins.x, height * 0.5f - margins.y, 0f);
                label.removeMissingChars = true;
                label.parseColorTags = false;
            }
            if (TransformMoved())
                UpdateClip();
        }
    }

    public string Content { get { return Text; } }

    public bool IsIncomplete()
    {
        return caretSprite == null || label == null;
    }

    public override void Start()
    {
        base.Start();
        if (label == null)
        {
            Text = Placeholder;
            Text = "";
        }
        if (label != null)
        {
            textOrigin = label.transform.localPosition;
            SetMargins(margins.x, margins.y);
        }
        caretIndex = (text ?? "").Length;
        if (KitServices.IsPlaying())
        {
            if (collider == null)
                AddCollider();
            caretSprite = CreateCaret();
            UpdateCaret();
            if (container != null)
                container.AddChild(caretSprite.gameObject);
        }
        TransformMoved();
        UpdateClip();
        if (managed && hidden)
            Hide(true);
    }

    StateSprite CreateCaret()
    {
        GameObject child = SplitBarParts.NewChild(this, CaretSuffix, Vector3.zero);
        StateSprite made = (StateSprite)child.AddComponent(typeof(StateSprite));
        made.offset = caretOffset;
        made.SetAnchor((SpriteRoot.AnchorPosition)caretAnchor);
        SplitBarParts.TakeSettings(this, made, 1);
        if (!pixelPerfect)
            made.SetSize(caretSize.x, caretSize.y);
        TextureAnimDef blink = stateAnims.Length > 1 ? stateAnims[1] : null;
        if (blink != null && blink.frameInfos != null && blink.frameInfos.Length > 0)
        {
            SpriteAnimClip clip = new SpriteAnimClip();
            clip.BuildFromDef(blink, 0);
            made.clips = new[] { clip };
            made.PlayAnimByIndex(0);
        }
        if (renderCamera != null)
            made.SetCamera(renderCamera);
        made.Hide(true);
        CaretBlink.MainSubject = child;
        return made;
    }

    bool TransformMoved()
    {
        if (transform.position == lastPosition && transform.rotation == lastRotation && transform.lossyScale == lastScale)
            return false;
        lastPosition = transform.position;
        lastRotation = transform.rotation;
        lastScale = transform.lossyScale;
        return true;
    }

    public void SetMargins(float x, float y)
    {
        margins = new Vector2(x, y);
        Vector3 c = GetCenterPoint(this);
        areaTopLeft = new Vector2(c.x + x - width * 0.5f, c.y - y + height * 0.5f);
        areaBottomRight = new Vector2(c.x - x + width * 0.5f, c.y + y - height * 0.5f);
        if (label == null)
            return;
        float w = multiline ? WrapWidth() : 0f;
        float scale = label.transform.localScale.x;
        label.maxWidth = scale != 0f ? w / scale : 0f;
    }

    // By the horizontal part of the label's anchor.
    float WrapWidth()
    {
        int anchor = (int)label.anchor;
        if (anchor < 0 || anchor > 8)
            return 0f;
        switch (anchor % 3)
        {
        case 0: return areaBottomRight.x - textOrigin.x;
        case 2: return textOrigin.x - areaTopLeft.x;
        default: return 2f * (areaBottomRight.x - areaTopLeft.x) - 2f * Mathf.Abs(textOrigin.x);
        }
    }

    // Editor only: the edit-time refresh, then the text area's edges.
    public void OnDrawGizmos()
    {
        RefreshInEditor();
        Vector3 scale = transform.lossyScale;
        Vector3 across = transform.TransformDirection(Vector3.right) * (clipArea.width * 0.5f * scale.x);
        Vector3 up = transform.TransformDirection(Vector3.up) * (clipArea.height * 0.5f * scale.y);
        KitGizmos.DrawRect(transform.position, across, up, s_TextAreaColour);
    }

    public void UpdateClip()
    {
        if (label == null)
            return;
        float left = areaTopLeft.x, right = areaBottomRight.x, top = areaTopLeft.y, bottom = areaBottomRight.y;
        if (IsClipped())
        {
            Rect rect = GetClippingRect().GetRect();
            float oldLeft = left, oldBottom = bottom, oldTop = top;
            left = Mathf.Clamp(rect.x, left, right);
            right = Mathf.Clamp(rect.x + rect.width, oldLeft, right);
            top = Mathf.Clamp(rect.y + rect.height, bottom, top);
            bottom = Mathf.Clamp(rect.y, oldBottom, oldTop);
        }
        clipArea = new Rect3D(new Vector3(left, top, 0f), new Vector3(right, top, 0f), new Vector3(left, bottom, 0f));
        clipArea.MultFast(transform.localToWorldMatrix);
        label.SetClippingRect(clipArea);
        if (caretSprite != null)
            caretSprite.SetClippingRect(clipArea);
    }

    public void UpdateCaret()
    {
        PlaceCaret(true);
    }

    // After the character before the caret as the label shows it; the text
    // scrolls when the caret leaves the text area, then the caret is placed.
    public void PlaceCaret(bool scroll)
    {
        if (IsIncomplete())
            return;
        string value = text ?? "";
        int caret = InputFieldText.ClampCaret(value, caretIndex);
        int shown = secureEntry
            ? InputFieldText.CodePoints(value, caret)
            : InputFieldText.ShownIndex(value, caret, label.tabSpaces, c => !label.removeMissingChars || label.font == null ||
                                                                        label.font.ContainsChar(c));
        Vector3 p = transform.InverseTransformPoint(label.GetCaretPosition(label.PlainIndexToDisplayIndex(shown)));
        if (scroll && ScrollToward(p))
        {
            PlaceCaret(false);
            label.SetClippingRect(clipArea);
            return;
        }
        CaretBlink.StopRunningAnims();
        caretSprite.transform.localPosition = p;
        CaretBlink.Start();
        caretSprite.SetClippingRect(clipArea);
    }

    bool ScrollToward(Vector3 p)
    {
        Transform textTransform = label.transform;
        Vector3 place = textTransform.localPosition;
        if (!multiline)
        {
            float cx = GetCenterPoint(this).x;
            if (p.x < areaTopLeft.x)
                place.x = Mathf.Min(place.x + Mathf.Abs(cx - p.x), textOrigin.x);
            else if (p.x > areaBottomRight.x)
                place.x -= Mathf.Abs(cx - p.x);
            else
                return false;
        }
        else
        {
            float top = p.y + label.LineSpan * textTransform.localScale.y;
            if (top > areaTopLeft.y)
                place.y -= label.LineSpan;
            else if (p.y < areaBottomRight.y)
                place.y += label.LineSpan;
            else
                return false;
        }
        textTransform.localPosition = place;
        return true;
    }

    public void ShowCaret()
    {
        if (caretSprite == null)
            return;
        UpdateClip();
        caretSprite.Hide(false);
        UpdateCaret();
        if (!caretSprite.IsHidden())
            CaretBlink.Start();
    }

    public void HideCaret()
    {
        if (caretSprite == null)
            return;
        CaretBlink.StopRunningAnims();
        caretSprite.Hide(true);
    }

    // ---- Keyboard focus --------------------------------------------------------------------------

    public override bool AcceptsFocus()
    {
        hasFocus = ControlEnabled;
        return hasFocus;
    }

    public void LoseFocus()
    {
        hasFocus = false;
        HideCaret();
    }

    // Always a single-line keyboard: line breaks end a single-line field's
    // editing, and a multi-line field wraps by itself.
    public string BeginKeyboardInput(ref KEYBOARD_INFO info)
    {
        info.caret = caretIndex;
        info.keyType = keyboardType;
        info.autoCorrect = autoCorrect;
        info.secureEntry = secureEntry;
        info.alertStyle = alertStyle;
        info.multiLine = false;
        ShowCaret();
        return Text;
    }

    public string ApplyKeyboardText(string typed, ref int caret)
    {
        typed = typed ?? "";
        bool ended = !multiline && InputFieldText.DropLineBreak(ref typed);
        string kept = InputFieldText.Cut(typed, maxLength);
        Text = kept;
        caretIndex = InputFieldText.ClampCaret(kept, caret);
        if (kept.Length < typed.Length)
            PlaySound(overflowSound);
        else
        {
            PlaySound(typingSound);
            if (changedHandler != null)
                changedHandler(this);
        }
        if (caretSprite != null)
        {
            if (caretSprite.IsHidden() && hasFocus)
                caretSprite.Hide(false);
            UpdateCaret();
        }
        if (ended && UIInputManager.Exists && UIInputManager.Instance.FocusObject == (IUIObject)this)
            UIInputManager.Instance.FocusObject = null;
        if (ended || !UIInputManager.Exists || UIInputManager.Instance.FocusObject == null)
            CommitKeyboardInput();
        return Text;
    }

    static void PlaySound(AudioSource sound)
    {
        if (sound != null)
            sound.PlayOneShot(sound.clip);
    }

    public void CommitKeyboardInput()
    {
        if (messageTarget != null && !string.IsNullOrEmpty(messageName))
            messageTarget.Invoke(messageName, 0f);
        if (commitHandler != null)
            commitHandler(this);
    }

    public void SetCommitHandler(KeyFocusHandler handler)
    {
        commitHandler = handler;
    }

    // ---- The control's own operations ----------------------------------------------------------

    public override void ProcessInput(ref POINTER_INFO ptr)
    {
        if (controlEnabled && !IsHidden() && !ControlCallbacks.RunInputHook(inputHook, ref ptr, this))
            return;
        base.ProcessInput(ref ptr);
    }

    public override void Hide(bool hide)
    {
        base.Hide(hide);
        if (caretSprite != null)
            caretSprite.Hide(hide || !hasFocus);
    }

    public override void SetClipped(bool value)
    {
        base.SetClipped(value);
        UpdateClip();
    }

    public override void SetClippingRect(Rect3D rect)
    {
        base.SetClippingRect(rect);
        UpdateClip();
    }

    public override void Unclip()
    {
        base.Unclip();
        UpdateClip();
    }

    public override IUIContainer Container
    {
        get { return container; }
        set
        {
            SplitBarParts.MoveContainer(container, value, caretSprite, null);
            base.Container = value;
        }
    }

    protected override SpriteSettingsSnapshot NewSettingsSnapshot()
    {
        return new SpriteInputFieldSnapshot();
    }

    public override void CopyControl(SpriteRoot source, int flags)
    {
        base.CopyControl(source, flags);
        SpriteInputField field = source as SpriteInputField;
        if (field == null)
            return;
        if ((flags & CONTROL_COPY_FLAGS.COPY_SETTINGS) != 0)
        {
            maxLength = field.maxLength;
            keyboardType = field.keyboardType;
            autoCorrect = field.autoCorrect;
            secureEntry = field.secureEntry;
            alertStyle = field.alertStyle;
            typingSound = field.typingSound;
            overflowSound = field.overflowSound;
        }
        if ((flags & CONTROL_COPY_FLAGS.COPY_APPEARANCE) != 0 && caretSprite != null && field.caretSprite != null)
            caretSprite.Copy(field.caretSprite);
        if ((flags & CONTROL_COPY_FLAGS.COPY_STATE) != 0)
        {
            caretIndex = field.caretIndex;
            Text = field.Text;
        }
    }

    public static SpriteInputField Create(string name, Vector3 position)
    {
        return Create(name, position, Quaternion.identity);
    }

    public static SpriteInputField Create(string name, Vector3 position, Quaternion rotation)
    {
        return (SpriteInputField)UIFactory.Make(name, position, rotation, typeof(SpriteInputField));
    }
}
