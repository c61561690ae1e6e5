/*
 * Forwards time queries to the installed clock, or answers zero without one.
 */
#include "Runtime/BaseClasses/GameClock.h"

namespace
{
// Not owned: a clock must be uninstalled before it is destroyed, or later reads dangle.
const GameClock* s_GameClock = nullptr;
}

void SetGameClock(const GameClock* clock)
{
    s_GameClock = clock;
}

const GameClock* GetGameClock()
{
    return s_GameClock;
}

double GetGameClockTime()
{
    return s_GameClock != nullptr ? s_GameClock->GetCurTime() : 0.0;
}

int GetGameClockFrameCount()
{
    return s_GameClock != nullptr ? s_GameClock->GetFrameCount() : 0;
}

float GetGameClockDeltaTime()
{
    return s_GameClock != nullptr ? s_GameClock->GetDeltaTime() : 0.0f;
}
