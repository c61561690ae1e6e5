#pragma once
// AnimationCurve: keys in ascending time, evaluated between keys by a cubic
// Hermite segment, with a rule for times before the first and after the last
// key. One template over float (scripts, audio distance curves, clip property
// curves), Vector3f (clip position and scale) and Quaternionf (clip rotation).
//
// Each curve keeps two segment caches: the interval of the last segment
// computed with its cubic coefficients, and the left key as the hint for the
// next search. Nearby times cost one interval test and one cubic; the plain
// and the clamped evaluation keep separate caches so they never evict each
// other. Any change of keys or wrap codes empties both.
//
// Wrap codes stored in m_PreInfinity / m_PostInfinity (and on disk): 0
// ping-pong, 1 repeat, 2 clamp. The engine-wide wrap modes (0 default, 1
// once, 2 loop, 4 ping-pong, 8 clamp forever) map onto them only through
// SetPreInfinity / SetPostInfinity and back through the getters, so "once"
// reads back as "clamp forever".
//
// The key array may refer to bytes of a file's resource image after a read;
// it never frees them and copies them to the heap before its first change.
//
// Evaluation writes the caches: one curve is evaluated from one thread.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/dynamic_array.h"

#include <cstddef>
#include <limits>
#include <utility>

enum WrapMode
{
    kWrapModeDefault = 0,
    kWrapModeOnce = 1,
    kWrapModeLoop = 2,
    kWrapModePingPong = 4,
    kWrapModeClampForever = 8,
};

enum InternalWrapCode
{
    kInternalPingPong = 0,
    kInternalRepeat = 1,
    kInternalClamp = 2,
};

int WrapModeToInternalCode(int wrapMode);
int InternalCodeToWrapMode(int code);

// t - length * floor(t / length); 0 for a length of 0, where the division
// would make every later time NaN.
float Repeat(float t, float length);
double RepeatDouble(double t, double length);
// length - |Repeat(t, 2 * length) - length|.
float PingPong(float t, float length);

template <class T>
struct KeyframeTpl
{
    DECLARE_SERIALIZE_PLAIN_MEMORY(Keyframe)

    KeyframeTpl() = default;
    // Both slopes 0.
    KeyframeTpl(float inTime, const T& inValue);

    float time;
    T value;
    T inSlope;
    T outSlope;
};

typedef KeyframeTpl<float> Keyframe;

// The streamed reader copies whole key blocks, so a key's memory must be
// exactly its stored form on every platform.
static_assert(sizeof(KeyframeTpl<float>) == 16, "float keys are 16 bytes on disk");
static_assert(sizeof(KeyframeTpl<Vector3f>) == 40, "Vector3f keys are 40 bytes on disk");
static_assert(sizeof(KeyframeTpl<Quaternionf>) == 52, "Quaternionf keys are 52 bytes on disk");

template <class T>
struct AnimationCurveCache
{
    // The empty cache: no time lies in [+inf, +inf).
    void Invalidate()
    {
        index = 0;
        time = std::numeric_limits<float>::infinity();
        timeEnd = std::numeric_limits<float>::infinity();
    }

    int index = 0;
    float time = std::numeric_limits<float>::infinity();
    float timeEnd = std::numeric_limits<float>::infinity();
    // value = d + u*(c + u*(b + u*a)) with u = t - time.
    T coeff[4];

    // The cubic at t, per float component. Inline: a caller that evaluates
    // near where it did last time mostly ends here.
    T Evaluate(float t) const
    {
        const float u = t - time;
        T value;
        const float* a = reinterpret_cast<const float*>(&coeff[0]);
        const float* b = reinterpret_cast<const float*>(&coeff[1]);
        const float* c = reinterpret_cast<const float*>(&coeff[2]);
        const float* d = reinterpret_cast<const float*>(&coeff[3]);
        float* out = reinterpret_cast<float*>(&value);
        for (size_t i = 0; i < sizeof(T) / sizeof(float); ++i)
            out[i] = d[i] + u * (c[i] + u * (b[i] + u * a[i]));
        return value;
    }
};

// Segment computations of every curve since start; tests see cache hits as
// evaluations that do not raise it.
size_t GetAnimationCurveSegmentComputations();

template <class T>
class AnimationCurveTpl
{
public:
    DECLARE_SERIALIZE(AnimationCurve)

    typedef KeyframeTpl<T> Key;
    typedef dynamic_array<Key> KeyArray;

    AnimationCurveTpl();

    // ---- Evaluation ---------------------------------------------------------
    // Clamped on both sides whatever the wrap codes say. A curve with no
    // keys answers the zero value.
    T EvaluateClamp(float time) const
    {
        if (m_ClampCache.time <= time && time < m_ClampCache.timeEnd)
            return m_ClampCache.Evaluate(time);
        return EvaluateClampOutsideCache(time);
    }
    void InvalidateCache();

    // ---- Keys ---------------------------------------------------------------
    int GetKeyCount() const { return int(m_Curve.size()); }
    const Key& GetKey(int index) const { return m_Curve[index]; }
    const KeyArray& GetKeys() const { return m_Curve; }
    // Replaces every key; the keys are sorted by time (stable).
    void SetKeys(const Key* keys, size_t count);
    // Index of the inserted key, or -1 (curve unchanged) when a key has exactly this time.
    int AddKey(const Key& key);
    // Replaces key index, keeping the keys sorted; the new index or -1.
    // A time that collides with a remaining key keeps the key's old time.
    int MoveKey(int index, const Key& key);
    // Erases keys [first, last).
    void RemoveKeys(int first, int last);
    // Left key of the segment holding time; -1 unless first < time < last.
    int FindIndex(float time) const;
    // (first key time, last key time); (+inf, -inf) for no keys.
    std::pair<float, float> GetRange() const;
    bool IsValid() const { return m_Curve.size() >= 2; }

    void SetPreInfinity(int wrapMode);
    void SetPostInfinity(int wrapMode);
    int GetPreInfinity() const { return InternalCodeToWrapMode(m_PreInfinity); }
    int GetPostInfinity() const { return InternalCodeToWrapMode(m_PostInfinity); }
    int GetPreInfinityCode() const { return m_PreInfinity; }
    int GetPostInfinityCode() const { return m_PostInfinity; }
    // Codes as stored; values outside 0..2 are kept and behave as clamp.
    void SetInfinityCodes(int preCode, int postCode);

    // Whether the key array refers to memory it does not own (a resource image).
    bool RefersToExternalKeys() const { return !m_Curve.owns_data(); }

protected:
    // The cubic of keys lhs..rhs into the cache, its interval shifted by timeOffset.
    void CalculateCacheData(AnimationCurveCache<T>& cache, int lhs, int rhs, float timeOffset) const;
    void FindIndexForSampling(const AnimationCurveCache<T>& cache, float time, int& lhs, int& rhs) const;
    void CacheConstant(AnimationCurveCache<T>& cache, float from, float to, const T& value) const;
    // EvaluateClamp for a time outside the cached segment: caches its segment.
    T EvaluateClampOutsideCache(float time) const;
    // Copies resource-image keys to the heap before they are changed.
    void MakeKeysOwned();

    mutable AnimationCurveCache<T> m_Cache;
    mutable AnimationCurveCache<T> m_ClampCache;
    KeyArray m_Curve;
    int m_PreInfinity;
    int m_PostInfinity;
};

// The float curve adds what scripts and audio use: evaluation with the wrap
// codes, smoothed keys and tangent smoothing.
class AnimationCurve : public AnimationCurveTpl<float>
{
public:
    float Evaluate(float time) const;
    // The key, then smoothed tangents for it and its neighbours; index or -1.
    int AddKeySmoothed(float time, float value);
    // Both tangents of key index from its neighbours; bias -1..1 leans to the left or right segment.
    void RecalculateSplineSlope(int index, float bias);
    // time mapped into the keys' range by the wrap codes.
    float WrapTime(float time) const;
};

typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;

float HermiteInterpolate(float s, float p0, float m0, float m1, float p1);
