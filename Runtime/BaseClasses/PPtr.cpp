/*
 * Turns instance IDs into objects and converts them to and from file-local identifiers. Lookups
 * try the registry of live objects first and ask the installed provider to load only on a miss.
 * Without a provider, loads give null and conversions give the null reference.
 */
#include "Runtime/BaseClasses/PPtr.h"

#include "Runtime/Threads/Thread.h"

#include <atomic>

namespace
{
// Read by loading threads; installed before any of them starts.
std::atomic<PersistentObjectProvider*> s_PersistentObjectProvider{nullptr};
} // namespace

void SetPersistentObjectProvider(PersistentObjectProvider* provider)
{
    // Release pairs with the acquire in the getter: a thread that sees the pointer also sees the
    // provider's earlier initialization.
    s_PersistentObjectProvider.store(provider, std::memory_order_release);
}

PersistentObjectProvider* GetPersistentObjectProvider()
{
    return s_PersistentObjectProvider.load(std::memory_order_acquire);
}

Object* ResolveInstanceID(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    if (object != nullptr)
        return object;
    return ReadObjectFromPersistentManager(instanceID);
}

Object* ReadObjectFromPersistentManager(int instanceID)
{
    if (instanceID <= 0)
        return nullptr;
    PersistentObjectProvider* provider = GetPersistentObjectProvider();
    return provider != nullptr ? provider->LoadObject(instanceID) : nullptr;
}

Object* InstanceIDToObjectThreadSafe(int instanceID)
{
    if (Thread::CurrentThreadIsMainThread())
        return ResolveInstanceID(instanceID);
    Object* object = Object::IDToPointerLocked(instanceID);
    // The sign is tested only after the lookup, so a live object with ID -4 is still found, while
    // a missing one gives null without a load.
    if (object != nullptr || instanceID <= 0)
        return object;
    PersistentObjectProvider* provider = GetPersistentObjectProvider();
    return provider != nullptr ? provider->LoadObjectThreaded(instanceID) : nullptr;
}

void LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier, int& instanceID)
{
    PersistentObjectProvider* provider = GetPersistentObjectProvider();
    if (identifier.localIdentifierInFile == 0 || provider == nullptr)
    {
        // The output is written on this path too, so no stale ID survives. The file index is
        // ignored here: (2, 0) gives 0.
        instanceID = 0;
        return;
    }
    provider->LocalSerializedObjectIdentifierToInstanceID(identifier, instanceID);
}

void InstanceIDToLocalIdentifier(int instanceID, LocalSerializedObjectIdentifier& identifier)
{
    PersistentObjectProvider* provider = GetPersistentObjectProvider();
    if (instanceID == 0 || provider == nullptr)
    {
        identifier = LocalSerializedObjectIdentifier();
        return;
    }
    provider->InstanceIDToLocalSerializedObjectIdentifier(instanceID, identifier);
}
