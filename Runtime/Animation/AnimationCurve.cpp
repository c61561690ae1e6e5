/*
 * Stores keyframes in time order and evaluates them as cubic Hermite segments. Evaluation first
 * tries the cached segment; on a miss it finds the surrounding keys, turns them into four
 * polynomial coefficients and keeps these with the time span they cover. Changing keys or infinity
 * codes must therefore go through InvalidateCache, or old coefficients would go on answering.
 * Evaluation is const yet writes the caches and a shared counter without locking, so one curve
 * must not be sampled from two threads at once. The key array may refer to a resource image
 * instead of owning its memory, which is why edits in place call MakeKeysOwned first.
 */
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Math/FloatConversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Keys closer than this are evaluated as if this far apart.
const float kMinSegmentLength = 0.0001f;
// MoveKey's collision distance.
const float kKeyTimeEpsilon = 0.00001f;

// Counts every fill of a cache, constant stretches included; ping-pong evaluation outside the keys
// fills none and is not counted.
size_t s_SegmentComputations = 0;

// The float components of a value, for code that works per component.
template <class T>
constexpr int kComponents = int(sizeof(T) / sizeof(float));

// Valid only for types that are a packed run of floats, which float, Vector3f and Quaternionf are.
template <class T>
float* Components(T& value)
{
    return reinterpret_cast<float*>(&value);
}

template <class T>
const float* Components(const T& value)
{
    return reinterpret_cast<const float*>(&value);
}

// For a quaternion this is (0, 0, 0, 0), not the identity rotation; it serves as a zero slope or
// coefficient and as the value of an empty curve.
template <class T>
T ZeroValue()
{
    T value;
    std::fill(Components(value), Components(value) + kComponents<T>, 0.0f);
    return value;
}

// Quaternion segments step as a whole (a rotation with some components held
// would not be one); float and vector segments step per component.
template <class T>
constexpr bool kStepsAsAWhole = false;
template <>
constexpr bool kStepsAsAWhole<Quaternionf> = true;

// Codes other than repeat and ping-pong (a damaged file's) behave as clamp.
bool IsClampCode(int code)
{
    return code != kInternalRepeat && code != kInternalPingPong;
}

// Looks at the time alone, so keys with equal times are equivalent and a stable sort leaves them
// in their given order.
template <class Key>
bool KeyTimeLess(const Key& a, const Key& b)
{
    return a.time < b.time;
}

} // namespace

// ---- Wrap codes and helpers -------------------------------------------------

int WrapModeToInternalCode(int wrapMode)
{
    if (wrapMode == kWrapModeLoop)
        return kInternalRepeat;
    if (wrapMode == kWrapModePingPong)
        return kInternalPingPong;
    // Every other wrap mode ends up as clamp, so the conversion loses information.
    return kInternalClamp;
}

// Not an exact inverse of WrapModeToInternalCode: a default wrap mode becomes clamp there and
// comes back from here as clamp-forever.
int InternalCodeToWrapMode(int code)
{
    if (code == kInternalRepeat)
        return kWrapModeLoop;
    if (code == kInternalPingPong)
        return kWrapModePingPong;
    return kWrapModeClampForever;
}

// Using floor keeps the result in the period for negative times too: Repeat(-0.5, 2) is -0.5 - 2 *
// -1 = 1.5, where a truncating remainder would give -0.5. A zero length, as when all keys share
// one time, answers 0 instead of dividing by it.
float Repeat(float t, float length)
{
    if (length == 0.0f)
        return 0.0f;
    return t - length * std::floor(t / length);
}

double RepeatDouble(double t, double length)
{
    if (length == 0.0)
        return 0.0;
    return t - length * std::floor(t / length);
}

// Folds a period of twice the length: PingPong(3, 2) takes Repeat(3, 4) = 3 and returns 2 - |3 -
// 2| = 1, on the way back down.
float PingPong(float t, float length)
{
    return length - std::fabs(Repeat(t, length * 2.0f) - length);
}

// s runs from 0 at p0 to 1 at p1, and m0 and m1 are slopes already multiplied by the segment's
// length. At s = 0.5 the weights are 0.125, 0.5, -0.125 and 0.5, so flat tangents between 0 and 10
// give 5.
float HermiteInterpolate(float s, float p0, float m0, float m1, float p1)
{
    const float s2 = s * s;
    const float s3 = s2 * s;
    return (s3 - 2.0f * s2 + s) * m0 + (2.0f * s3 - 3.0f * s2 + 1.0f) * p0 + (s3 - s2) * m1 + (3.0f * s2 - 2.0f * s3) * p1;
}

size_t GetAnimationCurveSegmentComputations()
{
    return s_SegmentComputations;
}

// Zero slopes make the curve flat at the new key until they are set or recalculated.
template <class T>
KeyframeTpl<T>::KeyframeTpl(float inTime, const T& inValue)
    : time(inTime), value(inValue), inSlope(ZeroValue<T>()), outSlope(ZeroValue<T>())
{
}

template <class T>
template <class TransferFunction>
void KeyframeTpl<T>::Transfer(TransferFunction& transfer)
{
    TRANSFER(time);
    TRANSFER(value);
    TRANSFER(inSlope);
    TRANSFER(outSlope);
}

// ---- Curve ------------------------------------------------------------------

template <class T>
AnimationCurveTpl<T>::AnimationCurveTpl() : m_PreInfinity(kInternalClamp), m_PostInfinity(kInternalClamp)
{
}

// Both caches go together: each holds coefficients copied from the keys, and constant stretches
// that also depend on the infinity codes.
template <class T>
void AnimationCurveTpl<T>::InvalidateCache()
{
    m_Cache.Invalidate();
    m_ClampCache.Invalidate();
}

// Finds the keys on either side of time, trying the few segments near the last one used before a
// binary search, as successive samples tend to lie close together. The curve must have at least
// one key.
template <class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const AnimationCurveCache<T>& cache, float time, int& lhs,
                                                int& rhs) const
{
    const int count = int(m_Curve.size());
    const int last = count - 1;
    const int hint = cache.index;
    // The index may date from before keys were removed, so it is only used while it still names a
    // key.
    if (hint >= 0 && hint < count)
    {
        if (m_Curve[hint].time < time)
        {
            // Tries the hinted segment and the next two. The hinted key lies before time, so the
            // first later key beyond time closes the right segment: with hint 4 and a time between
            // keys 5 and 6, the second pass answers 5 and 6.
            for (int i = hint; i < hint + 3; ++i)
            {
                if (i + 1 < count && time < m_Curve[i + 1].time)
                {
                    lhs = i;
                    rhs = std::min(i + 1, last);
                    return;
                }
            }
        }
        else
        {
            // The same search backwards over up to three keys; the first one at or before time is
            // the left end.
            for (int i = hint; i > hint - 3; --i)
            {
                if (i >= 0 && time >= m_Curve[i].time)
                {
                    lhs = i;
                    rhs = std::min(i + 1, last);
                    return;
                }
            }
        }
    }
    const Key* keys = m_Curve.begin();
    // The count of keys at or before time. With keys at 0, 1 and 2, time 1 gives 2, hence the
    // segment from key 1 to key 2.
    const int atOrBefore = int(std::upper_bound(keys, keys + count, time,
                                                [](float t, const Key& key) { return t < key.time; }) -
                               keys);
    // Callers pass times at or after the first key; the clamp keeps a key
    // with a damaged time from ever reading key -1.
    lhs = std::max(atOrBefore - 1, 0);
    // At exactly the last key's time both indices name the last key, and the segment has no
    // length.
    rhs = std::min(atOrBefore, last);
}

// Rewrites the Hermite segment as a cubic in the time since the left key, unscaled. Values 0 and 4
// with flat slopes and dx = 2 give a = -1, b = 3, c = 0 and d = 0: 2 after one time unit and 4
// after two. timeOffset moves only the covered span, which lets a repeated period reuse the same
// coefficients.
template <class T>
void AnimationCurveTpl<T>::CalculateCacheData(AnimationCurveCache<T>& cache, int lhs, int rhs, float timeOffset) const
{
    ++s_SegmentComputations;
    const Key& left = m_Curve[lhs];
    const Key& right = m_Curve[rhs];
    cache.index = lhs;
    cache.time = left.time + timeOffset;
    cache.timeEnd = right.time + timeOffset;

    // The lower bound keeps the divisions below finite when two keys share a time; the cached span
    // still uses the real times.
    const float dx = std::max(right.time - left.time, kMinSegmentLength);
    const float* p0 = Components(left.value);
    const float* p1 = Components(right.value);
    const float* outSlope = Components(left.outSlope);
    const float* inSlope = Components(right.inSlope);
    float* a = Components(cache.coeff[0]);
    float* b = Components(cache.coeff[1]);
    float* c = Components(cache.coeff[2]);
    float* d = Components(cache.coeff[3]);

    bool wholeStep = false;
    if constexpr (kStepsAsAWhole<T>)
    {
        // One infinite component on either side makes the whole rotation hold the left key.
        for (int i = 0; i < kComponents<T>; ++i)
            wholeStep = wholeStep || outSlope[i] == kFloatInfinity || inSlope[i] == kFloatInfinity;
    }
    for (int i = 0; i < kComponents<T>; ++i)
    {
        const float m1 = outSlope[i];
        const float m2 = inSlope[i];
        // A stepped component keeps the left value up to the next key. It must bypass the
        // formulas, where an infinite slope would give infinite or NaN coefficients.
        if (wholeStep || m1 == kFloatInfinity || m2 == kFloatInfinity)
        {
            a[i] = b[i] = c[i] = 0.0f;
            d[i] = p0[i];
            continue;
        }
        const float dy = p1[i] - p0[i];
        const float length2 = dx * dx;
        a[i] = ((dx * m1 + dx * m2 - dy - dy) / length2) / dx;
        b[i] = (3.0f * dy - 2.0f * dx * m1 - dx * m2) / length2;
        c[i] = m1;
        d[i] = p0[i];
    }
}

// Describes a stretch of constant value as a cubic with only its last coefficient set, so cache
// hits need no special case for it.
template <class T>
void AnimationCurveTpl<T>::CacheConstant(AnimationCurveCache<T>& cache, float from, float to, const T& value) const
{
    ++s_SegmentComputations;
    cache.index = 0;
    cache.time = from;
    cache.timeEnd = to;
    cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = ZeroValue<T>();
    cache.coeff[3] = value;
}

// Evaluates as if both ends were clamped, whatever the infinity codes say. It has a cache of its
// own because m_Cache may hold a repeated period for the same times.
template <class T>
T AnimationCurveTpl<T>::EvaluateClampOutsideCache(float time) const
{
    if (m_Curve.empty())
        return ZeroValue<T>();
    const Key& first = m_Curve[0];
    const Key& last = m_Curve.back();
    // A non-finite time has no segment: +inf is past the end, NaN and -inf
    // answer the start. Nothing is cached for them.
    if (!std::isfinite(time))
        return time > 0.0f ? last.value : first.value;
    // Past the end one entry covers all later times. Before the start the entry begins 1000 before
    // the asked time, so its start remains finite.
    if (time > last.time)
        CacheConstant(m_ClampCache, last.time, kFloatInfinity, last.value);
    else if (time < first.time)
        CacheConstant(m_ClampCache, time - 1000.0f, first.time, first.value);
    else
    {
        int lhs, rhs;
        FindIndexForSampling(m_ClampCache, time, lhs, rhs);
        CalculateCacheData(m_ClampCache, lhs, rhs, 0.0f);
    }
    return m_ClampCache.Evaluate(time);
}

// Replaces an array that refers to foreign memory with a copy. Pointers into the old array are
// stale afterwards, so callers fetch them again.
template <class T>
void AnimationCurveTpl<T>::MakeKeysOwned()
{
    if (m_Curve.owns_data())
        return;
    KeyArray owned(m_Curve);
    m_Curve.swap(owned);
}

// Duplicate times are kept here, unlike in AddKey. The new array is complete before the swap, so
// keys may point into this curve; a count of 0 empties it.
template <class T>
void AnimationCurveTpl<T>::SetKeys(const Key* keys, size_t count)
{
    KeyArray replaced;
    replaced.assign(keys, keys + count);
    std::stable_sort(replaced.begin(), replaced.end(), &KeyTimeLess<Key>);
    m_Curve.swap(replaced);
    InvalidateCache();
}

// Returns the new key's index, or -1 when a key with exactly this time exists, in which case the
// keys stay as they were.
template <class T>
int AnimationCurveTpl<T>::AddKey(const Key& key)
{
    InvalidateCache();
    const Key* at = std::lower_bound(m_Curve.begin(), m_Curve.end(), key, &KeyTimeLess<Key>);
    if (at != m_Curve.end() && at->time == key.time)
        return -1;
    // Remembered as an index because both MakeKeysOwned and push_back can move the array.
    const size_t index = size_t(at - m_Curve.begin());
    const Key inserted = key;  // key may lie in the array about to grow
    MakeKeysOwned();
    // Only makes room; the slot is overwritten by the shift. Adding 2 to times 0, 1, 3 gives 0, 1,
    // 3, 2, then 0, 1, 3, 3 after the move, then 0, 1, 2, 3.
    m_Curve.push_back(inserted);
    Key* keys = m_Curve.begin();
    std::memmove(static_cast<void*>(keys + index + 1), keys + index, (m_Curve.size() - 1 - index) * sizeof(Key));
    keys[index] = inserted;
    return int(index);
}

// Removes the keys from first up to, but not including, last. Both are clamped, so a reversed
// range removes nothing. Removing 1 to 3 out of five keys moves two keys down and leaves three.
template <class T>
void AnimationCurveTpl<T>::RemoveKeys(int first, int last)
{
    const int count = int(m_Curve.size());
    first = std::clamp(first, 0, count);
    last = std::clamp(last, first, count);
    MakeKeysOwned();
    Key* keys = m_Curve.begin();
    std::memmove(static_cast<void*>(keys + first), keys + last, size_t(count - last) * sizeof(Key));
    m_Curve.resize_uninitialized(size_t(count - (last - first)));
    InvalidateCache();
}

// Returns the left key of the segment strictly inside the curve. Keys at 0, 1 and 2 give 1 for
// time 1.5, but 0 for time 1, as an exact hit belongs to the segment that ends there.
template <class T>
int AnimationCurveTpl<T>::FindIndex(float time) const
{
    const int count = int(m_Curve.size());
    // Written with negations so that a NaN time also answers -1. Passing this test implies at
    // least two keys, so count - 2 below is not negative.
    if (count == 0 || !(time > m_Curve[0].time) || !(time < m_Curve.back().time))
        return -1;
    const Key* keys = m_Curve.begin();
    const int firstNotBefore = int(std::lower_bound(keys, keys + count, time,
                                                    [](const Key& key, float t) { return key.time < t; }) -
                                   keys);
    return std::clamp(firstNotBefore - 1, 0, count - 2);
}

// Takes the key out and inserts it again, so its index can change; the new one is returned. index
// must name an existing key, since it is used before any check.
template <class T>
int AnimationCurveTpl<T>::MoveKey(int index, const Key& key)
{
    const float oldTime = m_Curve[index].time;
    // Copied before the removal, because key may refer to an element of this very array.
    Key moved = key;
    RemoveKeys(index, index + 1);

    const int count = int(m_Curve.size());
    const int around = FindIndex(moved.time);
    if (around >= 0)
    {
        auto collides = [&](int i) {
            const int clamped = std::min(i, count - 1);
            return std::fabs(m_Curve[clamped].time - moved.time) < kKeyTimeEpsilon;
        };
        // A new time too close to one of these keys is given up for the old one, while value and
        // slopes still change. With keys left at 0, 1 and 2, moving to 1.000005 collides with the
        // key at 1.
        if ((around > 0 && collides(around - 1)) || collides(around) || (around + 1 < count && collides(around + 1)) ||
            collides(count - 1))
            moved.time = oldTime;
    }
    else if (count > 0 && (moved.time == m_Curve[0].time || moved.time == m_Curve.back().time))
    {
        // Exactly onto the remaining first or last key: AddKey would refuse
        // the duplicate time and the key would be lost. It keeps its old time.
        moved.time = oldTime;
    }
    return AddKey(moved);
}

template <class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    // The inverted range of an empty curve leaves any minimum and maximum built from it unchanged.
    if (m_Curve.empty())
        return std::make_pair(kFloatInfinity, -kFloatInfinity);
    return std::make_pair(m_Curve[0].time, m_Curve.back().time);
}

template <class T>
void AnimationCurveTpl<T>::SetPreInfinity(int wrapMode)
{
    m_PreInfinity = WrapModeToInternalCode(wrapMode);
    InvalidateCache();
}

template <class T>
void AnimationCurveTpl<T>::SetPostInfinity(int wrapMode)
{
    m_PostInfinity = WrapModeToInternalCode(wrapMode);
    InvalidateCache();
}

// Takes internal codes as they are, unlike the two setters above, which take wrap modes. Unknown
// codes are accepted and evaluate as clamp.
template <class T>
void AnimationCurveTpl<T>::SetInfinityCodes(int preCode, int postCode)
{
    m_PreInfinity = preCode;
    m_PostInfinity = postCode;
    InvalidateCache();
}

template <class T>
template <class TransferFunction>
void AnimationCurveTpl<T>::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    // A file with a resource image keeps the keys there; the array then
    // refers to the image (see the header).
    if constexpr (std::is_same<TransferFunction, BinaryReadTransfer>::value)
        transfer.SetActiveResourceImage(kResourceImage);
    transfer.Transfer(m_Curve, "m_Curve", kHiddenMask);
    transfer.Transfer(m_PreInfinity, "m_PreInfinity", kHiddenMask);
    transfer.Transfer(m_PostInfinity, "m_PostInfinity", kHiddenMask);
    // The keys were just replaced, so coefficients cached before the read no longer apply.
    if (transfer.IsReading())
        InvalidateCache();
}

// ---- Float curve ------------------------------------------------------------

float AnimationCurve::WrapTime(float time) const
{
    // Both ends wrap relative to the first key. With keys from 1 to 3, time 3.5 becomes 1.5 under
    // repeat and 2.5 under ping-pong. There must be at least one key.
    const float first = m_Curve[0].time;
    const float last = m_Curve.back().time;
    if (time < first)
    {
        if (m_PreInfinity == kInternalPingPong)
            return first + PingPong(time - first, last - first);
        if (m_PreInfinity == kInternalRepeat)
            return first + Repeat(time - first, last - first);
        return first;
    }
    if (time > last)
    {
        if (m_PostInfinity == kInternalPingPong)
            return first + PingPong(time - first, last - first);
        if (m_PostInfinity == kInternalRepeat)
            return first + Repeat(time - first, last - first);
        return last;
    }
    return time;
}

float AnimationCurve::Evaluate(float time) const
{
    // The span is half open, so a time exactly on the next key misses and moves on to the next
    // segment.
    if (m_Cache.time <= time && time < m_Cache.timeEnd)
        return m_Cache.Evaluate(time);
    const int count = int(m_Curve.size());
    // A single key is a constant whatever the infinity codes are, and an empty curve answers 0.
    if (count < 2)
        return count == 1 ? m_Curve[0].value : 0.0f;

    const Key& first = m_Curve[0];
    const Key& last = m_Curve.back();
    // Handled before wrapping, where an infinite time would turn into NaN.
    if (!std::isfinite(time))
        return time > 0.0f ? last.value : first.value;
    // Includes the last key's own time, which the segment lookup below leaves out. Under repeat
    // that time falls through instead and wraps to the first key.
    if (time >= last.time && IsClampCode(m_PostInfinity))
    {
        CacheConstant(m_Cache, last.time, kFloatInfinity, last.value);
        return last.value;
    }
    if (time < first.time && IsClampCode(m_PreInfinity))
    {
        CacheConstant(m_Cache, time - 1000.0f, first.time, first.value);
        return first.value;
    }
    int lhs, rhs;
    if (time >= first.time && time < last.time)
    {
        FindIndexForSampling(m_Cache, time, lhs, rhs);
        CalculateCacheData(m_Cache, lhs, rhs, 0.0f);
        return m_Cache.Evaluate(time);
    }

    const int code = time < first.time ? m_PreInfinity : m_PostInfinity;
    if (code == kInternalRepeat)
    {
        // With keys at 0 and 2, time 5 maps to 1. The segment is then cached shifted by 5 - 1 = 4,
        // covering 4 to 6, so later samples in that period hit the cache.
        const float inPeriod = first.time + Repeat(time - first.time, last.time - first.time);
        FindIndexForSampling(m_Cache, inPeriod, lhs, rhs);
        CalculateCacheData(m_Cache, lhs, rhs, time - inPeriod);
        // The shifted period's ends are rounded: it must not reach into the
        // keys' own range, or a time there would be answered from it.
        if (time < first.time)
            m_Cache.timeEnd = std::min(m_Cache.timeEnd, first.time);
        else
            m_Cache.time = std::max(m_Cache.time, last.time);
        return m_Cache.Evaluate(time);
    }

    // Ping-pong runs the segment backwards every other period, which one
    // cached cubic cannot describe: evaluated directly, nothing cached.
    const float wrapped = WrapTime(time);
    FindIndexForSampling(m_Cache, wrapped, lhs, rhs);
    const Key& k = m_Curve[lhs];
    const Key& p = m_Curve[rhs];
    if (k.outSlope == kFloatInfinity || p.inSlope == kFloatInfinity)
        return k.value;
    const float dx = p.time - k.time;
    float s = 0.0f, m0 = 0.0f, m1 = 0.0f;
    // A segment without length keeps s at 0 and so answers the left key's value. Otherwise the
    // slopes are scaled by dx, as HermiteInterpolate works on a 0 to 1 parameter.
    if (dx != 0.0f)
    {
        s = (wrapped - k.time) / dx;
        m0 = dx * k.outSlope;
        m1 = dx * p.inSlope;
    }
    return HermiteInterpolate(s, k.value, m0, m1, p.value);
}

// An end key takes the slope to its only neighbour, an inner key a weighted mean of both sides.
// bias 0 weighs them equally, 1 uses only the incoming side and -1 only the outgoing. Values 0, 2,
// 2 at times 0, 1, 2 give the middle key (2 + 0) / 2 = 1. Fewer than two keys or a bad index
// change nothing.
void AnimationCurve::RecalculateSplineSlope(int index, float bias)
{
    const int count = int(m_Curve.size());
    if (count < 2 || index < 0 || index >= count)
        return;
    MakeKeysOwned();
    Key* keys = m_Curve.begin();
    float slope;
    if (index == 0)
        slope = (keys[1].value - keys[0].value) / (keys[1].time - keys[0].time);
    else if (index == count - 1)
        slope = (keys[index].value - keys[index - 1].value) / (keys[index].time - keys[index - 1].time);
    else
    {
        // Nearly coincident neighbours contribute a slope of 0 instead of a huge one.
        auto safeDivide = [](float x, float y) { return std::fabs(y) > kKeyTimeEpsilon ? x / y : 0.0f; };
        const float slopeIn = safeDivide(keys[index].value - keys[index - 1].value, keys[index].time - keys[index - 1].time);
        const float slopeOut = safeDivide(keys[index + 1].value - keys[index].value, keys[index + 1].time - keys[index].time);
        slope = slopeIn * (1.0f + bias) * 0.5f + slopeOut * (1.0f - bias) * 0.5f;
    }
    // Equal slopes on both sides make the curve pass smoothly through the key; a step set there
    // before is lost.
    keys[index].inSlope = slope;
    keys[index].outSlope = slope;
    InvalidateCache();
}

int AnimationCurve::AddKeySmoothed(float time, float value)
{
    const int index = AddKey(Keyframe(time, value));
    if (index < 0)
        return -1;
    // The neighbours' slopes depend on the key just inserted, so they are recalculated as well.
    // Each slope uses only times and values, so the order of the three calls does not matter.
    if (index > 0)
        RecalculateSplineSlope(index - 1, 0.0f);
    RecalculateSplineSlope(index, 0.0f);
    if (index + 1 < GetKeyCount())
        RecalculateSplineSlope(index + 1, 0.0f);
    return index;
}

#define INSTANTIATE_CURVE(T)                  \
    template struct KeyframeTpl<T>;          \
    template class AnimationCurveTpl<T>;      \
    INSTANTIATE_TEMPLATE_TRANSFER(KeyframeTpl<T>) \
    INSTANTIATE_TEMPLATE_TRANSFER(AnimationCurveTpl<T>)

// The member definitions are in this source file, so a curve of another value type needs its own
// line here to link.
INSTANTIATE_CURVE(float)
INSTANTIATE_CURVE(Vector3f)
INSTANTIATE_CURVE(Quaternionf)
