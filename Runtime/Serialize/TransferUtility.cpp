/*
 * Runs single objects through transfer visitors: a binary reader or writer over a byte array, a
 * type tree builder, or a reference visitor that hands references to a functor. The functor's
 * return value stands for the reference, so the collector returns each ID unchanged while the
 * remapper may return another or 0. Copying an object is a write followed by a read through a
 * temporary array.
 */
#include "Runtime/Serialize/TransferUtility.h"

#include <algorithm>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

void ReadObjectFromVector(Object& object, const std::vector<UInt8>& data, UInt32 options, LoadAllowance* load)
{
    // The memory stream only reads: the array is not changed.
    std::vector<UInt8>& bytes = const_cast<std::vector<UInt8>&>(data);
    UInt32 size = UInt32(bytes.size());
    MemoryCacher cache(bytes, size);
    BinaryReadTransfer transfer;
    transfer.SetFlags(options);
    transfer.SetLoadAllowance(load);
    transfer.GetCacheReader().InitRead(cache, 0, size);
    object.TransferRead(transfer);
    // Checked only after the read, and only logged: the object keeps what it took and the caller
    // gets no result.
    if (transfer.GetCacheReader().End() > size)
        ErrorString("Error while reading serialized data.");
}

void WriteObjectToVector(Object& object, std::vector<UInt8>& data, UInt32 options)
{
    data.clear();
    MemoryCacher cache(data, 0);
    BinaryWriteTransfer transfer(options);
    transfer.GetCacheWriter().InitWrite(cache);
    object.TransferWrite(transfer);
    bool completed = transfer.GetCacheWriter().CompleteWriting();
    if (!completed || transfer.GetCacheWriter().GetPosition() != data.size())
        ErrorString("Error while writing serialized data.");
}

void CopySerialized(Object& source, Object& destination)
{
    std::vector<UInt8> data;
    WriteObjectToVector(source, data);
    // The stream holds no field names, so the destination must read the same fields in the order
    // the source wrote them.
    ReadObjectFromVector(destination, data);
    destination.ClearTransientState();
    destination.AwakeFromLoad(kAwakeFromCopy);
}

void RemapPPtrs(Object& object, const InstanceIDRemapTable& table, UInt32 remapOptions)
{
    RemapFunctorVectorMap functor(table, remapOptions);
    PPtrRemapTransfer transfer(kNoTransferInstructionFlags, true);
    transfer.SetGenerateIDFunctor(&functor);
    object.TransferRemapPPtr(transfer);
}

void CollectPPtrs(Object& object, std::set<SInt32>& collected)
{
    IDCollectorFunctor collector(collected);
    // The start object is passed as if a followed reference had led to it, so it passes
    // ShouldFollow and is collected too.
    collector.GenerateInstanceID(object.GetInstanceID(), kFollowReferenceMask);
}

void CollectPPtrsExceptOwners(Object& object, std::set<SInt32>& collected)
{
    IDCollectorFunctor collector(collected, true);
    collector.GenerateInstanceID(object.GetInstanceID(), kFollowReferenceMask);
}

void GenerateTypeTree(Object& object, TypeTree& root, UInt32 options)
{
    root = TypeTree();
    const ClassRegistration* record = Object::ClassIDToRTTI(object.GetClassIDVirtual());
    SInt32 size = record != nullptr ? SInt32(record->size) : 0;
    TypeTreeTransfer transfer(root, options, &object, size);
    object.TransferTypeTree(transfer);
}

// Only the outermost call runs the loop; calls made by the transfer during a walk just queue. If A
// refers to B and C, walking A queues both, then C is walked before B.
SInt32 IDCollectorFunctor::GenerateInstanceID(SInt32 oldInstanceID, TransferMetaFlags metaFlags)
{
    if (!ShouldFollow(metaFlags))
        return oldInstanceID;
    Object* object = ResolveInstanceID(oldInstanceID);
    // IDs already in the caller's set count as visited, so their references are not walked.
    if (object == nullptr || !m_Collected->insert(oldInstanceID).second)
        return oldInstanceID;
    // Each object is walked once: the set ends cycles. The references met
    // while walking one wait on the pending list, so a hierarchy as deep as
    // a script makes it nests no transfer per level.
    m_Pending.push_back(oldInstanceID);
    if (m_Walking)
        return oldInstanceID;
    m_Walking = true;
    while (!m_Pending.empty())
    {
        Object* pending = ResolveInstanceID(m_Pending.back());
        // Removed before the walk, which pushes onto the same list.
        m_Pending.pop_back();
        if (pending == nullptr)
            continue;
        PPtrRemapTransfer transfer(kNoTransferInstructionFlags, false);
        transfer.SetGenerateIDFunctor(this);
        pending->TransferRemapPPtr(transfer);
    }
    m_Walking = false;
    return oldInstanceID;
}

bool IDCollectorFunctor::ShouldFollow(TransferMetaFlags metaFlags) const
{
    if (metaFlags & kFollowReferenceMask)
        return true;
    // An owner link that also carries the follow flag has already been accepted above.
    return m_FollowUnflagged && (metaFlags & kOwnerReferenceMask) == 0;
}

bool FindInSortedTable(const std::vector<std::pair<SInt32, SInt32>>& table, SInt32 key, SInt32& outValue)
{
    // Finds the first entry not below key, which may be a larger one: with keys 3 and 7, looking
    // for 5 lands on 7, so the equality test is needed.
    auto found = std::lower_bound(table.begin(), table.end(), key,
                                  [](const std::pair<SInt32, SInt32>& entry, SInt32 id) { return entry.first < id; });
    if (found == table.end() || found->first != key)
        return false;
    outValue = found->second;
    return true;
}

// The order of the tests sets precedence: an enabled clear beats keep, and keep beats the table.
// Without the option, kClearReferenceMask has no effect here.
SInt32 RemapFunctorVectorMap::GenerateInstanceID(SInt32 oldInstanceID, TransferMetaFlags metaFlags)
{
    if ((metaFlags & kClearReferenceMask) && (m_Options & kRemapClearFlaggedReferences))
        return 0;
    if (metaFlags & kKeepReferenceMask)
        return oldInstanceID;
    SInt32 newInstanceID;
    if (FindInSortedTable(*m_Table, oldInstanceID, newInstanceID))
        return newInstanceID;
    // Reached only when the table has no entry for the ID.
    if (metaFlags & kClearUnmappedReferenceMask)
        return 0;
    return oldInstanceID;
}
