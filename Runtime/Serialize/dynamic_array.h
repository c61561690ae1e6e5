#pragma once
// The engine's growable array of plain elements. It may refer to memory it
// does not own (a resource image that serialized data was read from without
// copying): the capacity's top bit marks that. Such memory is never
// freed and never grown in place; growing copies it into owned memory first.
// Pointer, count and capacity are widened to the machine word; the stored form
// of an array (count, then elements) does not depend on them.

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

template<class T>
class dynamic_array
{
    static_assert(std::is_trivially_copyable<T>::value, "dynamic_array holds plain elements only");

public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;

    static constexpr size_t kExternalMemoryBit = size_t(1) << (sizeof(size_t) * 8 - 1);

    dynamic_array() : m_Data(nullptr), m_Size(0), m_Capacity(0) {}
    explicit dynamic_array(size_t count, const T& value = T()) : dynamic_array() { resize_initialized(count, value); }
    dynamic_array(const dynamic_array& other) : dynamic_array() { assign(other.begin(), other.end()); }
    dynamic_array(dynamic_array&& other) noexcept : m_Data(other.m_Data), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }
    ~dynamic_array() { FreeOwned(); }

    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            FreeOwned();
            m_Data = other.m_Data;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            other.m_Data = nullptr;
            other.m_Size = 0;
            other.m_Capacity = 0;
        }
        return *this;
    }

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    size_t capacity() const { return m_Capacity & ~kExternalMemoryBit; }
    bool owns_data() const { return (m_Capacity & kExternalMemoryBit) == 0; }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    iterator begin() { return m_Data; }
    iterator end() { return m_Data + m_Size; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + m_Size; }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }

    void clear() { m_Size = 0; }

    void reserve(size_t count)
    {
        if (count > capacity())
            Reallocate(count);
    }

    void resize_uninitialized(size_t count)
    {
        if (count > capacity())
            Reallocate(count);
        m_Size = count;
    }

    // New elements take value; an array over foreign memory that is large
    // enough is written in place.
    void resize_initialized(size_t count, const T& value = T())
    {
        size_t oldSize = m_Size;
        resize_uninitialized(count);
        for (size_t i = oldSize; i < count; ++i)
            m_Data[i] = value;
    }

    void push_back(const T& value)
    {
        if (m_Size == capacity())
        {
            T copy = value;  // value may live in the buffer about to move
            Reallocate(m_Size == 0 ? 1 : m_Size * 2);
            m_Data[m_Size++] = copy;
            return;
        }
        m_Data[m_Size++] = value;
    }

    void assign(const T* first, const T* last)
    {
        size_t count = size_t(last - first);
        if (count > capacity())
        {
            // The range may lie in the old buffer: keep it until copied.
            T* oldData = m_Data;
            bool ownedOld = owns_data();
            m_Data = Allocate(count);
            m_Capacity = count;
            CopyElements(m_Data, first, count);
            if (ownedOld)
                ::operator delete(oldData);
        }
        else if (count != 0)
        {
            // An empty array may have no memory at all: nothing to move then.
            std::memmove(static_cast<void*>(m_Data), first, count * sizeof(T));
        }
        m_Size = count;
    }

    // Refers to [first, last) without copying; the array owns nothing then.
    void assign_external(T* first, T* last)
    {
        FreeOwned();
        m_Data = first;
        m_Size = size_t(last - first);
        m_Capacity = m_Size | kExternalMemoryBit;
    }

    void swap(dynamic_array& other) noexcept
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
    }

private:
    static T* Allocate(size_t count)
    {
        return static_cast<T*>(::operator new(count * sizeof(T)));
    }

    static void CopyElements(T* destination, const T* source, size_t count)
    {
        if (count != 0)
            std::memcpy(static_cast<void*>(destination), source, count * sizeof(T));
    }

    void Reallocate(size_t newCapacity)
    {
        T* newData = Allocate(newCapacity);
        CopyElements(newData, m_Data, m_Size);
        FreeOwned();
        m_Data = newData;
        m_Capacity = newCapacity;
    }

    void FreeOwned()
    {
        if (owns_data() && m_Data != nullptr)
            ::operator delete(m_Data);
    }

    T* m_Data;
    size_t m_Size;
    size_t m_Capacity;  // top bit: the memory is not the array's
};
