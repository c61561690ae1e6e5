// The internal calls of KestromEngine.Time: the time manager's clocks.

#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Input/TimeManager.h"

namespace
{

float Time_get_time()
{
    return static_cast<float>(GetTimeManager().GetCurTime());
}

// Summed in double: late in a long session the offset is large and the float sum would lose the frame.
float Time_get_timeSinceLevelLoad()
{
    return static_cast<float>(GetTimeManager().GetTimeSinceLevelLoad());
}

float Time_get_deltaTime()
{
    return GetTimeManager().GetDeltaTime();
}

int Time_get_frameCount()
{
    return GetTimeManager().GetFrameCount();
}

float Time_get_realtimeSinceStartup()
{
    return static_cast<float>(GetTimeManager().GetRealtimeSinceStartup());
}

void Time_set_timeScale(float scale)
{
    GetTimeManager().SetTimeScale(scale);
}

} // namespace

void RegisterTimeBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("Time", "get_time", Time_get_time),
        KESTROM_CALL("Time", "get_timeSinceLevelLoad", Time_get_timeSinceLevelLoad),
        KESTROM_CALL("Time", "get_deltaTime", Time_get_deltaTime),
        KESTROM_CALL("Time", "get_frameCount", Time_get_frameCount),
        KESTROM_CALL("Time", "get_realtimeSinceStartup", Time_get_realtimeSinceStartup),
        KESTROM_CALL("Time", "set_timeScale", Time_set_timeScale),
    };
    RegisterInternalCallTable(kCalls);
}
