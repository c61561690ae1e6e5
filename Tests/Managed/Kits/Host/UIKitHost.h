#pragma once
// The kit's embedded host: the engine, the kit and its test scripts
// (UIKitTestScripts, namespace UIKitTests) in one runtime, with the
// rendering classes registered. Each test owns a time manager on a manual
// clock and a seeded script random generator, steps frames one by one and
// asks test scripts for their failures; what the scripts made is destroyed
// after each test.

#include <memory>
#include <string>

#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"

class Camera;
class TimeManager;

class UIKitTest : public ScriptComponentTest
{
public:
    // The screen the touches land on, in pixels (one pixel a point).
    static constexpr int kScreenWidth = 480;
    static constexpr int kScreenHeight = 320;

    UIKitTest();
    ~UIKitTest() override;

protected:
    void SetUp() override;
    void TearDown() override;

    // The failures a static test method of "UIKitTests.<className>" answered,
    // one per line; empty when it found none.
    static std::string Run(const char* className, const char* method, void** arguments = nullptr);

    // A camera on a new game object at the origin looking along +z; the
    // orthographic one shows 5 units above and below its axis.
    Camera& MakeCamera(bool orthographic);

    // Moves the clock that Time.realtimeSinceStartup reads.
    void AdvanceClock(double seconds) { m_Now += seconds; }
    // The clock moved by seconds, then one frame (with one fixed step's
    // delayed calls): the time manager counts it, so coroutines waiting for
    // the next frame resume in it. The frame's recorded input comes first;
    // a native input manager in the context (KitTouchScene) ends the frame.
    void StepFrame(double seconds);

    // Recorded input (ScriptedInputSource lines), played through the shell's
    // delegate from the next StepFrame on, whose frames count from 1; false,
    // with a failure, when the lines are refused.
    bool ReplayInput(const std::string& lines);
    // The lines replayed over that many frames of `seconds` each.
    void PlayInput(const std::string& lines, int frames, double seconds);

    TimeManager* m_Time = nullptr;
    double m_Now = 100.0;

private:
    struct Input;
    std::unique_ptr<Input> m_Input;
    int m_Frame = 0;
    bool m_OwnScreen = false;
};
