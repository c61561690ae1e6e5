// The internal calls of KestromEngine.Debug: script log entries.

#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{

int ScriptLogMode(int level)
{
    switch (level)
    {
    case 0:
        return kLogModeScriptLog;
    case 1:
        return kLogModeScriptWarning;
    default:
        return kLogModeScriptError;
    }
}

// The entry carries the script's stack and is filed under the script's
// source line. The context is only named (by instance ID), so a destroyed
// one is fine.
void Debug_Internal_Log(int level, MonoString* message, MonoObject* context)
{
    std::string stack = ExtractManagedStackTrace();
    std::string file;
    int line = -1;
    ExtractFileAndLine(stack, GetDataPath(), &file, &line);
    LogAssertMessageWithStack(MonoStringToCpp(message).c_str(), stack.c_str(), stack.c_str(), 0,
                              file.empty() ? __FILE__ : file.c_str(), file.empty() ? __LINE__ : line,
                              ScriptLogMode(level), GetWrapperInstanceID(context));
}

// The player has no debugger pause and no scene view to draw into.
void Debug_Break() {}
void Debug_INTERNAL_CALL_DrawLine(const Vector3f*, const Vector3f*, const ColorRGBAf*, float, MonoBoolean) {}

} // namespace

void RegisterDebugBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("Debug", "Internal_Log", Debug_Internal_Log),
        KESTROM_CALL("Debug", "Break", Debug_Break),
        KESTROM_CALL("Debug", "INTERNAL_CALL_DrawLine", Debug_INTERNAL_CALL_DrawLine),
    };
    RegisterInternalCallTable(kCalls);
}
