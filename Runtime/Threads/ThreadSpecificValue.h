#pragma once
// One pointer-sized value per thread, null until the thread sets it.

#include <pthread.h>

class ThreadSpecificValue
{
public:
    ThreadSpecificValue();
    ~ThreadSpecificValue();
    ThreadSpecificValue(const ThreadSpecificValue&) = delete;
    ThreadSpecificValue& operator=(const ThreadSpecificValue&) = delete;

    void* GetValue() const;
    void SetValue(void* value);

private:
    pthread_key_t m_Key;
    bool m_Valid;
};
