/*
 * Runs submitted jobs on worker threads that share one queue, and counts them per group so that a
 * caller can wait for its own. BeginGroup claims a group and clears its counts, SubmitJob raises
 * pending and queues the job, and ProcessJob runs it and raises finished. WaitForGroup helps empty
 * the queue, spins until the two counts match, then frees the group. Without workers there is no
 * queue, and SubmitJob runs the job itself.
 */
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Threads/ThreadsafeQueue.h"
#include "Runtime/Utilities/LogAssert.h"
#include <sched.h>

namespace
{
JobScheduler* s_Scheduler = nullptr;

// Keeps the waiting spin from starving workers that share the core.
inline void SpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
    sched_yield();
}
}

JobScheduler::JobScheduler(int workerCount, int groupCount)
    : m_Queue(nullptr)
    , m_Groups(new JobGroup[groupCount])
    , m_GroupCount(groupCount)
    , m_WorkerCount(workerCount > 0 ? workerCount : 0)
    , m_Workers(nullptr)
{
    if (m_WorkerCount == 0)
        return;
    m_Workers = new Thread[m_WorkerCount];
    // The queue must exist before the first thread starts, because WorkerLoop pops from it at
    // once.
    m_Queue = new ThreadsafeQueue(sizeof(JobInfo), 0);
    for (int i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].Run(WorkerLoop, this, 0, -1);
}

JobScheduler::~JobScheduler()
{
    if (m_WorkerCount > 0)
    {
        // A null function marks a quit record. A worker leaves its loop after taking one, so one
        // record per worker stops them all.
        JobInfo quit = {nullptr, nullptr, nullptr, &m_Groups[0]};
        for (int i = 0; i < m_WorkerCount; ++i)
            m_Queue->Push(&quit, false);
        while (m_Queue->Count() > 0)
            Thread::Sleep(0.001);
        // Workers use the queue and the groups until they exit, so both are deleted only after the
        // join.
        for (int i = 0; i < m_WorkerCount; ++i)
            m_Workers[i].WaitForExit(true);
        delete[] m_Workers;
        delete m_Queue;
    }
    delete[] m_Groups;
}

void* JobScheduler::WorkerLoop(void* scheduler)
{
    JobScheduler* self = static_cast<JobScheduler*>(scheduler);
    while (self->ProcessJob(true))
    {
    }
    return nullptr;
}

bool JobScheduler::ProcessJob(bool wait)
{
    JobInfo job;
    if (!m_Queue->Pop(&job, wait))
        return false;
    // Returns before the group is touched, so a record without a function never raises finished.
    if (job.function == nullptr)
        return false;

    void* result = job.function(job.userData);
    if (job.result != nullptr)
    {
        std::atomic_thread_fence(std::memory_order_release);
        *job.result = result;
    }
    if (job.group != nullptr)
    {
        Mutex::AutoLock lock(job.group->mutex);
        // Raised after the result is stored. The release here pairs with the acquire in
        // WaitForGroup, so a caller that sees the full count can read every result.
        job.group->finished.fetch_add(1, std::memory_order_release);
    }
    return true;
}

JobScheduler::JobGroupID JobScheduler::BeginGroup()
{
    for (int i = 0; i < m_GroupCount; ++i)
    {
        JobGroup& group = m_Groups[i];
        if (!group.free)
            continue;
        // The counts left by the group's previous use would otherwise mix with the new jobs.
        group.pending.store(0, std::memory_order_relaxed);
        group.finished.store(0, std::memory_order_relaxed);
        group.free = false;
        return i;
    }
    ErrorString("JobScheduler: too many job groups");
    return -1;
}

// Negative IDs are refused as well: -1 is what a failed BeginGroup returns.
bool JobScheduler::IsValidGroup(JobGroupID group) const
{
    if (group >= 0 && group < m_GroupCount)
        return true;
    ErrorString("Invalid job group ID");
    return false;
}

bool JobScheduler::SubmitJob(JobGroupID group, JobFunction function, void* userData, void** result)
{
    if (m_WorkerCount == 0)
    {
        // The job is complete before SubmitJob returns; the group is neither checked nor counted.
        void* value = function(userData);
        if (result != nullptr)
            *result = value;
        return true;
    }

    if (!IsValidGroup(group))
        return false;
    JobGroup& jobGroup = m_Groups[group];
    JobInfo job = {function, userData, result, &jobGroup};
    // Records without a function are not counted, since ProcessJob would never count them as
    // finished and the wait would not end.
    if (function != nullptr)
    {
        Mutex::AutoLock lock(jobGroup.mutex);
        jobGroup.pending.fetch_add(1, std::memory_order_relaxed);
    }
    if (m_Queue->Push(&job, false))
        return true;
    // The job is lost; uncount it so WaitForGroup does not wait for it forever.
    if (function != nullptr)
    {
        Mutex::AutoLock lock(jobGroup.mutex);
        jobGroup.pending.fetch_sub(1, std::memory_order_relaxed);
    }
    return false;
}

void JobScheduler::WaitForGroup(JobGroupID group)
{
    if (!IsValidGroup(group))
        return;

    JobGroup& jobGroup = m_Groups[group];
    if (m_WorkerCount > 0)
    {
        // Help with whatever is queued (any group) before waiting.
        while (ProcessJob(false))
        {
        }
        // An empty queue does not mean the jobs are done, as workers may still be running some.
        // With 3 submitted and 1 running, pending is 3 and finished 2, so this spins until the
        // last one ends.
        while (jobGroup.finished.load(std::memory_order_acquire) != jobGroup.pending.load(std::memory_order_relaxed))
            SpinPause();
    }
    jobGroup.free = true;
}

void CreateJobScheduler(int processorCount)
{
    // The old scheduler's workers are joined before the new ones start. A count of 4 then gives 3
    // workers, and a count of 1 gives none.
    DestroyJobScheduler();
    s_Scheduler = new JobScheduler(processorCount - 1, JobScheduler::kGroupCount);
}

void CreateJobScheduler()
{
    CreateJobScheduler(GetProcessorCount());
}

void DestroyJobScheduler()
{
    delete s_Scheduler;
    s_Scheduler = nullptr;
}

JobScheduler* GetJobScheduler()
{
    return s_Scheduler;
}
