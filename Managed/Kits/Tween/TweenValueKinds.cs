using System;
using System.Collections;
using KestromEngine;

// The kinds' preparations and apply operations, chosen by (kind, mode) from
// one table, and the value, colour, audio and one-shot kinds. A preparation
// runs once, at the first pass, and creates its working values (start, end,
// current); its apply operation eases them by percentage and writes the
// property, the exact end value when percentage is 1. The transform kinds
// are in TweenTransformKinds.cs, shake and punch in TweenShakePunchKinds.cs.
public partial class Tween
{
    // A row of the dispatch table; a null mode matches any. A row with a
    // required key matches only tables that hold it (a move along a path).
    sealed class KindOperations
    {
        public readonly string kind;
        public readonly string mode;
        public readonly string requiredKey;
        public readonly Action<Tween> prepare;
        public readonly Func<Tween, TweenApplier> bindApply;

        public KindOperations(string kind, string mode, Action<Tween> prepare, Func<Tween, TweenApplier> bindApply)
            : this(kind, mode, null, prepare, bindApply)
        {
        }

        public KindOperations(string kind, string mode, string requiredKey, Action<Tween> prepare,
                              Func<Tween, TweenApplier> bindApply)
        {
            this.kind = kind;
            this.mode = mode;
            this.requiredKey = requiredKey;
            this.prepare = prepare;
            this.bindApply = bindApply;
        }
    }

    static readonly KindOperations[] s_Operations =
    {
        new KindOperations("value", "float", t => t.PrepareFloatValue(), t => t.ApplyFloatValue),
        new KindOperations("value", "vector2", t => t.PrepareVector2Value(), t => t.ApplyVector2Value),
        new KindOperations("value", "vector3", t => t.PrepareVector3Value(), t => t.ApplyVector3Value),
        new KindOperations("value", "rect", t => t.PrepareRectValue(), t => t.ApplyRectValue),
        new KindOperations("value", "color", t => t.PrepareColorValue(), t => t.ApplyColorValue),
        new KindOperations("color", "to", t => t.PrepareColor(), t => t.ApplyColor),
        new KindOperations("audio", "to", t => t.PrepareAudio(), t => t.ApplyAudio),
        new KindOperations("oneshot", null, t => t.PrepareOneShot(), t => t.ApplyOneShot),
        new KindOperations("move", "to", PathKey, t => t.PreparePathMove(), t => t.ApplyPathMove),
        new KindOperations("move", "to", t => t.PrepareMoveTo(), t => t.ApplyMoveTo),
        new KindOperations("move", "by", t => t.PrepareMoveBy(), t => t.ApplyMoveBy),
        new KindOperations("move", "add", t => t.PrepareMoveBy(), t => t.ApplyMoveBy),
        new KindOperations("scale", "to", t => t.PrepareScaleTo(), t => t.ApplyScale),
        new KindOperations("scale", "by", t => t.PrepareScaleBy(), t => t.ApplyScale),
        new KindOperations("scale", "add", t => t.PrepareScaleAdd(), t => t.ApplyScale),
        new KindOperations("rotate", "to", t => t.PrepareRotateTo(), t => t.ApplyRotateTo),
        new KindOperations("rotate", "add", t => t.PrepareRotateAdd(), t => t.ApplyRotateBy),
        new KindOperations("rotate", "by", t => t.PrepareRotateBy(), t => t.ApplyRotateBy),
        new KindOperations("look", "to", t => t.PrepareLook(), t => t.ApplyLook),
        new KindOperations("shake", "position", t => t.PrepareShakePosition(), t => t.ApplyShakePosition),
        new KindOperations("shake", "scale", t => t.PrepareShakeScale(), t => t.ApplyShakeScale),
        new KindOperations("shake", "rotation", t => t.PrepareShakeRotation(), t => t.ApplyShakeRotation),
        new KindOperations("punch", "position", t => t.PreparePunchPosition(), t => t.ApplyPunchPosition),
        new KindOperations("punch", "rotation", t => t.PreparePunchRotation(), t => t.ApplyPunchRotation),
        new KindOperations("punch", "scale", t => t.PreparePunchScale(), t => t.ApplyPunchScale),
    };

    static KindOperations FindOperations(string kind, string mode, Hashtable args)
    {
        foreach (KindOperations row in s_Operations)
        {
            if (row.kind == kind && (row.mode == null || row.mode == mode) &&
                (row.requiredKey == null || args.Contains(row.requiredKey)))
                return row;
        }
        return null;
    }

    // Runs the preparation and binds the apply operation; false, with the
    // tween disposed, when the preparation refused the object or failed on a
    // value of the wrong type.
    bool PrepareTargets()
    {
        KindOperations operations = FindOperations(kind, mode, args);
        try
        {
            operations.prepare(this);
        }
        catch (Exception error)
        {
            Debug.LogError("Tween: the " + kind + " tween on \"" + name + "\" cannot start: " + error.Message);
            Dispose();
            return false;
        }
        if (disposed)
            return false;
        apply = operations.bindApply(this);
        return true;
    }

    void Refuse(string problem)
    {
        Debug.LogError("Tween: the " + kind + " tween on \"" + name + "\" cannot start: " + problem);
        Dispose();
    }

    // The duration that covers distance at the table's speed.
    void TakeDurationFromSpeed(float distance)
    {
        if (!args.Contains("speed"))
            return;
        float speed = (float)args["speed"];
        if (!(speed > 0f))
        {
            Refuse("speed must be above 0.");
            return;
        }
        duration = Mathf.Abs(distance) / speed;
    }

    // ---- Value kind: the current value goes to the onstep callback ----------------------------

    void PrepareFloatValue()
    {
        floats = new float[3];
        floats[0] = (float)args["from"];
        floats[1] = (float)args["to"];
        TakeDurationFromSpeed(floats[0] - floats[1]);
    }

    void ApplyFloatValue()
    {
        floats[2] = easing(floats[0], floats[1], percentage);
        args[OnStepParams] = percentage == 1f ? floats[1] : floats[2];
    }

    void PrepareVector2Value()
    {
        vector2s = new Vector2[3];
        vector2s[0] = (Vector2)args["from"];
        vector2s[1] = (Vector2)args["to"];
        Vector2 start = vector2s[0];
        Vector2 end = vector2s[1];
        TakeDurationFromSpeed(Vector3.Distance(new Vector3(start.x, start.y, 0f), new Vector3(end.x, end.y, 0f)));
    }

    void ApplyVector2Value()
    {
        vector2s[2] = EaseVector2(vector2s[0], vector2s[1]);
        args[OnStepParams] = percentage == 1f ? vector2s[1] : vector2s[2];
    }

    void PrepareVector3Value()
    {
        vector3s = new Vector3[3];
        vector3s[0] = (Vector3)args["from"];
        vector3s[1] = (Vector3)args["to"];
        TakeDurationFromSpeed(Vector3.Distance(vector3s[0], vector3s[1]));
    }

    void ApplyVector3Value()
    {
        vector3s[2] = EaseVector3(vector3s[0], vector3s[1]);
        args[OnStepParams] = percentage == 1f ? vector3s[1] : vector3s[2];
    }

    void PrepareRectValue()
    {
        rects = new Rect[3];
        rects[0] = (Rect)args["from"];
        rects[1] = (Rect)args["to"];
    }

    void ApplyRectValue()
    {
        Rect start = rects[0];
        Rect end = rects[1];
        rects[2] = new Rect(easing(start.x, end.x, percentage), easing(start.y, end.y, percentage),
                            easing(start.width, end.width, percentage), easing(start.height, end.height, percentage));
        args[OnStepParams] = percentage == 1f ? rects[1] : rects[2];
    }

    void PrepareColorValue()
    {
        colors = new Color[1, 3];
        colors[0, 0] = (Color)args["from"];
        colors[0, 1] = (Color)args["to"];
    }

    void ApplyColorValue()
    {
        colors[0, 2] = EaseColor(colors[0, 0], colors[0, 1]);
        args[OnStepParams] = percentage == 1f ? colors[0, 1] : colors[0, 2];
    }

    Vector2 EaseVector2(Vector2 start, Vector2 end)
    {
        return new Vector2(easing(start.x, end.x, percentage), easing(start.y, end.y, percentage));
    }

    // Component by component, x, then y, then z.
    Vector3 EaseVector3(Vector3 start, Vector3 end)
    {
        return new Vector3(easing(start.x, end.x, percentage), easing(start.y, end.y, percentage),
                           easing(start.z, end.z, percentage));
    }

    Color EaseColor(Color start, Color end)
    {
        return new Color(easing(start.r, end.r, percentage), easing(start.g, end.g, percentage),
                         easing(start.b, end.b, percentage), easing(start.a, end.a, percentage));
    }

    // ---- Colour kind: a GUITexture, else a GUIText, else each renderer material, else a light --

    static readonly string[] s_ColorPropertyNames = Enum.GetNames(typeof(ColorProperty));

    string ColorPropertyName()
    {
        int index = (int)colorProperty;
        return index >= 0 && index < s_ColorPropertyNames.Length ? s_ColorPropertyNames[index] : colorProperty.ToString();
    }

    GUITexture OwnGUITexture()
    {
        GUITexture texture = (GUITexture)GetComponent(typeof(GUITexture));
        return texture ? texture : null;
    }

    GUIText OwnGUIText()
    {
        GUIText text = (GUIText)GetComponent(typeof(GUIText));
        return text ? text : null;
    }

    void PrepareColor()
    {
        Color[] captured = CaptureColors();
        colors = new Color[captured.Length, 3];
        for (int row = 0; row < captured.Length; ++row)
        {
            colors[row, 0] = captured[row];
            colors[row, 1] = EndColor(captured[row]);
        }
    }

    Color[] CaptureColors()
    {
        GUITexture texture = OwnGUITexture();
        if (texture != null)
            return new Color[] { texture.color };
        GUIText text = OwnGUIText();
        if (text != null)
            return new Color[] { text.material.color };
        Renderer ownRenderer = renderer;
        if (ownRenderer)
        {
            Material[] materials = ownRenderer.materials;
            string property = ColorPropertyName();
            Color[] captured = new Color[materials.Length];
            for (int i = 0; i < materials.Length; ++i)
                captured[i] = materials[i].GetColor(property);
            return captured;
        }
        Light ownLight = light;
        if (ownLight)
            return new Color[] { ownLight.color };
        return new Color[] { new Color(0f, 0f, 0f, 0f) };
    }

    // color replaces the whole end colour, else r, g, b and a each a channel;
    // then quantity, else alpha, sets the alpha over both.
    Color EndColor(Color captured)
    {
        Color end = GivenColorOrChannels(args, captured);
        if (args.Contains("quantity"))
            end.a = (float)args["quantity"];
        else if (args.Contains("alpha"))
            end.a = (float)args["alpha"];
        return end;
    }

    void ApplyColor()
    {
        int rows = colors.GetLength(0);
        for (int row = 0; row < rows; ++row)
            colors[row, 2] = EaseColor(colors[row, 0], colors[row, 1]);
        WriteColors(percentage == 1f ? 1 : 2);
    }

    // The target is chosen anew each step, as it was at preparation. A
    // renderer that lost materials since has only those it still has written.
    void WriteColors(int column)
    {
        GUITexture texture = OwnGUITexture();
        if (texture != null)
        {
            texture.color = colors[0, column];
            return;
        }
        GUIText text = OwnGUIText();
        if (text != null)
        {
            text.material.color = colors[0, column];
            return;
        }
        Renderer ownRenderer = renderer;
        if (ownRenderer)
        {
            Material[] materials = ownRenderer.materials;
            string property = ColorPropertyName();
            int count = Mathf.Min(colors.GetLength(0), materials.Length);
            for (int row = 0; row < count; ++row)
                materials[row].SetColor(property, colors[row, column]);
            return;
        }
        Light ownLight = light;
        if (ownLight)
            ownLight.color = colors[0, column];
    }

    // ---- Audio kind: volume and pitch of a source --------------------------------------------

    void PrepareAudio()
    {
        if (args.Contains("audiosource"))
        {
            audioSource = (AudioSource)args["audiosource"];
        }
        else
        {
            AudioSource own = audio;
            if (!own)
            {
                Refuse("the object has no audio source and the table names none.");
                return;
            }
            audioSource = own;
        }
        vector2s = new Vector2[3];
        vector2s[0] = new Vector2(audioSource.volume, audioSource.pitch);
        vector2s[1] = vector2s[0];
        if (args.Contains("volume"))
            vector2s[1].x = (float)args["volume"];
        if (args.Contains("pitch"))
            vector2s[1].y = (float)args["pitch"];
    }

    void ApplyAudio()
    {
        vector2s[2] = EaseVector2(vector2s[0], vector2s[1]);
        Vector2 written = percentage == 1f ? vector2s[1] : vector2s[2];
        audioSource.volume = written.x;
        audioSource.pitch = written.y;
    }

    // ---- One-shot kind: plays a clip once and lasts as long as it ---------------------------

    void PrepareOneShot()
    {
        AudioClip clip = args["clip"] as AudioClip;
        if (!clip)
        {
            Refuse("a one-shot needs a clip.");
            return;
        }
        AudioSource source = args.Contains("audiosource") ? (AudioSource)args["audiosource"] : audio;
        if (!source)
        {
            source = (AudioSource)gameObject.AddComponent(typeof(AudioSource));
            source.playOnAwake = false;
        }
        audioSource = source;
        source.clip = clip;
        if (args.Contains("pitch"))
            source.pitch = (float)args["pitch"];
        if (args.Contains("volume"))
            source.volume = (float)args["volume"];
        float pitch = source.pitch;
        if (!(pitch > 0f))
        {
            Refuse("a one-shot's pitch must be above 0.");
            return;
        }
        duration = clip.length / pitch;
    }

    // The clip plays when each pass begins; the tween only waits for its length.
    void ApplyOneShot()
    {
    }
}
