/*
 * Starts new particles on the surface of a mesh, using its first submesh. Depending on two flags,
 * a particle takes the next vertex in turn, a random vertex, or a random point inside a random
 * triangle. SetupParticles validates the mesh, then picks a source in mesh space, scales and
 * rotates it, and adds the emitter's motion. Attempts that find no usable triangle are dropped,
 * and the array is trimmed to the records really filled. The vertex cursor lives in the emitter,
 * so the walk over the vertices continues from one call to the next.
 */
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourcePath[] = "Runtime/Filters/Particles/MeshParticleEmitter";

bool IndicesInRange(const UInt16* t, int vertexCount)
{
    // With no vertices this is false for any triangle, which is what protects triangle mode on an
    // empty mesh.
    return t[0] < vertexCount && t[1] < vertexCount && t[2] < vertexCount;
}

// Three different vertices of the mesh, or not a usable triangle.
bool IsUsableTriangle(const UInt16* t, int vertexCount)
{
    return t[0] != t[1] && t[1] != t[2] && t[0] != t[2] && IndicesInRange(t, vertexCount);
}
} // namespace

// Where one particle starts on the mesh: a vertex, or a point inside a triangle.
struct MeshParticleEmitter::Source
{
    // Both are in mesh space, before scale and rotation.
    Vector3f position;
    Vector3f normal;
};

MeshParticleEmitter::MeshParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode)
    : ParticleEmitter(allocator, mode), m_InterpolateTriangles(false), m_Systematic(false),
      m_MinNormalVelocity(0.0f), m_MaxNormalVelocity(0.0f), m_VertexCursor(0)
{
}

void MeshParticleEmitter::Reset()
{
    Super::Reset();
    m_InterpolateTriangles = false;
    m_Systematic = false;
    m_MinNormalVelocity = 0.0f;
    m_MaxNormalVelocity = 0.0f;
}

template <class TransferFunction>
void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_InterpolateTriangles, "m_InterpolateTriangles");
    transfer.Transfer(m_Systematic, "m_Systematic");
    // The two bools take single bytes, so the stream is realigned before the floats.
    transfer.Align();
    transfer.Transfer(m_MinNormalVelocity, "m_MinNormalVelocity");
    transfer.Transfer(m_MaxNormalVelocity, "m_MaxNormalVelocity");
    transfer.Transfer(m_Mesh, "m_Mesh");
}

IMPLEMENT_OBJECT_SERIALIZE(MeshParticleEmitter)

bool MeshParticleEmitter::FindStripTriangle(const UInt16* indices, int indexCount, int vertexCount,
                                            int& outFirst)
{
    Rand& rand = GetMeshEmitterRandom();
    // k is the last index of a three-index window, so at least 3 indices are needed;
    // SetupParticles checks that. With 5 indices k runs from 2 to 4 and the window starts at 0 to
    // 2.
    int k = RandomRangeInt(rand, 2, indexCount);
    if (IsUsableTriangle(indices + k - 2, vertexCount))
    {
        outFirst = k - 2;
        return true;
    }
    // A strip whose windows all repeat an index would keep the search going
    // for ever: it gives up after walking the strip a few times over.
    const int budget = 4 * indexCount + 16;
    k = RandomRangeInt(rand, 2, indexCount);
    for (int step = 0; step < budget; ++step)
    {
        if (IsUsableTriangle(indices + k - 2, vertexCount))
        {
            outFirst = k - 2;
            return true;
        }
        // Slides to the next window, and from the end of the strip jumps to a random one.
        if (++k >= indexCount)
            k = RandomRangeInt(rand, 2, indexCount);
    }
    return false;
}

void MeshParticleEmitter::SetupParticles(ParticleArray& particles, const Vector3f& emissionVelocity,
                                         const Matrix3x3f& emissionRotation, int firstIndex)
{
    Mesh* mesh = m_Mesh;
    // Records the mesh cannot start are removed again: appended records never
    // stay uninitialised.
    size_t written = size_t(firstIndex);
    // Runs on every way out, the early returns included. It holds written by reference and so sees
    // the final count: with firstIndex 10, 5 new records and 2 failed attempts, the array is cut
    // to 13.
    struct TrimOnExit
    {
        ParticleArray& particles;
        size_t& written;
        ~TrimOnExit() { particles.resize_uninitialized(written); }
    } trim{particles, written};

    if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
        return;
    const SubMesh& subMesh = mesh->GetSubMeshes()[0];
    // Fewer than 3 indices hold no triangle: the same as none.
    if (subMesh.indexCount < 3)
        return;
    if (!mesh->Uses16BitIndices())
    {
        LogAssertMessage("Mesh particle emitter requires 16 bit index buffers. Please use a mesh with fewer vertices.",
                         0,
                         kSourcePath, 47, kLogModeError, GetInstanceID());
        return;
    }
    // Two bytes per index: 6 indices from byte 12 need a buffer of 24 bytes. Widening to size_t
    // first keeps the sum from overflowing an int.
    if (size_t(subMesh.firstByte) + size_t(subMesh.indexCount) * 2 > mesh->GetIndexBuffer().size())
        return;

    const dynamic_array<Vector3f>& vertices = mesh->GetVertices();
    const dynamic_array<Vector3f>& normals = mesh->GetNormals();
    const int vertexCount = int(vertices.size());
    // Normals are used only when there is one for each vertex, so a vertex index is valid in both
    // arrays.
    const bool hasNormals = normals.size() == vertices.size() && vertexCount > 0;
    const UInt16* indices = mesh->GetSubMeshBuffer16(0);
    const int indexCount = int(subMesh.indexCount);
    // Systematic wins when both flags are set.
    const bool triangles = !m_Systematic && m_InterpolateTriangles;
    if (!triangles && vertexCount == 0)
        return;

    Matrix4x4f scale;
    Transform* transform = GetTransform();
    if (transform != nullptr)
        transform->CalculateScaleMatrix(scale);
    else
        scale.SetIdentity();
    Matrix3x3f scale3;
    scale3.FromMatrix4x4(scale);
    // The inverse transpose keeps normals at right angles to the surface under uneven scale. With
    // x scaled by 2, the normal (1, 1, 0) turns towards (0.5, 1, 0) before the rotation.
    Matrix3x3f normalMatrix = emissionRotation;
    normalMatrix *= scale3;
    normalMatrix.InvertTranspose();
    const float deltaTime = GetGameClockDeltaTime();
    Rand& rand = GetMeshEmitterRandom();

    // i counts attempts and written counts successes. After a failed attempt the next one reuses
    // the same record, so the filled records stay contiguous.
    for (size_t i = size_t(firstIndex); i < particles.size(); ++i)
    {
        Particle& particle = particles[written];
        Source source;
        if (!triangles)
        {
            int vertex;
            if (m_Systematic)
            {
                // The cursor outlives the call, and the mesh may have fewer vertices by now, so it
                // is checked before use.
                if (m_VertexCursor >= vertexCount || m_VertexCursor < 0)
                    m_VertexCursor = 0;
                vertex = m_VertexCursor;
                if (++m_VertexCursor >= vertexCount)
                    m_VertexCursor = 0;
            }
            else
            {
                vertex = RandomRangeInt(rand, 0, vertexCount);
            }
            InitParticleEnergy(rand, particle, deltaTime);
            source.position = vertices[size_t(vertex)];
            source.normal = hasNormals ? normals[size_t(vertex)] : Vector3f::zero;
        }
        else
        {
            InitParticleEnergy(rand, particle, deltaTime);
            int first = 0;
            if (subMesh.isTriStrip)
            {
                // The energy already set does no harm: the record is overwritten by the next
                // attempt or trimmed.
                if (!FindStripTriangle(indices, indexCount, vertexCount, first))
                    continue;
            }
            else
            {
                // The first index of a whole triangle: with 4 triangles it is 0, 3, 6 or 9. The
                // test below covers a triangleCount that reaches past the indices.
                first = 3 * RandomRangeInt(rand, 0, int(subMesh.triangleCount));
                if (first + 3 > indexCount || !IndicesInRange(indices + first, vertexCount))
                    continue;
            }
            float u1 = RandomUnit(rand);
            float u2 = RandomUnit(rand);
            // Folds the far half of the unit square back into the triangle, keeping the spread
            // even. 0.8 and 0.7 become 0.2 and 0.3, leaving 0.5 for u3; unfolded, u3 would be -0.5
            // and the point would lie outside.
            if (u1 + u2 > 1.0f)
            {
                u1 = 1.0f - u1;
                u2 = 1.0f - u2;
            }
            const float u3 = 1.0f - u1 - u2;
            const UInt16* t = indices + first;
            source.position = vertices[t[0]] * u1 + vertices[t[1]] * u2 + vertices[t[2]] * u3;
            source.normal = hasNormals ? normals[t[0]] * u1 + normals[t[1]] * u2 + normals[t[2]] * u3 : Vector3f::zero;
        }

        // Only the scale is applied here; the rotation follows when the position is put together.
        const Vector3f v = scale.MultiplyPoint3(source.position);
        // Blended normals are shorter than one, so they are normalised for normalSpeed to be a
        // true speed. Without normals n is zero and the normal velocity has no effect.
        const Vector3f n = hasNormals ? NormalizeSafe(normalMatrix.MultiplyVector3(source.normal)) : Vector3f::zero;
        const float flown = RandomRange(rand, 0.0f, deltaTime);
        const float along = RandomUnit(rand);
        particle.position = m_PreviousEmitterPosition + emissionVelocity * flown +
                            (m_EmitterPosition - m_PreviousEmitterPosition) * along +
                            emissionRotation.MultiplyVector3(v);
        const float normalSpeed = RandomRange(rand, m_MinNormalVelocity, m_MaxNormalVelocity);
        const Vector3f randomVelocity = Scale(RandomPointInUnitSphere(rand), m_RndVelocity);
        particle.velocity = emissionVelocity + n * normalSpeed + emissionRotation.MultiplyVector3(randomVelocity);
        InitParticleLook(rand, particle);
        particle.color = ColorRGBA32(255, 255, 255, 255);
        particle.size = RandomRange(rand, GetMinSize(), GetMaxSize());
        m_PrivateInfo.aabb.Encapsulate(particle.position);
        // Counted last, once the record is complete, since the trim keeps everything below
        // written.
        ++written;
    }
}
