#pragma once
// The engine's one error channel. Every error, warning, failed assertion and
// informational message goes through LogAssertMessage; a failing operation
// logs here and then returns a failure value. Nothing here stops the program.

#include <cstdarg>
#include <string>

// Mode flags of a log entry. Callers pass one of the combinations below.
enum LogModeFlags
{
    kLogError = 0x1,
    kLogAssertKit = 0x2,          // assertion reports of the physics kit
    kLogInfo = 0x4,
    kLogFatal = 0x10,
    kLogScriptingWarning = 0x200,
    kLogScriptEntry = 0x4000,     // entries that scripts log
    kLogFatalCompanion = 0x8000,  // always paired with kLogFatal
    kLogManagedException = 0x20000,

    kLogModeError = kLogError,
    kLogModeFatal = kLogFatalCompanion | kLogFatal | kLogError,  // 0x8011
    kLogModeScriptLoadFailed = 0x44,
    kLogModeScriptClassProblem = 0x804,
    kLogModeScriptLog = 0x4400,
    kLogModeScriptWarning = 0x4200,
    kLogModeScriptError = 0x4100,
    kLogModeException = 0x20104,
};

// The class of an entry as the log callback and the console see it.
enum LogType
{
    LogType_Error = 0,
    LogType_Assert = 1,
    LogType_Warning = 2,
    LogType_Log = 3,
    LogType_Exception = 4,
    LogType_Debug = 5,  // plain console text (PrintfConsole)
};

LogType LogTypeFromMode(int mode);
LogType ConsoleTypeFromMode(int mode);

void LogAssertMessage(const char* message, int errorNum, const char* file, int line, int mode,
                      int instanceID = 0, int identifier = 0);
void LogAssertMessageString(const std::string& message, int errorNum, const char* file, int line,
                            int mode, int instanceID = 0, int identifier = 0);
// displayStack goes to the log callback; consoleStack (may be null) to the console.
void LogAssertMessageWithStack(const char* message, const char* displayStack, const char* consoleStack,
                               int errorNum, const char* file, int line, int mode,
                               int instanceID = 0, int identifier = 0);

// The callback scripts install (message, stack trace, log type). Entries from
// threads other than the main thread reach it only when it is thread-safe.
typedef void (*LogEntryCallback)(const std::string& message, const std::string& stackTrace, LogType type);
void SetLogCallback(LogEntryCallback callback, bool threadSafe);
LogEntryCallback GetLogCallback();
bool IsLogCallbackThreadSafe();

// Extension point kept only so the scripting host can clear it on shutdown.
typedef void (*LogPreprocessCallback)(std::string& message, std::string& displayStack,
                                      std::string& consoleStack, int errorNum, std::string& file,
                                      int* line, int mode, int instanceID);
void SetLogPreprocessCallback(LogPreprocessCallback callback);
void CleanupLogListeners();

// Console output is dropped until the player settings exist (the gate answers
// true once they do). The engine's manager context installs the gate. Fatal
// entries (kLogFatal) always reach standard output.
typedef bool (*ConsoleGate)();
void SetConsoleGate(ConsoleGate gate);
// Whether console text is written now (the gate has opened).
bool IsConsoleOpen();

// Test seams: forget the chosen console stream (and the gate), and silence
// the console while a test provokes expected errors.
void ResetConsoleForTesting();
void SetConsoleMuted(bool muted);
bool IsConsoleMuted();

void PrintfConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Past the gate: start-up failures are printed before any player settings exist.
void PrintfConsoleAlways(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ConsoleVPrintf(LogType type, const char* format, va_list args);

std::string VFormat(const char* format, va_list args);
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The object an entry names, 0 for none. A function rather than an inline
// test, so that `this` may be passed without the compiler objecting to its
// comparison with null.
template <class T>
int LoggedInstanceID(const T* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// Short forms used throughout the engine: the calling file and line, and the
// mode that goes with each kind of entry.
#define ErrorString(message) LogAssertMessageString((message), 0, __FILE__, __LINE__, kLogModeError)
#define ErrorStringObject(message, object) \
    LogAssertMessageString((message), 0, __FILE__, __LINE__, kLogModeError, LoggedInstanceID(object))
#define WarningString(message) LogAssertMessageString((message), 0, __FILE__, __LINE__, kLogScriptingWarning)
#define WarningStringObject(message, object) \
    LogAssertMessageString((message), 0, __FILE__, __LINE__, kLogScriptingWarning, LoggedInstanceID(object))
#define LogString(message) LogAssertMessageString((message), 0, __FILE__, __LINE__, kLogInfo)
#define FatalErrorString(message) LogAssertMessageString((message), 0, __FILE__, __LINE__, kLogModeFatal)
#define AssertString(message) LogAssertMessageString((message), 0, __FILE__, __LINE__, kLogModeError)
// A failed assertion logs the condition's source text as an error and goes on.
#define Assert(condition) \
    do { if (!(condition)) LogAssertMessage(#condition, 0, __FILE__, __LINE__, kLogModeError); } while (0)
#define AssertIf(condition) \
    do { if (condition) LogAssertMessage(#condition, 0, __FILE__, __LINE__, kLogModeError); } while (0)
