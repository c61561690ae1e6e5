// The internal calls of KestromEngine.Debug: script log entries.

#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LogAssert.h"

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

// The context is only named (by instance ID), so a destroyed one is fine.
void Debug_Internal_Log(int level, MonoString* message, MonoObject* context)
{
    LogAssertMessageString(MonoStringToCpp(message), 0, __FILE__, __LINE__, ScriptLogMode(level),
                           GetWrapperInstanceID(context));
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
