using System.Collections;
using KestromEngine;

// Per-frame update functions: a script calls one each frame with the goal of
// this frame, and the property closes a share of the distance, scaled by the
// frame time. Each call is one critically damped step (Mathf.SmoothDamp)
// from rest, so nothing is kept between frames and the goal may move. The
// smoothing time is duration × TweenDefaults.updateTime (duration 1 gives
// 0.05 s), TweenDefaults.updateTimeScaled without a duration.
//
// These allocate by design: every table form cleans its table (two tables),
// works in small arrays, and the short forms build a table per call. Scripts
// that need a frame without garbage call Mathf.SmoothDamp themselves.
public partial class Tween
{
    const string LookDurationKey = "lookduration";
    // Share of duration a look follows when no lookduration is given.
    const float LookShareOfDuration = 0.15f;

    // ---- Short forms -------------------------------------------------------------------------------

    public static void UpdateColor(GameObject target, Color color, float duration) { UpdateColor(target, MakeArgs(ColorKey, color, DurationKey, duration)); }
    public static void UpdateAlpha(GameObject target, float alpha, float duration) { UpdateAlpha(target, MakeArgs(AlphaKey, alpha, DurationKey, duration)); }
    public static void UpdateAudio(GameObject target, float volume, float pitch, float duration) { UpdateAudio(target, MakeArgs("volume", volume, "pitch", pitch, DurationKey, duration)); }
    public static void UpdateRotation(GameObject target, Vector3 rotation, float duration) { UpdateRotation(target, MakeArgs(RotationKey, rotation, DurationKey, duration)); }
    public static void UpdateScale(GameObject target, Vector3 scale, float duration) { UpdateScale(target, MakeArgs(ScaleKey, scale, DurationKey, duration)); }
    public static void UpdatePosition(GameObject target, Vector3 position, float duration) { UpdatePosition(target, MakeArgs(PositionKey, position, DurationKey, duration)); }
    public static void UpdateLook(GameObject target, Vector3 lookTarget, float duration) { UpdateLook(target, MakeArgs(LookTargetKey, lookTarget, DurationKey, duration)); }

    // ---- Steps -------------------------------------------------------------------------------------

    static float SmoothingTime(Hashtable cleaned)
    {
        return cleaned.Contains(DurationKey) ? (float)cleaned[DurationKey] * TweenDefaults.updateTime
                                             : TweenDefaults.updateTimeScaled;
    }

    static float LookSmoothingTime(Hashtable cleaned)
    {
        if (cleaned.Contains(LookDurationKey))
            return (float)cleaned[LookDurationKey] * TweenDefaults.updateTime;
        if (cleaned.Contains(DurationKey))
            return (float)cleaned[DurationKey] * LookShareOfDuration * TweenDefaults.updateTime;
        return TweenDefaults.updateTimeScaled;
    }

    // One step from rest toward goal, per component.
    static Vector3 DampVector3(Vector3 current, Vector3 goal, float time)
    {
        float vx = 0f, vy = 0f, vz = 0f;
        return new Vector3(Mathf.SmoothDamp(current.x, goal.x, ref vx, time),
                           Mathf.SmoothDamp(current.y, goal.y, ref vy, time),
                           Mathf.SmoothDamp(current.z, goal.z, ref vz, time));
    }

    static Vector3 DampAngles(Vector3 current, Vector3 goal, float time)
    {
        float vx = 0f, vy = 0f, vz = 0f;
        return new Vector3(Mathf.SmoothDampAngle(current.x, goal.x, ref vx, time),
                           Mathf.SmoothDampAngle(current.y, goal.y, ref vy, time),
                           Mathf.SmoothDampAngle(current.z, goal.z, ref vz, time));
    }

    static Color DampColor(Color current, Color goal, float time)
    {
        float vr = 0f, vg = 0f, vb = 0f, va = 0f;
        return new Color(Mathf.SmoothDamp(current.r, goal.r, ref vr, time),
                         Mathf.SmoothDamp(current.g, goal.g, ref vg, time),
                         Mathf.SmoothDamp(current.b, goal.b, ref vb, time),
                         Mathf.SmoothDamp(current.a, goal.a, ref va, time));
    }

    static Rigidbody BodyOf(GameObject target)
    {
        Rigidbody body = target.rigidbody;
        return body ? body : null;
    }

    // ---- Colour ------------------------------------------------------------------------------------

    // Every descendant first unless children is false; then the first of the
    // GUITexture, GUIText material, renderer material and light colours.
    public static void UpdateColor(GameObject target, Hashtable args)
    {
        Hashtable cleaned = CleanedOrRefused(args, "UpdateColor");
        if (cleaned == null)
            return;
        if (!cleaned.Contains(ChildrenKey) || (bool)cleaned[ChildrenKey])
        {
            foreach (Transform child in target.transform)
                UpdateColor(child.gameObject, cleaned);
        }
        Color current = ReadColor(target);
        WriteColor(target, DampColor(current, GivenColorOrChannels(cleaned, current), SmoothingTime(cleaned)));
    }

    // The alpha goes under a in a copy: the caller's table is left as it was.
    public static void UpdateAlpha(GameObject target, Hashtable args)
    {
        Hashtable cleaned = CleanedHolding(args, "UpdateAlpha", AlphaKey);
        if (cleaned == null)
            return;
        cleaned["a"] = cleaned[AlphaKey];
        UpdateColor(target, cleaned);
    }

    // ---- Audio -------------------------------------------------------------------------------------

    public static void UpdateAudio(GameObject target, Hashtable args)
    {
        Hashtable cleaned = CleanedOrRefused(args, "UpdateAudio");
        if (cleaned == null)
            return;
        AudioSource source = SourceOf(target, cleaned);
        if (source == null)
            return;
        float time = SmoothingTime(cleaned);
        float volume = source.volume;
        float pitch = source.pitch;
        float volumeGoal = cleaned.Contains("volume") ? (float)cleaned["volume"] : volume;
        float pitchGoal = cleaned.Contains("pitch") ? (float)cleaned["pitch"] : pitch;
        float volumeSpeed = 0f, pitchSpeed = 0f;
        source.volume = Mathf.SmoothDampAngle(volume, volumeGoal, ref volumeSpeed, time);
        source.pitch = Mathf.SmoothDampAngle(pitch, pitchGoal, ref pitchSpeed, time);
    }

    // ---- Rotation ----------------------------------------------------------------------------------

    // Without a rotation the object keeps its own; a Transform goal is read
    // in the space the call writes. A rigid body makes the turn.
    public static void UpdateRotation(GameObject target, Hashtable args)
    {
        Hashtable cleaned = CleanedOrRefused(args, "UpdateRotation");
        if (cleaned == null)
            return;
        Transform own = target.transform;
        Vector3 before = own.eulerAngles;
        bool local = IsLocal(cleaned);
        Vector3 current = ReadAngles(own, local);
        Vector3 goal = current;
        object rotation = cleaned[RotationKey];
        if (rotation is Transform)
            goal = AnglesInSpace(own, local, ((Transform)rotation).rotation);
        else if (rotation is Vector3)
            goal = (Vector3)rotation;
        WriteAngles(own, local, DampAngles(current, goal, SmoothingTime(cleaned)));
        Rigidbody body = BodyOf(target);
        if (body == null)
            return;
        Vector3 after = own.eulerAngles;
        own.eulerAngles = before;
        body.MoveRotation(Quaternion.Euler(after));
    }

    // ---- Scale -------------------------------------------------------------------------------------

    public static void UpdateScale(GameObject target, Hashtable args)
    {
        Hashtable cleaned = CleanedOrRefused(args, "UpdateScale");
        if (cleaned == null)
            return;
        Transform own = target.transform;
        Vector3 current = own.localScale;
        Vector3 goal = GivenOrAxes(cleaned, ScaleKey, current, given => given.localScale);
        own.localScale = DampVector3(current, goal, SmoothingTime(cleaned));
    }

    // ---- Position ----------------------------------------------------------------------------------

    // With facepath the object first turns toward where this step takes it;
    // a look target in the table turns it too, before it moves. A Transform
    // goal is read in the space the call writes. A rigid body makes the move.
    public static void UpdatePosition(GameObject target, Hashtable args)
    {
        Hashtable cleaned = CleanedOrRefused(args, "UpdatePosition");
        if (cleaned == null)
            return;
        Transform own = target.transform;
        Vector3 before = own.position;
        bool local = IsLocal(cleaned);
        Vector3 current = ReadPosition(own, local);
        Vector3 goal = GivenOrAxes(cleaned, PositionKey, current, given => PointInSpace(own, local, given.position));
        Vector3 result = DampVector3(current, goal, SmoothingTime(cleaned));
        // The look target is a world point, whatever space the move writes.
        if (cleaned.Contains(FacePathKey) && (bool)cleaned[FacePathKey])
            cleaned[LookTargetKey] = local && own.parent ? own.parent.TransformPoint(result) : result;
        if (cleaned.Contains(LookTargetKey))
            UpdateLook(target, cleaned);
        WritePosition(own, local, result);
        Rigidbody body = BodyOf(target);
        if (body == null)
            return;
        Vector3 after = own.position;
        own.position = before;
        body.MovePosition(after);
    }

    // ---- Look --------------------------------------------------------------------------------------

    // Turns a step toward facing the look target (a Transform or a world
    // point). The core calls it after each frame's move, shake or punch for
    // tables that name a look target. axis keeps the turn to that one axis.
    public static void UpdateLook(GameObject target, Hashtable args)
    {
        Hashtable cleaned = CleanedHolding(args, "UpdateLook", LookTargetKey);
        if (cleaned == null)
            return;
        Transform own = target.transform;
        Vector3 current = own.eulerAngles;
        TurnToward(own, cleaned[LookTargetKey], UpOf(cleaned));
        Vector3 goal = own.eulerAngles;
        own.eulerAngles = current;
        own.eulerAngles = DampAngles(current, goal, LookSmoothingTime(cleaned));
        if (cleaned.Contains(AxisNameKey))
            own.eulerAngles = KeepOnlyAxis(current, own.eulerAngles, cleaned[AxisNameKey] as string);
    }

    // ---- Smoothing at a speed ----------------------------------------------------------------------

    // current + (target − current) × speed × the frame time.
    public static float SmoothFloat(float current, float target, float speed)
    {
        return current + (target - current) * speed * Time.deltaTime;
    }

    public static Vector2 SmoothVector2(Vector2 current, Vector2 target, float speed)
    {
        return new Vector2(SmoothFloat(current.x, target.x, speed), SmoothFloat(current.y, target.y, speed));
    }

    public static Vector3 SmoothVector3(Vector3 current, Vector3 target, float speed)
    {
        return new Vector3(SmoothFloat(current.x, target.x, speed), SmoothFloat(current.y, target.y, speed),
                           SmoothFloat(current.z, target.z, speed));
    }

    public static Rect SmoothRect(Rect current, Rect target, float speed)
    {
        return new Rect(SmoothFloat(current.x, target.x, speed), SmoothFloat(current.y, target.y, speed),
                        SmoothFloat(current.width, target.width, speed),
                        SmoothFloat(current.height, target.height, speed));
    }
}
