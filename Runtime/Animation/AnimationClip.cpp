/*
 * Holds the curves and events of an animation, mends them after loading and converts rotation
 * curves between plain keys and the packed file form. Transfer fills the members, then
 * AwakeFromLoad repairs keys and events and ends in ClipWasModified, which resets the cached time
 * range and passes the users list to the process-wide callback. GetRange, AddEvent and
 * AddRuntimeEvent rely on m_Events being sorted by time, which the mending establishes and both
 * insertions preserve. The curve and event getters hand out mutable references, so code that edits
 * through them has to call ClipWasModified itself, or GetRange keeps answering from the old cache.
 */
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Math/FloatConversion.h"

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// An inverted range that does two jobs: it marks the cache as not computed, and it is the neutral
// start for widening, since min with +inf and max with -inf yield the other operand.
const std::pair<float, float> kRangeToCompute(kFloatInfinity, -kFloatInfinity);

AnimationClip::ClipChangeCallback* s_ClipChangeCallback = nullptr;

} // namespace

void AnimationClip::SetClipChangeCallback(ClipChangeCallback* callback)
{
    s_ClipChangeCallback = callback;
}

AnimationClip::ClipChangeCallback* AnimationClip::GetClipChangeCallback()
{
    return s_ClipChangeCallback;
}

// The cached range starts as (0, 0), not as the marker, so GetRange answers (0, 0) until the first
// ClipWasModified resets it.
AnimationClip::AnimationClip(BaseAllocator* allocator, ObjectCreationMode mode)
    : NamedObject(allocator, mode),
      m_SampleRate(60.0f),
      m_Compressed(false),
      m_WrapMode(kWrapModeDefault),
      m_CachedRange(0.0f, 0.0f)
{
}

AnimationClip::~AnimationClip()
{
    // The users drop the clip while it is still whole.
    if (s_ClipChangeCallback != nullptr)
        s_ClipChangeCallback(nullptr, m_Users);
    m_Users.clear();
}

void AnimationClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Mending walks every key and event, so it is done only when this mode bit is set; other wake
    // modes go straight to the notification.
    if ((mode & kAwakeFromMainThreadLoad) != 0)
    {
        MendStoredCurves();
        MendStoredEvents();
    }
    // Comes last because the callback may ask for the range or read the curves, which must be
    // mended by then.
    ClipWasModified();
}

void AnimationClip::ClipWasModified()
{
    // Reset before the callback runs, so a user that calls GetRange from inside it gets a fresh
    // range.
    m_CachedRange = kRangeToCompute;
    if (s_ClipChangeCallback != nullptr)
        s_ClipChangeCallback(this, m_Users);
}

void AnimationClip::AddEvent(const AnimationEvent& event)
{
    // With events at 1, 2, 2 and 3, a new event at 2 lands at index 1, ahead of both equal ones.
    // The binary search needs the list in time order.
    Events::iterator at = std::lower_bound(m_Events.begin(), m_Events.end(), event.time,
                                           [](const AnimationEvent& e, float time) { return e.time < time; });
    m_Events.insert(at, event);
    ClipWasModified();
}

void AnimationClip::AddRuntimeEvent(const AnimationEvent& event)
{
    // The same events at 1, 2, 2 and 3 give index 3 here, behind both equal ones.
    Events::iterator at = std::upper_bound(m_Events.begin(), m_Events.end(), event.time,
                                           [](float time, const AnimationEvent& e) { return time < e.time; });
    m_Events.insert(at, event);
    ClipWasModified();
}

namespace
{

// Works on all curve vectors of the clip, since their entries share a member named curve. The
// range is only ever widened, so the calls can follow each other in any order.
template <class Curves>
void WidenRange(const Curves& curves, std::pair<float, float>& range)
{
    for (const auto& entry : curves)
    {
        // An empty curve reports (+inf, -inf), which min and max would ignore anyway; the skip
        // saves the work.
        if (entry.curve.GetKeyCount() == 0)
            continue;
        const std::pair<float, float> curveRange = entry.curve.GetRange();
        range.first = std::min(range.first, curveRange.first);
        range.second = std::max(range.second, curveRange.second);
    }
}

} // namespace

// The result is the union of all curve ranges and the event times: curves over 0.5 to 2 with a
// last event at 3 give (0.5, 3). It is computed once and kept until ClipWasModified.
std::pair<float, float> AnimationClip::GetRange()
{
    if (m_CachedRange != kRangeToCompute)
        return m_CachedRange;
    std::pair<float, float> range = kRangeToCompute;
    WidenRange(m_RotationCurves, range);
    WidenRange(m_PositionCurves, range);
    WidenRange(m_ScaleCurves, range);
    WidenRange(m_FloatCurves, range);
    // The first and last event bound all the others because the list is sorted by time.
    if (!m_Events.empty())
    {
        range.first = std::min(range.first, m_Events.front().time);
        range.second = std::max(range.second, m_Events.back().time);
    }
    // Still the marker means that no key and no event contributed. The replacement (0, 1) is
    // cached too, so an empty clip is not scanned again on each call.
    if (range == kRangeToCompute)
        range = std::make_pair(0.0f, 1.0f);
    m_CachedRange = range;
    return range;
}

// ---- Checks of a read clip ----------------------------------------------------------------

namespace
{

// Passes the clip's instance ID along so that the log entry is tied to the object; mode selects
// the severity.
void LogClipProblem(const AnimationClip& clip, const std::string& message, int mode)
{
    LogAssertMessageString(message, 0, __FILE__, __LINE__, mode, clip.GetInstanceID());
}

// Reads the value as a plain run of floats, so T must consist of float members only, as float,
// Vector3f and Quaternionf do here.
template <class T>
bool AllFinite(const T& value)
{
    const float* components = reinterpret_cast<const float*>(&value);
    for (size_t i = 0; i < sizeof(T) / sizeof(float); ++i)
        if (!std::isfinite(components[i]))
            return false;
    return true;
}

// +inf marks a stepped segment; NaN and -inf mean nothing.
template <class T>
bool UsableSlope(const T& slope)
{
    const float* components = reinterpret_cast<const float*>(&slope);
    for (size_t i = 0; i < sizeof(T) / sizeof(float); ++i)
        if (std::isnan(components[i]) || components[i] == -kFloatInfinity)
            return false;
    return true;
}

// Why the keys cannot be evaluated, or null.
template <class T>
const char* DamageOfKeys(const AnimationCurveTpl<T>& curve)
{
    for (const KeyframeTpl<T>& key : curve.GetKeys())
    {
        // Infinite times are refused along with NaN: segment lengths and value differences
        // computed from them would not be finite.
        if (!std::isfinite(key.time) || !AllFinite(key.value))
            return "a key whose time or value is not finite";
        if (!UsableSlope(key.inSlope) || !UsableSlope(key.outSlope))
            return "a key with a NaN or negative infinite slope";
    }
    return nullptr;
}

// Equal neighbouring times pass: 0, 1, 1, 2 counts as ascending, while 0, 2, 1 does not.
template <class T>
bool KeysAscend(const AnimationCurveTpl<T>& curve)
{
    const auto& keys = curve.GetKeys();
    for (size_t i = 1; i < keys.size(); ++i)
        if (keys[i].time < keys[i - 1].time)
            return false;
    return true;
}

// Damage is looked for before order, because a NaN time compares false with everything and would
// slip through the order check. A damaged curve loses all its keys rather than just the bad ones,
// but keeps its entry in the clip.
template <class T>
void MendCurve(const AnimationClip& clip, const std::string& path, const char* attribute, AnimationCurveTpl<T>& curve)
{
    const char* damage = DamageOfKeys(curve);
    if (damage != nullptr)
    {
        LogClipProblem(clip,
                       FormatString("Animation clip \"%s\": the curve of \"%s\" at path \"%s\" has %s; the curve is emptied.",
                                    clip.GetName(), attribute, path.c_str(), damage),
                       kLogModeError);
        curve.SetKeys(nullptr, 0);
        return;
    }
    if (!KeysAscend(curve))
    {
        LogClipProblem(clip,
                       FormatString("Animation clip \"%s\": the keys of \"%s\" at path \"%s\" are not in time order; they are sorted.",
                                    clip.GetName(), attribute, path.c_str()),
                       kLogScriptingWarning);
        // SetKeys copies the keys into a new array and sorts that before replacing the old one, so
        // the curve's own keys can be its input.
        curve.SetKeys(curve.GetKeys().begin(), curve.GetKeys().size());
    }
}

template <class Curves>
void MendCurves(const AnimationClip& clip, const char* attribute, Curves& curves)
{
    for (auto& entry : curves)
        MendCurve(clip, entry.path, attribute, entry.curve);
}

} // namespace

void AnimationClip::MendStoredCurves()
{
    MendCurves(*this, "m_LocalRotation", m_RotationCurves);
    MendCurves(*this, "m_LocalPosition", m_PositionCurves);
    MendCurves(*this, "m_LocalScale", m_ScaleCurves);
    // Float curves carry their own attribute name, so they are mended one by one instead of
    // through MendCurves, which reports one fixed name for the whole vector.
    for (FloatCurve& entry : m_FloatCurves)
        MendCurve(*this, entry.path, entry.attribute.c_str(), entry.curve);
}

void AnimationClip::MendStoredEvents()
{
    const size_t before = m_Events.size();
    // NaN times have to go before the sort: they compare false both ways, which breaks the
    // ordering std::stable_sort requires.
    m_Events.erase(std::remove_if(m_Events.begin(), m_Events.end(),
                                  [](const AnimationEvent& event) { return std::isnan(event.time); }),
                   m_Events.end());
    if (m_Events.size() != before)
        LogClipProblem(*this,
                       FormatString("Animation clip \"%s\": %zu events without a time are dropped.", GetName(),
                                    before - m_Events.size()),
                       kLogModeError);
    // Stable, so events with equal times keep their stored order.
    std::stable_sort(m_Events.begin(), m_Events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
}

// ---- Compressed rotation curves ---------------------------------------------------------------

namespace
{

::QuaternionCurve ToCompressionRecord(const AnimationClip::QuaternionCurve& source)
{
    ::QuaternionCurve record;
    record.path = source.path;
    // These are the curve's internal codes, not wrap modes; FromCompressionRecord puts them back
    // with SetInfinityCodes, without any mapping.
    record.preInfinity = source.curve.GetPreInfinityCode();
    record.postInfinity = source.curve.GetPostInfinityCode();
    record.keys.reserve(source.curve.GetKeyCount());
    for (const KeyframeTpl<Quaternionf>& key : source.curve.GetKeys())
        record.keys.push_back(QuaternionKeyframe{key.time, key.value, key.inSlope, key.outSlope});
    return record;
}

AnimationClip::QuaternionCurve FromCompressionRecord(const ::QuaternionCurve& record)
{
    AnimationClip::QuaternionCurve curve;
    curve.path = record.path;
    std::vector<KeyframeTpl<Quaternionf>> keys;
    keys.reserve(record.keys.size());
    for (const QuaternionKeyframe& key : record.keys)
    {
        KeyframeTpl<Quaternionf> copy;
        copy.time = key.time;
        copy.value = key.value;
        copy.inSlope = key.inSlope;
        copy.outSlope = key.outSlope;
        keys.push_back(copy);
    }
    // SetKeys also sorts, so unpacked times that are out of order still give an ascending curve.
    curve.curve.SetKeys(keys.data(), keys.size());
    curve.curve.SetInfinityCodes(record.preInfinity, record.postInfinity);
    return curve;
}

// The counts that must agree before anything is sized from them: one value
// per time, at least four slopes per key. Bit sizes and data lengths are
// checked by the unpacking.
bool CountsAgree(const CompressedAnimationCurve& compressed)
{
    // Held in 64 bits so that the multiplication by four cannot wrap: a count of 1073741825 would
    // become 4 in 32 bits. Ten keys need exactly ten values and at least forty slopes.
    const uint64_t keyCount = compressed.m_Times.m_NumItems;
    return compressed.m_Values.m_NumItems == keyCount && compressed.m_Slopes.m_NumItems >= keyCount * 4 &&
           compressed.m_Values.IsConsistent();
}

} // namespace

// Only the binary reader and writer can use the packed form, and only for serialized files. The
// answer depends on m_Compressed, which Transfer therefore moves before the rotation curves.
template <class TransferFunction>
bool AnimationClip::UsesCompressedForm(TransferFunction& transfer) const
{
    if constexpr (std::is_same<TransferFunction, BinaryReadTransfer>::value ||
                  std::is_same<TransferFunction, BinaryWriteTransfer>::value)
        return m_Compressed && (transfer.GetFlags() & kReadWriteFromSerializedFile) != 0;
    else
        return false;
}

template <class TransferFunction>
void AnimationClip::TransferRotationCurves(TransferFunction& transfer)
{
    if (!UsesCompressedForm(transfer))
    {
        transfer.Transfer(m_RotationCurves, "m_RotationCurves");
        // The packed array is transferred even when unused, so both forms have the same two fields
        // in the same order. Anything read into it here is discarded.
        std::vector<CompressedAnimationCurve> none;
        transfer.Transfer(none, "m_CompressedRotationCurves");
        return;
    }

    // Written empty in the packed form; when reading, its content is ignored and the rotation
    // curves are rebuilt from the packed array.
    QuaternionCurves plain;
    transfer.Transfer(plain, "m_RotationCurves");
    std::vector<CompressedAnimationCurve> compressed;
    if (transfer.IsWriting())
    {
        bool negativeTimeReported = false;
        compressed.resize(m_RotationCurves.size());
        for (size_t i = 0; i < m_RotationCurves.size(); ++i)
        {
            const AnimationCurveQuat& curve = m_RotationCurves[i].curve;
            // Keys are in time order, so the first one tells whether any time is negative. The
            // small tolerance lets rounding noise around zero pass, and the flag limits the
            // message to one per clip.
            if (!negativeTimeReported && curve.GetKeyCount() > 0 && curve.GetKey(0).time < -0.00001f)
            {
                negativeTimeReported = true;
                LogAssertMessageString(
                    FormatString("Animation Clip %s contains negative time keys. This may cause your animation to look "
                                 "wrong, as negative time keys are not supported in compressed animation clips!",
                                 GetName()),
                    0, __FILE__, __LINE__, kLogInfo, GetInstanceID());
            }
            compressed[i].CompressQuatCurve(ToCompressionRecord(m_RotationCurves[i]));
        }
    }
    transfer.Transfer(compressed, "m_CompressedRotationCurves");
    if (!transfer.IsReading())
        return;

    // Rebuilt from nothing, since each good entry is appended; a rejected one leaves no gap, so
    // the clip can end up with fewer curves than were stored.
    m_RotationCurves.clear();
    m_RotationCurves.reserve(compressed.size());
    for (const CompressedAnimationCurve& entry : compressed)
    {
        ::QuaternionCurve record;
        // The count check has to come first, as unpacking sizes its arrays from those counts.
        if (!CountsAgree(entry) || !entry.DecompressQuatCurve(record))
        {
            LogClipProblem(*this,
                           FormatString("Animation clip \"%s\": the compressed rotation curve at path \"%s\" is "
                                        "damaged; the curve is dropped.",
                                        GetName(), entry.m_Path.c_str()),
                           kLogModeError);
            continue;
        }
        m_RotationCurves.push_back(FromCompressionRecord(record));
    }
}

// The order of these calls is the order of the fields in the binary data, so moving one changes
// the format.
template <class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Compressed, "m_Compressed", kNotEditableMask);
    // Pads after the single bool so that the following data starts on an aligned position.
    transfer.Align();
    TransferRotationCurves(transfer);
    TRANSFER(m_PositionCurves);
    TRANSFER(m_ScaleCurves);
    TRANSFER(m_FloatCurves);
    TRANSFER(m_SampleRate);
    TRANSFER(m_WrapMode);
    TRANSFER(m_Bounds);
    TRANSFER(m_Events);
}

IMPLEMENT_OBJECT_SERIALIZE(AnimationClip)

template <class TransferFunction>
void AnimationClip::QuaternionCurve::Transfer(TransferFunction& transfer)
{
    // The hash member is left out here and in the other curve types: it is derived data, not part
    // of the stored clip.
    TRANSFER(curve);
    TRANSFER(path);
}

template <class TransferFunction>
void AnimationClip::Vector3Curve::Transfer(TransferFunction& transfer)
{
    TRANSFER(curve);
    TRANSFER(path);
}

template <class TransferFunction>
void AnimationClip::FloatCurve::Transfer(TransferFunction& transfer)
{
    TRANSFER(curve);
    TRANSFER(attribute);
    TRANSFER(path);
    TRANSFER(classID);
    // The script class lives above this subsystem; only its type name is needed here.
    transfer.TransferWithTypeName(script, "script", "PPtr<MonoScript>");
}

template <class TransferFunction>
void AnimationEvent::Transfer(TransferFunction& transfer)
{
    // firingState is not transferred; it points at a live state and has meaning only during
    // delivery.
    TRANSFER(time);
    TRANSFER(functionName);
    TRANSFER(data);
    TRANSFER(objectReferenceParameter);
    TRANSFER(floatParameter);
    TRANSFER(intParameter);
    TRANSFER(messageOptions);
}

// The template bodies are in this source file, so the transfer code has to be instantiated here
// for other files to link against it.
INSTANTIATE_TEMPLATE_TRANSFER(AnimationClip::QuaternionCurve)
INSTANTIATE_TEMPLATE_TRANSFER(AnimationClip::Vector3Curve)
INSTANTIATE_TEMPLATE_TRANSFER(AnimationClip::FloatCurve)
INSTANTIATE_TEMPLATE_TRANSFER(AnimationEvent)
