#pragma once
// Particles born on the vertices or triangles of a mesh (the first submesh,
// 16-bit indices). The mesh filter on the same game object hands its mesh
// over. Built complete but off the class list: only code makes it.

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"

constexpr int ClassID_MeshParticleEmitter = 87;

class MeshParticleEmitter : public ParticleEmitter
{
    DECLARE_OBJECT_CLASS(MeshParticleEmitter, ParticleEmitter)
    DECLARE_OBJECT_SERIALIZE()

public:
    MeshParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    void SetupParticles(ParticleArray& particles, const Vector3f& emissionVelocity,
                        const Matrix3x3f& emissionRotation, int firstIndex) override;

    // Only stores the reference.
    void SetMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    void SetInterpolateTriangles(bool interpolate) { m_InterpolateTriangles = interpolate; }
    void SetSystematic(bool systematic) { m_Systematic = systematic; }
    void SetNormalVelocity(float minVelocity, float maxVelocity)
    {
        m_MinNormalVelocity = minVelocity;
        m_MaxNormalVelocity = maxVelocity;
    }
    int GetVertexCursor() const { return m_VertexCursor; }

protected:
    ~MeshParticleEmitter() override {}

private:
    struct Source;
    bool FindStripTriangle(const UInt16* indices, int indexCount, int vertexCount, int& outFirst);

    bool m_InterpolateTriangles;
    bool m_Systematic;
    float m_MinNormalVelocity;
    float m_MaxNormalVelocity;
    PPtr<Mesh> m_Mesh;
    int m_VertexCursor;
};
