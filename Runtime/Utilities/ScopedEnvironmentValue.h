#pragma once
// One environment variable set for a scope and put back as it was (set to
// its old value, or unset) when the scope ends. The environment is the
// process's: set it only while no other thread reads it.

#include <cstdlib>
#include <string>

class ScopedEnvironmentValue
{
public:
    ScopedEnvironmentValue(const char* name, const char* value) : m_Name(name)
    {
        const char* previous = std::getenv(name);
        m_HadValue = previous != nullptr;
        if (m_HadValue)
            m_Previous = previous;
        setenv(name, value, 1);
    }
    ~ScopedEnvironmentValue()
    {
        if (m_HadValue)
            setenv(m_Name.c_str(), m_Previous.c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }
    ScopedEnvironmentValue(const ScopedEnvironmentValue&) = delete;
    ScopedEnvironmentValue& operator=(const ScopedEnvironmentValue&) = delete;

private:
    std::string m_Name;
    std::string m_Previous;
    bool m_HadValue = false;
};
