using KestromEngine;

// Shake and punch move an object around where it started. A shake puts the
// object back to its start every step and displaces it by a fresh random
// offset within a bound that shrinks linearly to nothing over the pass; a
// punch displaces it by a damped oscillation (PunchCurve) that is zero at
// both ends of the pass. Neither eases. The amount, per axis, is quantity,
// else the x, y and z keys over zero.
//
// The shakes and the scale punch set the property from the captured start,
// so they override other changes of it; the position and rotation punches
// move by the change since the last step, so other motion stays.
public partial class Tween
{
    // Slots of vector3s that the kinds share.
    const int ShakeStartSlot = 0;
    const int ShakeAmountSlot = 1;
    const int ShakeOffsetSlot = 2;
    const int ShakeStartAnglesSlot = 3;
    const int PunchAmountSlot = 0;
    const int PunchOffsetSlot = 1;
    const int PunchAppliedSlot = 2;
    const int PunchStartAnglesSlot = 3;
    const int PunchScaleStartSlot = 0;
    const int PunchScaleAmountSlot = 1;
    const int PunchScaleOffsetSlot = 2;

    Vector3 ReadAmount()
    {
        return args.Contains(QuantityKey) ? (Vector3)args[QuantityKey] : WithAxisKeys(Vector3.zero, AxisRule.Set);
    }

    // ---- Preparations ------------------------------------------------------------------------

    void PrepareShakePosition()
    {
        Transform own = transform;
        vector3s = new Vector3[] { own.position, ReadAmount(), Vector3.zero, own.eulerAngles };
    }

    void PrepareShakeScale()
    {
        vector3s = new Vector3[] { transform.localScale, ReadAmount(), Vector3.zero };
    }

    void PrepareShakeRotation()
    {
        vector3s = new Vector3[] { transform.eulerAngles, ReadAmount(), Vector3.zero };
    }

    void PreparePunchPosition()
    {
        vector3s = new Vector3[] { ReadAmount(), Vector3.zero, Vector3.zero, transform.eulerAngles };
    }

    void PreparePunchRotation()
    {
        vector3s = new Vector3[] { ReadAmount(), Vector3.zero, Vector3.zero };
    }

    void PreparePunchScale()
    {
        vector3s = new Vector3[] { transform.localScale, ReadAmount(), Vector3.zero };
    }

    // ---- Offsets -----------------------------------------------------------------------------

    // Drawn x, then y, then z, each within the amount times what is left of the pass.
    Vector3 ShakeOffset(Vector3 amount)
    {
        float left = 1f - percentage;
        float x = KestromEngine.Random.Range(-amount.x * left, amount.x * left);
        float y = KestromEngine.Random.Range(-amount.y * left, amount.y * left);
        float z = KestromEngine.Random.Range(-amount.z * left, amount.z * left);
        return new Vector3(x, y, z);
    }

    // A negative amount swings to the negative side first.
    Vector3 PunchOffset(Vector3 amount)
    {
        return new Vector3(PunchAxis(amount.x), PunchAxis(amount.y), PunchAxis(amount.z));
    }

    float PunchAxis(float amount)
    {
        if (amount > 0f)
            return PunchCurve(amount, percentage);
        if (amount < 0f)
            return -PunchCurve(Mathf.Abs(amount), percentage);
        return 0f;
    }

    // ---- Shake steps -------------------------------------------------------------------------

    void ApplyShakePosition()
    {
        Transform own = transform;
        preStep = own.position;
        Quaternion turned;
        bool faced = FacePreparedOrientation(own, vector3s[ShakeStartAnglesSlot], out turned);
        own.position = vector3s[ShakeStartSlot];
        vector3s[ShakeOffsetSlot] = ShakeOffset(vector3s[ShakeAmountSlot]);
        own.Translate(vector3s[ShakeOffsetSlot], space);
        if (faced)
            own.rotation = turned;
        postStep = own.position;
        HandPositionToBody(own);
    }

    void ApplyShakeRotation()
    {
        Transform own = transform;
        preStep = own.eulerAngles;
        own.eulerAngles = vector3s[ShakeStartSlot];
        vector3s[ShakeOffsetSlot] = ShakeOffset(vector3s[ShakeAmountSlot]);
        own.Rotate(vector3s[ShakeOffsetSlot], space);
        postStep = own.eulerAngles;
        HandRotationToBody(own);
    }

    void ApplyShakeScale()
    {
        vector3s[ShakeOffsetSlot] = ShakeOffset(vector3s[ShakeAmountSlot]);
        transform.localScale = vector3s[ShakeStartSlot] + vector3s[ShakeOffsetSlot];
    }

    // ---- Punch steps -------------------------------------------------------------------------

    void ApplyPunchPosition()
    {
        Transform own = transform;
        preStep = own.position;
        Quaternion turned;
        bool faced = FacePreparedOrientation(own, vector3s[PunchStartAnglesSlot], out turned);
        vector3s[PunchOffsetSlot] = PunchOffset(vector3s[PunchAmountSlot]);
        own.Translate(vector3s[PunchOffsetSlot] - vector3s[PunchAppliedSlot], space);
        vector3s[PunchAppliedSlot] = vector3s[PunchOffsetSlot];
        if (faced)
            own.rotation = turned;
        postStep = own.position;
        HandPositionToBody(own);
    }

    void ApplyPunchRotation()
    {
        Transform own = transform;
        preStep = own.eulerAngles;
        vector3s[PunchOffsetSlot] = PunchOffset(vector3s[PunchAmountSlot]);
        own.Rotate(vector3s[PunchOffsetSlot] - vector3s[PunchAppliedSlot], space);
        vector3s[PunchAppliedSlot] = vector3s[PunchOffsetSlot];
        postStep = own.eulerAngles;
        HandRotationToBody(own);
    }

    void ApplyPunchScale()
    {
        vector3s[PunchScaleOffsetSlot] = PunchOffset(vector3s[PunchScaleAmountSlot]);
        transform.localScale = vector3s[PunchScaleStartSlot] + vector3s[PunchScaleOffsetSlot];
    }
}
