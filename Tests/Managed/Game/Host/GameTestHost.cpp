#include "Tests/Managed/Game/Host/GameTestHost.h"

#include <gtest/gtest.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/blob.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/object.h>
#include <mono/metadata/tokentype.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Input/ScriptedInputSource.h"
#include "Platform/UserDefaults/UserDefaultsStore.h"
#include "Plugins/PluginEntryPoints.h"
#include "Plugins/StoreBridge.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "PlatformDependent/iPhonePlayer/ShellInputDelegate.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Animation/RegisterAnimationClasses.h"
#include "Runtime/Audio/RegisterAudioClasses.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Export/CameraBindings.h"
#include "Runtime/Dynamics/RegisterPhysicsClasses.h"
#include "Runtime/Export/RandomBindings.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Filters/Particles/RegisterParticleClasses.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntimeAdditions.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/Random.h"
#include "Tests/Runtime/Camera/RenderingClassesSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// The rendering and physics classes join the registry before the runtime's engine start.
class GameHostEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterRenderingClasses();
        RegisterAudioClasses();
        RegisterPhysicsClasses();
        RegisterAnimationClasses();
        RegisterParticleClasses();
        ScriptingTestRuntime::Get().LoadedManager();
        // The game's service bindings reach the program's entries; with no
        // stand-in started the service is absent.
        const PluginEntryPoint* table = GetPluginEntryPointTable();
        for (size_t i = 0; i < kPluginEntryPointCount; ++i)
            mono_dl_register_symbol(table[i].name, table[i].function);
        const PluginEntryPoint* store = GetStoreEntryPointTable();
        for (size_t i = 0; i < kStoreEntryPointCount; ++i)
            mono_dl_register_symbol(store[i].name, store[i].function);
        RegisterGameTags();
        // Cameras answer the scripts' calls, as the player installs them.
        SetScriptCameraCalls(&GetCameraScriptCallTable());
    }

    void TearDown() override { SetScriptCameraCalls(nullptr); }

private:
    // The tags the game's scenes use, numbered as the bundle's tag manager numbers them.
    static void RegisterGameTags()
    {
        std::string tags = ScriptingTestRuntime::Get().TestMethodText("Check", "GameTags", nullptr);
        UInt32 number = kFirstUserTag;
        for (size_t start = 0; start < tags.size();)
        {
            size_t end = tags.find('\n', start);
            end = end == std::string::npos ? tags.size() : end;
            RegisterTag(number++, tags.substr(start, end - start));
            start = end + 1;
        }
    }

    static constexpr UInt32 kFirstUserTag = 20000;
};
testing::Environment* const s_GameHostEnvironment = testing::AddGlobalTestEnvironment(new GameHostEnvironment);

// The first-pass and the game's assemblies' places among the runtime's
// (after the engine and the test scripts).
const int kFirstPassAssemblyIndex = 3;
const int kGameAssemblyIndex = 4;

// The components that the game and the test scripts add by type: every
// concrete script class of an assembly, so none is made a script on demand
// (such a script would outlive the test).
std::vector<std::string> ComponentClasses(int assemblyIndex)
{
    std::vector<std::string> names;
    MonoManager& manager = ScriptingTestRuntime::Get().LoadedManager();
    MonoImage* image = manager.GetAssemblyImage(assemblyIndex);
    MonoImage* engine = manager.GetAssemblyImage(0);
    MonoClass* behaviour = engine != nullptr ? mono_class_from_name(engine, "KestromEngine", "MonoBehaviour") : nullptr;
    if (image == nullptr || behaviour == nullptr)
        return names;
    // Row 1 is the module's own type.
    const int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    for (int row = 2; row <= rows; ++row)
    {
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | row);
        if (klass == nullptr || std::string(mono_class_get_name(klass)).find('`') != std::string::npos ||
            std::string(mono_class_get_namespace(klass)) != "" ||
            (mono_class_get_flags(klass) & MONO_TYPE_ATTR_ABSTRACT) != 0 ||
            !mono_class_is_subclass_of(klass, behaviour, false))
            continue;
        names.push_back(mono_class_get_name(klass));
    }
    return names;
}

const char* const kTestComponents[] = {"CountedSingle", "Companion",    "TouchReader", "ProbeStateA",
                                      "ProbeStateB",   "MachineDriver", "ShakeInUpdate", "TouchKicker",
                                      "PoseHasher",    "CharacterEventReceiver", "TrackRecorder", "CountingButton",
                                      "SignalListener", "EffectPlayer"};

// The screen the game runs on: landscape, made for the host when the
// program has none.
bool s_OwnScreen = false;

void MakeLandscapeScreen(int width, int height)
{
    s_OwnScreen = GetScreenManagerPtr() == nullptr;
    if (s_OwnScreen)
        CreateScreenManager();
    GetScreenManager().SetScreenSize(width, height);
    SetTouchContentScale(1.0f);
}

void RemoveLandscapeScreen()
{
    if (s_OwnScreen)
        DestroyScreenManager();
    s_OwnScreen = false;
}

} // namespace

// The replayed input goes through the shell's delegate, as the player's does.
struct GameTest::Input
{
    ScriptedInputSource source;
    ShellInputDelegate delegate;
};

GameTest::GameTest() = default;
GameTest::~GameTest() = default;

std::string GameTest::GameBundleDataFolder()
{
    return std::string(KESTROM_GAME_TEST_BUNDLE) + "/Data";
}

void GameTest::SetUp()
{
    ScriptComponentTest::SetUp();
    char folder[] = "/tmp/kestrom-game-prefs-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    m_UserDefaultsFolder = folder;
    SetUserDefaultsFolder(m_UserDefaultsFolder);
    MakeLandscapeScreen(kScreenWidth, kScreenHeight);
    InitTouchInput();
    static const std::vector<std::string> s_FirstPassComponents = ComponentClasses(kFirstPassAssemblyIndex);
    static const std::vector<std::string> s_GameComponents = ComponentClasses(kGameAssemblyIndex);
    for (const std::string& name : s_FirstPassComponents)
        MakeFirstPassScript(name.c_str());
    for (const std::string& name : s_GameComponents)
        MakeGameScript(name.c_str());
    for (const char* name : kTestComponents)
        MakeScript(name);
    m_Time = InstallScriptedTimeManager([this]() { return m_Now; });
    ASSERT_NE(nullptr, m_Time) << "a time manager was left over";
    // Coroutine waits and timed destruction are scheduled on it.
    SetGameClock(m_Time);
    m_World.Install(m_Time);
    // As a level load leaves the kit: a fresh scene with continuous collision on.
    m_World.Manager().WorldDestroyed();
    // The first frames after a reset take no time, then one short step: past
    // them, every frame of a test is kFrameSeconds long.
    for (int i = 0; i < 2; ++i)
    {
        m_Now += kFrameSeconds;
        m_Time->Update();
    }
    // The fixed time line catches up with the game time before the first frame.
    while (m_Time->StepFixedTime())
    {
    }
    GetScriptRandom().SetSeed(kRandomSeed);
    ResetParticleRandom();
    SetDate(kTestDate);
}

void GameTest::TearDown()
{
    SetWorldPlaying(true);
    Run("Check", "DestroyMade");
    GetDelayedCallManager().Update(DelayedCallManager::kRunStartOfFrame);
    m_World.Remove();
    RemoveScriptedTimeManager(m_Time);
    m_Input.reset();
    ShutdownTouchInput();
    RemoveLandscapeScreen();
    CloseStandardUserDefaults();
    SetUserDefaultsFolder("");
    if (!m_UserDefaultsFolder.empty())
    {
        EXPECT_EQ(0, RemoveRecursive(m_UserDefaultsFolder));
    }
    ScriptComponentTest::TearDown();
}

bool GameTest::ReplayInput(const std::string& lines)
{
    m_Input.reset(new Input());
    std::string error;
    if (m_Input->source.LoadText(lines, error))
        return true;
    ADD_FAILURE() << "the recorded input is refused: " << error;
    m_Input.reset();
    return false;
}

void GameTest::SetDate(const char* date)
{
    void* arguments[] = {CreateMonoString(date)};
    EXPECT_EQ("", Run("Check", "UseDate", arguments));
}

void GameTest::StepFrame()
{
    ++m_Frame;
    if (m_Input != nullptr)
        m_Input->source.FeedFrame(m_Frame, m_Input->delegate);
    EndTouchFrame();
    m_Now += kFrameSeconds;
    m_Time->Update();
    RunFixedSteps();
    RunFrame();
    GetDelayedCallManager().Update(DelayedCallManager::kRunEndOfFrame);
    // A test that installs an input manager sees its keys' presses end with
    // the frame, as the player loop's input hook ends them.
    if (InputManager* input = GetInputManagerPtr())
        input->EndFrame();
    // As the player's frame ends: what the frame stored goes to the store's
    // writer; the host waits for the write, so that its frames are the same
    // every time (the player's frame does not wait).
    SaveChangedPlayerPrefs();
    GetStandardUserDefaults().WaitForBackgroundSave();
}

// As the player loop runs them: each step's FixedUpdate, then the physics
// simulation with its messages.
void GameTest::RunFixedSteps()
{
    bool firstStep = true;
    while (m_Time->StepFixedTime())
    {
        if (firstStep)
            m_World.Manager().ResetInterpolations();
        firstStep = false;
        ++m_FixedSteps;
        GetFixedBehaviourManager().Update();
        m_World.Manager().FixedUpdate();
        GetDelayedCallManager().Update(DelayedCallManager::kRunFixedStep);
    }
}

void GameTest::StepFixed(int count)
{
    for (int i = 0; i < count; ++i)
    {
        int before = m_FixedSteps;
        m_Now += m_Time->GetFixedDeltaTime() / std::max(m_Time->GetTimeScale(), 1e-3f);
        m_Time->Update();
        RunFixedSteps();
        RunFrame();
        ASSERT_EQ(before + 1, m_FixedSteps) << "a frame of one fixed step ran another number";
    }
}

int GameTest::StepsUntilBodyState(const char* state, int limit)
{
    for (int steps = 1; steps <= limit; ++steps)
    {
        StepFixed();
        MonoObject* current = Call("FlightChecks", "State");
        if (current != nullptr && MonoStringToCpp(reinterpret_cast<MonoString*>(current)) == state)
            return steps;
    }
    return -1;
}

void GameTest::StepFrames(int count)
{
    for (int i = 0; i < count; ++i)
        StepFrame();
}

MonoObject* GameTest::Call(const char* className, const char* method, void** arguments)
{
    return ScriptingTestRuntime::Get().CallTestMethod(className, method, arguments);
}

std::string GameTest::Run(const char* className, const char* method, void** arguments)
{
    return ScriptingTestRuntime::Get().TestMethodText(className, method, arguments);
}

void GameTest::UseOwnButtonMaterial(const char* className)
{
    Material* material = m_Made.Produce<Material>();
    material->SetShader(m_Made.Produce<Shader>());
    void* arguments[] = {ObjectToMonoObject(material)};
    Run(className, "UseButtonMaterial", arguments);
}
