/*
 * Turns the live particles of an emitter into camera-space quads and draws them as one streamed
 * chunk. UpdateRenderer hides the renderer while the emitter has no particles, and the bounds
 * methods derive a box from the emitter's summary. Render gathers view matrix, camera velocity and
 * size limit into a ParticleQuadSetup, reserves vertex space, sorts if the mode asks for it, lets
 * BuildQuads fill the space and draws. The table of texture tiles is derived from m_UVAnimation,
 * so BuildUVFrames has to run after a change to the tile counts and before BuildQuads can show it.
 */
#include "Runtime/Filters/Particles/ParticleRenderer.h"

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/LineBuilder.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MeshSubsetDrawing.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/Allocator.h"

#include <cmath>

// Sections: stored form - bounds and updates - sorting - quads - drawing.

namespace
{
// Half the diagonal of a unit square, sqrt(0.25 + 0.25): a quad of edge 2 reaches 1.414 from its
// centre however it is turned.
const float kHalfDiagonal = 0.70710677f;
// Below this a velocity has no usable direction, and dividing by its length would blow up. It is
// compared with squares, so it stands for about 0.0032 units per second.
const float kMinSpeedSquared = 0.00001f;
// Frames beyond this cannot be told apart in a float anyway; keeps the
// frame arithmetic within an integer.
const float kMaxAnimationFrames = 16777216.0f;
// Has to match ParticleVertex member for member: 12 + 12 + 4 + 8 = 36 bytes.
const uint32_t kParticleChannels =
    kVertexChannelMaskVertex | kVertexChannelMaskNormal | kVertexChannelMaskColor | kVertexChannelMaskUV;

// The keys of the back-to-front sort: one float per particle, shared by every
// renderer; it only grows.
dynamic_array<float>& SortScratch()
{
    static dynamic_array<float> s_Keys;
    return s_Keys;
}

// Red and blue change places for devices that read the colour in BGRA order; alpha stays.
ColorRGBA32 VertexColor(const ColorRGBA32& c, bool bgra)
{
    return bgra ? ColorRGBA32(c.b, c.g, c.r, c.a) : c;
}

float NotNegative(float value)
{
    return value > 0.0f ? value : 0.0f; // NaN too
}
} // namespace

// ---- Stored form --------------------------------------------------------------------------------

template <class TransferFunction>
void UVAnimation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(xTile, "x Tile", 0x800);
    transfer.Transfer(yTile, "y Tile", 0x800);
    transfer.Transfer(cycles, "cycles", 0x800);
}

// The defaults are repeated in Reset, so the two must change together.
ParticleRenderer::ParticleRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Renderer(kRendererParticle, allocator, mode), m_UVFrames(nullptr), m_NumUVFrames(0),
      m_CameraVelocityScale(0.0f), m_StretchParticles(kParticleBillboard), m_LengthScale(2.0f),
      m_VelocityScale(0.0f), m_MaxParticleSize(0.25f)
{
    // Hidden until UpdateRenderer finds live particles.
    SetVisible(false);
}

ParticleRenderer::~ParticleRenderer()
{
    FreeUVFrames();
}

template <class TransferFunction>
void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_StretchParticles, "m_StretchParticles", 0x800);
    transfer.Transfer(m_LengthScale, "m_LengthScale", 0x800);
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    // Only the tile settings are stored; the frame table is rebuilt from them in AwakeFromLoad.
    transfer.Transfer(m_UVAnimation, "UV Animation");
}

IMPLEMENT_OBJECT_SERIALIZE(ParticleRenderer)

void ParticleRenderer::Reset()
{
    Super::Reset();
    m_CameraVelocityScale = 0.0f;
    m_StretchParticles = kParticleBillboard;
    m_LengthScale = 2.0f;
    m_VelocityScale = 0.0f;
    m_MaxParticleSize = 0.25f;
    m_UVAnimation = UVAnimation();
}

void ParticleRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // A limit of 0 is legal and shrinks billboards to nothing.
    m_MaxParticleSize = NotNegative(m_MaxParticleSize);
    m_UVAnimation.xTile = m_UVAnimation.xTile < 1 ? 1 : m_UVAnimation.xTile;
    m_UVAnimation.yTile = m_UVAnimation.yTile < 1 ? 1 : m_UVAnimation.yTile;
    m_UVAnimation.cycles = NotNegative(m_UVAnimation.cycles);
    // A mode outside the table would draw nothing defined: it draws as 0.
    if (m_StretchParticles < kParticleBillboard || m_StretchParticles > kParticleVerticalBillboard)
        m_StretchParticles = kParticleBillboard;
}

void ParticleRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Runs after the base class has finished; tiles below 1 are raised there as well, so this does
    // not depend on CheckConsistency.
    BuildUVFrames();
}

// Clears pointer and count together, so a second call does nothing and BuildQuads falls back to
// the whole texture.
void ParticleRenderer::FreeUVFrames()
{
    if (m_UVFrames != nullptr)
        GetAllocator()->Deallocate(m_UVFrames);
    m_UVFrames = nullptr;
    m_NumUVFrames = 0;
}

// Takes the values unchecked. BuildUVFrames raises the tiles to 1, and BuildQuads treats negative
// or NaN cycles as no frames, which leaves the first tile showing.
void ParticleRenderer::SetUVAnimation(int xTile, int yTile, float cycles)
{
    m_UVAnimation.xTile = xTile;
    m_UVAnimation.yTile = yTile;
    m_UVAnimation.cycles = cycles;
    BuildUVFrames();
}

void ParticleRenderer::BuildUVFrames()
{
    if (m_UVAnimation.xTile <= 0)
        m_UVAnimation.xTile = 1;
    if (m_UVAnimation.yTile <= 0)
        m_UVAnimation.yTile = 1;
    // Freed before the early returns below, so a refused or single-tile setting shows the whole
    // texture instead of stale tiles.
    FreeUVFrames();
    // Multiplied in 64 bits: 65536 by 65536 tiles would wrap to 0 in 32 and slip past the limit.
    const int64_t count = int64_t(m_UVAnimation.xTile) * int64_t(m_UVAnimation.yTile);
    // One tile is no animation; a table past the particle cap's reach is refused.
    if (count <= 1 || count > 65536)
        return;
    m_UVFrames = static_cast<UVFrame*>(GetAllocator()->Allocate(sizeof(UVFrame) * size_t(count)));
    if (m_UVFrames == nullptr)
        return;
    // Set only once the table exists, because BuildQuads tests the count alone before it reads the
    // table.
    m_NumUVFrames = int(count);
    const float columns = float(m_UVAnimation.xTile), rows = float(m_UVAnimation.yTile);
    for (int i = 0; i < m_NumUVFrames; ++i)
    {
        // Frames run left to right, then downwards from the top row, while v grows upwards. With 4
        // by 2 tiles, frame 5 is row 1, column 1: x = 0.25, y = 1 - 2/2 = 0, width 0.25, height
        // 0.5.
        const int row = i / m_UVAnimation.xTile, column = i % m_UVAnimation.xTile;
        m_UVFrames[i] = {float(column) / columns, 1.0f - float(row + 1) / rows, 1.0f / columns, 1.0f / rows};
    }
}

// ---- Bounds and updates ---------------------------------------------------------------------------

ParticleEmitter* ParticleRenderer::GetEmitter() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr ? gameObject->QueryComponent<ParticleEmitter>() : nullptr;
}

AABB ParticleRenderer::ComputeParticleSpaceBounds(const ParticleEmitter& emitter) const
{
    const ParticleInfo& info = emitter.GetInfo();
    MinMaxAABB box = info.aabb;
    // An empty box has its minimum above its maximum; growing it as it is would give nonsense, so
    // it becomes a point at the origin.
    if (!(box.m_Min.x <= box.m_Max.x))
        box = MinMaxAABB(Vector3f::zero, Vector3f::zero);
    if (m_StretchParticles == kParticleBackStretch)
    {
        for (const Particle& particle : emitter.GetParticles())
        {
            const float speedSquared = SqrMagnitude(particle.velocity);
            if (!(speedSquared > kMinSpeedSquared))
                continue;
            // The same stretch factor as in BuildQuads. With speed 4, size 1, length scale 2 and
            // velocity scale 0, k is 0.5 and the tail ends 2 units behind the particle.
            const float k = m_VelocityScale + m_LengthScale * particle.size / std::sqrt(speedSquared);
            box.Encapsulate(particle.position - particle.velocity * k);
        }
    }
    // The box so far holds only centres and tail ends. The half diagonal covers a quad at any
    // rotation, so the margin is the same on each axis.
    const float reach = info.maxParticleSize * kHalfDiagonal;
    const Vector3f grow(reach, reach, reach);
    return AABB(MinMaxAABB(box.m_Min - grow, box.m_Max + grow));
}

// The box in world space (toWorld) or in the object's space, without scale.
void ParticleRenderer::GetBounds(bool toWorld, AABB& outBox) const
{
    ParticleEmitter* emitter = GetEmitter();
    if (emitter == nullptr)
    {
        outBox = AABB();
        return;
    }
    const AABB box = ComputeParticleSpaceBounds(*emitter);
    // The game object cannot be null here, since GetEmitter found the emitter through it.
    Transform* transform = GetGameObject()->QueryComponent<Transform>();
    // Equal flags mean the box is already in the wanted space: world particles asked for in world
    // space, or local ones in local space. Without a transform there is nothing to convert with.
    if (emitter->GetInfo().useWorldSpace == toWorld || transform == nullptr)
    {
        outBox = box;
        return;
    }
    Vector3f position;
    Quaternionf rotation;
    // Position and rotation only, because local particles live in a frame without scale.
    transform->GetPositionAndRotation(position, rotation);
    if (toWorld)
        TransformAABB(box, position, rotation, outBox);
    else
        InverseTransformAABB(box, position, rotation, outBox);
}

void ParticleRenderer::GetWorldAABB(AABB& outBox)
{
    GetBounds(true, outBox);
}

void ParticleRenderer::GetLocalAABB(AABB& outBox)
{
    GetBounds(false, outBox);
}

void ParticleRenderer::NotifyParticlesChanged()
{
    JoinDirtyList();
}

void ParticleRenderer::UpdateRenderer()
{
    if (ParticleEmitter* emitter = GetEmitter())
    {
        const bool hasParticles = !emitter->GetParticles().empty();
        SetVisible(hasParticles);
        if (hasParticles)
            TransformChanged(0);
    }
    else
    {
        // With no emitter there is nothing to keep updating; the visible flag is left as it was.
        // The base update below runs in either case.
        LeaveDirtyList();
    }
    Super::UpdateRenderer();
}

// ---- Sorting --------------------------------------------------------------------------------------

void ParticleRenderer::FreeSortScratch()
{
    // The static array itself stays, so a later sort simply grows it again.
    SortScratch() = dynamic_array<float>();
}

// Reorders the emitter's own array, not a copy. Keys rise from far to near, as the camera looks
// down negative z: -10 comes before -2.
int ParticleRenderer::SortParticlesBackToFront(ParticleArray& particles, const Matrix4x4f& particleToCamera)
{
    const size_t count = particles.size();
    dynamic_array<float>& keys = SortScratch();
    // May be longer than count after a larger emitter; only the first count keys are written and
    // read.
    if (keys.size() < count)
        keys.resize_uninitialized(count);
    // The translation is left out: it would add the same amount to each key and could not change
    // the order.
    const float rx = particleToCamera.Get(2, 0), ry = particleToCamera.Get(2, 1), rz = particleToCamera.Get(2, 2);
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f& p = particles[i].position;
        keys[i] = rx * p.x + ry * p.y + rz * p.z;
    }
    // Neighbour exchange: cheap when last frame's order changed little.
    int swaps = 0;
    size_t i = 0;
    // After a swap it steps back to test the moved particle against its new neighbour. Keys 3, 1,
    // 2 become 1, 3, 2, then 1, 2, 3 with two swaps. A fully reversed array costs n(n - 1)/2
    // swaps.
    while (i + 1 < count)
    {
        // Strictly greater: equal keys stay put, which keeps their order steady between frames and
        // lets the loop end.
        if (keys[i] > keys[i + 1])
        {
            std::swap(keys[i], keys[i + 1]);
            // Key and particle move together, or later comparisons would use another particle's
            // depth.
            std::swap(particles[i], particles[i + 1]);
            ++swaps;
            if (i > 0)
                --i;
            else
                ++i;
        }
        else
        {
            ++i;
        }
    }
    return swaps;
}

// ---- Quads ----------------------------------------------------------------------------------------

void ParticleRenderer::BuildQuads(const Particle* particles, size_t count, const ParticleQuadSetup& setup,
                                  ParticleVertex* out) const
{
    // Corners go out as top left, top right, bottom right, bottom left; the us and vs tables at
    // the end of the loop rely on that order.
    const Matrix4x4f& m = setup.particleToCamera;
    // Folds the six modes into four ways of building a quad: sorting was done before, and the
    // upright mode differs from the flat one only by the axes in setup.
    int mode = m_StretchParticles;
    if (mode == kParticleSortedBillboard)
        mode = kParticleBillboard;
    else if (mode == kParticleVerticalBillboard)
        mode = kParticleHorizontalBillboard;
    else if (mode < kParticleBillboard || mode > kParticleVerticalBillboard)
        mode = kParticleBillboard;
    // The largest edge length allowed at camera depth z, which is negative in front of the camera:
    // base 0 and scale -0.5 allow 5 at z = -10.
    auto maxSize = [&setup](float z) { return setup.sizeLimitBase + setup.sizeLimitScale * z; };

    const float framesFloat = float(m_NumUVFrames) * m_UVAnimation.cycles;
    // Frames over the whole life: 8 tiles played 2 times give 16. The comparison turns NaN into 0,
    // and the cap comes before the cast because converting an out-of-range float to int is
    // undefined.
    const int frames = framesFloat > 0.0f ? int(FloatMin(framesFloat, kMaxAnimationFrames)) : 0;
    // Stays set for the rest of the call once a turned particle is met. Later billboards with
    // rotation 0 then take the sine path, where s = 0 and co = 1 give the same corners.
    bool rotated = false;
    const Vector3f normal(0.0f, 0.0f, 1.0f);

    for (size_t index = 0; index < count; ++index, out += 4)
    {
        const Particle& particle = particles[index];
        const Vector3f& p = particle.position;
        const Vector3f c = m.MultiplyPoint3(p);
        if (particle.rotation != 0.0f)
            rotated = true;
        Vector3f q[4];
        switch (mode)
        {
        case kParticleBillboard:
        {
            // Half the edge, since corners are offset from the centre; the limit is taken at the
            // centre's depth.
            const float h = 0.5f * FloatMin(maxSize(c.z), particle.size);
            if (!rotated)
            {
                q[0] = Vector3f(c.x - h, c.y + h, c.z);
                q[1] = Vector3f(c.x + h, c.y + h, c.z);
                q[2] = Vector3f(c.x + h, c.y - h, c.z);
                q[3] = Vector3f(c.x - h, c.y - h, c.z);
                break;
            }
            const float s = std::sin(particle.rotation), co = std::cos(particle.rotation);
            // A positive rotation turns the quad clockwise on screen: at 90 degrees right is (0,
            // -h) and up is (h, 0), so the top left corner moves to the top right.
            const Vector3f right(co * h, -s * h, 0.0f), up(s * h, co * h, 0.0f);
            q[0] = c - right + up;
            q[1] = c + right + up;
            q[2] = c + right - up;
            q[3] = c - right - up;
            break;
        }
        case kParticleHorizontalBillboard:
        {
            // These axes are in particle space, so the corners are built there and transformed one
            // by one, which keeps the quad's tilt to the camera.
            Vector3f a = setup.flatRight, b = setup.flatUp;
            float h;
            if (!rotated)
            {
                // The limit is read half a diagonal farther away than the centre, where a
                // perspective camera allows a larger quad.
                h = 0.5f * FloatMin(maxSize(c.z - kHalfDiagonal * particle.size), particle.size);
            }
            else
            {
                h = 0.5f * FloatMin(maxSize(c.z), particle.size);
                const float s = std::sin(particle.rotation), co = std::cos(particle.rotation);
                // Kept aside because b still needs the unturned a. At 90 degrees a becomes b and b
                // becomes -a.
                const Vector3f turnedA = a * co + b * s;
                b = b * co - a * s;
                a = turnedA;
            }
            a *= h;
            b *= h;
            q[0] = m.MultiplyPoint3(p - a + b);
            q[1] = m.MultiplyPoint3(p + a + b);
            q[2] = m.MultiplyPoint3(p + a - b);
            q[3] = m.MultiplyPoint3(p - a - b);
            break;
        }
        default:
        {
            // Particle velocity less a share of the camera's; both are in particle space.
            const Vector3f velocity = particle.velocity - setup.cameraVelocity * m_CameraVelocityScale;
            const float speedSquared = SqrMagnitude(velocity);
            // Scales the velocity to a length of velocity scale * speed + length scale * size.
            // With scales 0.5 and 2, speed 4 and size 1, k is 1 and the stretch is 4 units. Too
            // slow a particle gets 0, so both ends coincide.
            const float k =
                speedSquared > kMinSpeedSquared ? m_VelocityScale + m_LengthScale * particle.size / std::sqrt(speedSquared)
                                                : 0.0f;
            if (mode == kParticleStretch)
            {
                const Vector3f e = m.MultiplyPoint3(p + velocity * k);
                float dx = e.x - c.x, dy = e.y - c.y;
                // Seen end-on or hardly moving, the streak has no direction on screen; the x axis
                // stands in and keeps the division below away from zero.
                if (dx * dx + dy * dy < kMinSpeedSquared)
                {
                    dx = 1.0f;
                    dy = 0.0f;
                }
                const float h = 0.5f * FloatMin(maxSize(e.z), particle.size);
                const float scale = h / std::sqrt(dx * dx + dy * dy);
                // Perpendicular to the streak in the view plane, with length h: dx = 3, dy = 4 and
                // h = 1 give (-0.8, 0.6).
                const Vector3f o(-dy * scale, dx * scale, 0.0f);
                q[0] = c + o;
                q[1] = e + o;
                q[2] = e - o;
                q[3] = c - o;
            }
            else
            {
                // The streak trails behind the particle here, whereas the other stretch mode
                // reaches ahead of it. The width limit is read at the tail's depth.
                const Vector3f t = m.MultiplyPoint3(p - velocity * k);
                const float h = 0.5f * FloatMin(maxSize(t.z), particle.size);
                const Vector3f w = ComputeSideVector(c, c - t, h);
                q[0] = c + w;
                q[1] = t + w;
                q[2] = t - w;
                q[3] = c - w;
            }
            break;
        }
        }

        // The whole texture, used when there is no frame table.
        UVFrame frame = {0.0f, 0.0f, 1.0f, 1.0f};
        if (m_NumUVFrames > 0)
        {
            float r = particle.energy / particle.startEnergy;
            // Share of life left, held within 0 and 1. A NaN from 0 / 0 fails the first test and
            // becomes 0.
            r = r > 0.0f ? (r < 1.0f ? r : 1.0f) : 0.0f;
            // Frames advance with age and wrap round the table. With 16 frames over 8 tiles and a
            // quarter of life left, 16 * 0.75 = 12 picks tile 4; at the very end 16 wraps to tile
            // 0.
            frame = m_UVFrames[unsigned(float(frames) * (1.0f - r)) % unsigned(m_NumUVFrames)];
        }
        const ColorRGBA32 color = VertexColor(particle.color, setup.bgraColors);
        const float us[4] = {frame.x, frame.x + frame.width, frame.x + frame.width, frame.x};
        const float vs[4] = {frame.y + frame.height, frame.y + frame.height, frame.y, frame.y};
        for (int corner = 0; corner < 4; ++corner)
        {
            out[corner].position = q[corner];
            out[corner].normal = normal;
            out[corner].color = color;
            out[corner].u = us[corner];
            out[corner].v = vs[corner];
        }
    }
}

// ---- Drawing --------------------------------------------------------------------------------------

bool ParticleRenderer::SetupForCamera(const ParticleEmitter& emitter, const Camera& camera,
                                      ParticleQuadSetup& outSetup) const
{
    Transform* transform = GetGameObject()->QueryComponent<Transform>();
    const bool worldSpace = emitter.GetInfo().useWorldSpace;
    // Enough for world-space particles; local ones get their object's matrix put in front below.
    outSetup.particleToCamera = g_GfxDevice->GetViewMatrix();
    outSetup.cameraVelocity = camera.GetVelocity();
    if (!worldSpace && transform != nullptr)
    {
        const Matrix4x4f localToWorld = transform->GetLocalToWorldMatrixNoScale();
        MultiplyMatrices4x4(&g_GfxDevice->GetViewMatrix(), &localToWorld, &outSetup.particleToCamera);
        // BuildQuads subtracts this from particle velocities, so it has to be in their space.
        outSetup.cameraVelocity = transform->InverseTransformDirection(outSetup.cameraVelocity);
    }
    if (m_StretchParticles == kParticleVerticalBillboard)
    {
        GameObject* cameraObject = camera.GetGameObject();
        Transform* cameraTransform = cameraObject != nullptr ? cameraObject->QueryComponent<Transform>() : nullptr;
        const Vector3f forward =
            cameraTransform != nullptr ? cameraTransform->TransformDirection(Vector3f::zAxis) : Vector3f::zAxis;
        // The camera's horizontal right: looking along z, y cross z gives x. With y as the other
        // axis the quad stays upright when the camera pitches.
        outSetup.flatRight = NormalizeSafe(Cross(Vector3f::yAxis, forward));
        outSetup.flatUp = Vector3f::yAxis;
    }
    else
    {
        outSetup.flatRight = Vector3f::xAxis;
        outSetup.flatUp = Vector3f::zAxis;
    }
    // The limit is a fraction of the view's width, measured at the far plane.
    const float width = camera.GetFarPlaneWidth() * m_MaxParticleSize;
    if (camera.GetOrthographic())
    {
        outSetup.sizeLimitScale = 0.0f;
        outSetup.sizeLimitBase = width;
    }
    else
    {
        // Width shrinks in proportion to distance, which keeps the fraction constant. A far plane
        // 1000 wide at 500 with a fraction of 0.25 gives -0.5: at z = -10 the limit is 5, a
        // quarter of the 20 units in view.
        outSetup.sizeLimitScale = -width / camera.GetFar();
        outSetup.sizeLimitBase = 0.0f;
    }
    outSetup.bgraColors = g_GraphicsCaps.needsBGRAVertexColors;
    return true;
}

void ParticleRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    ParticleEmitter* emitter = GetEmitter();
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (emitter == nullptr || emitter->GetParticles().empty() || camera == nullptr || g_GfxDevice == nullptr)
    {
        DrawNoMesh();
        return;
    }
    ParticleQuadSetup setup;
    // Reads the device's view matrix, so it must come before the identity is set below.
    SetupForCamera(*emitter, *camera, setup);
    ParticleArray& particles = emitter->GetParticles();
    const size_t count = particles.size();
    DynamicVBO& vbo = g_GfxDevice->GetDynamicVBO();
    void* vertices = nullptr;
    // Asked first: an emitter the frame refuses is not sorted either.
    if (!vbo.GetChunk(kParticleChannels, uint32_t(count * 4), 0, DynamicVBO::kDrawQuads, &vertices, nullptr))
        return;
    if (m_StretchParticles == kParticleSortedBillboard)
        SortParticlesBackToFront(particles, setup.particleToCamera);
    BuildQuads(particles.data(), count, setup, static_cast<ParticleVertex*>(vertices));
    // The vertex pointer must not be used past this point; the chunk is closed before it is drawn.
    vbo.ReleaseChunk(uint32_t(count * 4), 0);

    // A copy rather than a reference, because the next call overwrites the device's matrix. The
    // vertices are already in camera space, and the old view has to return for whatever draws
    // next.
    const Matrix4x4f savedView = g_GfxDevice->GetViewMatrix();
    g_GfxDevice->SetViewMatrix(Matrix4x4f::identity);
    // Two triangles per quad.
    vbo.DrawChunk(channels, int(count * 2));
    g_GfxDevice->SetViewMatrix(savedView);
}
