#pragma once
// The game clock that scheduled work reads: the time manager implements it and
// installs itself; tests install their own. The current time is whichever
// clock the time manager has made current: the frame's game time, or the
// fixed-step time while a fixed step runs.

class GameClock
{
public:
    virtual ~GameClock() {}
    // Seconds.
    virtual double GetCurTime() const = 0;
    // Grows by one every frame.
    virtual int GetFrameCount() const = 0;
    // Seconds the current frame advanced the clock.
    virtual float GetDeltaTime() const { return 0.0f; }
    // True while a fixed step runs (its time is then the current one).
    virtual bool IsInsideFixedStep() const { return false; }
};

// Null uninstalls; without a clock the time is 0 and the frame count 0.
// Main thread only.
void SetGameClock(const GameClock* clock);
const GameClock* GetGameClock();
double GetGameClockTime();
float GetGameClockDeltaTime();
int GetGameClockFrameCount();
