#pragma once
// ParticleRenderer draws the particles of the emitter on its game object:
// at every draw each live particle becomes one quad computed on the CPU in
// camera space, all quads go into one chunk of the device's streaming buffer
// and are drawn with the view matrix set to identity. Quads face the camera,
// lie flat, stand upright or stretch along the velocity (the stretch mode);
// a texture split into tiles plays as an animation over each particle's
// life. Visible only while the emitter has particles.

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Serialize/SerializeUtility.h"

class Camera;
class ParticleEmitter;

enum ParticleRenderMode
{
    kParticleBillboard = 0,
    kParticleStretch = 1,
    kParticleSortedBillboard = 2,
    kParticleBackStretch = 3,
    kParticleHorizontalBillboard = 4,
    kParticleVerticalBillboard = 5,
};

// The texture cut into xTile columns by yTile rows, played "cycles" times
// over a particle's life.
struct UVAnimation
{
    DECLARE_SERIALIZE(UVAnimation)
    int xTile = 1;
    int yTile = 1;
    float cycles = 1.0f;
};

// One vertex of a particle quad. 36 bytes: the channels position, normal,
// colour and UV in the streaming buffer's order.
struct ParticleVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(ParticleVertex) == 36, "particle vertices are 36 bytes");

// What one draw needs beyond the particles: particle space to camera space,
// the size limit and the axes of the flat modes. Tests and benchmarks build
// quads with it directly.
struct ParticleQuadSetup
{
    Matrix4x4f particleToCamera;
    Vector3f cameraVelocity;   // in particle space
    Vector3f flatRight, flatUp; // modes 4 and 5
    float sizeLimitScale = 0;  // maxSize(z) = sizeLimitBase + sizeLimitScale * z
    float sizeLimitBase = kFloatInfinity;
    bool bgraColors = false;
};

class ParticleRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()

public:
    struct UVFrame
    {
        float x, y, width, height;
    };

    ParticleRenderer(BaseAllocator* allocator, ObjectCreationMode mode);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Stretch modes outside 0-5 become 0; negative or NaN sizes and cycles
    // 0, tiles below 1 become 1.
    void CheckConsistency() override;
    void Reset() override;

    void GetWorldAABB(AABB& outBox) override;
    void GetLocalAABB(AABB& outBox) override;
    void UpdateRenderer() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // The emitter updated its particles: the renderer updates at the next
    // renderer step.
    void NotifyParticlesChanged();
    void BuildUVFrames();

    // Writes four vertices per particle for mode (0-5), in array order. Mode
    // 2 is drawn as 0 and 5 as 4; sorting is the caller's.
    void BuildQuads(const Particle* particles, size_t count, const ParticleQuadSetup& setup,
                    ParticleVertex* outVertices) const;
    // Sorts particles back to front (farthest first) along the third row of
    // the rotation part of particleToCamera; the order is kept for the next
    // frame. Returns the number of swaps.
    static int SortParticlesBackToFront(ParticleArray& particles, const Matrix4x4f& particleToCamera);
    // Releases the process-wide sort scratch (player clean-up).
    static void FreeSortScratch();

    // ---- Fields ------------------------------------------------------------------------------

    int GetStretchMode() const { return m_StretchParticles; }
    void SetStretchMode(int mode) { m_StretchParticles = mode; }
    void SetLengthScale(float scale) { m_LengthScale = scale; }
    void SetVelocityScale(float scale) { m_VelocityScale = scale; }
    void SetCameraVelocityScale(float scale) { m_CameraVelocityScale = scale; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float size) { m_MaxParticleSize = size; }
    const UVAnimation& GetUVAnimation() const { return m_UVAnimation; }
    // Rebuilds the frame table.
    void SetUVAnimation(int xTile, int yTile, float cycles);
    int GetUVFrameCount() const { return m_NumUVFrames; }
    const UVFrame* GetUVFrames() const { return m_UVFrames; }

protected:
    ~ParticleRenderer() override;

private:
    ParticleEmitter* GetEmitter() const;
    // The emitter's box in particle space, with the tails of mode 3 and the
    // largest particle's reach.
    AABB ComputeParticleSpaceBounds(const ParticleEmitter& emitter) const;
    void GetBounds(bool toWorld, AABB& outBox) const;
    bool SetupForCamera(const ParticleEmitter& emitter, const Camera& camera, ParticleQuadSetup& outSetup) const;
    void FreeUVFrames();

    UVFrame* m_UVFrames;
    int m_NumUVFrames;

    float m_CameraVelocityScale;
    int m_StretchParticles;
    float m_LengthScale;
    float m_VelocityScale;
    float m_MaxParticleSize;
    UVAnimation m_UVAnimation;
};
