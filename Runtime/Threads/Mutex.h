#pragma once
// A recursive mutex: the owning thread may lock it again and it is released
// after as many unlocks. Everything that shares state between the loading
// threads, the job workers and the main thread locks one of these.

#include <pthread.h>

class Mutex
{
public:
    // Locks on construction and unlocks when the scope ends.
    class AutoLock
    {
    public:
        explicit AutoLock(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
        ~AutoLock() { m_Mutex.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        Mutex& m_Mutex;
    };

    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    // True when the lock was taken now; false when another thread holds it.
    bool TryLock();
    // True when the lock was taken within the given seconds; false when
    // another thread held it all that time.
    bool LockWithin(double seconds);
    // Probes with a try-lock: a thread that holds the mutex itself gets false,
    // because its own try-lock succeeds.
    bool IsLocked();

private:
    pthread_mutex_t m_Mutex;
};
