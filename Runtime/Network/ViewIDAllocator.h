#pragma once
// Allocated view identifiers come in batches: batch b covers the
// identifiers b * batchSize .. (b + 1) * batchSize - 1. The server hands
// batches out and records their owners; a client keeps the batches it was
// fed and allocates identifiers from their free ranges. The owner of an
// identifier is a player ID: scene identifiers belong to the server.
// Batches of players who left go back to the server's pool once none of
// their identifiers is in use, so that joining and leaving cannot use the
// identifiers up; the pool hands out its lowest batch first.

#include "Runtime/Network/NetworkViewID.h"

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

class ViewIDAllocator
{
public:
    enum
    {
        kDefaultBatchSize = 50,
        kDefaultMinimumFree = 100,
    };

    // A batch size of 0 becomes 1; the batch count is then bounded by the
    // compact form's largest identifier.
    void Initialize(uint32_t batchSize, uint32_t minimumFree, int serverPlayerID, int ownPlayerID);
    // The server's side: the number of the next batch, recorded as the
    // player's; kNoBatch once the identifiers are used up.
    uint32_t AllocateBatch(int playerID);
    // A client's side (and the server's for itself): the batch's identifiers
    // become free to allocate. False for a batch beyond the identifier range.
    bool FeedBatch(uint32_t batch);
    // The next free identifier of the own batches; the zero identifier when
    // none is left.
    NetworkViewID AllocateViewID();
    int FindOwner(const NetworkViewID& viewID) const;
    // The server's side: how many batches the player holds.
    uint32_t CountBatchesOf(int playerID) const;
    // The server's side: the batches of owners that are not present any
    // more go back to the pool, except those in use; the number released.
    size_t ReleaseBatches(const std::function<bool(int playerID)>& ownerPresent,
                          const std::set<uint32_t>& batchesInUse);
    // The batch of an allocated identifier.
    uint32_t BatchOf(const NetworkViewID& viewID) const { return viewID.id / m_BatchSize; }

    uint32_t GetBatchSize() const { return m_BatchSize; }
    uint32_t GetMinimumFree() const { return m_MinimumFree; }
    uint32_t GetFreeCount() const;
    // The largest batch number whose identifiers fit the compact form.
    uint32_t GetMaxBatch() const { return NetworkViewID::kMaxAllocatedID / m_BatchSize - 1; }

    static const uint32_t kNoBatch = 0xFFFFFFFFu;
    static const int kNoOwner = -1;

private:
    struct Range
    {
        uint32_t first;
        uint32_t count;
    };

    uint32_t m_BatchSize = kDefaultBatchSize;
    uint32_t m_MinimumFree = kDefaultMinimumFree;
    int m_ServerPlayerID = 0;
    int m_OwnPlayerID = -1;
    // Owner of each batch handed out so far; kNoOwner for one in the pool.
    std::vector<int> m_BatchOwners;
    std::set<uint32_t> m_ReleasedBatches;
    std::vector<uint32_t> m_OwnBatches;
    std::vector<Range> m_FreeRanges;
};
