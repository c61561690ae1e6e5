/*
 * Keeps two maps in step, one sorted by depth and insertion number and one from instance ID to
 * that sort key, so a removal finds its sorted entry without a search.
 */
#include "Runtime/Camera/CameraOrder.h"

#include <cmath>
#include <utility>

bool CameraOrder::Key::operator<(const Key& other) const
{
    // A depth that is no number sorts last: the order stays strict whatever is stored.
    const bool unordered = std::isnan(depth);
    const bool otherUnordered = std::isnan(other.depth);
    if (unordered != otherUnordered)
        return otherUnordered;
    // NaN != NaN is true, so two such depths must skip this test and fall through to their
    // insertion numbers.
    if (!unordered && depth != other.depth)
        return depth < other.depth;
    return added < other.added;
}

void CameraOrder::Insert(PPtr<Camera> camera, float depth)
{
    // Without this, the old entry would stay in the sorted map while emplace kept the old key.
    Erase(camera);
    const Key key = {depth, m_Added++};
    m_Ordered.emplace(key, camera);
    m_Keys.emplace(camera.GetInstanceID(), key);
}

void CameraOrder::Erase(PPtr<Camera> camera)
{
    const auto listed = m_Keys.find(camera.GetInstanceID());
    if (listed == m_Keys.end())
        return;
    m_Ordered.erase(listed->second);
    m_Keys.erase(listed);
}

std::vector<PPtr<Camera>> CameraOrder::ToVector() const
{
    std::vector<PPtr<Camera>> cameras;
    cameras.reserve(m_Ordered.size());
    for (const auto& entry : m_Ordered)
        cameras.push_back(entry.second);
    return cameras;
}

void CameraOrder::swap(CameraOrder& other)
{
    m_Ordered.swap(other.m_Ordered);
    m_Keys.swap(other.m_Keys);
    std::swap(m_Added, other.m_Added);
}
