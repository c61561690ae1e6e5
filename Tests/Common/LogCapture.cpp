/*
 * Routes log entries to the innermost living capture through one static callback. Captures form a
 * stack linked by m_Previous, so they must be destroyed in reverse order of construction.
 * s_ChainMutex guards the stack and m_Mutex a capture's entries; where both are needed, the
 * chain's is taken first.
 */
#include "Tests/Common/LogCapture.h"

namespace
{
// Guards the chain of captures against entries arriving from workers while
// a capture is being installed or removed.
std::mutex s_ChainMutex;
LogCapture* s_Innermost = nullptr;
}

LogCapture::LogCapture(bool silenceConsole)
{
    std::lock_guard<std::mutex> lock(s_ChainMutex);
    m_Previous = s_Innermost;
    m_PreviousCallback = GetLogCallback();
    m_PreviousThreadSafe = IsLogCallbackThreadSafe();
    m_PreviousMuted = IsConsoleMuted();
    s_Innermost = this;
    SetLogCallback(&LogCapture::Record, true);
    // Passing false leaves the console as it was, so a capture nested in a silencing one stays
    // muted.
    if (silenceConsole)
        SetConsoleMuted(true);
}

LogCapture::~LogCapture()
{
    std::lock_guard<std::mutex> lock(s_ChainMutex);
    s_Innermost = m_Previous;
    SetLogCallback(m_PreviousCallback, m_PreviousThreadSafe);
    SetConsoleMuted(m_PreviousMuted);
}

void LogCapture::Record(const std::string& message, const std::string& stackTrace, LogType type)
{
    // Held until the entry is stored, so the destructor cannot unlink the capture in the middle of
    // the append.
    std::lock_guard<std::mutex> chainLock(s_ChainMutex);
    if (s_Innermost == nullptr)
        return;
    std::lock_guard<std::mutex> lock(s_Innermost->m_Mutex);
    s_Innermost->m_Entries.push_back(Entry{message, stackTrace, type});
}

int LogCapture::Count(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    int count = 0;
    for (const Entry& entry : m_Entries)
    {
        // An entry counts once, however often its message repeats the text.
        if (entry.message.find(text) != std::string::npos)
            ++count;
    }
    return count;
}

int LogCapture::CountOfType(LogType type) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    int count = 0;
    for (const Entry& entry : m_Entries)
    {
        if (entry.type == type)
            ++count;
    }
    return count;
}

size_t LogCapture::Size() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Entries.size();
}

std::vector<LogCapture::Entry> LogCapture::Entries() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The copy is made under the lock, so the caller can walk it while other threads log.
    return m_Entries;
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Entries.clear();
}
