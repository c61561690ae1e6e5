#pragma once
// InlineStack: the explicit stack of the hierarchy walks. Scripts and files
// build hierarchies as deep as they like, so no walk over fathers, children
// or subtrees recurses per level: it keeps one entry per level here instead.
// The first Capacity entries live inside the object (an ordinary hierarchy
// costs no allocation); a deeper walk goes on in a heap vector.

#include <cstddef>
#include <vector>

template <class T, size_t Capacity> class InlineStack
{
public:
    bool Empty() const { return m_Size == 0; }
    size_t Size() const { return m_Size; }

    void Push(const T& value)
    {
        if (m_Size < Capacity)
            m_Inline[m_Size] = value;
        else
            m_Overflow.push_back(value);
        ++m_Size;
    }
    // Valid until the next Push.
    T& Top() { return m_Size <= Capacity ? m_Inline[m_Size - 1] : m_Overflow.back(); }
    void Pop()
    {
        if (m_Size > Capacity)
            m_Overflow.pop_back();
        --m_Size;
    }

private:
    T m_Inline[Capacity];
    std::vector<T> m_Overflow;
    size_t m_Size = 0;
};
