#include "Runtime/Scripting/ManagedException.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/object.h>

#include "Runtime/Misc/Player.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Threads/StackScopes.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{

void RaisePending(MonoImage* image, const char* nameSpace, const char* name, const std::string& message)
{
    MonoException* exception = mono_exception_from_name_msg(image, nameSpace, name, message.c_str());
    mono_runtime_set_pending_exception(exception, true);
}

void RaiseCoreException(const char* nameSpace, const char* name, const char* format, va_list arguments)
{
    RaisePending(mono_get_corlib(), nameSpace, name, FormatManagedExceptionMessage(format, arguments));
}

// The byte where the UTF-8 character that starts at or before `end` begins,
// when that character does not fit before `end`; else end.
size_t CutToWholeCharacter(const char* text, size_t end)
{
    if (end == 0)
        return 0;
    size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    unsigned char lead = static_cast<unsigned char>(text[start]);
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return start + length > end ? start : end;
}

const char* const kLocationOpening = "(at ";

// One "(at file:line)" entry from position, or false when there is none.
bool NextLocation(const std::string& text, size_t* position, std::string* file, int* line)
{
    size_t opening = text.find(kLocationOpening, *position);
    if (opening == std::string::npos)
        return false;
    size_t fileStart = opening + std::strlen(kLocationOpening);
    size_t colon = text.find(':', fileStart);
    if (colon == std::string::npos)
        return false;
    *file = text.substr(fileStart, colon - fileStart);
    *line = static_cast<int>(StringToInt(text.c_str() + colon + 1));
    *position = colon + 1;
    return true;
}

// A script that aborts the thread it runs on (Thread.CurrentThread.Abort())
// from a call the engine made on the main thread: the runtime raises the
// abort again at the end of every handler and ends the thread once it is
// back in native code, and ending the main thread ends the player. The
// engine takes the abort back before it runs any more managed code.
void TakeBackAbortOfTheMainThread(MonoObject* exception)
{
    if (Thread::IsMainThreadKnown() && !Thread::CurrentThreadIsMainThread())
        return;
    if (!IsThreadAbort(exception))
        return;
    static MonoMethod* s_ResetAbort = mono_class_get_method_from_name(
        mono_class_from_name(mono_get_corlib(), "System.Threading", "Thread"), "ResetAbort", 0);
    MonoObject* failed = nullptr;
    if (s_ResetAbort != nullptr)
        mono_runtime_invoke(s_ResetAbort, nullptr, nullptr, &failed);
}

} // namespace

bool IsThreadAbort(MonoObject* exception)
{
    MonoClass* klass = mono_object_get_class(exception);
    return std::strcmp(mono_class_get_name(klass), "ThreadAbortException") == 0 &&
           std::strcmp(mono_class_get_namespace(klass), "System.Threading") == 0;
}

std::string FormatManagedExceptionMessage(const char* format, va_list arguments)
{
    char buffer[kManagedExceptionMessageBufferSize];
    int length = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    if (length < 0)
        return std::string();
    size_t kept = static_cast<size_t>(length) < sizeof(buffer) ? static_cast<size_t>(length) : sizeof(buffer) - 1;
    if (kept < static_cast<size_t>(length))
        kept = CutToWholeCharacter(buffer, kept);
    return std::string(buffer, kept);
}

void RaiseNullObjectException()
{
    RaisePending(mono_get_corlib(), "System", "NullReferenceException", "");
}

// The core library's exceptions with a formatted message.
#define KESTROM_DEFINE_CORE_RAISE(Function, nameSpace, name)                \
    void Function(const char* format, ...)                                  \
    {                                                                       \
        va_list arguments;                                                  \
        va_start(arguments, format);                                        \
        RaiseCoreException(nameSpace, name, format, arguments);             \
        va_end(arguments);                                                  \
    }

KESTROM_DEFINE_CORE_RAISE(RaiseNullException, "System", "NullReferenceException")
KESTROM_DEFINE_CORE_RAISE(RaiseOutOfRangeException, "System", "IndexOutOfRangeException")
KESTROM_DEFINE_CORE_RAISE(RaiseSecurityException, "System.Security", "SecurityException")
#undef KESTROM_DEFINE_CORE_RAISE

void RaiseKestromException(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string message = FormatManagedExceptionMessage(format, arguments);
    va_end(arguments);
    MonoManager* manager = GetMonoManagerPtr();
    MonoImage* engineImage = manager != nullptr ? manager->GetEngineImage() : nullptr;
    if (engineImage != nullptr)
        RaisePending(engineImage, "KestromEngine", "KestromException", message);
    else
        RaisePending(mono_get_corlib(), "System", "Exception", message);
}

namespace
{
std::atomic<MonoMethod*> s_ExtractStackTrace{nullptr};
std::atomic<MonoMethod*> s_PostprocessStacktrace{nullptr};
std::atomic<MonoMethod*> s_ExtractExceptionText{nullptr};
} // namespace

void KeepStackTraceMethods(const CommonScriptingClasses* common)
{
    s_ExtractStackTrace.store(common != nullptr ? common->extractStackTrace : nullptr, std::memory_order_release);
    s_PostprocessStacktrace.store(common != nullptr ? common->postprocessStacktrace : nullptr,
                                  std::memory_order_release);
    s_ExtractExceptionText.store(common != nullptr ? common->extractStringFromExceptionInternal : nullptr,
                                 std::memory_order_release);
}

namespace
{

// Open while this thread reads an exception's text. That text is script
// code (an overridden Message or StackTrace) which may log another
// exception, by throwing out of an engine call or through the engine's own
// logging; reading that one's text would run the same code again, each level
// with a deeper stack, down to the stack's end. The nested exception is
// described by its class alone. Kept by stack position (StackScopes.h), so a
// managed unwind past this frame cannot leave it open.
thread_local StackScopeList t_TextReads;

class ExceptionTextRead
{
public:
    ExceptionTextRead() { t_TextReads.Open(this); }
    ~ExceptionTextRead() { t_TextReads.Close(this); }
    ExceptionTextRead(const ExceptionTextRead&) = delete;
    ExceptionTextRead& operator=(const ExceptionTextRead&) = delete;
};

std::string TextReadAlreadyFailure(MonoObject* exception)
{
    return "An exception of class '" + GetClassName(mono_object_get_class(exception)) +
           "' was logged while an exception's text was being read on this thread; its text is not read";
}

} // namespace

ManagedExceptionDescription DescribeManagedException(MonoObject* exception, const std::string& prefix)
{
    ManagedExceptionDescription description;
    MonoMethod* extract = s_ExtractExceptionText.load(std::memory_order_acquire);
    if (extract != nullptr && t_TextReads.Depth(KESTROM_STACK_HERE()) > 0)
    {
        description.failure = TextReadAlreadyFailure(exception);
        return description;
    }
    if (extract != nullptr)
    {
        MonoString* managedMessage = nullptr;
        MonoString* managedStack = nullptr;
        void* arguments[] = {exception, &managedMessage, &managedStack};
        MonoObject* secondException = nullptr;
        {
            // The text comes from the exception's own Message and StackTrace,
            // which a script's exception class may override: script code, as
            // watched as any other call (a thread the main thread waits for).
            const std::string what = "The text of " + GetClassName(mono_object_get_class(exception));
            GuardedScriptCall guarded(what.c_str());
            ExceptionTextRead reading;
            mono_runtime_invoke(extract, nullptr, arguments, &secondException);
        }
        if (secondException != nullptr)
        {
            description.failure = "Couldn't extract exception string from exception (another exception of class '" +
                                  GetClassName(mono_object_get_class(secondException)) +
                                  "' was thrown while processing the stack trace)";
            return description;
        }
        description.message = MonoStringToCpp(managedMessage);
        description.rawStack = MonoStringToCpp(managedStack);
    }
    description.message = prefix + description.message;
    if (!description.rawStack.empty())
    {
        description.processedStack = PostprocessStacktrace(description.rawStack);
        ExtractFileAndLine(description.processedStack, GetDataPath(), &description.file, &description.line);
    }
    return description;
}

void LogManagedException(MonoObject* exception, int instanceID, const std::string& prefix)
{
    if (exception != nullptr)
        TakeBackAbortOfTheMainThread(exception);
    // How a script's Environment.Exit leaves the script's code on the main
    // thread (the player then quits): no fault of the script's.
    if (exception != nullptr && IsThreadAbort(exception) && IsExitRequestedByScript())
        return;
    ManagedExceptionDescription description = DescribeManagedException(exception, prefix);
    if (!description.failure.empty())
    {
        ErrorString(description.failure);
        return;
    }
    LogAssertMessageWithStack(description.message.c_str(), description.processedStack.c_str(),
                              description.rawStack.c_str(), 0, description.file.c_str(), description.line,
                              kLogModeException, instanceID);
}

std::string ExtractManagedStackTrace()
{
    MonoMethod* extract = s_ExtractStackTrace.load(std::memory_order_acquire);
    if (extract == nullptr)
        return std::string();
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(extract, nullptr, nullptr, &exception);
    return exception == nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(result)) : std::string();
}

std::string PostprocessStacktrace(const std::string& stackTrace)
{
    MonoMethod* postprocess = s_PostprocessStacktrace.load(std::memory_order_acquire);
    if (postprocess == nullptr)
        return std::string();
    MonoBoolean strip = 1;
    void* arguments[] = {CreateMonoString(stackTrace), &strip};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(postprocess, nullptr, arguments, &exception);
    if (exception != nullptr)
    {
        PrintfConsole("Failed to postprocess stacktrace\n");
        return std::string();
    }
    return MonoStringToCpp(reinterpret_cast<MonoString*>(result));
}

void ExtractFileAndLine(const std::string& stackTrace, const std::string& dataFolder, std::string* file, int* line)
{
    file->clear();
    *line = -1;
    size_t position = 0;
    if (!NextLocation(stackTrace, &position, file, line))
        return;
    bool insideDataFolder = !dataFolder.empty() && BeginsWith(*file, dataFolder.c_str());
    if (insideDataFolder || !IsAbsolutePath(*file))
        return;
    std::string laterFile;
    int laterLine = -1;
    while (NextLocation(stackTrace, &position, &laterFile, &laterLine))
    {
        if (!IsAbsolutePath(laterFile))
        {
            *file = laterFile;
            *line = laterLine;
            return;
        }
    }
}
