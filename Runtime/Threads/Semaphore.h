#pragma once
// A counting semaphore created with count 0; waiters wake first in, first out.

#include <semaphore.h>

class Semaphore
{
public:
    Semaphore();
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void Wait();
    void Signal();

private:
    sem_t m_Semaphore;
    bool m_Valid;
};
