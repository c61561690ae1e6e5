/*
 * Starts a headless player on a recorded script and measures what a session does to the process.
 * The constructor loads the script, sets the environment and global switches, and only then starts
 * the controller. PlaySession calls PlayFrame in a loop, timing each frame and sampling memory at
 * each results shot. The log callback is a plain function, so it reports run ends and errors
 * through file-level statics, which leaves room for one session at a time.
 */
#include "Tests/Classes/ReplayedPlayer.h"

#include "Classes/GLView.h"
#include "Classes/RegisterAotModules.h"
#include "Platform/App/RunLoop.h"
#include "Platform/UserDefaults/UserDefaultsStore.h"
#include "PlatformDependent/iPhonePlayer/ShellPlayerHooks.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Utilities/LogAssert.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{

// The recorded input; false (said why) when it cannot be read.
bool LoadInput(ScriptedInputSource& script, const std::string& input)
{
    std::string error;
    if (script.LoadFile(input, error))
        return true;
    std::fprintf(stderr, "the play's input: %s\n", error.c_str());
    return false;
}

// The analytics bridge logs each event the game sends; "LevelEnd" is a run's end.
const char kRunEndedLog[] = "called with event: LevelEnd,";
// Points into the caller's readings during a session and is null outside one, when run ends are
// not recorded.
std::vector<int>* s_RunEndFrames = nullptr;
int s_Frame = 0;
int s_ErrorsLogged = 0;

void CountRunEndsAndErrors(const std::string& message, const std::string&, LogType type)
{
    if (s_RunEndFrames != nullptr && message.find(kRunEndedLog) != std::string::npos)
        s_RunEndFrames->push_back(s_Frame);
    if (type == LogType_Error || type == LogType_Assert || type == LogType_Exception)
        ++s_ErrorsLogged;
}

} // namespace

// Members are initialised in the order the header declares them. m_Script must stay ahead of
// m_Loaded and m_Play, since LoadInput fills it and the play refers to it.
ReplayedPlayer::ReplayedPlayer(const std::string& bundle, const std::string& input,
                               const std::string& userData)
    : m_Loaded(LoadInput(m_Script, input)), m_Play(m_Script, userData), m_Device(bundle),
      m_Player(m_Device, m_Play), m_Controller(m_Player, m_Accelerometer, m_Input)
{
    if (!m_Loaded)
        return;
    // The last argument 0 keeps a driver the caller has already chosen; the data folder below is
    // overwritten regardless. Both must be in place before the player starts.
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("XDG_DATA_HOME", userData.c_str(), 1);
    SetPlayerUserDefaultsFolder(userData);
    SetUserDefaultsFolder(userData);
    SetGLViewHeadless(true);
    RegisterAotModules();
    m_Play.Install();
    // A sample before the first frame keeps the accelerometer watchdog quiet.
    m_Controller.GetAccelerometerDelegate().OnAcceleration(0.0f, -1.0f, 0.0f, 0.0);
    m_Started = m_Controller.StartKestrom("4.3", true);
    if (!m_Started)
        std::fprintf(stderr, "the player did not start on %s\n", bundle.c_str());
}

bool ReplayedPlayer::PlayFrame()
{
    GetMainRunLoop().RunDue();
    // m_FedFrames is the next frame to feed. If it is 1 and the player is at frame 3, frames 1, 2
    // and 3 are fed in order; if the frame count has not moved, nothing is fed twice.
    for (; m_FedFrames <= GetFrame(); ++m_FedFrames)
        m_Script.FeedFrame(m_FedFrames, m_Controller.GetAccelerometerDelegate());
    return m_Controller.Repaint();
}

size_t ReadResidentMemoryBytes()
{
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return 0;
    unsigned long pages = 0, resident = 0;
    // Both fields count pages and the second is the resident set. 1000 pages of 4096 bytes give
    // 4,096,000.
    const bool read = std::fscanf(statm, "%lu %lu", &pages, &resident) == 2;
    std::fclose(statm);
    return read ? size_t(resident) * size_t(sysconf(_SC_PAGESIZE)) : 0;
}

bool PlaySession(ReplayedPlayer& player, int runs, SessionReadings& readings, int collectEvery)
{
    s_RunEndFrames = &readings.runEndFrames;
    s_ErrorsLogged = 0;
    SetLogCallback(&CountRunEndsAndErrors, false);
    const int lastFrame = player.GetScript().GetLastFrame();
    bool played = true;
    // Counts results shots, not logged run ends. The readings are appended to and never cleared,
    // so the caller must pass an empty SessionReadings.
    while (played && int(readings.residentAfterRun.size()) < runs)
    {
        const int frame = player.GetFrame();
        if (frame > lastFrame)
        {
            std::fprintf(stderr, "the session's script ended after %zu of its %d runs\n",
                         readings.residentAfterRun.size(), runs);
            played = false;
            break;
        }
        // Runs before the clock is started, so a collection is not part of the frame's time. With
        // 100 it falls on frames 0, 100, 200 and so on.
        if (collectEvery > 0 && frame % collectEvery == 0)
            CollectManagedHeap();
        // Set before the frame is played, because the log callback stamps run ends with it.
        s_Frame = frame;
        const auto start = std::chrono::steady_clock::now();
        if (!player.PlayFrame())
        {
            std::fprintf(stderr, "the player quit at frame %d\n", frame);
            played = false;
            break;
        }
        readings.frameSeconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (player.GetScript().GetScreenshot(frame) == nullptr)
            continue;
        readings.residentAfterRun.push_back(ReadResidentMemoryBytes());
        const size_t run = readings.residentAfterRun.size();
        // The n-th shot needs at least n run ends: a third shot with two ends logged stops the
        // session, though its memory reading is kept.
        if (readings.runEndFrames.size() < run)
        {
            std::fprintf(stderr, "run %zu had not ended by its results shot at frame %d (%zu runs ended)\n", run,
                         frame, readings.runEndFrames.size());
            played = false;
        }
    }
    // The callback goes before the pointer it uses. The failure exits above also land here, so the
    // totals are filled in either way.
    SetLogCallback(nullptr, false);
    s_RunEndFrames = nullptr;
    readings.runsEnded = int(readings.runEndFrames.size());
    readings.errorsLogged = s_ErrorsLogged;
    return played;
}
