/*
 * Runs tween scripts inside the embedded Mono runtime one hand-made frame at a time. A global
 * environment registers the native classes and loads the runtime once, then each test swaps in its
 * own time manager, whose clock reads a counter that moves only when a frame begins. Test bodies
 * reach the scripts by class and method name, passing wrappers or pointers to values and unboxing
 * what comes back. Teardown puts the previous manager and clock back before the test's own is
 * destroyed.
 */
#include "Tests/Managed/Kits/Tween/TweenTestSupport.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>
#include <mono/metadata/appdomain.h>

#include "Runtime/Audio/RegisterAudioClasses.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/RegisterPhysicsClasses.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Export/CameraBindings.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GUI/RegisterGUIClasses.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/DeferredRelease.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/Camera/RenderingClassesSupport.h"
#include "Tests/Runtime/Mono/ManagedAllocationCount.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// Allocation events must be switched on before the runtime starts, which the first test's environment does.
const bool s_TweenAllocationsProfiled = EnableManagedAllocationCount();

// The classes the kinds animate join the registry before the runtime's engine start.
class TweenedClassesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterRenderingClasses();
        RegisterGUIClasses();
        RegisterAudioClasses();
        RegisterPhysicsClasses();
        ScriptingTestRuntime::Get().LoadedManager();
    }
    // A material reset without a shader made the default one.
    void TearDown() override { Shader::StaticCleanup(); }
};
// googletest takes ownership of the environment and deletes it. Initializers in one source file
// run top to bottom, so the allocation switch above has already been set when this registration
// happens.
testing::Environment* const s_TweenEnvironment = testing::AddGlobalTestEnvironment(new TweenedClassesEnvironment);

} // namespace


// The previous manager and clock are saved before being replaced, because TearDown needs both to
// restore the process-wide state that later tests share.
void TweenTest::SetUp()
{
    ScriptComponentTest::SetUp();
    MakeFirstPassScript("Tween");
    m_Time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, nullptr, CreateNormal));
    m_PreviousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
    SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
    m_PreviousClock = GetGameClock();
    // The manager context and the game clock are separate globals, so both have to point at the
    // same object or their readers would see different times.
    SetGameClock(m_Time);
    // The lambda captures the fixture and reads m_Now on each call, so the time manager must not
    // be updated after the fixture is gone; TearDown destroys it.
    m_Time->SetClock([this] { return m_Now; });
    // Past the first frame and the reset step, then game time 10 at clock 0: every frame is
    // one frame length (a time line at 0 would take a reset step of its own).
    m_Time->ResetTime();
    m_Time->Update();
    m_Time->Update();
    m_Time->SetTime(10.0);
    SetScriptCameraCalls(&GetCameraScriptCallTable());
    Call("ClearRunning");
    Object::FindInstanceIDsOfType(ClassID(Material), &m_MaterialsBefore);
}

// Running tweens are cleared first, while the test's clock is still installed. The time manager
// goes last, once neither global points at it any more.
void TweenTest::TearDown()
{
    Call("ClearRunning");
    ScriptComponentTest::TearDown();
    DestroyMaterialsMadeSinceSetUp();
    GUIElementRegistry::Clear();
    SetScriptCameraCalls(nullptr);
    SetGameClock(m_PreviousClock);
    SetManagerPtrInContext(ManagerContext::kTimeManager, m_PreviousTime);
    DestroySingleObject(m_Time);
}

MonoObject* TweenTest::CallIn(const char* className, const char* method, std::initializer_list<void*> arguments)
{
    // Elements of an initializer list are const, while the invocation takes a mutable array, hence
    // the copy. The pointers still refer to the caller's variables, which need to live only until
    // the call returns.
    std::vector<void*> values(arguments);
    return ScriptingTestRuntime::Get().InvokeTestMethod(className, method, values.data());
}

void* TweenTest::Text(const char* text)
{
    return mono_string_new(mono_domain_get(), text);
}

void* TweenTest::Managed(Object* object)
{
    return ObjectToMonoObject(object);
}

int TweenTest::Int(MonoObject* boxed)
{
    // Unboxing yields a pointer to the raw value with no conversion, so the script method must
    // return a 32-bit integer; a boxed float would be read as its bit pattern.
    return *static_cast<int*>(mono_object_unbox(boxed));
}

std::string TweenTest::String(MonoObject* text)
{
    return MonoStringToCpp(reinterpret_cast<MonoString*>(text));
}

std::string TweenTest::Eased(int curve, float start, float end, float value)
{
    return String(Call("Eased", {&curve, &start, &end, &value}));
}

std::string TweenTest::Frame()
{
    RunFrame();
    return TakeCalls();
}

void TweenTest::RunFrame()
{
    BeginFrame();
    EndFrame();
}

void TweenTest::BeginFrame()
{
    // The clock moves before the manager updates, so this frame's delta is the full frame length.
    // A test may change that length between frames: at 0.0625, sixteen frames make one second.
    m_Now += m_FrameLength;
    m_Time->Update();
    GetDelayedCallManager().Update(DelayedCallManager::kRunStartOfFrame);
}

void TweenTest::EndFrame()
{
    GetBehaviourManager().Update();
    GetDelayedCallManager().Update(DelayedCallManager::kRunAfterScripts);
    GetLateBehaviourManager().Update();
    // Runs a second time so that delayed calls made during LateUpdate get a pass in this frame
    // too.
    GetDelayedCallManager().Update(DelayedCallManager::kRunAfterScripts);
    GetDelayedCallManager().Update(DelayedCallManager::kRunEndOfFrame);
    ReleaseDeferredRecords();
}

std::string TweenTest::Frames(int count)
{
    std::string trace;
    for (int i = 1; i <= count; ++i)
    {
        std::string calls = Frame();
        // A frame without calls keeps its number but gets no trailing space, and a count of zero
        // gives an empty string.
        trace += (i > 1 ? " | " : "") + std::to_string(i) + ":" + (calls.empty() ? "" : " " + calls);
    }
    return trace;
}

std::map<std::string, int> TweenTest::AllocationsOverFrames(int count)
{
    EXPECT_TRUE(s_TweenAllocationsProfiled);
    StartManagedAllocationCount(true);
    // RunFrame instead of Frame keeps fetching the trace out of the counted span.
    for (int i = 0; i < count; ++i)
        RunFrame();
    StopManagedAllocationCount();
    return CountedManagedAllocationsByClass();
}

void TweenTest::DestroyMaterialsMadeSinceSetUp()
{
    std::vector<int> materials;
    Object::FindInstanceIDsOfType(ClassID(Material), &materials);
    for (int instanceID : materials)
    {
        if (std::find(m_MaterialsBefore.begin(), m_MaterialsBefore.end(), instanceID) == m_MaterialsBefore.end())
            DestroySingleObject(Object::IDToPointer(instanceID));
    }
}

int TweenTest::Count()
{
    return Int(Call("Count"));
}

int TweenTest::CountOn(GameObject* target)
{
    return Int(Call("CountOn", {Managed(target)}));
}

float TweenTest::Float(MonoObject* boxed)
{
    return *static_cast<float*>(mono_object_unbox(boxed));
}

float TweenTest::DurationOf(GameObject* target)
{
    return Float(Transforms("Duration", {Managed(target)}));
}

std::string TweenTest::PositionOf(GameObject* target)
{
    return String(Transforms("Position", {Managed(target)}));
}

GameObject* TweenTest::MakePlaced(const char* name, Vector3f position, Vector3f angles, Vector3f scale)
{
    GameObject* gameObject = MakeGameObject(name);
    Transforms("Place", {Managed(gameObject), &position, &angles, &scale});
    return gameObject;
}

GameObject* TweenTest::MakePainted(const char* name)
{
    GameObject* gameObject = MakeGameObject(name);
    std::string error;
    auto* renderer = static_cast<MeshRenderer*>(AddComponentByName(*gameObject, "MeshRenderer", &error));
    EXPECT_NE(nullptr, renderer) << error;
    // EXPECT_NE records a failure but carries on, so this return prevents a null dereference
    // below.
    if (renderer == nullptr)
        return gameObject;
    Material* material = m_Made.Produce<Material>();
    material->Reset();
    renderer->SetMaterial(material, 0);
    return gameObject;
}

GameObject* TweenTest::MakeLit(const char* name)
{
    GameObject* gameObject = MakeGameObject(name);
    std::string error;
    EXPECT_NE(nullptr, AddComponentByName(*gameObject, "Light", &error)) << error;
    return gameObject;
}

// From the difference rotation conj(a)·b in doubles: an arc cosine of the dot product would not
// tell apart rotations a float step from equal.
float DegreesBetween(const Quaternionf& a, const Quaternionf& b)
{
    // The scalar part is the dot product of the two quaternions; x, y and z are a.w·b - b.w·a -
    // a×b over the vector parts.
    double w = double(a.w) * b.w + double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
    double x = double(a.w) * b.x - double(b.w) * a.x - (double(a.y) * b.z - double(a.z) * b.y);
    double y = double(a.w) * b.y - double(b.w) * a.y - (double(a.z) * b.x - double(a.x) * b.z);
    double z = double(a.w) * b.z - double(b.w) * a.z - (double(a.x) * b.y - double(a.y) * b.x);
    // A quaternion and its negation are the same rotation, so the absolute value keeps the result
    // within 0 to 180. For identity against 90 degrees about y, both arguments are about 0.7071,
    // giving 45 degrees, doubled to 90; with b negated and no absolute value it would be 270.
    return static_cast<float>(2.0 * std::atan2(std::sqrt(x * x + y * y + z * z), std::fabs(w)) * 180.0 / M_PI);
}

Quaternionf FromDegrees(float x, float y, float z)
{
    const float toRadians = 0.017453292f;
    return EulerToQuaternion(Vector3f(x * toRadians, y * toRadians, z * toRadians));
}

void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance, const std::string& what)
{
    // The tolerance applies per axis, not to the distance, and all three axes are reported even if
    // the first fails.
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}
