/*
 * Checks a pool that hands out blocks of one fixed size, cut from larger chunks called bubbles.
 * The first bubble comes with construction, further ones are taken when no free block is left, and
 * freed blocks are handed out again before untouched ones. The expected counts follow from the
 * bubble size divided by the rounded block size.
 */
#include "Runtime/Utilities/MemoryPool.h"
#include "Tests/Common/LogCapture.h"
#include <gtest/gtest.h>
#include <vector>

TEST(MemoryPoolTests, BlockSizeHoldsAPointerAndKeepsPointerAlignment)
{
    // Pairs of requested and resulting size: at least 8, then rounded up to a multiple of 8, so 20
    // becomes 24.
    const size_t cases[][2] = {{0, 8}, {2, 8}, {8, 8}, {20, 24}, {24, 24}, {104, 104}, {408, 408}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], MemoryPool::BlockSizeFor(c[0])) << c[0];

    MemoryPool tiny(false, "tiny", 2, 64);
    EXPECT_EQ(8u, tiny.GetBlockSize());
    EXPECT_EQ(8u, tiny.GetBlocksPerBubble());
}

// 24-byte blocks: the pointer-aligned form of the 20-byte records whose
// count per 32 KB bubble is the interesting boundary.
TEST(MemoryPoolTests, ConstructionTakesOneBubbleAndTheNextBlockAfterItTakesAnother)
{
    MemoryPool pool(true, "mempoolalloc", 24, 32768);
    // 32768 / 24 is 1365 with 8 bytes left over, so block 1366 needs a new bubble.
    ASSERT_EQ(1365u, pool.GetBlocksPerBubble());
    EXPECT_EQ(1u, pool.GetBubbleCount());

    char* previous = nullptr;
    for (size_t i = 0; i < 1365; ++i)
    {
        char* block = static_cast<char*>(pool.AllocateBlock());
        if (previous != nullptr)
        {
            EXPECT_EQ(previous + 24, block);  // address order within a bubble
        }
        previous = block;
    }
    EXPECT_EQ(1u, pool.GetBubbleCount());
    EXPECT_NE(nullptr, pool.AllocateBlock());
    EXPECT_EQ(2u, pool.GetBubbleCount());
}

TEST(MemoryPoolTests, OversizedRequestIsRefusedAndEmptyRequestServed)
{
    LogCapture log;
    MemoryPool pool(false, "pool", 24, 4096);
    EXPECT_EQ(nullptr, pool.Allocate(25));
    EXPECT_EQ(1, log.Count("requested larger amount than block size!"));
    EXPECT_NE(nullptr, pool.Allocate(0));
    EXPECT_NE(nullptr, pool.Allocate(24));
    EXPECT_EQ(1u, log.Size());
}

TEST(MemoryPoolTests, FreedBlocksAreReusedLastFreedFirst)
{
    MemoryPool pool(false, "pool", 16, 4096);
    void* a = pool.AllocateBlock();
    void* b = pool.AllocateBlock();
    pool.Deallocate(a);
    pool.Deallocate(b);
    // Freeing null must not disturb the order: b, freed last, still comes back first.
    pool.Deallocate(nullptr);
    EXPECT_EQ(b, pool.AllocateBlock());
    EXPECT_EQ(a, pool.AllocateBlock());
}

TEST(MemoryPoolTests, DeallocateAllThenAllocateTakesAFreshBubble)
{
    MemoryPool pool(false, "pool", 32, 1024);
    // A bubble holds 1024 / 32 = 32 blocks, so 40 need two.
    for (int i = 0; i < 40; ++i)
        pool.AllocateBlock();
    EXPECT_EQ(2u, pool.GetBubbleCount());
    pool.DeallocateAll();
    EXPECT_EQ(0u, pool.GetBubbleCount());
    EXPECT_NE(nullptr, pool.AllocateBlock());
    EXPECT_EQ(1u, pool.GetBubbleCount());
}

TEST(MemoryPoolTests, WithoutAutomaticBubblesAnEmptyPoolGivesNull)
{
    MemoryPool pool(false, "pool", 512, 1024);
    // The bubble from construction remains and holds 1024 / 512 = 2 blocks, so the third request
    // gets null.
    pool.SetAllocateAutomatically(false);
    EXPECT_NE(nullptr, pool.AllocateBlock());
    EXPECT_NE(nullptr, pool.AllocateBlock());
    EXPECT_EQ(nullptr, pool.AllocateBlock());
}
