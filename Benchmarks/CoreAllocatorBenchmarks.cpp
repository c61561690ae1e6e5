// Per-frame scratch memory: a pointer bump in the temporary allocator against
// a heap round trip, and the end-of-frame reset that keeps the first block.

#include "Runtime/Utilities/Allocator.h"
#include "Runtime/Utilities/MemoryPool.h"
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <vector>

namespace
{
const int kAllocationsPerFrame = 256;

// Varied but repeatable sizes from 16 to 255 bytes: i = 1 gives 53, and i = 7 gives 16 + 259 % 240
// = 35. As 37 and 240 share no factor, sizes repeat only after 240 steps.
size_t SizeFor(int i)
{
    return 16 + (i * 37) % 240;
}
}

static void BM_TemporaryAllocatorFrame(benchmark::State& state)
{
    // 131,072 bytes, well above the 34,336 a frame requests in total, so this benchmark stays
    // clear of spilling.
    LinearBlockAllocator blocks(0x20000);
    TemporaryAllocator allocator(blocks);
    for (auto _ : state)
    {
        for (int i = 0; i < kAllocationsPerFrame; ++i)
            benchmark::DoNotOptimize(allocator.Allocate(SizeFor(i)));
        // Timed on purpose: it is the counterpart of the frees in the heap version.
        blocks.Reset(false);
    }
    state.SetItemsProcessed(state.iterations() * kAllocationsPerFrame);
}
BENCHMARK(BM_TemporaryAllocatorFrame);

static void BM_MallocFreeFrame(benchmark::State& state)
{
    std::vector<void*> live(kAllocationsPerFrame);
    for (auto _ : state)
    {
        for (int i = 0; i < kAllocationsPerFrame; ++i)
        {
            live[i] = std::malloc(SizeFor(i));
            // Makes the pointer count as used, so the compiler cannot drop the malloc and free
            // pair.
            benchmark::DoNotOptimize(live[i]);
        }
        for (void* memory : live)
            std::free(memory);
    }
    state.SetItemsProcessed(state.iterations() * kAllocationsPerFrame);
}
BENCHMARK(BM_MallocFreeFrame);

// The reset alone, after a frame that spilled into extra blocks.
static void BM_LinearBlockResetAfterSpill(benchmark::State& state)
{
    LinearBlockAllocator blocks(4096);
    for (auto _ : state)
    {
        state.PauseTiming();
        // Two requests of 4,000 bytes do not fit in 4,096, so the eight spread over separate
        // blocks and the reset has extras to release.
        for (int i = 0; i < 8; ++i)
            blocks.Allocate(4000);
        state.ResumeTiming();
        blocks.Reset(false);
    }
}
BENCHMARK(BM_LinearBlockResetAfterSpill);

static void BM_MemoryPoolAllocateFree(benchmark::State& state)
{
    MemoryPool pool(false, "bench", 24, 32768);
    std::vector<void*> live(kAllocationsPerFrame);
    for (auto _ : state)
    {
        for (int i = 0; i < kAllocationsPerFrame; ++i)
            live[i] = pool.AllocateBlock();
        // Blocks go back in the order they were taken, once all 256 are live.
        for (void* block : live)
            pool.Deallocate(block);
    }
    state.SetItemsProcessed(state.iterations() * kAllocationsPerFrame);
}
BENCHMARK(BM_MemoryPoolAllocateFree);
