#pragma once
// Projector: draws its material a second time over the renderers inside its
// own frustum, with texture coordinates generated from its projection, as
// if a lamp cast the material onto them. It is a Renderable at its
// material's queue (2000 taken as 2501, so it follows every opaque object).
// Not in the class registry: no data makes one. Main thread only.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Renderable.h"
#include "Runtime/Math/BitField.h"
#include "Runtime/Math/Matrix4x4.h"

class Camera;
namespace Kestrom { class Material; }
using Kestrom::Material;

constexpr int ClassID_Projector = 119;

// The texture-generation matrices of one projection, in world space.
struct ProjectorMatrices
{
    Matrix4x4f worldToClip; // P Z V: the projector's frustum
    Matrix4x4f projector;   // to homogeneous texture coordinates in 0..1
    Matrix4x4f distance;    // x: distance along the axis / far
    Matrix4x4f clip;        // x: 0 at the near plane, 1 at the far plane
};

// What the projection reads of the camera it draws for.
struct ProjectorCameraView
{
    Matrix4x4f worldToClip;
    float farClip;
    const float* layerCullDistances; // 32, 0 = the far plane
    UInt32 cullingMask;

    static ProjectorCameraView FromCamera(Camera& camera);
};

class Projector : public Behaviour, public Renderable
{
    DECLARE_OBJECT_CLASS(Projector, Behaviour)
    DECLARE_OBJECT_SERIALIZE()

public:
    Projector(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    // Joins the renderables at the material's queue, fixed until the next enable.
    void AddToManager() override;
    void RemoveFromManager() override;

    // Draws for the render manager's current camera.
    void RenderRenderable() override;
    void RenderForCamera(const ProjectorCameraView& camera);

    // The queue a material gives (2501 for none or for 2000).
    static int GetQueueForMaterial(Material* material);
    Matrix4x4f GetProjectionMatrix() const;
    // With V the projector's world-to-local matrix without scale.
    ProjectorMatrices ComputeMatrices(const Matrix4x4f& worldToLocalNoScale) const;

    int GetRegisteredQueue() const { return m_Queue; }
    void SetMaterial(Material* material);
    void SetOrthographic(bool orthographic) { m_Orthographic = orthographic; }
    void SetOrthographicSize(float size) { m_OrthographicSize = size; }
    void SetAspectRatio(float aspect) { m_AspectRatio = aspect; }
    void SetNearClipPlane(float distance) { m_NearClipPlane = distance; }
    void SetFarClipPlane(float distance) { m_FarClipPlane = distance; }
    void SetFieldOfView(float degrees) { m_FieldOfView = degrees; }
    void SetIgnoreLayers(UInt32 layers) { m_IgnoreLayers.m_Bits = layers; }

protected:
    ~Projector() override;

private:
    float m_NearClipPlane;
    float m_FarClipPlane;
    float m_FieldOfView;
    float m_AspectRatio;
    bool m_Orthographic;
    float m_OrthographicSize;
    PPtr<Material> m_Material;
    BitField m_IgnoreLayers;
    int m_Queue; // -1 while not among the renderables
};
