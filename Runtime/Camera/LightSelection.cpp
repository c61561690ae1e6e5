/*
 * Picks the lights for one drawn object and packs them into a block of pointers. GetObjectLights
 * asks the work budget first: an admitted object has the whole list filtered, scored and sorted in
 * scratch, while a refused one filters the block of the last object that was fully weighed. Blocks
 * travel as offsets, which ReadLightBlock turns into the pointer view that ApplyObjectLights
 * takes. A shared offset has meaning only in the blocks buffer it came from, so it must return to
 * kNoLightBlock when that buffer is cleared.
 */
#include "Runtime/Camera/LightSelection.h"

#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightWorkBudget.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Plane.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Sections: byte buffer - collection - blocks - device.

namespace
{

struct LightCandidate
{
    Light* light;
    float importance;
};

const float kSpotNearPlane = 0.0001f;
// Shifts a light into a tier of its own: while ordinary scores stay far below 1000, a faint
// important light at 0.04 ranks as 1000.04, above an automatic one at 16.
const float kImportantBias = 1000.0f;
const float kShadowedDirectionalFactor = 16.0f;

// Extents count as half sizes. Boxes that only touch do not overlap: extents 1 and 2 with centres
// 3 apart give 3 >= 3.
bool BoxesOverlap(const AABB& a, const AABB& b)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (std::abs(a.m_Center[axis] - b.m_Center[axis]) >= a.m_Extent[axis] + b.m_Extent[axis])
            return false;
    }
    return true;
}

// The spot cone as a frustum in the object's space: P x F x L x W.
bool SpotReachesBounds(const Light& light, const AABB& localBounds, const Matrix4x4f& worldMatrix)
{
    const float c = light.GetSpotCotangent();
    const float n = kSpotNearPlane;
    const float f = light.GetRange();
    Matrix4x4f projection;
    for (int i = 0; i < 16; ++i)
        projection[i] = 0.0f;
    projection.Get(0, 0) = c;
    projection.Get(1, 1) = c;
    // Maps distance n to clip z = -w and the range f to z = w; the -1 below makes w the distance
    // in front of the light.
    projection.Get(2, 2) = (f + n) / (n - f);
    projection.Get(2, 3) = 2.0f * f * n / (n - f);
    projection.Get(3, 2) = -1.0f;
    // The light shines along its +z but the projection looks down -z, so z is mirrored first.
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    Matrix4x4f lightFromObject, flipped, clip;
    MultiplyMatrices4x4(&light.GetWorldToLightMatrix(), &worldMatrix, &lightFromObject);
    MultiplyMatrices4x4(&flip, &lightFromObject, &flipped);
    MultiplyMatrices4x4(&projection, &flipped, &clip);
    // The clip matrix starts from object space, so the planes suit the local bounds as they are.
    // The frustum is a square pyramid, whose corners can admit an object that the round cone
    // misses.
    Plane planes[6];
    ExtractProjectionPlanes(clip, planes);
    return IntersectAABBFrustum(localBounds, planes);
}

// The light's sphere in the object's space against its local bounds.
bool PointReachesBounds(const Light& light, const AABB& localBounds, const Matrix4x4f& world, float inverseScale)
{
    const Vector3f offset = light.GetWorldPosition() - world.GetPosition();
    const float s2 = inverseScale * inverseScale;
    // Each matrix column is an axis times the scale, so the dot product is multiplied by the scale
    // where it must be divided by it, hence the square. With scale 2 and a light 6 units along x,
    // 12 * 0.25 gives 3. This needs a uniform scale.
    const Vector3f centre(s2 * (offset.x * world[0] + offset.y * world[1] + offset.z * world[2]),
                          s2 * (offset.x * world[4] + offset.y * world[5] + offset.z * world[6]),
                          s2 * (offset.x * world[8] + offset.y * world[9] + offset.z * world[10]));
    const float radius = inverseScale * light.GetRange();
    return SqrDistancePointAABB(centre, localBounds) < radius * radius;
}

// Scores brightness at the object's centre, not its nearest point. A white light of intensity 1
// scores 1 when directional, 16 with shadows, and 1 / 26 as a point light at the end of its range.
float Importance(const Light& light, const Vector3f& objectCentre)
{
    const ColorRGBAf& color = light.GetColor();
    float importance = (0.59f * color.g + 0.3f * color.r + 0.11f * color.b) * light.GetIntensity();
    if (light.GetType() == kLightDirectional)
    {
        if (light.GetShadows().m_Type != 0)
            importance *= kShadowedDirectionalFactor;
    }
    else
    {
        const Vector3f d = objectCentre - light.GetWorldPosition();
        importance *= light.GetAttenuation(d.x * d.x + d.y * d.y + d.z * d.z);
    }
    switch (light.GetRenderMode())
    {
    case kLightRenderImportant: return importance + kImportantBias;
    case kLightRenderNotImportant: return importance - kImportantBias;
    default: return importance;
    }
}

} // namespace

// ---- Byte buffer ------------------------------------------------------------------------------

LightByteBuffer::LightByteBuffer(size_t capacity)
    : m_Data(static_cast<uint8_t*>(std::malloc(capacity))), m_Capacity(m_Data != nullptr ? capacity : 0), m_Used(0)
{
}

LightByteBuffer::~LightByteBuffer()
{
    std::free(m_Data);
}

uint8_t* LightByteBuffer::Append(size_t size)
{
    if (m_Used + size > m_Capacity)
    {
        // With 8000 of 8192 bytes used, a request for 10000 finds 16384 too small and takes 36000.
        // A capacity of 0 also grows this way.
        size_t capacity = m_Capacity * 2;
        if (capacity < m_Used + size)
            capacity = (m_Used + size) * 2;
        uint8_t* data = static_cast<uint8_t*>(std::realloc(m_Data, capacity));
        // A failed realloc leaves the old storage intact, so the members stay unchanged and
        // earlier content remains readable.
        if (data == nullptr)
            return nullptr;
        m_Data = data;
        m_Capacity = capacity;
    }
    uint8_t* result = m_Data + m_Used;
    m_Used += size;
    return result;
}

LightBlock ReadLightBlock(const LightByteBuffer& buffer, size_t offset)
{
    const uint8_t* block = buffer.GetData() + offset;
    LightBlock result;
    std::memcpy(&result.count, block, sizeof(result.count));
    result.lights = reinterpret_cast<Light* const*>(block + sizeof(uint64_t));
    return result;
}

// ---- Collection ----------------------------------------------------------------------------------

int CollectObjectLights(const LightList& lights, const AABB& worldBox, const AABB& localBounds,
                        const Matrix4x4f& worldMatrix, float inverseScale, UInt32 layerMask, LightByteBuffer& scratch,
                        bool lightmapped)
{
    const size_t first = scratch.GetUsed();
    int count = 0;
    for (const LightList::Entry& entry : lights)
    {
        Light* light = entry.light;
        if (light == nullptr)
            continue;
        const int lightmapping = light->GetActualLightmapping();
        // Mode 2 is skipped for every object, mode 1 only for lightmapped ones; a light not yet
        // baked counts as 0.
        if (lightmapping == 2 || (lightmapping == 1 && lightmapped))
            continue;
        if ((light->GetCullingMask() & layerMask) == 0 || !light->HasEffect())
            continue;
        const int type = light->GetType();
        if (type == kLightSpot || type == kLightPoint)
        {
            // The world boxes rule out distant lights before the costlier tests in object space.
            if (!BoxesOverlap(worldBox, entry.box))
                continue;
            const bool reaches = type == kLightSpot ? SpotReachesBounds(*light, localBounds, worldMatrix)
                                                    : PointReachesBounds(*light, localBounds, worldMatrix, inverseScale);
            if (!reaches)
                continue;
        }
        uint8_t* slot = scratch.Append(sizeof(LightCandidate));
        if (slot == nullptr)
            break;
        const LightCandidate candidate = {light, Importance(*light, worldBox.m_Center)};
        std::memcpy(slot, &candidate, sizeof(candidate));
        ++count;
    }
    // Taken after the loop, since an Append may have moved the storage.
    LightCandidate* candidates = reinterpret_cast<LightCandidate*>(scratch.GetData() + first);
    std::sort(candidates, candidates + count,
              [](const LightCandidate& a, const LightCandidate& b) { return a.importance > b.importance; });
    return count;
}

// ---- Blocks ---------------------------------------------------------------------------------------

namespace
{

// The device's open frame, by which the light work is metered (0: none).
int64_t MeteredFrame()
{
    return g_GfxDevice != nullptr ? g_GfxDevice->GetDrawBudget().GetOpenFrame() : 0;
}

// Repeats only the tests that depend on the object. Mode 2 and HasEffect were checked when the
// shared block was collected; reach is not tested for this object.
bool LightReachesLayer(const Light& light, UInt32 layerMask, bool lightmapped)
{
    const int lightmapping = light.GetActualLightmapping();
    return (light.GetCullingMask() & layerMask) != 0 && !(lightmapping == 1 && lightmapped);
}

// The shared block's lights the object may take, copied out (appending the
// object's own block may move them), best first as they were chosen.
UInt32 TakeSharedLights(const LightByteBuffer& blocks, size_t sharedBlock, UInt32 layerMask, bool lightmapped,
                        int limit, Light** taken)
{
    if (sharedBlock == kNoLightBlock)
        return 0;
    const LightBlock shared = ReadLightBlock(blocks, sharedBlock);
    UInt32 count = 0;
    for (UInt32 i = 0; i < shared.count && static_cast<int>(count) < limit; ++i)
    {
        if (LightReachesLayer(*shared.lights[i], layerMask, lightmapped))
            taken[count++] = shared.lights[i];
    }
    return count;
}

} // namespace

// A block is the 32-bit count, padded to 8 bytes so the pointers after it
// stay aligned on this 64-bit machine, then the pointers.
size_t GetObjectLights(const LightList& lights, const SceneNode& node, bool lightmapped,
                       LightByteBuffer& blocks, LightByteBuffer& scratch, size_t& sharedBlock)
{
    const size_t scratchUsed = scratch.GetUsed();
    const VisibleNode* visible = node.visibleNode;
    // A layer outside 0 to 31 gives an empty mask, which no light passes, and avoids an undefined
    // shift.
    const UInt32 layerMask = node.layer >= 0 && node.layer < 32 ? 1u << node.layer : 0u;
    const int deviceLimit = std::max(0, std::min<int>(g_GraphicsCaps.maxLights, kMaxSupportedVertexLights));
    Light* chosen[kMaxSupportedVertexLights];
    UInt32 count = 0;
    bool weighed = false;
    if (visible != nullptr)
    {
        if (GetLightWorkBudget().Admit(MeteredFrame(), lights.GetCount()))
        {
            weighed = true;
            const int found =
                CollectObjectLights(lights, node.worldAABB, visible->bounds, visible->worldMatrix,
                                    visible->invScale, layerMask, scratch, lightmapped);
            count = static_cast<UInt32>(std::max(0, std::min(found, deviceLimit)));
            const LightCandidate* candidates =
                reinterpret_cast<const LightCandidate*>(scratch.GetData() + scratchUsed);
            for (UInt32 i = 0; i < count; ++i)
                chosen[i] = candidates[i].light;
        }
        else
            count = TakeSharedLights(blocks, sharedBlock, layerMask, lightmapped, deviceLimit, chosen);
    }
    // The picks are already copied into chosen, so the candidates can go; the capacity stays for
    // the next object.
    scratch.SetUsed(scratchUsed);

    const size_t offset = blocks.GetUsed();
    // Three lights take 8 + 24 = 32 bytes. Block sizes are multiples of 8, so the next block
    // starts aligned too.
    uint8_t* block = blocks.Append(sizeof(uint64_t) + count * sizeof(Light*));
    if (block == nullptr)
        return offset;
    const uint64_t header = count;
    std::memcpy(block, &header, sizeof(header));
    if (count > 0)
        std::memcpy(block + sizeof(uint64_t), chosen, count * sizeof(Light*));
    // A block filled from the shared one does not replace it; otherwise each object's filter would
    // thin the lights left for those after it.
    if (weighed)
        sharedBlock = offset;
    return offset;
}

// ---- Device ----------------------------------------------------------------------------------------

void ApplyObjectLights(UInt32 count, Light* const* lights)
{
    if (g_GfxDevice == nullptr)
        return;
    const int limit = std::min<int>(g_GraphicsCaps.maxLights, kMaxSupportedVertexLights);
    const int n = std::min<int>(static_cast<int>(count), limit);
    for (int i = 0; i < n; ++i)
        lights[i]->ApplyToDevice(i);
    // Runs for a count of 0 too, so the previous object's lights do not stay on.
    g_GfxDevice->DisableLights(n);
}
