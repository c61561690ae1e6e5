#pragma once
// The cost oracle every fuzz target shares: each input is timed in its
// thread's CPU time, and one that costs more than its budget, a fixed part,
// a part for each of its bytes and a part for each texel it made, is a
// finding, printed with its size and cost. A decoder's work must stay in proportion to its input: a JPEG that
// repeated one empty scan cost 85 us a byte, a stored render texture of a few
// hundred bytes seconds. The first input of a run pays the target's start-up
// (class registration, a runtime's first compilations) and is not judged.
// The replay program (FuzzReplay.h) counts the findings and fails; the
// libFuzzer program (FuzzCostEntry.cpp) aborts, so libFuzzer keeps the input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

// Room for a loaded machine three times slower than idle.
const int64_t kFuzzCostFixedNanos = 250000000;
const int64_t kFuzzCostNanosPerByte = 10000;
// A valid flat picture of a few kilobytes makes millions of texels, which
// the decoder must make: an 8 KB one-bit PNG of 8192 x 8192 took 0.78 s, a
// flat progressive JPEG of that size 2.9 s from 788 KB (12 to 43 ns a
// texel). Targets count what an input made (CountFuzzTexelsMade), so work
// in proportion to the picture passes and work past it is still a finding.
const int64_t kFuzzCostNanosPerTexel = 50;

// A sanitizer multiplies every cost, most of all where a target runs the
// embedded runtime (a 57-byte script-fields input took 1.2 s of CPU under
// ASan): the budget grows with it, still far below the costs the oracle is
// for (seconds from a few hundred bytes).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const int64_t kFuzzCostSanitizerFactor = 8;
#else
const int64_t kFuzzCostSanitizerFactor = 1;
#endif

inline int64_t FuzzThreadCPUNanos()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The texels the current input made, counted by the target.
inline uint64_t& FuzzTexelsMade()
{
    static thread_local uint64_t s_Texels = 0;
    return s_Texels;
}

inline void CountFuzzTexelsMade(uint64_t texels)
{
    FuzzTexelsMade() += texels;
}

inline int64_t FuzzCostBudgetNanos(size_t size, uint64_t texels)
{
    return kFuzzCostSanitizerFactor * (kFuzzCostFixedNanos + kFuzzCostNanosPerByte * int64_t(size) +
                                       kFuzzCostNanosPerTexel * int64_t(texels));
}

// Runs the target on one input; false, with the finding printed, when it
// cost more than the budget.
inline bool RunWithinFuzzCost(int (*testOneInput)(const uint8_t*, size_t), const uint8_t* data, size_t size)
{
    static bool s_StartedUp = false;
    FuzzTexelsMade() = 0;
    const int64_t start = FuzzThreadCPUNanos();
    testOneInput(data, size);
    const int64_t cost = FuzzThreadCPUNanos() - start;
    const uint64_t texels = FuzzTexelsMade();
    const int64_t budget = FuzzCostBudgetNanos(size, texels);
    const bool judged = s_StartedUp;
    s_StartedUp = true;
    if (!judged || cost <= budget)
        return true;
    std::fprintf(stderr, "Cost finding: an input of %zu bytes that made %llu texels took %.3f s of CPU, past its "
                 "budget of %.3f s (%.1f us a byte)\n",
                 size, static_cast<unsigned long long>(texels), double(cost) / 1e9, double(budget) / 1e9,
                 size > 0 ? double(cost) / 1e3 / double(size) : 0.0);
    return false;
}
