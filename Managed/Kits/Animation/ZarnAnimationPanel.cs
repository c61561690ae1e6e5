using System;
using KestromEngine;

// The field widgets of an editing tool, one labelled field each, answering
// the edited value. The kit draws the panel's layout, toggles and buttons
// itself and leaves the fields to the tool.
public interface ITransitionSubject
{
    Enum EnumField(string label, Enum value);
    Color ColorField(string label, Color value);
    Vector3 VectorField(string label, Vector3 value);
    float FloatField(string label, float value);
    string TextField(string label, string value);
}

// The editing panel of one transition element's parameters: the rows that
// matter for its kind, laid out with the immediate-mode layout. Any change
// marks the owning transition customized, so copies from a sibling pass it
// by; the GUI's changed flag keeps what it was before and adds this panel's.
public partial class ZarnAnimationParams
{
    const float FieldGap = 20f;
    const float RowIndent = 10f;
    const float SliderGap = 15f;
    const float SliderWidth = 200f;

    static readonly GUIContent s_RepeatDelay = new GUIContent("Repeat delay", "Wait the delay again before each repetition");
    static readonly GUIContent s_PingPong = new GUIContent("Ping-pong", "Run back at each end instead of restarting");
    static readonly GUIContent s_RestartOnRepeat =
        new GUIContent("Restart on repeat", "Each repetition of a By animation starts where the first did");
    static readonly GUIContent s_CopyValue = new GUIContent("Copy", "Take the object's current value");
    static readonly GUIContent s_ApplyValue = new GUIContent("Apply", "Give the object this value");
    static readonly GUILayoutOption[] s_NoOptions = new GUILayoutOption[0];
    static readonly GUILayoutOption[] s_SliderOptions = { GUILayout.Width(SliderWidth) };

    // inline: one compact column, without groups and spaces; otherwise rows,
    // the first of which the caller has opened.
    public virtual void DrawPanel(ZarnAnimation.ANIM_TYPE kind, GameObject subject, ITransitionSubject fields,
                                  bool inline)
    {
        bool changedBefore = GUI.changed;
        GUI.changed = false;
        bool tween = IsTweenKind(kind);
        DrawTimingRow(tween, fields, inline);
        DrawEasingRow(tween, fields, inline);
        DrawKindFields(kind, subject, fields, inline);
        if (GUI.changed && owner != null)
            owner.customized = true;
        GUI.changed = changedBefore || GUI.changed;
    }

    // The eight kinds that ease between values; the others oscillate or blend.
    static bool IsTweenKind(ZarnAnimation.ANIM_TYPE kind)
    {
        switch (kind)
        {
            case ZarnAnimation.ANIM_TYPE.SpriteColor:
            case ZarnAnimation.ANIM_TYPE.MaterialColor:
            case ZarnAnimation.ANIM_TYPE.TextColor:
            case ZarnAnimation.ANIM_TYPE.Position:
            case ZarnAnimation.ANIM_TYPE.Scale:
            case ZarnAnimation.ANIM_TYPE.Rotation:
            case ZarnAnimation.ANIM_TYPE.AudioVolume:
            case ZarnAnimation.ANIM_TYPE.AudioPitch:
                return true;
            default:
                return false;
        }
    }

    void DrawTimingRow(bool tween, ITransitionSubject fields, bool inline)
    {
        delay = fields.FloatField("Delay", delay);
        Space(FieldGap, inline);
        duration = fields.FloatField("Duration", duration);
        if (duration < 0f)
        {
            repeatDelay = GUILayout.Toggle(repeatDelay, s_RepeatDelay, s_NoOptions);
            if (tween)
                pingPong = GUILayout.Toggle(pingPong, s_PingPong, s_NoOptions);
        }
        else
            FlexibleSpace(inline);
        if (inline)
            return;
        GUILayout.EndHorizontal();
        GUILayout.BeginHorizontal(s_NoOptions);
        GUILayout.Space(RowIndent);
    }

    void DrawEasingRow(bool tween, ITransitionSubject fields, bool inline)
    {
        if (tween)
            easing = (ZarnAnimation.KindC)fields.EnumField("Easing", easing);
        Space(FieldGap, inline);
        if (tween)
            mode = (ZarnAnimation.KindB)fields.EnumField("Mode", mode);
        if (duration < 0f && tween)
            restartOnRepeat = GUILayout.Toggle(restartOnRepeat, s_RestartOnRepeat, s_NoOptions);
        else
            FlexibleSpace(inline);
        if (!inline)
            GUILayout.EndHorizontal();
    }

    void DrawKindFields(ZarnAnimation.ANIM_TYPE kind, GameObject subject, ITransitionSubject fields, bool inline)
    {
        switch (kind)
        {
            case ZarnAnimation.ANIM_TYPE.SpriteColor:
            case ZarnAnimation.ANIM_TYPE.MaterialColor:
            case ZarnAnimation.ANIM_TYPE.TextColor:
                color = fields.ColorField("Color", color);
                if (mode == ZarnAnimation.KindB.FromTo)
                    color2 = fields.ColorField("To color", color2);
                break;
            case ZarnAnimation.ANIM_TYPE.Position:
                DrawTransformFields(KitTransformProperty.Position, subject, fields, inline);
                break;
            case ZarnAnimation.ANIM_TYPE.Scale:
                DrawTransformFields(KitTransformProperty.Scale, subject, fields, inline);
                break;
            case ZarnAnimation.ANIM_TYPE.Rotation:
                DrawTransformFields(KitTransformProperty.Rotation, subject, fields, inline);
                break;
            case ZarnAnimation.ANIM_TYPE.PositionCrash:
            case ZarnAnimation.ANIM_TYPE.PositionSmoothCrash:
            case ZarnAnimation.ANIM_TYPE.ScaleCrash:
            case ZarnAnimation.ANIM_TYPE.RotationCrash:
                vec = fields.VectorField("Magnitude", vec);
                break;
            case ZarnAnimation.ANIM_TYPE.PositionPunch:
            case ZarnAnimation.ANIM_TYPE.RotationPunch:
                vec = fields.VectorField("Magnitude", vec);
                floatVal = fields.FloatField("Oscillations", floatVal);
                break;
            case ZarnAnimation.ANIM_TYPE.PositionShake:
            case ZarnAnimation.ANIM_TYPE.RotationShake:
                vec = fields.VectorField("Magnitude", vec);
                vec2 = fields.VectorField("Oscillations", vec2);
                break;
            case ZarnAnimation.ANIM_TYPE.AnimationBlend:
                DrawBlendFields(fields, inline);
                break;
            case ZarnAnimation.ANIM_TYPE.AudioVolume:
            case ZarnAnimation.ANIM_TYPE.AudioPitch:
                floatVal = fields.FloatField("Level", floatVal);
                if (mode == ZarnAnimation.KindB.FromTo)
                    floatVal2 = fields.FloatField("To level", floatVal2);
                break;
        }
    }

    // By shows only the change; To and FromTo can take and give the object's value.
    void DrawTransformFields(KitTransformProperty property, GameObject subject, ITransitionSubject fields,
                             bool inline)
    {
        vec = fields.VectorField(mode == ZarnAnimation.KindB.FromTo ? "From" : "Value", vec);
        if (mode == ZarnAnimation.KindB.By)
            return;
        vec = DrawTransformRow(property, subject, vec, inline);
        if (mode != ZarnAnimation.KindB.FromTo)
            return;
        vec2 = fields.VectorField("To", vec2);
        vec2 = DrawTransformRow(property, subject, vec2, inline);
    }

    static Vector3 DrawTransformRow(KitTransformProperty property, GameObject subject, Vector3 value, bool inline)
    {
        if (!inline)
            GUILayout.BeginHorizontal(s_NoOptions);
        if (GUILayout.Button(s_CopyValue, s_NoOptions) && subject != null)
        {
            value = KitTransformAccess.Read(subject.transform, property);
            GUI.changed = true;
        }
        if (GUILayout.Button(s_ApplyValue, s_NoOptions) && subject != null)
            KitTransformAccess.Write(subject.transform, property, value);
        if (!inline)
            GUILayout.EndHorizontal();
        return value;
    }

    // A weight between 0 and 1, typed or slid.
    void DrawBlendFields(ITransitionSubject fields, bool inline)
    {
        strVal = fields.TextField("Clip", strVal);
        if (!inline)
            GUILayout.BeginHorizontal(s_NoOptions);
        floatVal = Mathf.Clamp01(fields.FloatField("Weight", floatVal));
        if (!inline)
        {
            GUILayout.Space(SliderGap);
            floatVal = GUILayout.HorizontalSlider(floatVal, 0f, 1f, s_SliderOptions);
            GUILayout.EndHorizontal();
        }
    }

    static void Space(float pixels, bool inline)
    {
        if (!inline)
            GUILayout.Space(pixels);
    }

    static void FlexibleSpace(bool inline)
    {
        if (!inline)
            GUILayout.FlexibleSpace();
    }
}
