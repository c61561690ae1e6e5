#pragma once
// Records the entries of the engine's log routine while it lives, so a test
// can check that an expected error was reported, and keeps them off the
// console. Entries of every thread are recorded. The log routine has one
// callback, so a capture remembers the callback it replaced and restores it
// when it goes; captures nest, the innermost one records.

#include "Runtime/Utilities/LogAssert.h"
#include <mutex>
#include <string>
#include <vector>

class LogCapture
{
public:
    struct Entry
    {
        std::string message;
        std::string stackTrace;
        LogType type;
    };

    explicit LogCapture(bool silenceConsole = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Whether / how many recorded messages contain the text.
    bool Contains(const std::string& text) const { return Count(text) > 0; }
    int Count(const std::string& text) const;
    int CountOfType(LogType type) const;
    size_t Size() const;
    std::vector<Entry> Entries() const;
    void Clear();

private:
    static void Record(const std::string& message, const std::string& stackTrace, LogType type);

    mutable std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
    LogCapture* m_Previous;
    LogEntryCallback m_PreviousCallback;
    bool m_PreviousThreadSafe;
    bool m_PreviousMuted;
};
