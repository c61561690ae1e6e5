#pragma once
// Spreads independent pieces of per-frame work over worker threads, one fewer
// than there are processors; with one processor every job runs at once on the
// calling thread. BeginGroup, SubmitJob and WaitForGroup belong to the main
// thread; workers only run ProcessJob.

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include <atomic>

class ThreadsafeQueue;

typedef void* (*JobFunction)(void* userData);

class JobScheduler
{
public:
    typedef int JobGroupID;
    static const int kGroupCount = 4;

    JobScheduler(int workerCount, int groupCount);
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    // A free group (0 .. group count - 1), or -1 with a logged error.
    JobGroupID BeginGroup();
    // result (may be null) receives the job's return value.
    bool SubmitJob(JobGroupID group, JobFunction function, void* userData, void** result);
    // Works through queued jobs, then waits for the group's jobs and frees it.
    void WaitForGroup(JobGroupID group);

    // Runs one queued job; false when there is none (or on a quit record).
    bool ProcessJob(bool wait);

    int GetWorkerCount() const { return m_WorkerCount; }
    int GetGroupCount() const { return m_GroupCount; }

private:
    struct JobGroup
    {
        Mutex mutex;
        // Changed under the mutex; read without it by the waiting spin.
        std::atomic<int> pending{0};
        std::atomic<int> finished{0};
        bool free = true;
    };

    struct JobInfo
    {
        JobFunction function;
        void* userData;
        void** result;
        JobGroup* group;
    };

    static void* WorkerLoop(void* scheduler);
    bool IsValidGroup(JobGroupID group) const;

    ThreadsafeQueue* m_Queue;
    JobGroup* m_Groups;
    int m_GroupCount;
    int m_WorkerCount;
    Thread* m_Workers;
};

// The process-wide scheduler. The processor count decides the worker count
// (count - 1, none for 1 or less); tests pass it explicitly.
void CreateJobScheduler();
void CreateJobScheduler(int processorCount);
void DestroyJobScheduler();
JobScheduler* GetJobScheduler();
