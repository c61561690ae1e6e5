/*
 * Pins down how the linear allocator places requests in blocks: padding, when a new block starts,
 * how large it is and what a reset keeps. The tests read the block count and the size and fill of
 * the last block after each step, so the order of the allocations matters. The later tests cover
 * the adapter that offers such an allocator as a BaseAllocator, and the instances shared by the
 * whole process.
 */
#include "Runtime/Utilities/Allocator.h"
#include <gtest/gtest.h>
#include <cstring>

namespace
{
const size_t kMinimumBlock = 1024;

uintptr_t Address(void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}
}

TEST(LinearBlockAllocatorTests, PadsToTheRequestedAlignmentInsideOneBlock)
{
    LinearBlockAllocator allocator(kMinimumBlock);
    char* first = static_cast<char*>(allocator.Allocate(1, 4));
    // The first byte ends at offset 1, and alignment 4 moves the next request to offset 4.
    char* second = static_cast<char*>(allocator.Allocate(4, 4));
    EXPECT_EQ(first + 4, second);
    EXPECT_EQ(1u, allocator.GetBlockCount());
    EXPECT_EQ(kMinimumBlock, allocator.GetLastBlockSize());
}

TEST(LinearBlockAllocatorTests, DefaultAlignmentFitsAnyTypeAndStricterIsHonoured)
{
    LinearBlockAllocator allocator(kMinimumBlock);
    // Three bytes leave the block at an odd offset, so the next request is aligned only if the
    // allocator pads.
    allocator.Allocate(3);
    void* aligned = allocator.Allocate(8);
    EXPECT_EQ(0u, Address(aligned) % alignof(std::max_align_t));

    allocator.Allocate(1, 1);
    EXPECT_EQ(0u, Address(allocator.Allocate(16, 64)) % 64);
    // A fresh block for a strictly aligned request still aligns inside it.
    EXPECT_EQ(0u, Address(allocator.Allocate(kMinimumBlock, 256)) % 256);
}

TEST(LinearBlockAllocatorTests, OversizedRequestGetsAnExactBlockAndTheNextSmallOneANewBlock)
{
    LinearBlockAllocator allocator(kMinimumBlock);
    allocator.Allocate(16);
    allocator.Allocate(kMinimumBlock * 3);
    EXPECT_EQ(2u, allocator.GetBlockCount());
    EXPECT_EQ(kMinimumBlock * 3, allocator.GetLastBlockSize());
    EXPECT_EQ(kMinimumBlock * 3, allocator.GetLastBlockUsed());

    // The oversized block is exactly full, so even 8 bytes need another block, which is back at
    // the minimum size.
    allocator.Allocate(8);
    EXPECT_EQ(3u, allocator.GetBlockCount());
    EXPECT_EQ(kMinimumBlock, allocator.GetLastBlockSize());
}

TEST(LinearBlockAllocatorTests, RequestThatDoesNotFitStartsAnAlignedNewBlock)
{
    LinearBlockAllocator allocator(kMinimumBlock);
    // This leaves 10 of 1024 bytes, too few for the 32 requested next.
    allocator.Allocate(kMinimumBlock - 10, 1);
    void* next = allocator.Allocate(32, 16);
    EXPECT_EQ(2u, allocator.GetBlockCount());
    EXPECT_EQ(0u, Address(next) % 16);
    // Exactly 32 bytes used means that no padding was charged at the start of the new block.
    EXPECT_EQ(32u, allocator.GetLastBlockUsed());
}

TEST(LinearBlockAllocatorTests, ResetKeepsTheFirstBlockOrReleasesAll)
{
    LinearBlockAllocator allocator(kMinimumBlock);
    allocator.Reset(false);  // empty: nothing happens
    allocator.Reset(true);
    EXPECT_EQ(0u, allocator.GetBlockCount());

    void* begin = allocator.Allocate(100, 1);
    allocator.Allocate(kMinimumBlock * 2);
    // The block of 2048 is full, so this request makes the third one.
    allocator.Allocate(kMinimumBlock);
    ASSERT_EQ(3u, allocator.GetBlockCount());

    allocator.Reset(false);
    EXPECT_EQ(1u, allocator.GetBlockCount());
    // Getting the first address again shows that the kept block was rewound and not merely left in
    // place.
    EXPECT_EQ(begin, allocator.Allocate(8, 1));

    allocator.Reset(true);
    EXPECT_EQ(0u, allocator.GetBlockCount());
}

TEST(TemporaryAllocatorTests, DrawsFromTheBlockAllocatorAndDeallocateIsANoOp)
{
    LinearBlockAllocator blocks(kMinimumBlock);
    TemporaryAllocator temporary(blocks);
    BaseAllocator& allocator = temporary;

    void* small = allocator.Allocate(40);
    std::memset(small, 0xAB, 40);
    size_t used = blocks.GetLastBlockUsed();
    allocator.Deallocate(small);
    EXPECT_EQ(used, blocks.GetLastBlockUsed());

    // One byte above the minimum, 1025, already gets a block of its own exact size.
    allocator.Allocate(kMinimumBlock + 1);
    EXPECT_EQ(kMinimumBlock + 1, blocks.GetLastBlockSize());
    EXPECT_EQ(2u, blocks.GetBlockCount());
}

TEST(AllocatorTests, ProcessWideInstances)
{
    EXPECT_EQ(0x20000u, GetTemporaryBlockAllocator().GetMinimumBlockSize());
    EXPECT_EQ(&GetTemporaryBlockAllocator(), &GetTemporaryBlockAllocator());

    BaseAllocator& heap = GetKestromDefaultAllocator();
    void* memory = heap.Allocate(64);
    ASSERT_NE(nullptr, memory);
    std::memset(memory, 0, 64);
    heap.Deallocate(memory);
}
