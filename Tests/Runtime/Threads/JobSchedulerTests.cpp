/*
 * Runs jobs through the one global job scheduler and checks how many workers it makes, which
 * thread a job runs on, how results come back and which group numbers it refuses. A job goes in
 * with a group number, a function, its data and an optional slot for the result; the data and the
 * slot belong to the test and must stay in place until the group has been waited for. The
 * parameterized fixture repeats its tests for one processor, where the caller runs the jobs, and
 * for four, where three workers do. As the scheduler is global, a test that creates it also
 * destroys it.
 */
#include "Runtime/Threads/JobScheduler.h"
#include "Tests/Common/LogCapture.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace
{
struct JobData
{
    int input = 0;
    std::thread::id ranOn;
    // May be null, in which case the job counts nothing.
    std::atomic<int>* counter = nullptr;
};

// The doubled number travels inside the returned pointer, which points at nothing: an input of 21
// comes back as 42 once AsInt has unpacked it.
void* DoubleInput(void* userData)
{
    JobData* data = static_cast<JobData*>(userData);
    data->ranOn = std::this_thread::get_id();
    if (data->counter != nullptr)
        data->counter->fetch_add(1);
    return reinterpret_cast<void*>(static_cast<intptr_t>(data->input * 2));
}

// The promise carries the thread's id out without a wait on the group. A promise takes one value
// only, so each needs its own job.
void* ReportThread(void* userData)
{
    static_cast<std::promise<std::thread::id>*>(userData)->set_value(std::this_thread::get_id());
    return nullptr;
}

intptr_t AsInt(void* result)
{
    return reinterpret_cast<intptr_t>(result);
}

// The scheduler under test, made for a given processor count.
class JobSchedulerTest : public ::testing::TestWithParam<int>
{
protected:
    // The parameter counts processors, not workers: 4 gives three workers.
    void SetUp() override { CreateJobScheduler(GetParam()); }
    void TearDown() override { DestroyJobScheduler(); }
    JobScheduler& Scheduler() { return *GetJobScheduler(); }
};
}

TEST(JobSchedulerSetupTests, WorkerCountIsProcessorsMinusOne)
{
    // Pairs of processor count and expected workers. Zero processors give 0 workers, not -1.
    const int cases[][2] = {{0, 0}, {1, 0}, {2, 1}, {4, 3}};
    for (const auto& c : cases)
    {
        // Called again without a destroy in between, so the expected counts hold only if each call
        // puts a new worker count into effect.
        CreateJobScheduler(c[0]);
        EXPECT_EQ(c[1], GetJobScheduler()->GetWorkerCount()) << c[0];
        EXPECT_EQ(4, GetJobScheduler()->GetGroupCount());
    }
    DestroyJobScheduler();
    EXPECT_EQ(nullptr, GetJobScheduler());
}

TEST(JobSchedulerSetupTests, OneProcessorRunsJobsAtOnceOnTheCaller)
{
    CreateJobScheduler(1);
    JobScheduler& scheduler = *GetJobScheduler();
    JobData data;
    data.input = 21;
    void* result = nullptr;
    int group = scheduler.BeginGroup();
    ASSERT_TRUE(scheduler.SubmitJob(group, DoubleInput, &data, &result));
    EXPECT_EQ(42, AsInt(result));  // before any wait
    EXPECT_EQ(std::this_thread::get_id(), data.ranOn);
    scheduler.WaitForGroup(group);
    DestroyJobScheduler();
}

TEST(JobSchedulerSetupTests, FourProcessorsRunJobsOnWorkers)
{
    CreateJobScheduler(4);
    JobScheduler& scheduler = *GetJobScheduler();
    // The main thread takes jobs only inside WaitForGroup, so this one must
    // be picked up by a worker.
    std::promise<std::thread::id> ranOn;
    std::future<std::thread::id> worker = ranOn.get_future();
    int group = scheduler.BeginGroup();
    ASSERT_TRUE(scheduler.SubmitJob(group, ReportThread, &ranOn, nullptr));
    // Waits on the future, not the group, because WaitForGroup could let this thread run the job
    // itself. The limit turns a job that no worker takes into a failure instead of a hang.
    ASSERT_EQ(std::future_status::ready, worker.wait_for(std::chrono::seconds(30)));
    EXPECT_NE(std::this_thread::get_id(), worker.get());
    scheduler.WaitForGroup(group);
    DestroyJobScheduler();
}

TEST_P(JobSchedulerTest, GroupsCollectEveryResult)
{
    const int kJobs = 500;
    // Sized once and not resized afterwards: the jobs keep addresses of elements in both vectors.
    std::vector<JobData> data(kJobs);
    std::vector<void*> results(kJobs, nullptr);
    std::atomic<int> ran{0};
    int first = Scheduler().BeginGroup();
    int second = Scheduler().BeginGroup();
    ASSERT_NE(first, second);
    for (int i = 0; i < kJobs; ++i)
    {
        data[i].input = i;
        data[i].counter = &ran;
        // Even jobs go to the first group and odd ones to the second, 250 each, so that two groups
        // are open at the same time.
        ASSERT_TRUE(Scheduler().SubmitJob(i % 2 ? second : first, DoubleInput, &data[i], &results[i]));
    }
    // Both waits must return before the results are read; until then workers may still be writing
    // them.
    Scheduler().WaitForGroup(first);
    Scheduler().WaitForGroup(second);
    EXPECT_EQ(kJobs, ran.load());
    for (int i = 0; i < kJobs; ++i)
        EXPECT_EQ(2 * i, AsInt(results[i]));
}

TEST_P(JobSchedulerTest, FifthGroupIsRefusedUntilOneIsWaitedFor)
{
    LogCapture log;
    int groups[4];
    for (int& group : groups)
        group = Scheduler().BeginGroup();
    EXPECT_EQ(0, groups[0]);
    EXPECT_EQ(3, groups[3]);
    EXPECT_EQ(-1, Scheduler().BeginGroup());
    EXPECT_EQ(1, log.Count("JobScheduler: too many job groups"));

    // Waiting gives the group's number back, so the next BeginGroup returns 2 again.
    Scheduler().WaitForGroup(groups[2]);
    EXPECT_EQ(2, Scheduler().BeginGroup());
    // groups[2] still holds 2, now the number of the group just begun, so this loop waits for that
    // one as well.
    for (int group : groups)
        Scheduler().WaitForGroup(group);
}

TEST_P(JobSchedulerTest, WaitingForAnInvalidGroupIsRefused)
{
    LogCapture log;
    Scheduler().WaitForGroup(-1);
    // Valid numbers run from 0 to 3, so 4 is the first one past the end.
    Scheduler().WaitForGroup(4);
    EXPECT_EQ(2, log.Count("Invalid job group ID"));
}

INSTANTIATE_TEST_SUITE_P(Processors, JobSchedulerTest, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Cpu";
                         });

TEST(JobSchedulerSetupTests, WorkersRefuseNegativeAndOutOfRangeGroups)
{
    CreateJobScheduler(4);
    LogCapture log;
    JobData data;
    std::atomic<int> ran{0};
    data.counter = &ran;
    // -1 is also what BeginGroup returns when it refuses, so a caller that passes it on unchecked
    // ends up here.
    EXPECT_FALSE(GetJobScheduler()->SubmitJob(-1, DoubleInput, &data, nullptr));
    EXPECT_FALSE(GetJobScheduler()->SubmitJob(-7, DoubleInput, &data, nullptr));
    EXPECT_FALSE(GetJobScheduler()->SubmitJob(4, DoubleInput, &data, nullptr));
    EXPECT_EQ(3, log.Count("Invalid job group ID"));
    DestroyJobScheduler();
    // Read after the scheduler is destroyed, to leave a refused job every chance to have shown up
    // in the count.
    EXPECT_EQ(0, ran.load());
}
