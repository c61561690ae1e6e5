#pragma once
// The game's embedded host: the engine, the first-pass scripts, the game's
// own scripts (Assembly-CSharp) and the game's test scripts (GameTestScripts,
// namespace GameTests) in one runtime, with the rendering classes
// registered. Each test owns a time manager on one scripted clock, which
// game time and real time both follow, steps frames one by one at 1/30 s,
// draws script random numbers from a fixed seed and asks test scripts for
// their failures; what the scripts made is destroyed after each test.

#include <string>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"

class TimeManager;

class GameTest : public ScriptComponentTest
{
protected:
    static constexpr double kFrameSeconds = 1.0 / 30.0;

    void SetUp() override;
    void TearDown() override;

    // The failures a static test method of "GameTests.<className>" answered,
    // one per line; empty when it found none.
    static std::string Run(const char* className, const char* method, void** arguments = nullptr);
    // The answer of such a method, boxed when it is a value; none when it threw.
    static MonoObject* Call(const char* className, const char* method, void** arguments = nullptr);

    // One frame of kFrameSeconds on the scripted clock: time update, then the
    // scripts' frame.
    void StepFrame();
    void StepFrames(int count);

    TimeManager& Time() { return *m_Time; }

private:
    TimeManager* m_Time = nullptr;
    double m_Now = 100.0;
};
