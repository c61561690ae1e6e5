/*
 * Keeps one pointer per thread in a pthread key; if the key could not be created, reads give null
 * and writes are dropped.
 */
#include "Runtime/Threads/ThreadSpecificValue.h"
#include "Runtime/Utilities/LogAssert.h"

ThreadSpecificValue::ThreadSpecificValue() : m_Valid(false)
{
    // No destructor is registered, so a thread's value is not freed when that thread ends.
    int rc = pthread_key_create(&m_Key, nullptr);
    m_Valid = rc == 0;
    AssertIf(rc != 0);
}

ThreadSpecificValue::~ThreadSpecificValue()
{
    if (!m_Valid)
        return;
    int rc = pthread_key_delete(m_Key);
    AssertIf(rc != 0);
}

void* ThreadSpecificValue::GetValue() const
{
    return m_Valid ? pthread_getspecific(m_Key) : nullptr;
}

void ThreadSpecificValue::SetValue(void* value)
{
    if (m_Valid)
        pthread_setspecific(m_Key, value);
}
