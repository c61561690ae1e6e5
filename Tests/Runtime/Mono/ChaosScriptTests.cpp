// The chaos script harness. A script (ChaosScript, ChaosScripts.cs) sits on
// every object of a scene (ScriptScene: a camera with two image filters, a
// quad renderer under a root, an inactive prefab that is copied every other
// frame; a second camera with two image filters that no act names; both
// cameras put back before each pass, switched on, with their filters;
// ChaosWorld: physics bodies, a trigger and a hinge that breaks, an
// animation with events, an audio source, a sending and a receiving network
// view, a network session serving on loopback with a relay server, a player
// who joins and leaves and a prefab instantiated over it (ChaosSession); the
// scripts' own kit controls and tweens) and answers every callback
// the engine sends it, its constructor, field initializer and nested field's
// constructor included, with one act drawn from a seeded generator:
// destroying (now or later) itself, its game object, the root, the camera,
// another object or what the call handed it; disabling or deactivating;
// adding or copying more of itself; adding itself to its own game object
// (in a copy's constructor, the source's), the root or what it was handed;
// re-parenting; clearing its nested field (so that a walk over the fields
// constructs it again); asking for a level load (at the frame's end the
// case does what a replacing load does to the objects it keeps: deactivates
// them, runs the load's collection of shared assets, which marks through
// every script's fields, and wakes them again; the roots an earlier load
// brought are destroyed there), or loading the case's level file on the
// loading thread, at once or over the next frames, whose scripts'
// constructors, field initializers and nested fields' constructors call
// engine entries there while the main thread goes on, and writes each
// level script's stored curve (2,000 keys) into the curve every chaos
// script's field holds while an act lets go of that curve's record and
// makes it anew, again and again; destroying in a later call
// what an earlier one handed it (every call's is kept, a lent texture
// among them), or the newest texture an image filter was lent, or using a
// kept object again; switching the camera back on, or off inside its own
// pass (its OnPreRender) and on again by the frame's end; starting
// threads that throw, recurse without end or call engine entries (find,
// make, add, copy, move, re-parent, destroy); dropping objects whose
// finalizers throw or call those entries (or change the curve every chaos
// script's field holds); touching classes whose static constructors act;
// recursing; throwing. A log callback answers every entry the engine logs
// on the main thread with an act of its own. An image filter, called once a
// pass at most, acts on most calls, mostly by its own acts: destroying the
// source or the destination it is handed (or one of them twice), a texture
// an earlier call handed it on the quad's material, switching its camera or
// the camera's game object off (and on again at once, or by the next pass),
// disabling or destroying the chain's other filter.
//
// A case is one seed, run in a child process of this program, so a crash,
// a hang or a sanitizer report is a finding and the run goes on. The oracle
// knows no fault in advance: the child must end its test passed (its own
// checks: the camera pass and the frames still run, no culling is left
// open, no render texture stays lent past the frame, memory stays flat over the frames, the kit raised no exception of
// its own) without a signal, a sanitizer report or the runtime's own
// overflow message, within the time and memory budgets below.
//
// CI runs the fixed seeds of kSeeds. By hand:
//   KESTROM_CHAOS_SEEDS=<count> KESTROM_CHAOS_FROM=<first seed> ChaosScriptTests --gtest_filter=ChaosScriptHarness.*
// runs a range (its summary goes in docs/benchmarks/chaos-scripts.md;
// KESTROM_CHAOS_EVERY_ACT=1 draws the acts the sample leaves out too,
// KESTROM_CHAOS_LEAVE_OUT="*:ThreadThrows ..." leaves more out), and
//   KESTROM_CHAOS_SEED=<seed> ChaosScriptTests --gtest_filter=ChaosScripts.OneSeed
// replays one case in this process, printing every act it draws.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Mono/ScriptingPlayerHooks.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ChaosWorld.h"
#include "Tests/Runtime/Mono/ScriptSceneFixture.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"
#include "Tools/DataTool/DataBuilder.h"

extern char** environ;

namespace
{

// ---- Budgets (one place) -----------------------------------------------------------------------
// Frames of one case, and the frame after which memory must stay flat.
const int kFrames = 24;
const int kSettledFrame = 8;
// A case's time, and the peak memory of its whole process; what memory may
// still grow by from the settled frame to the last (the address sanitizer
// holds freed blocks back in its quarantine).
#if defined(__SANITIZE_ADDRESS__)
const long kFlatMemoryKiB = 64 << 10;
const unsigned kCaseSeconds = 120;
const long kPeakMemoryKiB = 1536L << 10;
#else
const long kFlatMemoryKiB = 24 << 10;
const unsigned kCaseSeconds = 60;
const long kPeakMemoryKiB = 512L << 10;
#endif
// Chaos.kMaxMade, kMaxChains and ChaosKit.kMaxTweens (ChaosScripts.cs) bound
// what one case adds, copies, chains and tweens.

// The CI sample, fewer under the address sanitizer (a case there costs
// about 8 CPU seconds, much of it the leak check at its exit). Seed 5 there
// left kit meshes behind when a case's scripts went before its objects.
#if defined(__SANITIZE_ADDRESS__)
const int kSeeds[] = {1, 2, 5};
#else
const int kSeeds[] = {1, 2, 3, 4, 5, 6};
#endif

// Acts left out of the CI sample: findings outside this harness's mends that
// are not mended yet ("callback:act", "*" for every callback). A
// script's own thread that recurses without end sometimes ends the process
// in the runtime itself: its handling of the overflow starts a collection on
// the last of the thread's stack, the collector overflows it, and that
// overflow is fatal ("Stack overflow: IP ...", exit status 1, or a
// stop-the-world that never completes); README.
const char* const kExcludedFromSample = "*:ThreadRecurses";

const char* const kChildFailures[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                                      "Stack overflow", "FATAL", "[  FAILED  ]"};

long ResidentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The level the scripts load (ChaosLevelLoad in ChaosScripts.cs): root game
// objects each with a chaos script whose nested field is stored null, so the
// loading thread runs its constructor, field initializer and the nested
// field's constructor. A replacing load destroys the roots a load brought.
const char* const kLevelPath = "chaoslevel";
const char* const kLevelAssetsPath = "chaoslevel.assets";
const char* const kLoadedName = "Loaded";
const int kLevelRoots = 6;
enum LevelRequest { kNoLevel, kReplacingLevel, kAdditiveLevel, kAdditiveLevelAsync };

// The curve each level script stores: enough keys that the loading thread
// writes them into the shared curve's record for a while (RemakeSharedCurve).
std::string StoredCurve()
{
    const int kStoredKeys = 2000;
    std::string keys;
    for (int key = 0; key < kStoredKeys; ++key)
        keys += (key == 0 ? "" : ", ") + std::string(R"({ "time": )") + std::to_string(key) +
                R"(, "value": 0, "inSlope": 0, "outSlope": 0 })";
    return R"({ "m_Curve": [ )" + keys + " ] }";
}

std::string LevelSource()
{
    std::string objects = R"({ "name": "Script", "class": "MonoScript", "id": 1, "fields": { "m_Name": "ChaosScript",
        "m_ClassName": "ChaosScript", "m_Namespace": "ScriptingTests", "m_AssemblyName": "ScriptingTestScripts.dll" } })";
    for (int root = 0; root < kLevelRoots; ++root)
    {
        const std::string id = std::to_string(10 + 3 * root);
        const std::string object = "Root" + std::to_string(root);
        objects += R"(,
        { "name": ")" + object + R"(", "class": "GameObject", "id": )" + id + R"(, "fields": { "m_Name": ")" +
                   kLoadedName + R"(", "m_IsActive": true, "m_Component": [ { "first": 4, "second": ")" + object +
                   R"(Transform" }, { "first": 114, "second": ")" + object + R"(Script" } ] } },
        { "name": ")" + object + R"(Transform", "class": "Transform", "fields": { "m_GameObject": ")" + object +
                   R"(", "m_LocalRotation": { "x": 0, "y": 0, "z": 0, "w": 1 }, "m_LocalScale": { "x": 1, "y": 1, "z": 1 } } },
        { "name": ")" + object + R"(Script", "class": "MonoBehaviour", "fields": { "m_GameObject": ")" + object +
                   R"(", "m_Enabled": true, "m_Script": "Script", "m_Name": "", "curve": )" + StoredCurve() + " } }";
    }
    return R"({ "output": ")" + std::string(kLevelPath) + R"(", "objects": [)" + objects + "]}";
}

// The level and its shared-assets file, in the data folder the loads read.
bool BuildLevel()
{
    DataBuilder builder;
    const std::string& data = ScriptingTestRuntime::Get().DataFolder();
    builder.SetManagedFolder(AppendPathName(data, "Managed"));
    builder.AddSourceText("chaoslevel.json", LevelSource());
    builder.AddSourceText("chaoslevel.assets.json",
                          R"({ "output": ")" + std::string(kLevelAssetsPath) +
                              R"(", "objects": [ { "name": "Preload", "class": "PreloadData", "id": 1, "fields": { "m_Assets": [] } } ] })");
    const bool built = builder.Build(data);
    for (const std::string& error : builder.GetErrors())
        std::fprintf(stderr, "chaos level: %s\n", error.c_str());
    return built;
}

// The world's physics, animation, audio and network classes join the scene's.
const bool s_WorldClasses = (ScriptScene::s_RegisterMoreClasses = &ChaosWorld::RegisterClasses, true);

// The kit's classes that the chaos scripts add, or that the kit adds by name.
const char* const kKitClasses[] = {"Tween", "SpriteButton", "SliderControl", "SliderKnobButton", "ScrollList",
                                   "ListButton", "SpriteBatchManager", "SpriteAnimPump", "UIInputManager",
                                   "ZarnAnimManager"};

// An exception the kit raised itself (the first frame with a source file is
// the kit's), not a chaos script's own throw: the kit used something a script
// destroyed, or was left unsound by a callback that threw.
bool IsKitFault(const LogCapture::Entry& entry)
{
    const std::string text = entry.message + "\n" + entry.stackTrace;
    if (text.find("Exception") == std::string::npos || text.find("chaos in ") != std::string::npos)
        return false;
    const size_t file = text.find(".cs:");
    if (file == std::string::npos)
        return false;
    const size_t line = text.rfind('\n', file);
    return text.find("/Managed/Kits/", line == std::string::npos ? 0 : line) < file;
}

// The case's log: every entry is judged for a kit fault (printed, counted)
// and handed on to the scripts' log callback (ChaosCalls.Arm registers it),
// which, not being safe for threads, hears only the main thread's entries.
class CaseLog
{
public:
    CaseLog() : m_Scripts(GetLogCallback()), m_ScriptsThreadSafe(IsLogCallbackThreadSafe())
    {
        s_MainThread = std::this_thread::get_id();
        s_Scripts = m_Scripts;
        s_KitFaults = 0;
        SetLogCallback(&Hear, true);
    }
    ~CaseLog() { SetLogCallback(m_Scripts, m_ScriptsThreadSafe); }
    CaseLog(const CaseLog&) = delete;
    CaseLog& operator=(const CaseLog&) = delete;

    int KitFaults() const { return s_KitFaults; }

private:
    static void Hear(const std::string& message, const std::string& stackTrace, LogType type)
    {
        if (IsKitFault(LogCapture::Entry{message, stackTrace, type}))
        {
            ++s_KitFaults;
            std::fprintf(stderr, "chaos kit fault: %s\n%s\n", message.c_str(), stackTrace.c_str());
        }
        if (s_Scripts != nullptr && std::this_thread::get_id() == s_MainThread)
            s_Scripts(message, stackTrace, type);
    }

    LogEntryCallback m_Scripts;
    bool m_ScriptsThreadSafe;
    static std::thread::id s_MainThread;
    static LogEntryCallback s_Scripts;
    static std::atomic<int> s_KitFaults;
};
std::thread::id CaseLog::s_MainThread;
LogEntryCallback CaseLog::s_Scripts = nullptr;
std::atomic<int> CaseLog::s_KitFaults{0};

class ChaosScripts : public ScriptScene
{
protected:
    // What a replacing level load does (the scene keeps its objects: its
    // managers are the harness's own): each active root is deactivated, the
    // roots an earlier load brought are destroyed, the load's collection
    // runs, each kept root is woken again. Scripts run throughout, and may
    // destroy any of them.
    static void LoadLevelKeepingTheScene()
    {
        std::vector<Object*> gameObjects;
        Object::FindObjectsOfType(ClassID(GameObject), &gameObjects);
        std::vector<int> roots;
        for (Object* object : gameObjects)
        {
            GameObject& gameObject = static_cast<GameObject&>(*object);
            Transform* transform = gameObject.QueryComponent<Transform>();
            if (gameObject.IsActive() && !gameObject.IsPersistent() && transform != nullptr &&
                transform->GetParent() == nullptr)
                roots.push_back(gameObject.GetInstanceID());
        }
        for (int id : roots)
        {
            GameObject* gameObject = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id));
            if (gameObject != nullptr && gameObject->IsActive())
                gameObject->Deactivate(kLevelLoadDeactivate);
        }
        for (int id : roots)
        {
            GameObject* gameObject = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id));
            if (gameObject != nullptr && std::string(gameObject->GetName()) == kLoadedName)
                DestroyObjectHighLevel(gameObject);
        }
        GarbageCollectSharedAssets(true);
        for (int id : roots)
        {
            GameObject* gameObject = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id));
            if (gameObject != nullptr && !gameObject->IsActive())
                gameObject->Activate();
        }
    }

    // The level load a script asked for: a replacing one at once, the level
    // file queued on the loading thread (the queue steps every frame).
    void Load(int request)
    {
        if (request == kReplacingLevel)
            LoadLevelKeepingTheScene();
        else if (request == kAdditiveLevel || request == kAdditiveLevelAsync)
            m_Loads.push_back(CreateLevelLoadOperation(kLevelPath, kLevelAssetsPath, 1, kLoadLevelAdditive,
                                                       request == kAdditiveLevel));
    }

    // The loads still queued end (their scripts act), then the loading thread.
    void FinishLoads()
    {
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        for (PreloadLevelOperation* operation : m_Loads)
            operation->Release();
        m_Loads.clear();
    }

    void TearDown() override
    {
        if (GetPreloadManagerPtr() != nullptr)
        {
            FinishLoads();
            DestroyPreloadManager();
        }
        ScriptScene::TearDown();
        if (m_Files != nullptr)
        {
            // What was read from the level's files goes with their manager.
            std::vector<int> instanceIDs;
            Object::FindInstanceIDsOfType(ClassID(Object), &instanceIDs);
            for (int instanceID : instanceIDs)
            {
                if (instanceID > 0)
                    DestroySingleObject(Object::IDToPointer(instanceID));
            }
            m_Files.reset();
        }
        if (m_WorldInstalled)
            m_World.Remove();
        m_WorldInstalled = false;
    }

    void AttachChaos(const char* name)
    {
        if (GameObject* gameObject = Named(name))
            AddComponent(*gameObject, ClassID(MonoBehaviour), MakeScript("ChaosScript"), nullptr);
    }

    // The camera scene and the world, on the scene's clock.
    void MakeWorld()
    {
        MakeScene();
        m_World.Install([this] { return m_Clock.time; });
        m_WorldInstalled = true;
        SetGameClock(&m_Clock);
        m_World.Build(*this);
        for (const char* kitClass : kKitClasses)
            MakeFirstPassScript(kitClass);
    }

    // A world object made again, or one whose script went: a script of its
    // own, and the scripts may destroy it from elsewhere.
    void GiveChaos(GameObject& gameObject)
    {
        const int instanceID = gameObject.GetInstanceID();
        AddComponent(gameObject, ClassID(MonoBehaviour), MakeScript("ChaosScript"), nullptr);
        // Its constructor may have destroyed it.
        if (Object* alive = Object::IDToPointer(instanceID))
        {
            void* arguments[] = {Managed(alive)};
            ScriptingTestRuntime::Get().CallTestMethod("ChaosCalls", "Remember", arguments);
        }
    }

    ChaosWorld m_World;
    bool m_WorldInstalled = false;
    std::vector<PreloadLevelOperation*> m_Loads;
    // The level's files, when the program has no persistent manager of its own.
    std::unique_ptr<PathNamePersistentManager> m_Files;
};

struct CaseResult
{
    int seed = 0;
    bool passed = false;
    std::string why;
    long peakKiB = 0;
    double seconds = 0.0;
    std::string tail;
    // The acts the case drew ("chaos: <callback> <act>" lines) and the acts there are.
    std::set<std::string> drawn;
    std::set<std::string> acts;
    // Whether an act was drawn in the scripts' log callback.
    bool logCallbackActed = false;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The last lines of the child's output: its last acts and what ended it.
std::string LastLines(const std::string& text, int count)
{
    size_t at = text.size();
    for (int i = 0; i <= count && at != std::string::npos && at > 0; ++i)
        at = text.rfind('\n', at - 1);
    return at == std::string::npos ? text : text.substr(at + 1);
}

void ReadActs(const std::string& text, CaseResult& result)
{
    std::istringstream lines(text);
    std::string line;
    const std::string drawnMark = "chaos: ";
    const std::string actsMark = "chaos act: ";
    while (std::getline(lines, line))
    {
        if (line.rfind(actsMark, 0) == 0)
            result.acts.insert(line.substr(actsMark.size()));
        else if (line.rfind(drawnMark, 0) == 0)
        {
            result.drawn.insert(line.substr(line.rfind(' ') + 1));
            result.logCallbackActed |= line.rfind(drawnMark + "log callback ", 0) == 0;
        }
    }
}

CaseResult RunCase(int seed, const std::string& excluded)
{
    CaseResult result;
    result.seed = seed;
    char outputPath[] = "/tmp/kestrom-chaos-XXXXXX";
    int output = mkstemp(outputPath);
    if (output < 0)
    {
        result.why = "no output file";
        return result;
    }
    // The case's own GoogleTest run must not make or remove this run's end
    // mark (the launcher's TEST_PREMATURE_EXIT_FILE).
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string variable = *entry;
        if (variable.rfind("KESTROM_CHAOS_", 0) != 0 && variable.rfind("TEST_PREMATURE_EXIT_FILE=", 0) != 0)
            environment.push_back(variable);
    }
    environment.push_back("KESTROM_CHAOS_SEED=" + std::to_string(seed));
    environment.push_back("KESTROM_CHAOS_EXCLUDED=" + excluded);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(&entry[0]);
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=ChaosScripts.OneSeed";
    char* argv[] = {&self[0], &filter[0], nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(output);
    if (spawned != 0)
    {
        result.why = "could not start the case";
        unlink(outputPath);
        return result;
    }
    int status = 0;
    rusage usage = {};
    wait4(child, &status, 0, &usage);
    result.peakKiB = usage.ru_maxrss;
    result.seconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const std::string text = ReadFile(outputPath);
    unlink(outputPath);
    ReadActs(text, result);
    result.tail = LastLines(text, 12);
    // A crash in native code: the runtime's native stack names the fault.
    const size_t native = text.find("Native stacktrace:");
    if (native != std::string::npos)
        result.tail += "\n" + text.substr(native, std::min<size_t>(3000, text.size() - native));
    if (WIFSIGNALED(status))
        result.why = std::string("signal ") + std::to_string(WTERMSIG(status)) +
                     (WTERMSIG(status) == SIGALRM ? " (past its time budget)" : "");
    else if (WEXITSTATUS(status) != 0)
        result.why = "exit status " + std::to_string(WEXITSTATUS(status));
    for (const char* failure : kChildFailures)
    {
        if (result.why.empty() && text.find(failure) != std::string::npos)
            result.why = std::string("reported \"") + failure + "\"";
    }
    // The sanitizer's one-line summary, or the failed check (its values and
    // its message), names the fault.
    const std::pair<const char*, int> summaries[] = {{"SUMMARY: ", 2}, {"Failure\n", 8}};
    for (const auto& summary : summaries)
    {
        const size_t at = text.find(summary.first);
        if (!result.why.empty() && at != std::string::npos)
        {
            size_t end = at;
            for (int line = 0; line < summary.second && end != std::string::npos; ++line)
                end = text.find('\n', end + 1);
            result.why += ": " + text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            break;
        }
    }
    if (result.why.empty() && text.find("[  PASSED  ] 1 test") == std::string::npos)
        result.why = "the case did not run";
    if (result.why.empty() && result.peakKiB > kPeakMemoryKiB)
        result.why = "peak memory " + std::to_string(result.peakKiB) + " KiB past its budget";
    result.passed = result.why.empty();
    return result;
}

int EnvironmentNumber(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr ? std::atoi(text) : fallback;
}

// The acts a case leaves out: what its parent passed, or, replayed by hand
// with nothing said, the CI sample's. Which acts are left out changes every
// later draw, so a replay that drew them would be another case.
std::string CaseExclusions(const char* fromEnvironment)
{
    return fromEnvironment != nullptr ? fromEnvironment : kExcludedFromSample;
}

// The command that replays a case as its parent ran it.
std::string ReplayCommand(int seed, const std::string& excluded)
{
    std::string command = "KESTROM_CHAOS_SEED=" + std::to_string(seed);
    if (excluded != kExcludedFromSample)
        command += " KESTROM_CHAOS_EXCLUDED='" + excluded + "'";
    return command + " ChaosScriptTests --gtest_filter=ChaosScripts.OneSeed";
}

} // namespace

// One case, in this process: what the harness's parent runs in each child.
TEST_F(ChaosScripts, OneSeed)
{
    const char* seedText = std::getenv("KESTROM_CHAOS_SEED");
    if (seedText == nullptr)
        GTEST_SKIP() << "a case of ChaosScriptHarness (KESTROM_CHAOS_SEED)";
    alarm(kCaseSeconds);
    int seed = std::atoi(seedText);
    const std::string excluded = CaseExclusions(std::getenv("KESTROM_CHAOS_EXCLUDED"));
    ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
    // The loading thread runs scripts as the player's does.
    InstallScriptingPlayerHooks();
    // What the engine refuses off the main thread it must know as such.
    if (!Thread::IsMainThreadKnown())
        Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    if (GetPersistentManagerPtr() == nullptr)
        m_Files.reset(new PathNamePersistentManager(2));
    ASSERT_TRUE(BuildLevel());
    MakeWorld();
    void* arm[] = {&seed, Text(excluded.c_str()), Managed(Named("Camera")), Managed(Named("Prefab")),
                   Managed(Named("Renderer"))};
    runtime.CallTestMethod("ChaosCalls", "Arm", arm);
    // The scene opens with the level loading over its first frames: the
    // loading thread starts before any thread a script starts, as in the
    // player.
    Load(kAdditiveLevelAsync);
    GetPreloadManager().UpdatePreloading();
    std::vector<Object*> others = m_World.Assets();
    for (const char* name : {"Root", "Renderer", "PrefabChild"})
        others.push_back(Named(name));
    for (Object* other : others)
    {
        void* arguments[] = {Managed(other)};
        runtime.CallTestMethod("ChaosCalls", "Remember", arguments);
    }
    // Two on the camera: two image filters, the chain's spare between them.
    for (const char* name : {"Camera", "Camera", "Root", "Renderer", "Prefab", "PrefabChild"})
        AttachChaos(name);
    for (const char* name : ChaosWorld::kNames)
    {
        if (GameObject* gameObject = Named(name))
            GiveChaos(*gameObject);
    }
    std::istringstream actNames(runtime.TestMethodText("ChaosCalls", "ActNames"));
    for (std::string act; std::getline(actNames, act);)
        std::printf("chaos act: %s\n", act.c_str());

    long settledKiB = 0;
    CaseLog log;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        Frames(1);
        m_World.Frame(*this, [this](GameObject& gameObject) { GiveChaos(gameObject); });
        runtime.CallTestMethod("ChaosCalls", "BeforeRender");
        RenderFrame();
        GetGUIManager().Repaint();
        void* drive[] = {&frame};
        runtime.CallTestMethod("ChaosCalls", "Drive", drive);
        MonoObject* levelRequested = runtime.CallTestMethod("ChaosCalls", "TakeLevelRequest");
        if (levelRequested != nullptr)
            Load(*static_cast<int*>(mono_object_unbox(levelRequested)));
        GetPreloadManager().UpdatePreloading();
        if (frame == kSettledFrame)
        {
            CollectAndRelease();
            settledKiB = ResidentKiB();
        }
    }
    // The session ends while the scripts still act: they hear it.
    m_World.EndSession();
    FinishLoads();
    runtime.CallTestMethod("ChaosCalls", "Disarm");
    CollectAndRelease();
    const long lastKiB = ResidentKiB();
    // What is left is sound: no cull left open, and the camera pass and the
    // frames still run over it.
    EXPECT_EQ(GetCullingDepth(), 0);
    RenderFrame();
    Frames(2);
    m_World.Frame(*this, [](GameObject&) {});
    EXPECT_EQ(GetCullingDepth(), 0);
    // A pass gives back every temporary it borrowed, whatever its scripts
    // did to the camera on the way.
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u) << "render textures lent past the frame";
    EXPECT_LT(lastKiB - settledKiB, kFlatMemoryKiB) << "memory grew over the frames";
    EXPECT_EQ(log.KitFaults(), 0) << "the kit threw on what a script did";
    std::printf("chaos seed %d: %d acts; reached:\n%s\n", seed,
                *static_cast<int*>(mono_object_unbox(runtime.CallTestMethod("ChaosCalls", "Acts"))),
                runtime.TestMethodText("ChaosCalls", "Reached").c_str());
    ForgetScene();
    alarm(0);
}

// Shrunk from seeds 1, 2, 10 and 13: a filter that OnEnable switched off was
// still given to the camera, which used it after it was destroyed.
TEST_F(ChaosScripts, AFilterSwitchedOffInOnEnableIsNotTheCamerasFilter)
{
    MakeScene();
    GameObject* camera = Named("Camera");
    Component* filter = AddComponent(*camera, ClassID(MonoBehaviour), MakeScript("FilterDisablingItselfInOnEnable"),
                                     nullptr);
    ASSERT_NE(filter, nullptr);
    EXPECT_FALSE(camera->QueryComponent<Camera>()->GetImageFilters().HasFilters());
    DestroyObjectHighLevel(filter);
    RenderFrame();
    EXPECT_EQ(GetCullingDepth(), 0);
    ForgetScene();
}

// Shrunk from seed 5: a renderer deactivated leaves the scene, whose
// OnBecameInvisible destroyed its game object; the renderer then left its
// dirty list from freed memory (a report under the address sanitizer).
TEST_F(ChaosScripts, ARendererDestroyedByOnBecameInvisibleWhileDeactivatingIsLeftAlone)
{
    MakeScene();
    Attach("Renderer", "DestroysInOnBecameInvisible");
    RenderFrame();
    CallHostile("ArmDestroyer", {Text("gameObject"), nullptr});
    Named("Renderer")->Deactivate(kNormalDeactivate);
    CallHostile("ArmDestroyer", {Text("none"), nullptr});
    EXPECT_EQ(Named("Renderer"), nullptr);
    RenderFrame();
    EXPECT_EQ(GetCullingDepth(), 0);
    ForgetScene();
}

// A finding's replay must draw the acts its case drew: a long run passes
// its exclusions on, a replay by hand with none said takes the sample's.
TEST(ChaosScriptHarness, AReplayLeavesOutWhatItsCaseLeftOut)
{
    struct Case
    {
        const char* environment;
        std::string excluded;
        bool commandNamesThem;
    };
    const std::string sample = kExcludedFromSample;
    const Case cases[] = {{nullptr, sample, false},
                          {"", "", true},
                          {"*:ThreadRecurses *:FinalizerThrows", "*:ThreadRecurses *:FinalizerThrows", true}};
    for (const Case& each : cases)
    {
        const std::string excluded = CaseExclusions(each.environment);
        EXPECT_EQ(excluded, each.excluded);
        const std::string command = ReplayCommand(241, excluded);
        EXPECT_NE(command.find("KESTROM_CHAOS_SEED=241 "), std::string::npos) << command;
        EXPECT_EQ(command.find("KESTROM_CHAOS_EXCLUDED='" + excluded + "'") != std::string::npos,
                  each.commandNamesThem)
            << command;
    }
}

// The seeds of CI, or a range by hand; every finding is printed with its
// seed and the child's last acts, and fails the test.
TEST(ChaosScriptHarness, EverySeedLeavesThePlayerSound)
{
    std::vector<int> seeds(std::begin(kSeeds), std::end(kSeeds));
    std::string excluded = kExcludedFromSample;
    const int count = EnvironmentNumber("KESTROM_CHAOS_SEEDS", 0);
    if (count > 0)
    {
        seeds.clear();
        const int from = EnvironmentNumber("KESTROM_CHAOS_FROM", 1);
        for (int seed = from; seed < from + count; ++seed)
            seeds.push_back(seed);
        // A long run leaves out what the sample does, unless asked to draw every act.
        if (EnvironmentNumber("KESTROM_CHAOS_EVERY_ACT", 0) != 0)
            excluded.clear();
        // By hand, acts whose finding is known can be left out to hunt others.
        if (const char* leftOut = std::getenv("KESTROM_CHAOS_LEAVE_OUT"))
            excluded += std::string(" ") + leftOut;
    }
    int findings = 0;
    long largestKiB = 0;
    double longestSeconds = 0.0;
    std::set<std::string> acts;
    std::set<std::string> drawn;
    bool logCallbackActed = false;
    for (int seed : seeds)
    {
        CaseResult result = RunCase(seed, excluded);
        acts.insert(result.acts.begin(), result.acts.end());
        drawn.insert(result.drawn.begin(), result.drawn.end());
        logCallbackActed |= result.logCallbackActed;
        largestKiB = std::max(largestKiB, result.peakKiB);
        longestSeconds = std::max(longestSeconds, result.seconds);
        if (result.passed)
            continue;
        ++findings;
        ADD_FAILURE() << "chaos seed " << seed << ": " << result.why << " (replay: " << ReplayCommand(seed, excluded)
                      << ")\n"
                      << result.tail;
    }
    std::printf("chaos: %zu cases, %d findings, largest peak %ld KiB, longest %.1f s\n", seeds.size(), findings,
                largestKiB, longestSeconds);
    // The sample is the adversary of every act only if its seeds draw each.
    std::string undrawn;
    for (const std::string& act : acts)
    {
        if (drawn.count(act) == 0 && excluded.find(":" + act) == std::string::npos)
            undrawn += " " + act;
    }
    EXPECT_FALSE(acts.empty()) << "no case listed the acts";
    if (count == 0)
    {
        EXPECT_EQ("", undrawn) << "acts the sample's seeds never drew";
        EXPECT_TRUE(logCallbackActed) << "the sample's log callback never acted";
    }
    else if (!undrawn.empty())
        std::printf("chaos: acts never drawn:%s\n", undrawn.c_str());
}
