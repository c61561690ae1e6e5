#pragma once
// Managed exceptions in both directions. Internal calls report script misuse
// by raising one; every call from the engine into managed code catches what
// it throws and logs it here, with the processed stack trace and the file and
// line of the script frame it came from.
//
// Raising: the exception is set pending and the function returns; the
// runtime throws it once the internal call is back in managed code. So the
// internal call must return right after raising (any value: managed code
// never sees it), and its C++ locals are destroyed as usual. A throw straight
// from native code would skip their destructors.

#include <cstdarg>
#include <string>

#include "Runtime/Scripting/ScriptingTypes.h"

struct CommonScriptingClasses;

// Longest formatted message, terminator included.
const int kManagedExceptionMessageBufferSize = 5120;

// System.NullReferenceException with an empty message: the target object is
// missing or destroyed.
void RaiseNullObjectException();
void RaiseNullException(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RaiseOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// KestromEngine.KestromException: an engine-level refusal. Without the engine
// assembly it is raised as System.Exception with the same message.
void RaiseKestromException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The formatting of the messages above: at most kManagedExceptionMessageBufferSize - 1
// bytes, never ending inside a UTF-8 character.
std::string FormatManagedExceptionMessage(const char* format, va_list arguments);

// What the log entry of a caught exception carries.
struct ManagedExceptionDescription
{
    std::string message;         // the prefix, then the exception's type and message
    std::string processedStack;  // PostprocessStacktrace of the raw one
    std::string rawStack;
    std::string file;            // ExtractFileAndLine of the processed stack
    int line = -1;
    // Set when the managed side threw while describing the exception: only
    // this text is logged.
    std::string failure;
};
ManagedExceptionDescription DescribeManagedException(MonoObject* exception, const std::string& prefix);

// Whether the exception is the runtime's abort of a thread.
bool IsThreadAbort(MonoObject* exception);

// Logs a caught exception (mode kLogModeException) against the instance ID.
void LogManagedException(MonoObject* exception, int instanceID, const std::string& prefix);
// The engine assembly's stack and exception text methods, which every
// thread's script log and exception reach: the script manager keeps its
// own as it finds its classes and clears them (null) as it goes. Kept apart
// from the manager, which another thread may not read (a level load empties
// its slot for a moment, the quit deletes it while finalizers still log).
void KeepStackTraceMethods(const CommonScriptingClasses* common);
// The calling script's stack, formatted by the managed side with "(at
// file:line)" locations; empty without it.
std::string ExtractManagedStackTrace();
// The managed side's cleaned stack trace; empty without it.
std::string PostprocessStacktrace(const std::string& stackTrace);

// The file and line of a processed stack trace's entries "(at file:line)":
// the first entry's when its file is relative or inside the data folder,
// else the first later entry with a relative file; else the first entry's.
// Line -1 and an empty file when there is no entry.
void ExtractFileAndLine(const std::string& stackTrace, const std::string& dataFolder, std::string* file, int* line);
