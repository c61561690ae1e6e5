/*
 * Wraps an unnamed POSIX semaphore and logs failures with errno instead of returning them, so
 * callers of Wait and Signal are not told that a call failed.
 */
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Utilities/LogAssert.h"
#include <cerrno>

static void ReportSemaphoreFailure(const char* operation)
{
    ErrorString(FormatString("Failed to %s a semaphore (errno:%d)\n", operation, errno));
}

Semaphore::Semaphore() : m_Valid(true)
{
    if (sem_init(&m_Semaphore, 0, 0) != 0)
    {
        m_Valid = false;
        ReportSemaphoreFailure("open");
    }
}

Semaphore::~Semaphore()
{
    // When sem_init failed there is no initialised semaphore, and sem_destroy may not be called on
    // it.
    if (m_Valid && sem_destroy(&m_Semaphore) != 0)
        ReportSemaphoreFailure("close");
}

void Semaphore::Wait()
{
    // A signal handler interrupting the wait is not a wake-up.
    int result;
    do
        result = sem_wait(&m_Semaphore);
    while (result != 0 && errno == EINTR);
    if (result != 0)
        ReportSemaphoreFailure("wait on");
}

void Semaphore::Signal()
{
    if (sem_post(&m_Semaphore) != 0)
        ReportSemaphoreFailure("post to");
}
