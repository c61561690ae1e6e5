#include "Runtime/Threads/Mutex.h"

#include <cerrno>
#include <ctime>

Mutex::Mutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_Mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&m_Mutex);
}

void Mutex::Lock()
{
    pthread_mutex_lock(&m_Mutex);
}

void Mutex::Unlock()
{
    pthread_mutex_unlock(&m_Mutex);
}

bool Mutex::TryLock()
{
    return pthread_mutex_trylock(&m_Mutex) == 0;
}

// The deadline is on the realtime clock, as the timed lock asks: a clock
// step shortens or lengthens one wait, and callers wait in short slices.
bool Mutex::LockWithin(double seconds)
{
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    const long long nanoseconds = static_cast<long long>(seconds * 1e9) + deadline.tv_nsec;
    deadline.tv_sec += static_cast<time_t>(nanoseconds / 1000000000);
    deadline.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    int result;
    do
        result = pthread_mutex_timedlock(&m_Mutex, &deadline);
    while (result == EINTR);
    return result == 0;
}

bool Mutex::IsLocked()
{
    if (!TryLock())
        return true;
    Unlock();
    return false;
}
