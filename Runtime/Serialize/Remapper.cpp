/*
 * Gives stored objects their instance IDs and finds their names again from those IDs. Recorded
 * pairs sit in two containers that must change together: a set ordered by file and local
 * identifier, and a map keyed by instance ID. Objects of an active preallocated range are computed
 * from the range instead, and lookups in both directions try it first. New IDs and ranges both
 * continue from one highest-ID counter that only rises, so no new ID repeats an earlier one.
 */
#include "Runtime/Serialize/Remapper.h"

#include <climits>

#include "Runtime/Utilities/LogAssert.h"

namespace
{
// One map or set node per block; the nodes of both containers fit.
const size_t kRemapperNodeBlockSize = 64;
const size_t kRemapperBubbleSize = 16384;
} // namespace

// The pool is declared ahead of both containers, so it exists before they take its address and
// outlives the nodes they give back.
Remapper::Remapper()
    : m_Pool(false, "Remapper pool", kRemapperNodeBlockSize, kRemapperBubbleSize)
    , m_Forward(EntryLess(), PoolNodeAllocator<Entry>(m_Pool))
    , m_Reverse(std::less<SInt32>(), PoolNodeAllocator<std::pair<const SInt32, SerializedObjectIdentifier>>(m_Pool))
    , m_HighestInstanceID(0)
    , m_PreallocatedStart(0)
    , m_PreallocatedEnd(0)
    , m_PreallocatedFile(-1)
{
}

SInt32 Remapper::PreallocatedInstanceID(const SerializedObjectIdentifier& identifier) const
{
    // A default identifier also has file index -1 and would match the idle range without the first
    // test.
    if (m_PreallocatedFile == -1 || identifier.serializedFileIndex != m_PreallocatedFile)
        return 0;
    // A reference outside the range (a damaged file, an object left out of
    // the load) must not land on IDs handed out after the range: it takes
    // the recorded path instead.
    int64_t instanceID = int64_t(m_PreallocatedStart) + 2 * int64_t(identifier.localIdentifierInFile);
    // With a range of 102 to 112, local identifier 5 gives 112 and passes, 6 gives 114 and is
    // refused, and -1 would give 100, below the start.
    if (identifier.localIdentifierInFile < 0 || instanceID > m_PreallocatedEnd)
        return 0;
    return SInt32(instanceID);
}

SInt32 Remapper::GetOrCreateInstanceID(const SerializedObjectIdentifier& identifier)
{
    SInt32 preallocated = PreallocatedInstanceID(identifier);
    if (preallocated != 0)
        return preallocated;

    // EntryLess ignores the instance ID, so the 0 does not affect the search.
    Entry key = {identifier.serializedFileIndex, identifier.localIdentifierInFile, 0};
    ForwardSet::const_iterator found = m_Forward.find(key);
    if (found != m_Forward.end())
        return found->instanceID;

    // Keeps the addition from overflowing: a highest ID of INT_MAX - 2 still yields INT_MAX,
    // anything above it fails.
    if (m_HighestInstanceID > INT_MAX - 2)
    {
        ErrorString("No instance IDs are left for stored objects");
        return 0;
    }
    m_HighestInstanceID += 2;
    key.instanceID = m_HighestInstanceID;
    m_Forward.insert(key);
    m_Reverse.insert(std::make_pair(key.instanceID, identifier));
    return key.instanceID;
}

bool Remapper::InstanceIDToSerializedObjectIdentifier(SInt32 instanceID, SerializedObjectIdentifier& identifier) const
{
    if (IsInPreallocatedRange(instanceID))
    {
        identifier.serializedFileIndex = m_PreallocatedFile;
        // Inverts PreallocatedInstanceID: with a start of 102, ID 108 gives local identifier 3.
        identifier.localIdentifierInFile = (instanceID - m_PreallocatedStart) / 2;
        return true;
    }
    ReverseMap::const_iterator found = m_Reverse.find(instanceID);
    if (found == m_Reverse.end())
    {
        identifier = SerializedObjectIdentifier();
        return false;
    }
    identifier = found->second;
    return true;
}

bool Remapper::IsKnown(SInt32 instanceID) const
{
    return IsInPreallocatedRange(instanceID) || m_Reverse.count(instanceID) != 0;
}

void Remapper::Remove(SInt32 instanceID)
{
    ReverseMap::iterator found = m_Reverse.find(instanceID);
    if (found == m_Reverse.end())
        return;
    // The name must be read from the map entry before that entry is erased.
    Entry key = {found->second.serializedFileIndex, found->second.localIdentifierInFile, instanceID};
    m_Forward.erase(key);
    m_Reverse.erase(found);
}

bool Remapper::Bind(SInt32 instanceID, const SerializedObjectIdentifier& identifier)
{
    Entry key = {identifier.serializedFileIndex, identifier.localIdentifierInFile, instanceID};
    // The set compares names only, so a name already bound to a different ID is refused too.
    if (instanceID == 0 || m_Reverse.count(instanceID) != 0 || m_Forward.count(key) != 0)
        return false;
    m_Forward.insert(key);
    m_Reverse.insert(std::make_pair(instanceID, identifier));
    if (instanceID > m_HighestInstanceID)
        m_HighestInstanceID = instanceID;
    return true;
}

void Remapper::GetObjectsOfFile(SInt32 fileIndex, std::vector<std::pair<SInt32, SInt32>>& objects) const
{
    objects.clear();
    // INT_MIN sorts before the file's other local identifiers, so lower_bound lands on its first
    // entry.
    Entry first = {fileIndex, INT_MIN, 0};
    for (ForwardSet::const_iterator it = m_Forward.lower_bound(first);
         it != m_Forward.end() && it->fileIndex == fileIndex; ++it)
        objects.push_back(std::make_pair(it->localIdentifier, it->instanceID));
}

void Remapper::RaiseHighestInstanceID(SInt32 atLeast)
{
    if (m_HighestInstanceID < atLeast)
        m_HighestInstanceID = atLeast;
}

bool Remapper::PreallocateRange(SInt32 fileIndex, SInt32 largestLocalIdentifier)
{
    // With a highest ID of 100 and a largest identifier of 5, the range is 102 to 112. The sums
    // are 64-bit so that the limit test sees the true end.
    int64_t rangeStart = int64_t(m_HighestInstanceID) + 2;
    int64_t rangeEnd = rangeStart + 2 * int64_t(largestLocalIdentifier);
    if (largestLocalIdentifier < 0 || rangeEnd > INT_MAX)
        return false;
    m_PreallocatedStart = SInt32(rangeStart);
    m_PreallocatedEnd = SInt32(rangeEnd);
    m_PreallocatedFile = fileIndex;
    m_HighestInstanceID = m_PreallocatedEnd;
    return true;
}

void Remapper::EndPreallocatedRange()
{
    // The highest ID stays at the range's end, so its IDs are not handed out again; those not
    // entered through Bind are unknown from here on.
    m_PreallocatedStart = 0;
    m_PreallocatedEnd = 0;
    m_PreallocatedFile = -1;
}

bool Remapper::IsInPreallocatedRange(SInt32 instanceID) const
{
    return m_PreallocatedFile != -1 && instanceID >= m_PreallocatedStart && instanceID <= m_PreallocatedEnd;
}
