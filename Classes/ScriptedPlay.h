#pragma once
// A scripted play (the player's --input): the same input gives the same
// play, frame for frame. One clock, frame number x the script's step, stands
// for every clock of the player: game and real time, the main run loop's
// timers, the game service's clock (from the pinned date, or the wall clock
// at start), web progress and the audio kit's silent output, which renders
// exactly what the clock has reached before each frame. The engine's random
// draws and the particles start from the script's seed; the game reads the
// pinned date. Each frame starts only once the web requests of the frames
// before have ended and the game service (whose answers are held during
// frames) has given its answers, and a level load started in one frame is
// done by the next. The script's screenshot of a frame is taken once that
// frame has rendered, before it is presented, into one folder: it shows
// what the frame drew. One that is not taken (its frame not drawn or never
// reached) or not written is a failure of the play, named by its frame.
// Main thread.

#include "Classes/AppController.h"
#include "Platform/GameService/GameService.h"
#include "Platform/Input/ScriptedInputSource.h"

#include <atomic>
#include <string>
#include <vector>

class MixingAudioKit;

class ScriptedPlay
{
public:
    // screenshotFolder: where the script's screenshots go (the folder of
    // --screenshot); empty when the script has none.
    ScriptedPlay(const ScriptedInputSource& script, const std::string& screenshotFolder);
    ~ScriptedPlay();
    ScriptedPlay(const ScriptedPlay&) = delete;
    ScriptedPlay& operator=(const ScriptedPlay&) = delete;

    // Before the player starts: the clocks, the seeds, the pinned date, the
    // audio kit's output and the loads.
    void Install();
    // At the start of each frame (frame numbers from 0, the start-up's two
    // included): the clock moves to it, web requests end, the game service
    // answers and the audio renders up to it.
    void BeginFrame(int frame);
    // Once the frame's player loop has run (drawn: the player was running;
    // quit: the frame ended the player): its screenshot, when the script has
    // one, of what the frame drew.
    void EndFrame(int frame, bool drawn, bool quit);
    // After the last frame (framesPlayed frames were): one line for each of
    // the script's screenshots that was not taken or not written, naming its
    // frame ("frame 9: the screenshot late.png was not taken: ..."); empty
    // when every one was stored.
    std::vector<std::string> FinishScreenshots(int framesPlayed);

    // Seconds since the play started; any thread.
    double Now() const { return m_Frame.load(std::memory_order_acquire) * m_Step; }
    GameServiceClock& GetGameServiceClock() { return m_GameServiceClock; }

private:
    class ServiceClock : public GameServiceClock
    {
    public:
        ServiceClock(const ScriptedPlay& play, double epoch) : m_Play(play), m_Epoch(epoch) {}
        double Now() override { return m_Epoch + m_Play.Now(); }

    private:
        const ScriptedPlay& m_Play;
        double m_Epoch;
    };

    void RenderAudioUpToNow();
    void FailShot(int frame, const std::string& reason);

    const ScriptedInputSource& m_Script;
    std::string m_ScreenshotFolder;
    double m_Step;
    std::atomic<int> m_Frame{0};
    ServiceClock m_GameServiceClock;
    // The kit this play made, and the frames it has rendered.
    MixingAudioKit* m_AudioKit = nullptr;
    unsigned long long m_AudioFramesRendered = 0;
    std::vector<float> m_AudioBlock;
    std::vector<std::string> m_ShotFailures;
};

// The shell's player with the scripted play's frame start before each
// frame's device input.
class ScriptedShellPlayer : public ShellPlayer
{
public:
    ScriptedShellPlayer(ShellPlayer& player, ScriptedPlay& play) : m_Player(player), m_Play(play) {}
    bool InitializePlayer() override { return m_Player.InitializePlayer(); }
    void QueryRenderingExtensions() override { m_Player.QueryRenderingExtensions(); }
    void UpdateDeviceInput() override
    {
        m_Play.BeginFrame(m_Frame++);
        m_Player.UpdateDeviceInput();
    }
    // The frame's player loop, then its screenshot.
    bool StepPlayerLoop() override;
    void ApplyPendingOrientation() override { m_Player.ApplyPendingOrientation(); }
    void PausePlayer(bool pause) override { m_Player.PausePlayer(pause); }
    void QuitPlayer() override { m_Player.QuitPlayer(); }

private:
    ShellPlayer& m_Player;
    ScriptedPlay& m_Play;
    int m_Frame = 0;
};
