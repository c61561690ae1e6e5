#pragma once
// Per-object light selection: which registered lights reach a drawn object,
// ranked by how much they matter to it, the best few kept (at most the
// device's light count and never more than 8). The result is a light block:
// a 32-bit count followed by that many Light pointers, appended to a byte
// buffer whose storage is kept from frame to frame; users keep offsets,
// since growth moves the storage.

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/SerializeTypes.h"

#include <cstddef>
#include <cstdint>

class Light;
class LightList;
struct SceneNode;

// Data pointer, capacity and bytes used; growth doubles the capacity (or
// takes twice the need when doubling is not enough).
class LightByteBuffer
{
public:
    explicit LightByteBuffer(size_t capacity = 8192);
    ~LightByteBuffer();
    LightByteBuffer(const LightByteBuffer&) = delete;
    LightByteBuffer& operator=(const LightByteBuffer&) = delete;

    // The address of size new bytes at the end; valid until the next growth.
    uint8_t* Append(size_t size);
    void Clear() { m_Used = 0; }
    size_t GetUsed() const { return m_Used; }
    void SetUsed(size_t used) { m_Used = used; }
    size_t GetCapacity() const { return m_Capacity; }
    uint8_t* GetData() { return m_Data; }
    const uint8_t* GetData() const { return m_Data; }

private:
    uint8_t* m_Data;
    size_t m_Capacity;
    size_t m_Used;
};

// A view of a light block in its buffer.
struct LightBlock
{
    UInt32 count;
    Light* const* lights;
};
LightBlock ReadLightBlock(const LightByteBuffer& buffer, size_t offset);

// Appends the sorted candidates (Light pointer and importance) to the
// scratch buffer and returns how many.
int CollectObjectLights(const LightList& lights, const AABB& worldBox, const AABB& localBounds,
                        const Matrix4x4f& worldMatrix, float inverseScale, UInt32 layerMask, LightByteBuffer& scratch,
                        bool lightmapped);

// No block yet: what a render pass's shared block starts as.
const size_t kNoLightBlock = SIZE_MAX;

// Appends the node's light block to blocks and returns its offset there; the
// scratch buffer's candidates are gone again afterwards. Weighing every light
// is charged to the frame's light work (LightWorkBudget); an object fully
// weighed leaves its block in sharedBlock. Past the budget the object is
// given the lights of sharedBlock (blocks of the same pass, so they live as
// long as this one) that its layer and lightmapping admit: nearby objects'
// lights, at a cost of the device's few lights; none before the pass has one.
size_t GetObjectLights(const LightList& lights, const SceneNode& node, bool lightmapped,
                       LightByteBuffer& blocks, LightByteBuffer& scratch, size_t& sharedBlock);

// Sends up to the device's light count of the lights to slots 0.. and
// switches the slots above them off.
void ApplyObjectLights(UInt32 count, Light* const* lights);
