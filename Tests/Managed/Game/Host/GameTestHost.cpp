#include "Tests/Managed/Game/Host/GameTestHost.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Export/RandomBindings.h"
#include "Runtime/Input/TimeManager.h"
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
        ScriptingTestRuntime::Get().LoadedManager();
    }
};
testing::Environment* const s_GameHostEnvironment = testing::AddGlobalTestEnvironment(new GameHostEnvironment);

// The game's components that the test scripts add by type.
const char* const kGameComponents[] = {"FlipbookAnimator", "GamePause", "SlowMotion", "TexturedQuad"};
const char* const kTestComponents[] = {"CountedSingle", "Companion"};

} // namespace

void GameTest::SetUp()
{
    ScriptComponentTest::SetUp();
    for (const char* name : kGameComponents)
        MakeGameScript(name);
    for (const char* name : kTestComponents)
        MakeScript(name);
    m_Time = InstallScriptedTimeManager([this]() { return m_Now; });
    ASSERT_NE(nullptr, m_Time) << "a time manager was left over";
    // The first frames after a reset take no time, then one short step: past
    // them, every frame of a test is kFrameSeconds long.
    for (int i = 0; i < 2; ++i)
    {
        m_Now += kFrameSeconds;
        m_Time->Update();
    }
    GetScriptRandom().SetSeed(69);
}

void GameTest::TearDown()
{
    SetWorldPlaying(true);
    Run("Check", "DestroyMade");
    RemoveScriptedTimeManager(m_Time);
    ScriptComponentTest::TearDown();
}

void GameTest::StepFrame()
{
    m_Now += kFrameSeconds;
    m_Time->Update();
    RunFrame();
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
