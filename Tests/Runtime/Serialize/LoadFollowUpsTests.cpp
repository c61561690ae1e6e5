// The list of work a read on the loading thread leaves for the main thread:
// one entry per key, a bound with one error, and nothing listed when no read
// is open.

#include <gtest/gtest.h>

#include "Runtime/Serialize/LoadFollowUps.h"
#include "Tests/Common/LogCapture.h"

namespace
{

// Plain counters, so one tally can serve several pieces of work and show afterwards how each of
// them ended.
struct Tally
{
    int ran = 0;
    int dropped = 0;
};

void Run(uintptr_t tally)
{
    ++reinterpret_cast<Tally*>(tally)->ran;
}

void Drop(uintptr_t tally)
{
    ++reinterpret_cast<Tally*>(tally)->dropped;
}

// The tally's address travels as the integer argument and Run or Drop casts it back, so a tally
// has to outlive each list its work was left in.
LoadFollowUp WorkOn(const void* key, Tally& tally)
{
    return LoadFollowUp{key, &Run, &Drop, reinterpret_cast<uintptr_t>(&tally)};
}

TEST(LoadFollowUps, NothingIsListedWithoutARead)
{
    Tally tally;
    EXPECT_EQ(LeaveForMainThread(WorkOn(&tally, tally)), LeftForMainThread::kNoReadOpen);
    EXPECT_EQ(tally.ran + tally.dropped, 0) << "the caller keeps what it passed";
}

TEST(LoadFollowUps, AKeyAskedForTwiceRunsOnceAndAnUnrunListDrops)
{
    Tally tally;
    const int first = 0, second = 0;
    {
        LoadFollowUps list;
        {
            LoadFollowUpScope read(list);
            // The third request repeats the first key: it too is answered kLeft, but its work is
            // dropped, which gives two runs and one drop further down.
            for (const void* key : {static_cast<const void*>(&first), static_cast<const void*>(&second),
                                    static_cast<const void*>(&first)})
                EXPECT_EQ(LeaveForMainThread(WorkOn(key, tally)), LeftForMainThread::kLeft);
        }
        EXPECT_EQ(LeaveForMainThread(WorkOn(&first, tally)), LeftForMainThread::kNoReadOpen) << "the read closed";
        LoadFollowUps moved = std::move(list);
        moved.RunAll();
        EXPECT_EQ(tally.ran, 2);
        EXPECT_EQ(tally.dropped, 1) << "the repeat";
        // Declared after the list, this scope closes before the list is destroyed; the list's end
        // then drops the entry that was left and not run, raising dropped from 1 to 2.
        LoadFollowUpScope read(moved);
        LeaveForMainThread(WorkOn(&first, tally));
    }
    EXPECT_EQ(tally.ran, 2);
    EXPECT_EQ(tally.dropped, 2) << "listed again after the run, then never run";
}

TEST(LoadFollowUps, AFullReadRefusesTheRestWithOneError)
{
    Tally tally;
    // The addresses of the elements serve as distinct keys, three more than one read accepts.
    std::vector<char> keys(kLoadFollowUpsPerRead + 3);
    LoadFollowUps list;
    LogCapture log;
    {
        LoadFollowUpScope read(list);
        for (size_t i = 0; i < kLoadFollowUpsPerRead; ++i)
            ASSERT_EQ(LeaveForMainThread(WorkOn(&keys[i], tally)), LeftForMainThread::kLeft);
        for (size_t i = kLoadFollowUpsPerRead; i < keys.size(); ++i)
            EXPECT_EQ(LeaveForMainThread(WorkOn(&keys[i], tally)), LeftForMainThread::kRefused);
    }
    EXPECT_EQ(log.CountOfType(LogType_Error), 1);
    // Refused work is dropped without waiting for the list to run, unlike work offered with no
    // read open, which stays with the caller.
    EXPECT_EQ(tally.dropped, 3);
    list.RunAll();
    EXPECT_EQ(tally.ran, int(kLoadFollowUpsPerRead));
}

} // namespace
