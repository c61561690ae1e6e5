#pragma once
// The two-way mapping between the instance IDs of stored objects and their
// global names (file index, local identifier). Referencing a stored object
// reserves its instance ID here without loading it; the ID stays the same
// until the object is destroyed, so an unloaded file's objects are found
// again under their old IDs.
//
// A preallocated range lets a loading thread load a whole file without
// entering each object: while it is active, the objects of its file get
// range start + 2 x local identifier and nothing is recorded.

#include <map>
#include <set>
#include <vector>

#include "Runtime/Serialize/PoolNodeAllocator.h"
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/MemoryPool.h"

// The global name of a stored object.
struct SerializedObjectIdentifier
{
    SInt32 serializedFileIndex = -1;
    SInt32 localIdentifierInFile = 0;
};

class Remapper
{
public:
    Remapper();
    Remapper(const Remapper&) = delete;
    Remapper& operator=(const Remapper&) = delete;

    // The object's instance ID; a new pair gets highest + 2. 0 when the
    // positive IDs are used up (logged).
    SInt32 GetOrCreateInstanceID(const SerializedObjectIdentifier& identifier);
    // False, with (-1, 0), for an ID that belongs to no file.
    bool InstanceIDToSerializedObjectIdentifier(SInt32 instanceID, SerializedObjectIdentifier& identifier) const;
    bool IsKnown(SInt32 instanceID) const;
    void Remove(SInt32 instanceID);
    // Enters the pair; false when the ID or the name is taken already.
    bool Bind(SInt32 instanceID, const SerializedObjectIdentifier& identifier);

    // (local identifier, instance ID) of every recorded object of a file, by local identifier.
    void GetObjectsOfFile(SInt32 fileIndex, std::vector<std::pair<SInt32, SInt32>>& objects) const;

    SInt32 GetHighestInstanceID() const { return m_HighestInstanceID; }
    // Stored objects referenced from then on get at least 10002.
    void RaiseHighestInstanceID(SInt32 atLeast);

    // Starts a range for local identifiers 0 to largestLocalIdentifier of a
    // file, from highest + 2; the end becomes the new highest. False, with
    // nothing changed, when the range would pass the largest positive ID.
    bool PreallocateRange(SInt32 fileIndex, SInt32 largestLocalIdentifier);
    void EndPreallocatedRange();
    bool IsInPreallocatedRange(SInt32 instanceID) const;
    SInt32 GetPreallocatedRangeStart() const { return m_PreallocatedStart; }
    SInt32 GetPreallocatedRangeEnd() const { return m_PreallocatedEnd; }
    SInt32 GetPreallocatedRangeFile() const { return m_PreallocatedFile; }

private:
    struct Entry
    {
        SInt32 fileIndex;
        SInt32 localIdentifier;
        SInt32 instanceID;
    };
    struct EntryLess
    {
        bool operator()(const Entry& a, const Entry& b) const
        {
            if (a.fileIndex != b.fileIndex)
                return a.fileIndex < b.fileIndex;
            return a.localIdentifier < b.localIdentifier;
        }
    };
    typedef std::set<Entry, EntryLess, PoolNodeAllocator<Entry>> ForwardSet;
    typedef std::map<SInt32, SerializedObjectIdentifier, std::less<SInt32>,
                     PoolNodeAllocator<std::pair<const SInt32, SerializedObjectIdentifier>>>
        ReverseMap;

    // Inside an active range: the ID the range gives, else 0.
    SInt32 PreallocatedInstanceID(const SerializedObjectIdentifier& identifier) const;

    MemoryPool m_Pool;
    ForwardSet m_Forward;
    ReverseMap m_Reverse;
    SInt32 m_HighestInstanceID;
    SInt32 m_PreallocatedStart;
    SInt32 m_PreallocatedEnd;
    SInt32 m_PreallocatedFile;
};
