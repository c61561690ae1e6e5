#pragma once
// The game-service bridge end to end: the stand-in service on an injected
// clock in a temporary folder, the native manager, the real native-to-script
// queue and the embedded runtime, with a script object "GameCenterManager"
// that records every answer it receives.

#include "Platform/App/RunLoop.h"
#include "Platform/GameService/GameService.h"
#include "Plugins/GameCenterManager.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class ManualServiceClock : public GameServiceClock
{
public:
    double Now() override { return now.load(); }
    std::atomic<double> now{1300000000.0};
};

class GameServiceBridgeTest : public ScriptComponentTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the stand-in with these settings (once per case, or again after StopService).
    void StartService(const GameServiceSettings& settings);
    void StopService();
    GameServiceSettings DefaultSettings() const;
    GameCenterManager& Manager();

    // Waits for the reports and the service's due answers, delivers the
    // queue and gives the answers that arrived, one a line ("method text").
    std::string Answers();
    // Moves the injected clocks on and wakes the service.
    void AdvanceClock(double seconds);
    // Runs the main run loop's due work (the frame driver's step).
    void RunLoopStep() { m_RunLoop->RunDue(); }

    std::string m_Folder;
    ManualServiceClock m_Clock;
    std::unique_ptr<GameService> m_Service;
    std::unique_ptr<RunLoop> m_RunLoop;
    double m_RunLoopTime = 0.0;
    std::vector<bool> m_Pauses; // what the player was told, in order
};
