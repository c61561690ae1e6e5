#include "Tests/Managed/Kits/Host/UIKitHost.h"

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Camera/RegisterCameraClasses.h"
#include "Runtime/Export/CameraBindings.h"
#include "Runtime/Export/RandomBindings.h"
#include "Runtime/Filters/Mesh/RegisterMeshClasses.h"
#include "Runtime/Graphics/RegisterGfxClasses.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/ManagedException.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Utilities/Random.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// The rendering classes join the registry before the runtime's engine start.
class UIKitEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterGfxClasses();
        RegisterShaderClasses();
        RegisterCameraClasses();
        RegisterMeshClasses();
        ScriptingTestRuntime::Get().LoadedManager();
        // Cameras answer the scripts' conversions, as the player installs them.
        SetScriptCameraCalls(&GetCameraScriptCallTable());
    }
    void TearDown() override { SetScriptCameraCalls(nullptr); }
};
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new UIKitEnvironment);

} // namespace

void UIKitTest::SetUp()
{
    ScriptComponentTest::SetUp();
    MakeScript("TestSprite");
    MakeFirstPassScript("SpriteBatchManager");
    MakeFirstPassScript("SpriteAnimPump");
    MakeFirstPassScript("StateSprite");
    MakeFirstPassScript("SuperSprite");
    MakeScript("RecordingStateSprite");
    if (GetManagerPtrFromContext(ManagerContext::kTimeManager) == nullptr)
    {
        m_Time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, nullptr, CreateNormal));
        m_Time->SetClock([this]() { return m_Now; });
        m_Time->ResetTime();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        // Its frame count tells the coroutines waiting for the next frame.
        SetGameClock(m_Time);
    }
    GetScriptRandom().SetSeed(57);
}

void UIKitTest::TearDown()
{
    SetWorldPlaying(true);
    Run("Check", "DestroyMade");
    if (m_Time != nullptr)
    {
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        DestroySingleObject(m_Time);
        m_Time = nullptr;
    }
    ScriptComponentTest::TearDown();
}

void UIKitTest::StepFrame(double seconds)
{
    AdvanceClock(seconds);
    if (m_Time != nullptr)
        m_Time->Update();
    RunFrame();
}

std::string UIKitTest::Run(const char* className, const char* method, void** arguments)
{
    MonoObject* exception = nullptr;
    MonoObject* result = ScriptingTestRuntime::Get().InvokeTestMethod(className, method, arguments, &exception);
    if (exception != nullptr)
    {
        ManagedExceptionDescription thrown = DescribeManagedException(exception, "");
        ADD_FAILURE() << className << "." << method << ": " << thrown.message << "\n" << thrown.rawStack;
    }
    return result != nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(result)) : std::string();
}
