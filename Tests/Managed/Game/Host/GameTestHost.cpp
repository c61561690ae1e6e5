#include "Tests/Managed/Game/Host/GameTestHost.h"

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include <cstdlib>

#include "Platform/Input/ScriptedInputSource.h"
#include "Platform/UserDefaults/UserDefaultsStore.h"
#include "Plugins/PluginEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "PlatformDependent/iPhonePlayer/ShellInputDelegate.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Audio/RegisterAudioClasses.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Export/RandomBindings.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoRuntimeAdditions.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/Random.h"
#include "Tests/Runtime/Camera/RenderingClassesSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// The rendering classes join the registry before the runtime's engine start.
class GameHostEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterRenderingClasses();
        RegisterAudioClasses();
        ScriptingTestRuntime::Get().LoadedManager();
        // The game's service bindings reach the program's entries; with no
        // stand-in started the service is absent.
        const PluginEntryPoint* table = GetPluginEntryPointTable();
        for (size_t i = 0; i < kPluginEntryPointCount; ++i)
            mono_dl_register_symbol(table[i].name, table[i].function);
    }
};
testing::Environment* const s_GameHostEnvironment = testing::AddGlobalTestEnvironment(new GameHostEnvironment);

// The game's components that the test scripts add by type.
const char* const kGameComponents[] = {
    "AchievementManager", "GameAudio", "LevelStart", "LoopingSoundPlayer", "MusicAlternator", "MusicTrigger",
    "OptionMaterial", "OptionSetting", "OptionText", "OptionVisibility", "PlayerProgress", "SoundBank", "SoundCues",
    "FlipbookAnimator", "GamePause", "SlowMotion", "TexturedQuad"};
const char* const kFirstPassComponents[] = {"GameCenterManager", "SpriteText"};
const char* const kTestComponents[] = {"CountedSingle", "Companion", "TouchReader"};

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
    for (const char* name : kGameComponents)
        MakeGameScript(name);
    for (const char* name : kFirstPassComponents)
        MakeFirstPassScript(name);
    for (const char* name : kTestComponents)
        MakeScript(name);
    m_Time = InstallScriptedTimeManager([this]() { return m_Now; });
    ASSERT_NE(nullptr, m_Time) << "a time manager was left over";
    // Coroutine waits and timed destruction are scheduled on it.
    SetGameClock(m_Time);
    // The first frames after a reset take no time, then one short step: past
    // them, every frame of a test is kFrameSeconds long.
    for (int i = 0; i < 2; ++i)
    {
        m_Now += kFrameSeconds;
        m_Time->Update();
    }
    GetScriptRandom().SetSeed(kRandomSeed);
    SetDate(kTestDate);
}

void GameTest::TearDown()
{
    SetWorldPlaying(true);
    Run("Check", "DestroyMade");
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
    RunFrame();
    GetDelayedCallManager().Update(DelayedCallManager::kRunEndOfFrame);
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
