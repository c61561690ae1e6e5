#pragma once
// Object references. A PPtr holds only an instance ID and finds (or loads)
// the object each time it is followed; an ImmediatePtr keeps the object
// pointer once it has been followed. Following a reference whose object is
// gone and cannot be loaded gives null; nothing is logged here.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PersistentObjectProvider.h"

#include <cstdint>
#include <string>
#include <type_traits>

// The dereference of every reference: 0 gives null; then the registry of live
// objects; then the persistent manager, for stored (positive) IDs only.
Object* ResolveInstanceID(int instanceID);

// Null for IDs of 0 or below, so a destroyed run-time object never starts a load.
Object* ReadObjectFromPersistentManager(int instanceID);

// From any thread: on the main thread the usual dereference; elsewhere a
// locked lookup, then a load on this thread queued for integration.
Object* InstanceIDToObjectThreadSafe(int instanceID);

// Conversions for the reference transfers, relative to the file being read or
// written. Local identifier 0 gives ID 0; ID 0 or an ID of no file gives (0, 0).
void LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier, int& instanceID);
void InstanceIDToLocalIdentifier(int instanceID, LocalSerializedObjectIdentifier& identifier);

// The object for an ID when it is of class T or derives from it, else null.
template <class T>
T* dynamic_instanceID_cast(int instanceID)
{
    return dynamic_pptr_cast<T>(ResolveInstanceID(instanceID));
}

// A reference to an object of class T or a subclass: one 32-bit instance ID.
// An object of another class (a damaged file) dereferences as null.
template <class T>
class PPtr
{
public:
    PPtr() : m_InstanceID(0) {}
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}
    // A reference to a subclass widens to its base.
    template <class U, class = typename std::enable_if<std::is_base_of<T, U>::value>::type>
    PPtr(const PPtr<U>& other) : m_InstanceID(other.GetInstanceID())
    {
    }

    static PPtr FromInstanceID(int instanceID)
    {
        PPtr reference;
        reference.m_InstanceID = instanceID;
        return reference;
    }

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }

    T* Resolve() const { return dynamic_instanceID_cast<T>(m_InstanceID); }
    operator T*() const { return Resolve(); }
    T* operator->() const { return Resolve(); }
    T& operator*() const { return *Resolve(); }
    // True when following the reference gives nothing (it may load the object).
    bool IsNull() const { return Resolve() == nullptr; }

    // "PPtr<" + the class name + ">", the reference's type name in type trees.
    static const char* GetTypeString()
    {
        static const std::string s_TypeString = std::string("PPtr<") + T::GetClassStringStatic() + ">";
        return s_TypeString.c_str();
    }

private:
    int m_InstanceID;
};

// References of one type compare by ID without following them. Comparisons
// with a pointer (or null) follow the reference.
template <class T>
bool operator==(const PPtr<T>& left, const PPtr<T>& right)
{
    return left.GetInstanceID() == right.GetInstanceID();
}
template <class T>
bool operator!=(const PPtr<T>& left, const PPtr<T>& right)
{
    return left.GetInstanceID() != right.GetInstanceID();
}
template <class T>
bool operator<(const PPtr<T>& left, const PPtr<T>& right)
{
    return left.GetInstanceID() < right.GetInstanceID();
}

// One pointer-sized word: the object pointer (bit 0 clear; 0 = none) or, until
// first followed, an instance ID with bit 0 set (IDs are even). Game objects
// keep their components and transforms their hierarchy this way.
template <class T>
class ImmediatePtr
{
public:
    ImmediatePtr() : m_Word(0) {}
    ImmediatePtr(T* object) : m_Word(reinterpret_cast<uintptr_t>(object)) {}

    ImmediatePtr& operator=(T* object)
    {
        m_Word = reinterpret_cast<uintptr_t>(object);
        return *this;
    }

    // Reading from a file stores the tagged ID; the first use resolves it.
    void SetInstanceID(int instanceID)
    {
        m_Word = instanceID == 0 ? 0 : (static_cast<uintptr_t>(static_cast<intptr_t>(instanceID)) | kTagBit);
    }
    int GetInstanceID() const
    {
        if (IsTagged())
            return TaggedInstanceID();
        T* object = reinterpret_cast<T*>(m_Word);
        return object != nullptr ? object->GetInstanceID() : 0;
    }

    T* Resolve() const
    {
        if (!IsTagged())
            return reinterpret_cast<T*>(m_Word);
        // Stored also when null, which clears the reference for good.
        T* object = dynamic_instanceID_cast<T>(TaggedInstanceID());
        m_Word = reinterpret_cast<uintptr_t>(object);
        return object;
    }
    operator T*() const { return Resolve(); }
    T* operator->() const { return Resolve(); }
    T& operator*() const { return *Resolve(); }

    bool IsTagged() const { return (m_Word & kTagBit) != 0; }

private:
    static const uintptr_t kTagBit = 1;
    int TaggedInstanceID() const { return static_cast<int>(static_cast<intptr_t>(m_Word & ~kTagBit)); }

    mutable uintptr_t m_Word;
};
