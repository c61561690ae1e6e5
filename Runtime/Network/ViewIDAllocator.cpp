/*
 * Keeps two separate records: an owner table indexed by batch number, and a list of free
 * identifier ranges. AllocateBatch and ReleaseBatches work on the table, FeedBatch and
 * AllocateViewID on the ranges, and nothing here passes a batch from one to the other, so the
 * caller feeds an allocated batch itself. Initialize has to come first, since the batch size it
 * sets underlies every batch calculation and it empties both records.
 */
#include "Runtime/Network/ViewIDAllocator.h"

#include <algorithm>

void ViewIDAllocator::Initialize(uint32_t batchSize, uint32_t minimumFree, int serverPlayerID, int ownPlayerID)
{
    m_BatchSize = std::max<uint32_t>(batchSize, 1);
    m_MinimumFree = minimumFree;
    m_ServerPlayerID = serverPlayerID;
    m_OwnPlayerID = ownPlayerID;
    m_BatchOwners.clear();
    m_ReleasedBatches.clear();
    m_OwnBatches.clear();
    m_FreeRanges.clear();
}

uint32_t ViewIDAllocator::AllocateBatch(int playerID)
{
    if (!m_ReleasedBatches.empty())
    {
        const uint32_t reused = *m_ReleasedBatches.begin();
        m_ReleasedBatches.erase(m_ReleasedBatches.begin());
        m_BatchOwners[reused] = playerID;
        return reused;
    }
    // The table's size is the next unused number, so a released batch keeps its slot and only
    // changes owner.
    const uint32_t batch = uint32_t(m_BatchOwners.size());
    if (batch > GetMaxBatch())
        return kNoBatch;
    m_BatchOwners.push_back(playerID);
    return batch;
}

bool ViewIDAllocator::FeedBatch(uint32_t batch)
{
    if (batch > GetMaxBatch())
        return false;
    m_OwnBatches.push_back(batch);
    // Identifier 0 is the zero identifier ("no view"): never handed out.
    const uint32_t first = batch * m_BatchSize;
    // With a batch size of 50, batch 0 yields 1 to 49 and batch 2 yields 100 to 149. A batch size
    // of 1 leaves batch 0 an empty range, which AllocateViewID drops.
    if (first == 0)
        m_FreeRanges.push_back(Range{1, m_BatchSize - 1});
    else
        m_FreeRanges.push_back(Range{first, m_BatchSize});
    return true;
}

NetworkViewID ViewIDAllocator::AllocateViewID()
{
    while (!m_FreeRanges.empty() && m_FreeRanges.front().count == 0)
        m_FreeRanges.erase(m_FreeRanges.begin());
    if (m_FreeRanges.empty())
        return NetworkViewID();
    Range& range = m_FreeRanges.front();
    const NetworkViewID viewID = NetworkViewID::Allocated(range.first);
    ++range.first;
    --range.count;
    return viewID;
}

uint32_t ViewIDAllocator::GetFreeCount() const
{
    uint32_t count = 0;
    for (const Range& range : m_FreeRanges)
        count += range.count;
    return count;
}

int ViewIDAllocator::FindOwner(const NetworkViewID& viewID) const
{
    if (viewID.IsScene())
        return m_ServerPlayerID;
    const uint32_t batch = viewID.id / m_BatchSize;
    // A filled owner table decides alone; -1 means no known owner.
    if (m_OwnBatches.empty() || !m_BatchOwners.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    // Without a table, another client's batch can't be told from the server's, so both report the
    // server.
    if (std::find(m_OwnBatches.begin(), m_OwnBatches.end(), batch) != m_OwnBatches.end())
        return m_OwnPlayerID;
    return m_ServerPlayerID;
}

uint32_t ViewIDAllocator::CountBatchesOf(int playerID) const
{
    return uint32_t(std::count(m_BatchOwners.begin(), m_BatchOwners.end(), playerID));
}

size_t ViewIDAllocator::ReleaseBatches(const std::function<bool(int playerID)>& ownerPresent,
                                       const std::set<uint32_t>& batchesInUse)
{
    size_t released = 0;
    for (uint32_t batch = 0; batch < m_BatchOwners.size(); ++batch)
    {
        const int owner = m_BatchOwners[batch];
        // Skipping pooled batches keeps them out of the returned count.
        if (owner == kNoOwner || ownerPresent(owner) || batchesInUse.count(batch) != 0)
            continue;
        m_BatchOwners[batch] = kNoOwner;
        m_ReleasedBatches.insert(batch);
        ++released;
    }
    return released;
}
