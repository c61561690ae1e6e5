// Headless frames of the player on the engine demo bundle: one Repaint of the
// application delegate (device input, player step, orientation, watchdog)
// against a bare PlayerLoop call on the same started engine, so the
// difference is what the shell's frame adds. Items are frames, timed on the
// wall clock: the rates are frames per second. Both run under the player's
// own frame limit (1,000 frames a second without a target frame rate).

#include "Classes/AppController.h"
#include "Classes/PlayerEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/ShellInputDelegate.h"
#include "PlatformDependent/iPhonePlayer/ShellPlayerHooks.h"
#include "Classes/GLView.h"
#include "Runtime/Misc/PlayerLoop.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{

struct DemoPlayer
{
    DemoPlayer() : player(KESTROM_DEMO_BUNDLE_DIR), controller(player, accelerometer, input)
    {
        setenv("ALSOFT_DRIVERS", "null", 0);
        char pattern[] = "/tmp/kestrom-bench-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            SetPlayerUserDefaultsFolder(pattern);
        SetGLViewHeadless(true);
        // A sample before the first frame keeps the watchdog quiet.
        controller.GetAccelerometerDelegate().OnAcceleration(0.0f, -1.0f, 0.0f, 0.0);
        started = controller.StartKestrom("4.3", true);
    }

    DevicePlayer player;
    AccelerometerSimulation accelerometer;
    ShellInputDelegate input;
    AppController controller;
    bool started = false;
};

DemoPlayer& Demo()
{
    // Started once: the runtime and the engine are process-wide.
    static DemoPlayer* s_Demo = new DemoPlayer();
    return *s_Demo;
}

void BM_RepaintDemoBundleHeadless(benchmark::State& state)
{
    DemoPlayer& demo = Demo();
    if (!demo.started)
    {
        state.SkipWithError("the demo bundle could not be started");
        return;
    }
    for (auto _ : state)
        demo.controller.Repaint();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RepaintDemoBundleHeadless)->UseRealTime();

void BM_BarePlayerLoopBaseline(benchmark::State& state)
{
    DemoPlayer& demo = Demo();
    if (!demo.started)
    {
        state.SkipWithError("the demo bundle could not be started");
        return;
    }
    for (auto _ : state)
        PlayerLoop(false, true);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BarePlayerLoopBaseline)->UseRealTime();

} // namespace
