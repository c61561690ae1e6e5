#pragma once
// Game objects search a crowded component list through an index and a
// short one by walking it; tests run a case both ways, on small objects.

#include "Runtime/BaseClasses/GameObject.h"

#include <utility>
#include <vector>

// For one scope, game objects keep a component index from this many
// components on: 0 sends every search through the index, a huge count none.
class IndexedComponentCount
{
public:
    explicit IndexedComponentCount(int count) : m_Saved(GameObject::GetIndexedComponentCount())
    {
        GameObject::SetIndexedComponentCount(count);
    }
    ~IndexedComponentCount() { GameObject::SetIndexedComponentCount(m_Saved); }
    IndexedComponentCount(const IndexedComponentCount&) = delete;
    IndexedComponentCount& operator=(const IndexedComponentCount&) = delete;

private:
    int m_Saved;
};

// The two ways, named for failure messages.
inline const std::vector<std::pair<const char*, int>>& IndexedAndWalked()
{
    static const std::vector<std::pair<const char*, int>> s_Modes = {{"indexed", 0}, {"walked", 1 << 30}};
    return s_Modes;
}
