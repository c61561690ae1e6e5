#pragma once
// Components that keep data nothing reads at run time: OcclusionArea marks a
// box of space as a view volume, a target volume or both; Pipeline has no
// data at all. Neither is in the class registry, so no data makes one; they
// keep their stored forms.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Vector3.h"

constexpr int ClassID_OcclusionArea = 192;
constexpr int ClassID_Pipeline = 17;

class OcclusionArea : public Component
{
    DECLARE_OBJECT_CLASS(OcclusionArea, Component)
    DECLARE_OBJECT_SERIALIZE()

public:
    OcclusionArea(BaseAllocator* allocator, ObjectCreationMode mode);
    void Reset() override;

    const Vector3f& GetSize() const { return m_Size; }
    const Vector3f& GetCenter() const { return m_Center; }
    int GetTargetResolution() const { return m_TargetResolution; }
    bool IsViewVolume() const { return m_IsViewVolume; }
    bool IsTargetVolume() const { return m_IsTargetVolume; }
    void SetTargetResolution(int resolution) { m_TargetResolution = resolution; }

protected:
    ~OcclusionArea() override = default;

private:
    Vector3f m_Size;
    Vector3f m_Center;
    int m_TargetResolution;
    bool m_IsViewVolume;
    bool m_IsTargetVolume;
};

class Pipeline : public Component
{
    DECLARE_OBJECT_CLASS(Pipeline, Component)
    DECLARE_OBJECT_SERIALIZE()

public:
    Pipeline(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}

protected:
    ~Pipeline() override = default;
};
