#pragma once
// A vector whose front may be unused: an entry leaves either end at once,
// and the middle at the cost of the nearer end, so that taking entries out
// oldest first costs each one a step, not the rest of the list. The unused
// front is closed once it is larger than the part in use, so it never holds
// more than the entries do.

#include <algorithm>
#include <cstddef>
#include <vector>

template <class T> class FrontGapVector
{
public:
    typedef typename std::vector<T>::iterator iterator;
    typedef typename std::vector<T>::const_iterator const_iterator;

    size_t size() const { return m_Entries.size() - m_Begin; }
    bool empty() const { return size() == 0; }
    T& operator[](size_t index) { return m_Entries[m_Begin + index]; }
    const T& operator[](size_t index) const { return m_Entries[m_Begin + index]; }
    iterator begin() { return m_Entries.begin() + m_Begin; }
    iterator end() { return m_Entries.end(); }
    const_iterator begin() const { return m_Entries.begin() + m_Begin; }
    const_iterator end() const { return m_Entries.end(); }
    T& front() { return m_Entries[m_Begin]; }
    const T& front() const { return m_Entries[m_Begin]; }
    T& back() { return m_Entries.back(); }
    const T& back() const { return m_Entries.back(); }

    void push_back(const T& entry) { m_Entries.push_back(entry); }
    iterator insert(iterator at, const T& entry) { return m_Entries.insert(at, entry); }
    void clear()
    {
        m_Entries.clear();
        m_Begin = 0;
    }
    void resize(size_t count)
    {
        Compact();
        m_Entries.resize(count);
    }

    // Takes out the entry at it: the entries before it move up when they
    // are the fewer, those after it move down otherwise.
    void erase(iterator at)
    {
        if (at - begin() < end() - at)
        {
            std::move_backward(begin(), at, at + 1);
            m_Entries[m_Begin] = T();
            ++m_Begin;
            if (m_Begin > size())
                Compact();
        }
        else
            m_Entries.erase(at);
        if (empty())
            clear();
    }

    // The entries as stored, the unused front closed (for code that needs the vector itself).
    std::vector<T>& Stored()
    {
        Compact();
        return m_Entries;
    }

private:
    void Compact()
    {
        m_Entries.erase(m_Entries.begin(), m_Entries.begin() + m_Begin);
        m_Begin = 0;
    }

    std::vector<T> m_Entries;
    size_t m_Begin = 0;
};
