#pragma once
// The game's embedded host: the engine, the first-pass scripts, the game's
// own scripts (Assembly-CSharp) and the game's test scripts (GameTestScripts,
// namespace GameTests) in one runtime, with the rendering, particle and physics
// classes and the game's tags registered, and a fresh physics world (the
// real kit) per test. Each test owns a time manager on one scripted clock, which
// game time and real time both follow, steps frames one by one at 1/30 s,
// draws script random numbers and particles from fixed seeds, gives the game a fixed
// local date and fresh user defaults, replays recorded input on a 960 x 640
// landscape screen and asks test scripts for their failures; what the
// scripts made is destroyed after each test. The game test bundle (the
// game content and the tests' own, built by the content generator) is in
// GameBundleDataFolder().

#include <memory>
#include <string>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Tests/Runtime/Dynamics/PhysicsWorldTestSupport.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"

class PhysicsManager;
class TimeManager;

class GameTest : public ScriptComponentTest
{
protected:
    static constexpr double kFrameSeconds = 1.0 / 30.0;
    static constexpr int kScreenWidth = 960;
    static constexpr int kScreenHeight = 640;
    static constexpr int kRandomSeed = 69;
    // Every test starts on this date until it sets its own.
    static constexpr const char* kTestDate = "2026-06-15 12:00:00";

    GameTest();
    ~GameTest() override;
    void SetUp() override;
    void TearDown() override;

    // The generated bundle's Data folder: mainData, the levels, the shared assets.
    static std::string GameBundleDataFolder();

    // Recorded input, one line a event as the player's --input file takes
    // it: the events of frame n reach the scripts in the n-th StepFrame of
    // the test. False, with the reason in the running test, when a line is bad.
    bool ReplayInput(const std::string& lines);
    // The local date the game's scripts see (GameEnvironment.Now), "yyyy-MM-dd HH:mm:ss".
    static void SetDate(const char* date);

    // The failures a static test method of "GameTests.<className>" answered,
    // one per line; empty when it found none.
    static std::string Run(const char* className, const char* method, void** arguments = nullptr);
    // The answer of such a method, boxed when it is a value; none when it threw.
    static MonoObject* Call(const char* className, const char* method, void** arguments = nullptr);
    // Hands "GameTests.<className>.UseButtonMaterial" a material with a shader
    // of its own, so a tinted copy never makes the engine's default shader,
    // which would outlive the test.
    void UseOwnButtonMaterial(const char* className);

    // One frame of kFrameSeconds on the scripted clock: the frame's recorded
    // input, the time update, the fixed steps due (FixedUpdate, then the
    // physics simulation and its messages), then the scripts' frame.
    void StepFrame();
    void StepFrames(int count);
    // Frames whose clock advance (real time) is one fixed step of game time
    // at the current time scale: each runs exactly one fixed step.
    void StepFixed(int count = 1);
    int FixedSteps() const { return m_FixedSteps; }
    // Fixed steps until the flying body of the flight checks is in the
    // state (its class name); the steps taken, or -1 past the limit.
    int StepsUntilBodyState(const char* state, int limit);

    TimeManager& Time() { return *m_Time; }
    PhysicsManager& Physics() { return m_World.Manager(); }

    // The frames stepped since the test began.
    int FrameNumber() const { return m_Frame; }

private:
    struct Input;

    void RunFixedSteps();

    TimeManager* m_Time = nullptr;
    double m_Now = 100.0;
    int m_Frame = 0;
    int m_FixedSteps = 0;
    std::unique_ptr<Input> m_Input;
    PhysicsWorldForTest m_World;
    std::string m_UserDefaultsFolder;
};
