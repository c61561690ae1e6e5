using System;
using System.Collections;
using KestromEngine;

// The static entry points scripts start tweens through: one per kind of
// animation, each with a table form (GameObject, Hashtable) and a form of
// fixed arguments that builds its table with MakeArgs. A table form cleans
// the caller's table and launches only the cleaned copy, so later changes to
// the caller's table never reach the tween; kind and mode it sets itself,
// over whatever the caller gave.
//
// The "from" entry points change the object (colour, audio levels,
// position, rotation, scale) before launching, and that change stays even if
// the tween is later stopped or replaced. A Transform given as a
// destination is read once, at launch: the tween does not follow it.
public partial class Tween
{
    const string DurationKey = "duration";
    const string DelayKey = "delay";
    const string EasingKey = "easing";
    const string LocalKey = "local";
    const string ChildrenKey = "children";
    const string AudioSourceKey = "audiosource";
    const string UpKey = "up";
    const string AxisNameKey = "axis";
    const string ColorKey = "color";
    const string AlphaKey = "alpha";

    // ---- Table builder ---------------------------------------------------------------------------

    // Keys and values alternating. An odd count logs an error and gives no
    // table; a key given twice fails with the table's duplicate-key error.
    public static Hashtable MakeArgs(params object[] pairs)
    {
        Hashtable args = new Hashtable(pairs.Length / 2);
        if (pairs.Length % 2 != 0)
        {
            Debug.LogError("Tween.MakeArgs: the arguments must come in key and value pairs; no table is made.");
            return null;
        }
        for (int i = 0; i < pairs.Length - 1; i += 2)
            args.Add(pairs[i], pairs[i + 1]);
        return args;
    }

    // ---- Common steps ----------------------------------------------------------------------------

    // The cleaned copy of args, or null, with the error logged, when an entry
    // point was given no table (what an odd MakeArgs call answers).
    static Hashtable CleanedOrRefused(Hashtable args, string entryPoint)
    {
        if (args != null)
            return CleanArgs(args);
        Debug.LogError("Tween." + entryPoint + ": no argument table was given; nothing is done.");
        return null;
    }

    // The same, and null with the error logged when the table lacks key.
    static Hashtable CleanedHolding(Hashtable args, string entryPoint, string key)
    {
        Hashtable cleaned = CleanedOrRefused(args, entryPoint);
        if (cleaned == null || cleaned.Contains(key))
            return cleaned;
        Debug.LogError("Tween." + entryPoint + ": the table has no " + key + " entry; nothing is done.");
        return null;
    }

    // A null mode leaves the table's own.
    static void LaunchAs(GameObject target, Hashtable cleaned, string kind, string mode)
    {
        cleaned[KindKey] = kind;
        if (mode != null)
            cleaned[ModeKey] = mode;
        Launch(target, cleaned);
    }

    // The table overload's common pattern: clean the table, do the entry
    // point's own work on the cleaned copy (work answers false to launch
    // nothing), then set kind and mode and launch.
    static void CleanAndLaunch(GameObject target, Hashtable args, string entryPoint, string kind, string mode,
                               Func<Hashtable, bool> work = null)
    {
        Hashtable cleaned = CleanedOrRefused(args, entryPoint);
        if (cleaned != null && (work == null || work(cleaned)))
            LaunchAs(target, cleaned, kind, mode);
    }

    static bool AddLinearUnlessEased(Hashtable cleaned)
    {
        if (!cleaned.Contains(EasingKey))
            cleaned.Add(EasingKey, EasingCurve.Linear);
        return true;
    }

    static bool IsLocal(Hashtable cleaned)
    {
        return cleaned.Contains(LocalKey) ? (bool)cleaned[LocalKey] : TweenDefaults.isLocal;
    }

    // A world point in the space a tween of own writes: its parent's when
    // local, as the transform kinds read a Transform they are given.
    static Vector3 PointInSpace(Transform own, bool local, Vector3 worldPoint)
    {
        Transform parent = local ? own.parent : null;
        return parent ? parent.InverseTransformPoint(worldPoint) : worldPoint;
    }

    static Vector3 AnglesInSpace(Transform own, bool local, Quaternion worldRotation)
    {
        Transform parent = local ? own.parent : null;
        return parent ? (Quaternion.Inverse(parent.rotation) * worldRotation).eulerAngles : worldRotation.eulerAngles;
    }

    static Vector3 ReadPosition(Transform own, bool local) { return local ? own.localPosition : own.position; }

    static void WritePosition(Transform own, bool local, Vector3 position)
    {
        if (local)
            own.localPosition = position;
        else
            own.position = position;
    }

    static Vector3 ReadAngles(Transform own, bool local) { return local ? own.localEulerAngles : own.eulerAngles; }

    static void WriteAngles(Transform own, bool local, Vector3 angles)
    {
        if (local)
            own.localEulerAngles = angles;
        else
            own.eulerAngles = angles;
    }

    // A Transform given under key is read now by readGiven: the tween does
    // not follow it.
    static bool ReadDestination(Hashtable cleaned, string key, Func<Transform, Vector3> readGiven)
    {
        Transform destination = cleaned[key] as Transform;
        if (destination != null)
            cleaned[key] = readGiven(destination);
        return true;
    }

    // A "from" tween's start, which the caller gives the object at once: the
    // table's value under key (GivenOrAxes); the key then holds end, the
    // current value, where the tween goes back to.
    static Vector3 StartAndEnd(Hashtable cleaned, string key, Vector3 end, Func<Transform, Vector3> readGiven)
    {
        Vector3 start = GivenOrAxes(cleaned, key, end, readGiven);
        cleaned[key] = end;
        return start;
    }

    // The value under key: a Transform read through readGiven, a Vector3 as
    // it is, any other value leaves fallback; without the key, the x, y and z
    // keys present replace fallback's components.
    static Vector3 GivenOrAxes(Hashtable cleaned, string key, Vector3 fallback, Func<Transform, Vector3> readGiven)
    {
        if (!cleaned.Contains(key))
            return WithAxes(cleaned, fallback);
        object given = cleaned[key];
        if (given is Transform)
            return readGiven((Transform)given);
        return given is Vector3 ? (Vector3)given : fallback;
    }

    static Vector3 WithAxes(Hashtable cleaned, Vector3 value)
    {
        if (cleaned.Contains("x"))
            value.x = (float)cleaned["x"];
        if (cleaned.Contains("y"))
            value.y = (float)cleaned["y"];
        if (cleaned.Contains("z"))
            value.z = (float)cleaned["z"];
        return value;
    }

    // ---- Prewarm, screen fade and value -----------------------------------------------------------

    // A relative move by nothing in no time: the tween machinery runs once on
    // target, and the tween ends the next frame.
    public static void Prewarm(GameObject target)
    {
        MoveBy(target, Vector3.zero, 0f);
    }

    public static void ScreenFadeFrom(float amount, float time)
    {
        if (ScreenFadeMissing())
            return;
        ScreenFadeFrom(MakeArgs(QuantityKey, amount, DurationKey, time));
    }

    public static void ScreenFadeFrom(Hashtable args)
    {
        if (!ScreenFadeMissing())
            ColorFrom(screenFade, args);
    }

    public static void ScreenFadeTo(float amount, float time)
    {
        if (ScreenFadeMissing())
            return;
        ScreenFadeTo(MakeArgs(QuantityKey, amount, DurationKey, time));
    }

    public static void ScreenFadeTo(Hashtable args)
    {
        if (!ScreenFadeMissing())
            ColorTo(screenFade, args);
    }

    static bool ScreenFadeMissing()
    {
        if (screenFade)
            return false;
        Debug.LogError("Tween: the screen fade overlay must be created first (Tween.AddScreenFade); nothing is faded.");
        return true;
    }

    // The game's two-value shortcut: from one float to another, linear over
    // the default duration, with no receiver for the values: the tween runs
    // and ends without a word.
    public static void ValueTo(GameObject target, float from, float to)
    {
        Hashtable cleaned = CleanArgs(MakeArgs("from", from, "to", to));
        LaunchValue(target, cleaned, "float");
    }

    public static void ValueTo(GameObject target, Hashtable args)
    {
        Hashtable cleaned = CleanedOrRefused(args, "ValueTo");
        if (cleaned == null)
            return;
        if (!cleaned.Contains(OnStep) || !cleaned.Contains("from") || !cleaned.Contains("to"))
        {
            Debug.LogError("Tween.ValueTo: a value tween needs onstep, from and to; nothing is launched.");
            return;
        }
        string mode = ValueMode(cleaned["from"]);
        if (mode == null)
        {
            Debug.LogError("Tween.ValueTo: values of type " + TypeName(cleaned["from"]) +
                           " are not supported; nothing is launched.");
            return;
        }
        LaunchValue(target, cleaned, mode);
    }

    static void LaunchValue(GameObject target, Hashtable cleaned, string mode)
    {
        AddLinearUnlessEased(cleaned);
        LaunchAs(target, cleaned, "value", mode);
    }

    // Numbers are floats once cleaned.
    static string ValueMode(object from)
    {
        if (from is Vector2)
            return "vector2";
        if (from is Vector3)
            return "vector3";
        if (from is Rect)
            return "rect";
        if (from is float)
            return "float";
        if (from is Color)
            return "color";
        return null;
    }

    static string TypeName(object value)
    {
        return value != null ? value.GetType().Name : "null";
    }

    // ---- Colour ----------------------------------------------------------------------------------

    public static void FadeFrom(GameObject target, float alpha, float time) { ColorFrom(target, MakeArgs(AlphaKey, alpha, DurationKey, time)); }
    public static void FadeFrom(GameObject target, Hashtable args) { ColorFrom(target, args); }
    public static void FadeTo(GameObject target, float alpha, float time) { ColorTo(target, MakeArgs(AlphaKey, alpha, DurationKey, time)); }
    public static void FadeTo(GameObject target, Hashtable args) { ColorTo(target, args); }
    public static void ColorFrom(GameObject target, Color color, float time) { ColorFrom(target, MakeArgs(ColorKey, color, DurationKey, time)); }
    public static void ColorTo(GameObject target, Color color, float time) { ColorTo(target, MakeArgs(ColorKey, color, DurationKey, time)); }

    public static void ColorTo(GameObject target, Hashtable args)
    {
        CleanAndLaunch(target, args, "ColorTo", "color", "to", cleaned => StartColorTo(target, cleaned));
    }

    public static void ColorFrom(GameObject target, Hashtable args)
    {
        CleanAndLaunch(target, args, "ColorFrom", "color", "to", cleaned => StartColorFrom(target, cleaned));
    }

    static bool StartColorTo(GameObject target, Hashtable cleaned)
    {
        ColorChildren(target, cleaned, ColorTo);
        return AddLinearUnlessEased(cleaned);
    }

    // The start colour at once, then a tween back to the current one.
    static bool StartColorFrom(GameObject target, Hashtable cleaned)
    {
        ColorChildren(target, cleaned, ColorFrom);
        AddLinearUnlessEased(cleaned);

        Color current = ReadColor(target);
        Color start = GivenColorOrChannels(cleaned, current);
        // Taken out of the table, so the colour kind does not give the end colour that alpha as well.
        if (cleaned.Contains(QuantityKey))
        {
            start.a = (float)cleaned[QuantityKey];
            cleaned.Remove(QuantityKey);
        }
        else if (cleaned.Contains(AlphaKey))
        {
            start.a = (float)cleaned[AlphaKey];
            cleaned.Remove(AlphaKey);
        }
        WriteColor(target, start);
        cleaned[ColorKey] = current;
        return true;
    }

    delegate void ColorEntryPoint(GameObject target, Hashtable args);

    // Unless children is false, every child's subtree first, depth-first, each
    // with a copy marked as launched for a parent, so that it sends no callbacks.
    static void ColorChildren(GameObject target, Hashtable cleaned, ColorEntryPoint entryPoint)
    {
        if (cleaned.Contains(ChildrenKey) && !(bool)cleaned[ChildrenKey])
            return;
        foreach (Transform child in target.transform)
        {
            Hashtable copy = (Hashtable)cleaned.Clone();
            copy[FromParentKey] = true;
            entryPoint(child.gameObject, copy);
        }
    }

    // color replaces the whole colour, else r, g, b and a each the channel they name.
    static Color GivenColorOrChannels(Hashtable cleaned, Color fallback)
    {
        if (cleaned.Contains(ColorKey))
            return (Color)cleaned[ColorKey];
        Color color = fallback;
        if (cleaned.Contains("r"))
            color.r = (float)cleaned["r"];
        if (cleaned.Contains("g"))
            color.g = (float)cleaned["g"];
        if (cleaned.Contains("b"))
            color.b = (float)cleaned["b"];
        if (cleaned.Contains("a"))
            color.a = (float)cleaned["a"];
        return color;
    }

    // The colour of the first of: a GUITexture, a GUIText's material, a
    // renderer's material, a light; clear black without any.
    static Color ReadColor(GameObject target)
    {
        GUITexture texture = (GUITexture)target.GetComponent(typeof(GUITexture));
        if (texture)
            return texture.color;
        GUIText text = (GUIText)target.GetComponent(typeof(GUIText));
        if (text)
            return text.material.color;
        Renderer ownRenderer = target.renderer;
        if (ownRenderer)
            return ownRenderer.material.color;
        Light ownLight = target.light;
        if (ownLight)
            return ownLight.color;
        return new Color(0f, 0f, 0f, 0f);
    }

    // To the same first component ReadColor reads; nothing without one.
    static void WriteColor(GameObject target, Color color)
    {
        GUITexture texture = (GUITexture)target.GetComponent(typeof(GUITexture));
        if (texture)
        {
            texture.color = color;
            return;
        }
        GUIText text = (GUIText)target.GetComponent(typeof(GUIText));
        if (text)
        {
            text.material.color = color;
            return;
        }
        Renderer ownRenderer = target.renderer;
        if (ownRenderer)
        {
            ownRenderer.material.color = color;
            return;
        }
        Light ownLight = target.light;
        if (ownLight)
            ownLight.color = color;
    }

    // ---- Audio -----------------------------------------------------------------------------------

    public static void AudioFrom(GameObject target, float volume, float pitch, float time) { AudioFrom(target, MakeArgs("volume", volume, "pitch", pitch, DurationKey, time)); }
    public static void AudioTo(GameObject target, float volume, float pitch, float time) { AudioTo(target, MakeArgs("volume", volume, "pitch", pitch, DurationKey, time)); }

    public static void AudioTo(GameObject target, Hashtable args)
    {
        CleanAndLaunch(target, args, "AudioTo", "audio", "to", AddLinearUnlessEased);
    }

    public static void AudioFrom(GameObject target, Hashtable args)
    {
        CleanAndLaunch(target, args, "AudioFrom", "audio", "to", cleaned => StartAudioFrom(target, cleaned));
    }

    // The start volume and pitch at once, then a tween back to the current
    // ones; false without an audio source.
    static bool StartAudioFrom(GameObject target, Hashtable cleaned)
    {
        AudioSource source = SourceOf(target, cleaned);
        if (source == null)
            return false;
        float endVolume = source.volume;
        float endPitch = source.pitch;
        source.volume = cleaned.Contains("volume") ? (float)cleaned["volume"] : endVolume;
        source.pitch = cleaned.Contains("pitch") ? (float)cleaned["pitch"] : endPitch;
        cleaned["volume"] = endVolume;
        cleaned["pitch"] = endPitch;
        return AddLinearUnlessEased(cleaned);
    }

    // The table's audiosource, else the target's own; null, with the error
    // logged, without either.
    static AudioSource SourceOf(GameObject target, Hashtable cleaned)
    {
        if (cleaned.Contains(AudioSourceKey))
            return (AudioSource)cleaned[AudioSourceKey];
        AudioSource own = (AudioSource)target.GetComponent(typeof(AudioSource));
        if (own)
            return own;
        Debug.LogError("Tween: \"" + target.name + "\" has no audio source and the table names none; nothing is done.");
        return null;
    }

    public static void PlayClip(GameObject target, AudioClip clip, float delay) { PlayClip(target, MakeArgs("clip", clip, DelayKey, delay)); }
    public static void PlayClip(GameObject target, Hashtable args) { CleanAndLaunch(target, args, "PlayClip", "oneshot", null); }

    // ---- Look ------------------------------------------------------------------------------------

    public static void LookFrom(GameObject target, Vector3 looktarget, float time) { LookFrom(target, MakeArgs(LookTargetKey, looktarget, DurationKey, time)); }
    public static void LookTo(GameObject target, Vector3 looktarget, float time) { LookTo(target, MakeArgs(LookTargetKey, looktarget, DurationKey, time)); }
    public static void LookTo(GameObject target, Hashtable args) { CleanAndLaunch(target, args, "LookTo", "look", "to"); }

    // Looks at the target at once, then turns back to where the object faced.
    public static void LookFrom(GameObject target, Hashtable args)
    {
        Hashtable cleaned = CleanedHolding(args, "LookFrom", LookTargetKey);
        if (cleaned == null)
            return;
        Transform own = target.transform;
        Vector3 end = own.eulerAngles;
        TurnToward(own, cleaned[LookTargetKey], UpOf(cleaned));
        if (cleaned.Contains(AxisNameKey))
            own.eulerAngles = KeepOnlyAxis(end, own.eulerAngles, cleaned[AxisNameKey] as string);
        cleaned[RotationKey] = end;
        LaunchAs(target, cleaned, "rotate", "to");
    }

    static Vector3 UpOf(Hashtable cleaned)
    {
        object up = cleaned[UpKey];
        return up is Vector3 ? (Vector3)up : TweenDefaults.up;
    }

    // A Transform or a world point; any other value turns nothing.
    static void TurnToward(Transform own, object lookTarget, Vector3 up)
    {
        if (lookTarget is Transform)
            own.LookAt((Transform)lookTarget, up);
        else if (lookTarget is Vector3)
            own.LookAt((Vector3)lookTarget, up);
    }

    // ---- Move ------------------------------------------------------------------------------------

    const string PositionKey = "position";
    const string RotationKey = "rotation";
    const string ScaleKey = "scale";

    public static void MoveTo(GameObject target, Vector3 position, float time) { MoveTo(target, MakeArgs(PositionKey, position, DurationKey, time)); }
    public static void MoveFrom(GameObject target, Vector3 position, float time) { MoveFrom(target, MakeArgs(PositionKey, position, DurationKey, time)); }
    public static void MoveAdd(GameObject target, Vector3 amount, float time) { MoveAdd(target, MakeArgs(QuantityKey, amount, DurationKey, time)); }
    public static void MoveAdd(GameObject target, Hashtable args) { CleanAndLaunch(target, args, "MoveAdd", "move", "add"); }
    public static void MoveBy(GameObject target, Vector3 amount, float time) { MoveBy(target, MakeArgs(QuantityKey, amount, DurationKey, time)); }
    public static void MoveBy(GameObject target, Hashtable args) { CleanAndLaunch(target, args, "MoveBy", "move", "by"); }

    // A Transform destination becomes its position now, in the space the move writes.
    public static void MoveTo(GameObject target, Hashtable args)
    {
        CleanAndLaunch(target, args, "MoveTo", "move", "to", cleaned => ReadDestination(cleaned, PositionKey,
            given => PointInSpace(target.transform, IsLocal(cleaned), given.position)));
    }

    public static void MoveFrom(GameObject target, Hashtable args)
    {
        CleanAndLaunch(target, args, "MoveFrom", "move", "to", cleaned => StartMoveFrom(target.transform, cleaned));
    }

    // Jumps to the start (the path's first point, or the given position) and
    // moves back to where the object stands.
    static bool StartMoveFrom(Transform own, Hashtable cleaned)
    {
        bool local = IsLocal(cleaned);
        Vector3 end = ReadPosition(own, local);
        if (cleaned.Contains(PathKey))
        {
            Vector3[] points = PathPointsInSpace(own, local, cleaned[PathKey]);
            // Unless it ends there already, the path is extended back to the object.
            if (points.Length > 0 && end != points[points.Length - 1])
            {
                Vector3[] extended = new Vector3[points.Length + 1];
                points.CopyTo(extended, 0);
                extended[points.Length] = end;
                points = extended;
            }
            if (points.Length > 0)
                WritePosition(own, local, points[0]);
            cleaned[PathKey] = points;
        }
        else
            WritePosition(own, local, StartAndEnd(cleaned, PositionKey, end, given => PointInSpace(own, local, given.position)));
        return true;
    }

    // A copy of a Vector3 array, or the positions of a Transform array in the
    // space the move writes (any other value is a cast error).
    static Vector3[] PathPointsInSpace(Transform own, bool local, object path)
    {
        Vector3[] points = path as Vector3[];
        if (points != null)
            return (Vector3[])points.Clone();
        Transform[] transforms = (Transform[])path;
        points = new Vector3[transforms.Length];
        for (int i = 0; i < transforms.Length; ++i)
            points[i] = PointInSpace(own, local, transforms[i].position);
        return points;
    }

    // ---- Scale -----------------------------------------------------------------------------------

    public static void ScaleTo(GameObject target, Vector3 scale, float time) { ScaleTo(target, MakeArgs(ScaleKey, scale, DurationKey, time)); }
    public static void ScaleFrom(GameObject target, Vector3 scale, float time) { ScaleFrom(target, MakeArgs(ScaleKey, scale, DurationKey, time)); }
    public static void ScaleAdd(GameObject target, Vector3 amount, float time) { ScaleAdd(target, MakeArgs(QuantityKey, amount, DurationKey, time)); }
    public static void ScaleAdd(GameObject target, Hashtable args) { CleanAndLaunch(target, args, "ScaleAdd", "scale", "add"); }
    public static void ScaleBy(GameObject target, Vector3 amount, float time) { ScaleBy(target, MakeArgs(QuantityKey, amount, DurationKey, time)); }
    public static void ScaleBy(GameObject target, Hashtable args) { CleanAndLaunch(target, args, "ScaleBy", "scale", "by"); }

    public static void ScaleTo(GameObject target, Hashtable args)
    {
        CleanAndLaunch(target, args, "ScaleTo", "scale", "to",
                       cleaned => ReadDestination(cleaned, ScaleKey, given => given.localScale));
    }

    public static void ScaleFrom(GameObject target, Hashtable args)
    {
        CleanAndLaunch(target, args, "ScaleFrom", "scale", "to", cleaned => StartScaleFrom(target.transform, cleaned));
    }

    static bool StartScaleFrom(Transform own, Hashtable cleaned)
    {
        own.localScale = StartAndEnd(cleaned, ScaleKey, own.localScale, given => given.localScale);
        return true;
    }

    // ---- Rotate ----------------------------------------------------------------------------------

    public static void RotateTo(GameObject target, Vector3 rotation, float time) { RotateTo(target, MakeArgs(RotationKey, rotation, DurationKey, time)); }
    public static void RotateFrom(GameObject target, Vector3 rotation, float time) { RotateFrom(target, MakeArgs(RotationKey, rotation, DurationKey, time)); }
    public static void RotateAdd(GameObject target, Vector3 amount, float time) { RotateAdd(target, MakeArgs(QuantityKey, amount, DurationKey, time)); }
    public static void RotateAdd(GameObject target, Hashtable args) { CleanAndLaunch(target, args, "RotateAdd", "rotate", "add"); }
    public static void RotateBy(GameObject target, Vector3 amount, float time) { RotateBy(target, MakeArgs(QuantityKey, amount, DurationKey, time)); }
    public static void RotateBy(GameObject target, Hashtable args) { CleanAndLaunch(target, args, "RotateBy", "rotate", "by"); }

    public static void RotateTo(GameObject target, Hashtable args)
    {
        CleanAndLaunch(target, args, "RotateTo", "rotate", "to", cleaned => ReadDestination(cleaned, RotationKey,
            given => AnglesInSpace(target.transform, IsLocal(cleaned), given.rotation)));
    }

    public static void RotateFrom(GameObject target, Hashtable args)
    {
        CleanAndLaunch(target, args, "RotateFrom", "rotate", "to", cleaned => StartRotateFrom(target.transform, cleaned));
    }

    static bool StartRotateFrom(Transform own, Hashtable cleaned)
    {
        bool local = IsLocal(cleaned);
        Vector3 end = ReadAngles(own, local);
        WriteAngles(own, local, StartAndEnd(cleaned, RotationKey, end, given => AnglesInSpace(own, local, given.rotation)));
        return true;
    }

    // ---- Shake and punch -------------------------------------------------------------------------

    public static void ShakePosition(GameObject target, Vector3 amount, float time) { ShakePosition(target, MakeArgs(QuantityKey, amount, DurationKey, time)); }
    public static void ShakePosition(GameObject target, Hashtable args) { CleanAndLaunch(target, args, "ShakePosition", "shake", "position"); }
    public static void ShakeScale(GameObject target, Vector3 amount, float time) { ShakeScale(target, MakeArgs(QuantityKey, amount, DurationKey, time)); }
    public static void ShakeScale(GameObject target, Hashtable args) { CleanAndLaunch(target, args, "ShakeScale", "shake", "scale"); }
    public static void ShakeRotation(GameObject target, Vector3 amount, float time) { ShakeRotation(target, MakeArgs(QuantityKey, amount, DurationKey, time)); }
    public static void ShakeRotation(GameObject target, Hashtable args) { CleanAndLaunch(target, args, "ShakeRotation", "shake", "rotation"); }

    public static void PunchPosition(GameObject target, Vector3 amount, float time) { PunchPosition(target, MakeArgs(QuantityKey, amount, DurationKey, time)); }
    public static void PunchPosition(GameObject target, Hashtable args) { LaunchPunch(target, args, "PunchPosition", "position"); }
    public static void PunchRotation(GameObject target, Vector3 amount, float time) { PunchRotation(target, MakeArgs(QuantityKey, amount, DurationKey, time)); }
    public static void PunchRotation(GameObject target, Hashtable args) { LaunchPunch(target, args, "PunchRotation", "rotation"); }
    public static void PunchScale(GameObject target, Vector3 amount, float time) { PunchScale(target, MakeArgs(QuantityKey, amount, DurationKey, time)); }
    public static void PunchScale(GameObject target, Hashtable args) { LaunchPunch(target, args, "PunchScale", "scale"); }

    static void LaunchPunch(GameObject target, Hashtable args, string entryPoint, string mode)
    {
        CleanAndLaunch(target, args, entryPoint, "punch", mode, PunchEased);
    }

    // A punch has its own curve, whatever easing the table names.
    static bool PunchEased(Hashtable cleaned)
    {
        cleaned[EasingKey] = EasingCurve.Punch;
        return true;
    }
}
