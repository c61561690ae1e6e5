#pragma once
// The player program's scripted play inside a test or benchmark process:
// a bundle started headless through the application delegate, its recorded
// input fed before each frame and the script's clock, seed and date
// installed, exactly as kestrom-player does under --input, so that the
// process can read what the play did to it between frames (its memory, a
// frame's time). The runtime starts once per process: one replayed player a
// process. Main thread.

#include "Classes/AppController.h"
#include "Classes/PlayerEntryPoints.h"
#include "Classes/ScriptedPlay.h"
#include "Platform/Input/ScriptedInputSource.h"
#include "PlatformDependent/iPhonePlayer/ShellInputDelegate.h"

#include <cstddef>
#include <string>
#include <vector>

class ReplayedPlayer
{
public:
    // userData: a fresh folder for the preferences and the Documents folder,
    // which also receives the script's screenshots.
    ReplayedPlayer(const std::string& bundle, const std::string& input, const std::string& userData);

    // False, said why on stderr, when the input cannot be read or the player
    // did not start.
    bool IsStarted() const { return m_Started; }
    int GetFrame() const { return m_Controller.GetFrameCount(); }
    const ScriptedInputSource& GetScript() const { return m_Script; }

    // The input up to this frame, then the frame; false once the player quit.
    bool PlayFrame();

private:
    ScriptedInputSource m_Script;
    bool m_Loaded;
    ScriptedPlay m_Play;
    DevicePlayer m_Device;
    ScriptedShellPlayer m_Player;
    AccelerometerSimulation m_Accelerometer;
    ShellInputDelegate m_Input;
    AppController m_Controller;
    bool m_Started = false;
    int m_FedFrames = 0;
};

// The process's resident memory now, from /proc/self/statm; 0 when unknown.
size_t ReadResidentMemoryBytes();

// What a long session of runs did, read between its frames.
struct SessionReadings
{
    // After each run, once its last frame (the one its script shoots, the
    // run's results) has been played: the process's resident bytes.
    std::vector<size_t> residentAfterRun;
    // Each frame's time on the steady clock, in play order.
    std::vector<double> frameSeconds;
    // The runs the game ended (its "LevelEnd" analytics events), and the
    // frame each ended in.
    int runsEnded = 0;
    std::vector<int> runEndFrames;
    // Errors, failed assertions and exceptions logged during the session.
    int errorsLogged = 0;
};

// Plays the session until `runs` runs have ended, a run ending before each
// frame the script takes a screenshot after (its results). False, said why
// on stderr, when the player quit or the script ran out first, or when a
// results shot came before its run had ended: the script's taps no longer
// play the runs it names. With collectEvery above 0, a full collection of
// the managed heap runs before every collectEvery-th frame.
bool PlaySession(ReplayedPlayer& player, int runs, SessionReadings& readings, int collectEvery = 0);
