#include "Classes/ScriptedPlay.h"

#include "Classes/GLView.h"
#include "Platform/App/RunLoop.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/Web/WebSession.h"
#include "PlatformDependent/iPhonePlayer/ShellPlayerHooks.h"
#include "PlatformDependent/iPhonePlayer/iPhoneWWW.h"
#include "Plugins/GameCenterManager.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Export/RandomBindings.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Random.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>

namespace
{

// The game's clock reads the pinned date here (GameEnvironment).
const char kPinnedDateVariable[] = "KESTROM_PINNED_DATE";
const int kAudioSampleRate = 44100;
const unsigned kAudioBlockFrames = 1024;

// Web progress takes a plain function; there is one scripted play at a time.
ScriptedPlay* s_InstalledPlay = nullptr;

double ScriptedWWWClock()
{
    return s_InstalledPlay != nullptr ? s_InstalledPlay->Now() : 0.0;
}

double WallClockSecondsSince1970()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

double ServiceEpoch(const ScriptedInputConfig& config)
{
    return config.date.empty() ? WallClockSecondsSince1970() : ScriptedDateSecondsSince1970(config.date);
}

} // namespace

ScriptedPlay::ScriptedPlay(const ScriptedInputSource& script, const std::string& screenshotFolder)
    : m_Script(script), m_ScreenshotFolder(screenshotFolder), m_Step(script.GetConfig().step),
      m_GameServiceClock(*this, ServiceEpoch(script.GetConfig()))
{
}

ScriptedPlay::~ScriptedPlay()
{
    if (s_InstalledPlay != this)
        return;
    SetPlayerTimeClock(nullptr);
    GetMainRunLoop().SetClock(&RunLoopSystemClock);
    SetWWWClock(nullptr);
    AudioManager::SetKitFactory(nullptr);
    s_InstalledPlay = nullptr;
}

void ScriptedPlay::Install()
{
    const ScriptedInputConfig& config = m_Script.GetConfig();
    s_InstalledPlay = this;
    SetPlayerTimeClock([this] { return Now(); });
    GetMainRunLoop().SetClock([this] { return Now(); });
    SetWWWClock(&ScriptedWWWClock);

    GetScriptRandom().SetSeed(config.seed);
    SeedParticleRandom(config.seed);
    // Only the script pins the date: an inherited value never does.
    if (config.date.empty())
        unsetenv(kPinnedDateVariable);
    else
        setenv(kPinnedDateVariable, config.date.c_str(), 1);

    // No sound: the mix is rendered as the clock moves, not as a device asks.
    AudioManager::SetKitFactory(
        [this]() -> std::unique_ptr<AudioKit>
        {
            AudioKitOptions options;
            options.output = kAudioOutputManual;
            options.sampleRate = kAudioSampleRate;
            options.blockFrames = kAudioBlockFrames;
            std::unique_ptr<MixingAudioKit> kit = CreateAudioKit(options);
            m_AudioKit = kit.get();
            m_AudioFramesRendered = 0;
            return kit;
        });
    GetPreloadManager().SetCompleteEveryLoadNextFrame(true);
}

void ScriptedPlay::BeginFrame(int frame)
{
    m_Frame.store(frame, std::memory_order_release);
    PumpWebSessionUntilIdle();
    // The service's answers to what the frames before asked, all of them now.
    if (GameService* service = GetGameService())
    {
        GameCenterManager::JoinSharedReportThreads();
        service->AnswerDue();
    }
    RenderAudioUpToNow();
}

// Taken from the frame buffer the frame has just drawn into, which its
// present (at the start of the next frame) shows. A paused player draws
// nothing, so a frame it pauses has no picture to take.
void ScriptedPlay::EndFrame(int frame, bool drawn, bool quit)
{
    const std::string* name = m_Script.GetScreenshot(frame);
    if (name == nullptr)
        return;
    if (!drawn)
        FailShot(frame, "was not taken: the frame was not drawn (the player was paused)");
    else if (quit)
        FailShot(frame, "was not taken: the frame quit the player");
    else if (!CaptureSurfaceToPath(AppendPathName(m_ScreenshotFolder, *name)))
        FailShot(frame, "could not be written");
}

void ScriptedPlay::FailShot(int frame, const std::string& reason)
{
    const std::string* name = m_Script.GetScreenshot(frame);
    m_ShotFailures.push_back("frame " + std::to_string(frame) + ": the screenshot " + (name ? *name : "") +
                             " " + reason);
}

std::vector<std::string> ScriptedPlay::FinishScreenshots(int framesPlayed)
{
    const std::map<int, std::string>& shots = m_Script.GetScreenshots();
    for (auto shot = shots.lower_bound(framesPlayed); shot != shots.end(); ++shot)
        FailShot(shot->first,
                 "was not taken: the play ended after " + std::to_string(framesPlayed) + " frames");
    return m_ShotFailures;
}

bool ScriptedShellPlayer::StepPlayerLoop()
{
    const int frame = m_Frame - 1;
    const bool drawn = GetPlayerPause() == kPlayerRunning;
    const bool quit = m_Player.StepPlayerLoop();
    m_Play.EndFrame(frame, drawn, quit);
    return quit;
}

void ScriptedPlay::RenderAudioUpToNow()
{
    // The kit belongs to the audio manager; it is ours only while running.
    AudioKit* running = GetRunningAudioKit();
    if (running == nullptr || running != m_AudioKit)
        return;
    MixingAudioKit& kit = *m_AudioKit;
    const unsigned long long due = static_cast<unsigned long long>(std::llround(Now() * kAudioSampleRate));
    m_AudioBlock.resize(size_t(kAudioBlockFrames) * std::max(1, kit.GetOutputChannels()));
    while (m_AudioFramesRendered < due)
    {
        const unsigned frames =
            unsigned(std::min<unsigned long long>(kAudioBlockFrames, due - m_AudioFramesRendered));
        if (kit.RenderFrames(m_AudioBlock.data(), frames) != kAudioOK)
            return;
        m_AudioFramesRendered += frames;
    }
}
