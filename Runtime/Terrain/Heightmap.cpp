/*
 * Holds a terrain's height samples and scale, and manages the physics height field made from them.
 * Physics is reached only through the process-wide hook table, and a null hook skips its step.
 * Transfer or SetHeights supplies the samples, GetHeightField creates the field on first demand,
 * and UpdateHeightField refreshes it and rebuilds the attached colliders. CheckSamples guards both
 * creation and refresh.
 */
#include "Runtime/Terrain/Heightmap.h"

#include "Runtime/Dynamics/PhysicMaterial.h" // the stored reference's type name only
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
HeightmapPhysicsHooks s_Hooks;
} // namespace

void SetHeightmapPhysicsHooks(const HeightmapPhysicsHooks& hooks)
{
    s_Hooks = hooks;
}

const HeightmapPhysicsHooks& GetHeightmapPhysicsHooks()
{
    return s_Hooks;
}

Heightmap::Heightmap(TerrainData* owner)
    : m_Owner(owner), m_HeightField(nullptr), m_Width(0), m_Height(0), m_Levels(0), m_Scale(1.0f, 1.0f, 1.0f)
{
}

Heightmap::~Heightmap()
{
    // Release goes through the hooks, so they must still be installed when a heightmap that has a
    // field is destroyed.
    if (m_HeightField != nullptr && s_Hooks.releaseHeightField != nullptr)
        s_Hooks.releaseHeightField(m_HeightField);
    m_HeightField = nullptr;
    m_Colliders.clear();
}

template <class TransferFunction>
void Heightmap::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Heights);
    transfer.Align();
    TRANSFER(m_PrecomputedError);
    TRANSFER(m_MinMaxPatchHeights);
    TRANSFER(m_DefaultPhysicMaterial);
    TRANSFER(m_Width);
    TRANSFER(m_Height);
    TRANSFER(m_Levels);
    TRANSFER(m_Scale);
}

INSTANTIATE_TEMPLATE_TRANSFER(Heightmap)

Vector3f Heightmap::GetSize() const
{
    // Samples are the ends of intervals: 513 samples at a scale of 2 span 512 * 2 = 1024. The
    // vertical size is the scale itself.
    return Vector3f((m_Width - 1) * m_Scale.x, m_Scale.y, (m_Height - 1) * m_Scale.z);
}

int16_t Heightmap::GetSample(int i, int j) const
{
    if (i < 0 || j < 0 || i >= m_Width || j >= m_Height)
        return 0;
    // Samples with the same i are contiguous: with a height of 3, sample (2, 1) is at 2 * 3 + 1 =
    // 7.
    const size_t index = size_t(i) * size_t(m_Height) + size_t(j);
    return index < m_Heights.size() ? m_Heights[index] : 0;
}

void Heightmap::SetHeights(int width, int height, const std::vector<int16_t>& heights, const Vector3f& scale)
{
    // Stored unchecked, and an existing height field is not touched; UpdateHeightField carries the
    // change over.
    m_Width = width;
    m_Height = height;
    m_Heights = heights;
    m_Scale = scale;
}

int Heightmap::GetHeldSide() const
{
    // Multiplied in 64 bits, as 65536 x 65536 would wrap to 0 in 32.
    if (m_Width < 1 || m_Height < 1 || uint64_t(m_Width) * uint64_t(m_Height) != uint64_t(m_Heights.size()))
        return 0;
    return std::max(m_Width, m_Height);
}

bool Heightmap::CheckSamples() const
{
    const char* refusal = nullptr;
    if (m_Width < 2 || m_Height < 2)
        refusal = "The terrain's heightmap needs at least 2 x 2 samples.";
    else if (uint64_t(m_Width) * uint64_t(m_Height) != uint64_t(m_Heights.size()))
        refusal = "The terrain's heightmap does not hold width x height samples.";
    else if (!std::isfinite(m_Scale.x) || !std::isfinite(m_Scale.y) || !std::isfinite(m_Scale.z))
        refusal = "The terrain's heightmap scale is not finite.";
    if (refusal == nullptr)
        return true;
    ErrorString(refusal);
    return false;
}

PhysicsKitHeightField* Heightmap::GetHeightField()
{
    // A failed check leaves the field null, so each later call checks and logs again.
    if (m_HeightField == nullptr && s_Hooks.createHeightField != nullptr && CheckSamples())
        m_HeightField = s_Hooks.createHeightField(*this);
    return m_HeightField;
}

void Heightmap::UpdateHeightField()
{
    if (m_HeightField != nullptr && s_Hooks.refreshHeightField != nullptr && CheckSamples())
        s_Hooks.refreshHeightField(m_HeightField, *this);
    else
        GetHeightField();
    if (s_Hooks.rebuildCollider == nullptr)
        return;
    // Each collider leaves the list and enters it again as it rebuilds.
    std::vector<Object*> colliders;
    for (ListNode<Object>& node : m_Colliders)
        colliders.push_back(node.GetData());
    for (Object* collider : colliders)
        s_Hooks.rebuildCollider(*collider);
}
