/*
 * Sends each log entry first to the installed callback and then to the console. The
 * LogAssertMessage functions all end in LogAssertMessageWithStack, which sorts the entry by its
 * mode bits, calls the callback if this thread may use it, and hands the formatted text to
 * WriteConsole. Plain console text skips the callback and goes straight to WriteConsole, where
 * muting and the gate decide whether it is printed. Callback, gate and stream are atomics shared
 * by all threads, while the re-entrancy and script-entry flags are kept per thread.
 */
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/LogEntryOrigin.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadSpecificValue.h"
#include <atomic>
#include <cstdio>

namespace
{
// Installing or removing a callback is a plain store; entries of any thread
// read them, so each is atomic on its own.
std::atomic<LogEntryCallback> s_LogCallback{nullptr};
std::atomic<bool> s_LogCallbackThreadSafe{false};
thread_local bool t_DeliveringScriptEntry = false;
std::atomic<LogPreprocessCallback> s_PreprocessCallback{nullptr};

std::atomic<ConsoleGate> s_ConsoleGate{nullptr};
std::atomic<FILE*> s_ConsoleStream{nullptr};
std::atomic<bool> s_ConsoleMuted{false};

// Limits VFormat to 10239 characters plus the terminator; longer text is cut off, not refused.
const size_t kFormatBufferSize = 10240;

// Per-thread "inside the log routine" flag. Created on first use (any unit
// may log during static initialisation) and deliberately never destroyed, so
// that logging from other units' exit-time destructors stays safe.
ThreadSpecificValue& ReentrancyFlag()
{
    static ThreadSpecificValue* s_Flag = new ThreadSpecificValue();
    return *s_Flag;
}

// The console stays silent until the gate first answers true; from then on
// standard output is the console for the rest of the run.
FILE* ChooseConsoleStream()
{
    FILE* stream = s_ConsoleStream.load(std::memory_order_acquire);
    if (stream != nullptr)
        return stream;
    ConsoleGate gate = s_ConsoleGate.load(std::memory_order_acquire);
    if (gate == nullptr || !gate())
        return nullptr;
    // Threads racing here store the same stream, so no lock is needed. Once it is stored the gate
    // is not asked again, even if SetConsoleGate installs another.
    s_ConsoleStream.store(stdout, std::memory_order_release);
    return stdout;
}

// forceOutput bypasses the gate: fatal start-up messages must be seen even
// though the player settings never came to exist.
void WriteConsole(LogType type, bool forceOutput, const char* format, va_list args)
{
    // Muting is tested first and wins over forceOutput, so even fatal entries stay silent.
    if (s_ConsoleMuted.load(std::memory_order_relaxed))
        return;
    FILE* stream = ChooseConsoleStream();
    if (stream == nullptr)
    {
        if (!forceOutput)
            return;
        // Used for this one write and not stored, so ordinary text stays behind the gate.
        stream = stdout;
    }
    std::vfprintf(stream, format, args);
    // Flushed on every write, so that the text is not left in the buffer if the process dies next.
    std::fflush(stream);
}

void ConsolePrintf(LogType type, bool forceOutput, const char* format, ...) __attribute__((format(printf, 3, 4)));
void ConsolePrintf(LogType type, bool forceOutput, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteConsole(type, forceOutput, format, args);
    va_end(args);
}

void PrintEntryToConsole(const std::string& consoleText, int errorNum, const char* file, int line, int mode)
{
    LogType type = ConsoleTypeFromMode(mode);
    bool forceOutput = (mode & kLogFatal) != 0;
    // LogAssertMessageWithStack adds a newline before any non-null console stack, even an empty
    // one, so entries from LogAssertMessage take the multi-line form, with file and line on a line
    // of their own and a blank line after. Only a one-line message with a null console stack gets
    // the single-line form.
    bool multiLine = consoleText.find('\n') != std::string::npos;
    long lineNumber = line;
    if (errorNum != 0)
    {
        const char* format = multiLine ? "%s \n(Error: %li Filename: %s Line: %li)\n\n"
                                       : "%s (Error: %li Filename: %s Line: %li)\n";
        // The text is an argument, not the format, so a percent sign in a message prints as it is.
        ConsolePrintf(type, forceOutput, format, consoleText.c_str(), static_cast<long>(errorNum), file, lineNumber);
    }
    else
    {
        const char* format = multiLine ? "%s \n(Filename: %s Line: %li)\n\n" : "%s (Filename: %s Line: %li)\n";
        ConsolePrintf(type, forceOutput, format, consoleText.c_str(), file, lineNumber);
    }
}
}

// The order of the tests matters because modes combine bits: kLogModeException (0x20104) also
// holds 0x100 from the error mask, so exceptions are picked out first. kLogModeScriptWarning
// (0x4200) misses the error mask and matches 0x1280 through 0x200. A mode that matches nothing is
// a plain log.
LogType LogTypeFromMode(int mode)
{
    if (mode & 0x20000)
        return LogType_Exception;
    if (mode & 0x2951)
        return LogType_Error;
    if (mode & 0x2)
        return LogType_Assert;
    if (mode & 0x1280)
        return LogType_Warning;
    return LogType_Log;
}

// Differs from LogTypeFromMode in testing the log bits first and falling back to error.
// kLogModeScriptLoadFailed (0x44) is an error for the callback through 0x40, but a log here
// through 0x4.
LogType ConsoleTypeFromMode(int mode)
{
    if (mode & 0x404)
        return LogType_Log;
    if (mode & 0x280)
        return LogType_Warning;
    if (mode & 0x2)
        return LogType_Assert;
    return LogType_Error;
}

void LogAssertMessage(const char* message, int errorNum, const char* file, int line, int mode, int instanceID,
                      int identifier)
{
    LogAssertMessageWithStack(message, "", "", errorNum, file, line, mode, instanceID, identifier);
}

void LogAssertMessageString(const std::string& message, int errorNum, const char* file, int line, int mode,
                            int instanceID, int identifier)
{
    LogAssertMessage(message.c_str(), errorNum, file, line, mode, instanceID, identifier);
}

void LogAssertMessageWithStack(const char* message, const char* displayStack, const char* consoleStack, int errorNum,
                               const char* file, int line, int mode, int instanceID, int identifier)
{
    // An entry logged from inside the routine (a callback that logs) would
    // recurse; it is dropped entirely.
    ThreadSpecificValue& reentrancy = ReentrancyFlag();
    if (reentrancy.GetValue() != nullptr)
        return;
    LogType logType = LogTypeFromMode(mode);
    reentrancy.SetValue(reinterpret_cast<void*>(1));

    LogEntryCallback callback = s_LogCallback.load(std::memory_order_acquire);
    if (callback != nullptr &&
        (s_LogCallbackThreadSafe.load(std::memory_order_acquire) || Thread::CurrentThreadIsMainThread()))
    {
        // Set only around the callback, for IsDeliveringScriptEntry to read from inside it. A
        // script log (0x4400) gives true, an engine error (0x1) false.
        t_DeliveringScriptEntry = (mode & (kLogScriptEntry | kLogManagedException)) != 0;
        // A null stack becomes empty text because std::string cannot be built from a null pointer.
        // The message gets no such check, so callers must pass a real string.
        callback(message, displayStack != nullptr ? displayStack : "", logType);
        t_DeliveringScriptEntry = false;
    }

    std::string consoleText = message;
    if (consoleStack != nullptr)
    {
        consoleText += "\n";
        consoleText += consoleStack;
    }
    PrintEntryToConsole(consoleText, errorNum, file != nullptr ? file : "", line, mode);

    reentrancy.SetValue(nullptr);
}

void SetLogCallback(LogEntryCallback callback, bool threadSafe)
{
    // The flag is stored before the callback, so a thread that loads the new callback also sees
    // the flag that came with it.
    s_LogCallbackThreadSafe.store(threadSafe, std::memory_order_release);
    s_LogCallback.store(callback, std::memory_order_release);
}

bool IsDeliveringScriptEntry()
{
    return t_DeliveringScriptEntry;
}

LogEntryCallback GetLogCallback()
{
    return s_LogCallback.load(std::memory_order_acquire);
}

bool IsLogCallbackThreadSafe()
{
    return s_LogCallbackThreadSafe.load(std::memory_order_acquire);
}

// Nothing installs a preprocess callback or listeners; the scripting host only
// clears the former and engine cleanup frees the (empty) latter.
void SetLogPreprocessCallback(LogPreprocessCallback callback)
{
    s_PreprocessCallback.store(callback, std::memory_order_release);
}

void CleanupLogListeners()
{
}

bool IsConsoleOpen()
{
    // Asking can itself open the console for good, since the stream is chosen here if the gate
    // answers true. Muting does not affect the answer.
    return ChooseConsoleStream() != nullptr;
}

void SetConsoleGate(ConsoleGate gate)
{
    s_ConsoleGate.store(gate, std::memory_order_release);
}

void ResetConsoleForTesting()
{
    // The gate goes too, so the console stays closed until a new one is installed; the muted state
    // is left alone.
    s_ConsoleGate.store(nullptr, std::memory_order_release);
    s_ConsoleStream.store(nullptr, std::memory_order_release);
}

void SetConsoleMuted(bool muted)
{
    s_ConsoleMuted.store(muted, std::memory_order_relaxed);
}

bool IsConsoleMuted()
{
    return s_ConsoleMuted.load(std::memory_order_relaxed);
}

void ConsoleVPrintf(LogType type, const char* format, va_list args)
{
    WriteConsole(type, false, format, args);
}

void PrintfConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleVPrintf(LogType_Debug, format, args);
    va_end(args);
}

void PrintfConsoleAlways(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteConsole(LogType_Debug, true, format, args);
    va_end(args);
}

std::string VFormat(const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    // A negative count means the formatting failed, and the buffer's contents cannot be relied on.
    if (written < 0)
        return std::string();
    return std::string(buffer);
}

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = VFormat(format, args);
    va_end(args);
    return result;
}
