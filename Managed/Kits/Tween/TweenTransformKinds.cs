using System;
using KestromEngine;

// The transform kinds: move (to a point, by an offset, along a path), scale,
// rotate and look. Their working values sit in vector3s: start, end,
// current, then for the kinds that move by differences the previous value
// and the orientation the object had when prepared.
//
// An object that had a rigid body when its tween woke steps in FixedUpdate,
// and the body makes the move: a step puts the transform back where it stood
// and hands the new pose to Rigidbody.MovePosition or MoveRotation, which the
// physics step carries out.
//
// A local tween writes the parent's space, so the world values it reads (a
// Transform under position or rotation, a path of Transforms, the start it
// joins to a path, the look angles) are first turned into that space.
public partial class Tween
{
    const string PathKey = "path";
    const string QuantityKey = "quantity";
    const string FacePathKey = "facepath";
    const string SpeedKey = "speed";

    const int StartSlot = 0;
    const int EndSlot = 1;
    const int CurrentSlot = 2;
    const int PreviousSlot = 3;
    const int StartOrientationSlot = 4;

    // How a per-axis key changes its component.
    enum AxisRule
    {
        Set,
        Add,
        Multiply,
        AddTurns,
    }

    // ---- Shared steps ------------------------------------------------------------------------

    // The x, y and z keys present, each applied to its own component; the
    // others keep theirs. Read x, then y, then z.
    Vector3 WithAxisKeys(Vector3 value, AxisRule rule)
    {
        value.x = AxisKey("x", value.x, rule);
        value.y = AxisKey("y", value.y, rule);
        value.z = AxisKey("z", value.z, rule);
        return value;
    }

    float AxisKey(string key, float component, AxisRule rule)
    {
        if (!args.Contains(key))
            return component;
        float given = (float)args[key];
        switch (rule)
        {
            case AxisRule.Add:
                return component + given;
            case AxisRule.Multiply:
                return component * given;
            case AxisRule.AddTurns:
                return component + 360f * given;
            default:
                return given;
        }
    }

    bool FacesPath()
    {
        return args.Contains(FacePathKey) && (bool)args[FacePathKey];
    }

    // The end angles moved by whole turns so that easing runs the short way.
    static Vector3 ShortestTurn(Vector3 start, Vector3 end)
    {
        return new Vector3(CircularLerp(start.x, end.x, 1f), CircularLerp(start.y, end.y, 1f),
                           CircularLerp(start.z, end.z, 1f));
    }

    // ---- Spaces ------------------------------------------------------------------------------

    Vector3 ReadPosition(Transform own)
    {
        return isLocal ? own.localPosition : own.position;
    }

    void WritePosition(Transform own, Vector3 position)
    {
        if (isLocal)
            own.localPosition = position;
        else
            own.position = position;
    }

    Vector3 ReadAngles(Transform own)
    {
        return isLocal ? own.localEulerAngles : own.eulerAngles;
    }

    void WriteAngles(Transform own, Vector3 angles)
    {
        if (isLocal)
            own.localRotation = Quaternion.Euler(angles);
        else
            own.rotation = Quaternion.Euler(angles);
    }

    // A world point in the space this tween writes.
    Vector3 PointInWrittenSpace(Vector3 worldPoint)
    {
        Transform parent = isLocal ? transform.parent : null;
        return parent ? parent.InverseTransformPoint(worldPoint) : worldPoint;
    }

    // A world rotation's angles in the space this tween writes.
    Vector3 AnglesInWrittenSpace(Quaternion worldRotation)
    {
        Transform parent = isLocal ? transform.parent : null;
        return parent ? (Quaternion.Inverse(parent.rotation) * worldRotation).eulerAngles : worldRotation.eulerAngles;
    }

    // ---- Rigid bodies ------------------------------------------------------------------------

    // preStep and postStep hold world positions; the body makes the move.
    void HandPositionToBody(Transform own)
    {
        Rigidbody body = usePhysics ? rigidbody : null;
        if (!body)
            return;
        own.position = preStep;
        body.MovePosition(postStep);
    }

    // preStep and postStep hold world Euler angles; the body makes the turn.
    void HandRotationToBody(Transform own)
    {
        Rigidbody body = usePhysics ? rigidbody : null;
        if (!body)
            return;
        own.eulerAngles = preStep;
        body.MoveRotation(Quaternion.Euler(postStep));
    }

    // A move in the object's own space follows the orientation it had when
    // prepared, not the one a look target turns it to meanwhile. Answers
    // whether it turned the object, and the rotation to put back.
    bool FacePreparedOrientation(Transform own, Vector3 preparedAngles, out Quaternion turned)
    {
        turned = Quaternion.identity;
        if (!args.Contains(LookTargetKey))
            return false;
        turned = own.rotation;
        own.eulerAngles = preparedAngles;
        return true;
    }

    // ---- move to ----------------------------------------------------------------------------

    void PrepareMoveTo()
    {
        Transform own = transform;
        Vector3 start = ReadPosition(own);
        Vector3 end = start;
        if (args.Contains("position"))
        {
            object position = args["position"];
            if (position is Transform)
                end = PointInWrittenSpace(((Transform)position).position);
            else if (position is Vector3)
                end = (Vector3)position;
        }
        else
        {
            end = WithAxisKeys(end, AxisRule.Set);
        }
        vector3s = new Vector3[] { start, end, start };
        if (FacesPath())
            args[LookTargetKey] = end;
        TakeDurationFromSpeed(Vector3.Distance(start, end));
    }

    void ApplyMoveTo()
    {
        Transform own = transform;
        preStep = own.position;
        vector3s[CurrentSlot] = EaseVector3(vector3s[StartSlot], vector3s[EndSlot]);
        WritePosition(own, vector3s[CurrentSlot]);
        if (percentage == 1f)
            WritePosition(own, vector3s[EndSlot]);
        postStep = own.position;
        HandPositionToBody(own);
    }

    // ---- move along a path ------------------------------------------------------------------

    // The control points: the object's own position joined in front of the
    // path unless it stands on the first point already or jointopath is
    // false, the path points, and a reflected point at either end.
    void PreparePathMove()
    {
        Vector3[] supplied = SuppliedPathPoints(args[PathKey]);
        if (supplied.Length < 2)
        {
            Refuse("a path needs at least two points; it has " + supplied.Length + ".");
            return;
        }
        Vector3 position = ReadPosition(transform);
        bool join = position != supplied[0] && (!args.Contains("jointopath") || (bool)args["jointopath"]);
        int first = join ? 2 : 1;
        Vector3[] controls = new Vector3[supplied.Length + first + 1];
        if (join)
            controls[1] = position;
        Array.Copy(supplied, 0, controls, first, supplied.Length);
        CompleteControlPoints(controls);
        vector3s = controls;
        path = new TweenPathData(controls);
        // Measured over the control points, the reflected end segments included.
        if (args.Contains(SpeedKey))
            TakeDurationFromSpeed(MeasurePath(controls));
    }

    // A copy of a Vector3 array, or the positions of a Transform array (any
    // other value is a cast error).
    Vector3[] SuppliedPathPoints(object value)
    {
        Vector3[] points = value as Vector3[];
        if (points != null)
            return (Vector3[])points.Clone();
        Transform[] transforms = (Transform[])value;
        points = new Vector3[transforms.Length];
        for (int i = 0; i < transforms.Length; ++i)
            points[i] = PointInWrittenSpace(transforms[i].position);
        return points;
    }

    // No final snap: the object ends on the spline point of the curve's end value.
    void ApplyPathMove()
    {
        Transform own = transform;
        preStep = own.position;
        float t = easing(0f, 1f, percentage);
        WritePosition(own, path.PointAt(Mathf.Clamp(t, 0f, 1f)));
        if (FacesPath())
        {
            float lookAhead = args.Contains("lookahead") ? (float)args["lookahead"] : TweenDefaults.lookAhead;
            float ahead = easing(0f, 1f, Mathf.Min(1f, percentage + lookAhead));
            args[LookTargetKey] = path.PointAt(Mathf.Clamp(ahead, 0f, 1f));
        }
        postStep = own.position;
        HandPositionToBody(own);
    }

    // ---- move by / add: translations of the eased difference --------------------------------

    void PrepareMoveBy()
    {
        Transform own = transform;
        Vector3 start = own.position;
        Vector3 end = args.Contains(QuantityKey) ? start + (Vector3)args[QuantityKey] : WithAxisKeys(start, AxisRule.Add);
        vector3s = new Vector3[] { start, end, start, start, own.eulerAngles };
        if (FacesPath())
            args[LookTargetKey] = end;
        TakeDurationFromSpeed(Vector3.Distance(start, end));
    }

    // Moves by differences, so movement others give the object meanwhile stays.
    void ApplyMoveBy()
    {
        Transform own = transform;
        preStep = own.position;
        Quaternion turned;
        bool faced = FacePreparedOrientation(own, vector3s[StartOrientationSlot], out turned);
        vector3s[CurrentSlot] = EaseVector3(vector3s[StartSlot], vector3s[EndSlot]);
        own.Translate(vector3s[CurrentSlot] - vector3s[PreviousSlot], space);
        vector3s[PreviousSlot] = vector3s[CurrentSlot];
        if (faced)
            own.rotation = turned;
        postStep = own.position;
        HandPositionToBody(own);
    }

    // ---- scale ------------------------------------------------------------------------------

    void PrepareScaleTo()
    {
        Vector3 start = transform.localScale;
        Vector3 end = start;
        if (args.Contains("scale"))
        {
            object scale = args["scale"];
            if (scale is Transform)
                end = ((Transform)scale).localScale;
            else if (scale is Vector3)
                end = (Vector3)scale;
        }
        else
        {
            end = WithAxisKeys(end, AxisRule.Set);
        }
        PrepareScale(start, end);
    }

    void PrepareScaleBy()
    {
        Vector3 start = transform.localScale;
        PrepareScale(start, args.Contains(QuantityKey) ? Vector3.Scale(start, (Vector3)args[QuantityKey])
                                                       : WithAxisKeys(start, AxisRule.Multiply));
    }

    void PrepareScaleAdd()
    {
        Vector3 start = transform.localScale;
        PrepareScale(start, args.Contains(QuantityKey) ? start + (Vector3)args[QuantityKey]
                                                       : WithAxisKeys(start, AxisRule.Add));
    }

    void PrepareScale(Vector3 start, Vector3 end)
    {
        vector3s = new Vector3[] { start, end, start };
        TakeDurationFromSpeed(Vector3.Distance(start, end));
    }

    void ApplyScale()
    {
        Transform own = transform;
        vector3s[CurrentSlot] = EaseVector3(vector3s[StartSlot], vector3s[EndSlot]);
        own.localScale = vector3s[CurrentSlot];
        if (percentage == 1f)
            own.localScale = vector3s[EndSlot];
    }

    // ---- rotate to --------------------------------------------------------------------------

    void PrepareRotateTo()
    {
        Vector3 start = ReadAngles(transform);
        Vector3 end = start;
        if (args.Contains("rotation"))
        {
            object rotation = args["rotation"];
            if (rotation is Transform)
                end = AnglesInWrittenSpace(((Transform)rotation).rotation);
            else if (rotation is Vector3)
                end = (Vector3)rotation;
        }
        else
        {
            end = WithAxisKeys(end, AxisRule.Set);
        }
        end = ShortestTurn(start, end);
        vector3s = new Vector3[] { start, end, start };
        TakeDurationFromSpeed(Vector3.Distance(start, end));
    }

    void ApplyRotateTo()
    {
        Transform own = transform;
        preStep = own.eulerAngles;
        vector3s[CurrentSlot] = EaseVector3(vector3s[StartSlot], vector3s[EndSlot]);
        WriteAngles(own, vector3s[CurrentSlot]);
        if (percentage == 1f)
            WriteAngles(own, vector3s[EndSlot]);
        postStep = own.eulerAngles;
        HandRotationToBody(own);
    }

    // ---- rotate add / by: rotations by the eased difference ----------------------------------

    // No shortest turn: more than half a turn goes the long way, every turn of it.
    void PrepareRotateAdd()
    {
        PrepareRelativeRotation(AxisRule.Add, 1f);
    }

    // The quantity counts whole turns.
    void PrepareRotateBy()
    {
        PrepareRelativeRotation(AxisRule.AddTurns, 360f);
    }

    void PrepareRelativeRotation(AxisRule rule, float degreesPerUnit)
    {
        Vector3 start = transform.eulerAngles;
        Vector3 end = args.Contains(QuantityKey) ? start + (Vector3)args[QuantityKey] * degreesPerUnit
                                                 : WithAxisKeys(start, rule);
        vector3s = new Vector3[] { start, end, start, start };
        TakeDurationFromSpeed(Vector3.Distance(start, end));
    }

    void ApplyRotateBy()
    {
        Transform own = transform;
        preStep = own.eulerAngles;
        vector3s[CurrentSlot] = EaseVector3(vector3s[StartSlot], vector3s[EndSlot]);
        own.Rotate(vector3s[CurrentSlot] - vector3s[PreviousSlot], space);
        vector3s[PreviousSlot] = vector3s[CurrentSlot];
        postStep = own.eulerAngles;
        HandRotationToBody(own);
    }

    // ---- look -------------------------------------------------------------------------------

    // The end is the orientation LookAt gives; the object then turns back and
    // eases there. An axis key keeps only the turn about that axis.
    void PrepareLook()
    {
        if (!args.Contains(LookTargetKey))
        {
            Refuse("a look tween needs a looktarget.");
            return;
        }
        Transform own = transform;
        Vector3 start = ReadAngles(own);
        Quaternion before = own.rotation;
        Vector3 up = args.Contains("up") ? (Vector3)args["up"] : TweenDefaults.up;
        object target = args[LookTargetKey];
        if (target is Transform)
            own.LookAt((Transform)target, up);
        else if (target is Vector3)
            own.LookAt((Vector3)target, up);
        Vector3 end = ReadAngles(own);
        own.rotation = before;
        if (args.Contains("axis"))
            end = KeepOnlyAxis(start, end, (string)args["axis"]);
        end = ShortestTurn(start, end);
        vector3s = new Vector3[] { start, end, start };
        TakeDurationFromSpeed(Vector3.Distance(start, end));
    }

    static Vector3 KeepOnlyAxis(Vector3 start, Vector3 end, string axis)
    {
        switch (axis)
        {
            case "x":
                return new Vector3(end.x, start.y, start.z);
            case "y":
                return new Vector3(start.x, end.y, start.z);
            case "z":
                return new Vector3(start.x, start.y, end.z);
            default:
                return end;
        }
    }

    void ApplyLook()
    {
        vector3s[CurrentSlot] = EaseVector3(vector3s[StartSlot], vector3s[EndSlot]);
        WriteAngles(transform, vector3s[CurrentSlot]);
    }
}
