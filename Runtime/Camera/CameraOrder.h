#pragma once
// CameraOrder: cameras in the order they render, by depth, then in the order
// they were added (a camera added again goes after the others of its depth).
// A level may hold thousands of cameras: adding, removing and asking whether
// one is listed cost a logarithm of the count, never a walk of the list.
// A depth that is no number sorts after every number.

#include "Runtime/BaseClasses/PPtr.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

class Camera;

class CameraOrder
{
public:
    // Lists the camera (taking it out first when listed) after every camera
    // whose depth is not greater.
    void Insert(PPtr<Camera> camera, float depth);
    // Changes nothing when the camera is not listed.
    void Erase(PPtr<Camera> camera);
    bool Contains(PPtr<Camera> camera) const { return m_Keys.count(camera.GetInstanceID()) != 0; }

    bool empty() const { return m_Ordered.empty(); }
    size_t size() const { return m_Ordered.size(); }
    PPtr<Camera> front() const { return m_Ordered.empty() ? PPtr<Camera>() : m_Ordered.begin()->second; }
    std::vector<PPtr<Camera>> ToVector() const;
    void swap(CameraOrder& other);

    // Walks the cameras in order; the list must not change meanwhile.
    template <class Visit> void ForEach(Visit visit) const
    {
        for (const auto& entry : m_Ordered)
            if (!visit(entry.second))
                return;
    }

private:
    struct Key
    {
        float depth;
        uint64_t added;
        bool operator<(const Key& other) const;
    };
    std::map<Key, PPtr<Camera>> m_Ordered;
    std::unordered_map<int, Key> m_Keys;
    uint64_t m_Added = 0;
};
