#pragma once
// AnimationClip (74): one animation. Rotation, position and scale curves
// addressed by transform path, float curves addressed by path, component
// class and property, and a time-sorted list of events.
//
// The states that play a clip link themselves into its users list; when the
// clip changes (it woke, an event was added) or goes away, the process-wide
// clip-change callback hears it with the list. The Animation class installs
// AnimationState::OnClipChanged there as it starts; until something is
// installed nobody is told (and states must not outlive their clip).
//
// Rotation curves may be stored compressed (m_Compressed). As with meshes,
// the quantised form exists only in serialized files: the text sources of
// the data tool and copies in memory keep plain keys, the file writer packs
// them through the mesh storage's CompressedAnimationCurve.
//
// Stored clips are untrusted. Waking one keeps every curve's key times
// finite and ascending and its values and slopes usable, drops events with
// a NaN time and sorts the rest (see AwakeFromLoad).

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/LinkedList.h"

#include <string>
#include <utility>
#include <vector>

class AnimationState;

struct AnimationEvent
{
    DECLARE_SERIALIZE(AnimationEvent)

    float time = 0.0f;
    std::string functionName;
    std::string data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int intParameter = 0;
    // Stored; delivery does not read it.
    int messageOptions = 0;
    // Set only while the event is being delivered.
    AnimationState* firingState = nullptr;
};

class AnimationClip : public NamedObject
{
    DECLARE_OBJECT_CLASS(AnimationClip, NamedObject)
    DECLARE_OBJECT_SERIALIZE()

public:
    struct QuaternionCurve
    {
        DECLARE_SERIALIZE(QuaternionCurve)
        std::string path;
        AnimationCurveQuat curve;
        // Binding hash, 0 until the binding computes it.
        int hash = 0;
    };

    struct Vector3Curve
    {
        DECLARE_SERIALIZE(Vector3Curve)
        std::string path;
        AnimationCurveVec3 curve;
        int hash = 0;
    };

    struct FloatCurve
    {
        DECLARE_SERIALIZE(FloatCurve)
        std::string path;
        std::string attribute;
        // Class of the target component: 21 material properties of the
        // renderer, 114 a script component (then script says which).
        int classID = 0;
        PPtr<Object> script;
        AnimationCurve curve;
        int hash = 0;
    };

    typedef std::vector<QuaternionCurve> QuaternionCurves;
    typedef std::vector<Vector3Curve> Vector3Curves;
    typedef std::vector<FloatCurve> FloatCurves;
    typedef std::vector<AnimationEvent> Events;
    typedef List<AnimationState> UserList;

    // The callback that hears clip changes: (the clip, or null as it goes away; its users).
    typedef void ClipChangeCallback(AnimationClip* clip, UserList& users);
    static void SetClipChangeCallback(ClipChangeCallback* callback);
    static ClipChangeCallback* GetClipChangeCallback();

    AnimationClip(BaseAllocator* allocator, ObjectCreationMode mode);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // (start, end) over every curve and event, cached; (0, 1) for an empty clip.
    std::pair<float, float> GetRange();
    // Drops the cached range and tells the users.
    void ClipWasModified();
    // Inserted before any event at the same time.
    void AddEvent(const AnimationEvent& event);
    // A script's event: inserted after every event at the same time or
    // earlier, so events a script adds in turn fire in that order.
    void AddRuntimeEvent(const AnimationEvent& event);

    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    Events& GetEvents() { return m_Events; }
    const Events& GetEvents() const { return m_Events; }
    bool HasEvents() const { return !m_Events.empty(); }
    UserList& GetUsers() { return m_Users; }

    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int wrapMode) { m_WrapMode = wrapMode; }
    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }

protected:
    ~AnimationClip() override;

private:
    template <class TransferFunction>
    bool UsesCompressedForm(TransferFunction& transfer) const;
    template <class TransferFunction>
    void TransferRotationCurves(TransferFunction& transfer);
    void MendStoredCurves();
    void MendStoredEvents();

    UserList m_Users;
    float m_SampleRate;
    bool m_Compressed;
    int m_WrapMode;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    Events m_Events;
    std::pair<float, float> m_CachedRange;
    AABB m_Bounds;
};
