/*
 * Builds the scene objects, steps the physics world and calls the managed test class on behalf of
 * the physics binding tests. Objects are positioned and given colliders and bodies first, then a
 * test steps the manager and reads what the scripts reported through the inherited TakeCalls.
 * Managed calls pass through CallObject, whose result is read as a string by Call and unboxed by
 * CallBool.
 */
#include "Tests/Runtime/Mono/PhysicsBindingsTestSupport.h"

#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/RegisterPhysicsClasses.h"
#include "Runtime/Export/PhysicsBindings.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"

void RegisterPhysicsClassesForScriptTests()
{
    static bool s_Registered = false;
    // The flag makes repeated calls harmless: the classes are registered the first time and later
    // calls do nothing.
    if (!s_Registered)
        RegisterPhysicsClasses();
    s_Registered = true;
}

void PhysicsBindings::SetUp()
{
    ScriptComponentTest::SetUp();
    m_World.Install();
}

void PhysicsBindings::TearDown()
{
    // The base goes first, while the world is still installed, so objects destroyed there can
    // still reach the physics manager.
    ScriptComponentTest::TearDown();
    m_World.Remove();
}

GameObject& PhysicsBindings::MakeAt(const char* name, const Vector3f& position)
{
    GameObject* gameObject = MakeGameObject(name);
    gameObject->QueryComponent<Transform>()->SetPosition(position);
    return *gameObject;
}

GameObject& PhysicsBindings::MakeFloor(const char* name)
{
    GameObject& floor = MakeAt(name, Vector3f(0.0f, 0.0f, 0.0f));
    ComponentOf<Transform>(floor).SetLocalScale(Vector3f(10.0f, 1.0f, 10.0f));
    Add<BoxCollider>(floor);
    return floor;
}

GameObject& PhysicsBindings::MakeBall(const char* name, float height)
{
    GameObject& ball = MakeAt(name, Vector3f(0.0f, height, 0.0f));
    Add<SphereCollider>(ball);
    Add<Rigidbody>(ball);
    return ball;
}

MonoBehaviour& PhysicsBindings::AddScriptTo(GameObject& gameObject, const char* className)
{
    std::string error;
    Component* component = AddComponent(gameObject, ClassID(MonoBehaviour), MakeScript(className), &error);
    EXPECT_NE(component, nullptr) << error;
    return *static_cast<MonoBehaviour*>(component);
}

void PhysicsBindings::Step(int count)
{
    for (int i = 0; i < count; ++i)
        m_World.Manager().FixedUpdate();
}

std::string PhysicsBindings::StepUntilHeard(const char* text, int maxSteps)
{
    std::string heard;
    // The text is looked for before a step is taken. When the steps run out, what was heard so far
    // is returned, so callers must still search the result.
    for (int step = 0; step < maxSteps && heard.find(text) == std::string::npos; ++step)
    {
        Step();
        heard += TakeCalls() + " ";
    }
    return heard;
}

void PhysicsBindings::NextFrame()
{
    m_World.Time().Update();
    RunFrame();
}

MonoObject* PhysicsBindings::Wrap(Object& object)
{
    return ObjectToMonoObject(&object);
}

MonoObject* PhysicsBindings::CallObject(const char* method, std::initializer_list<void*> arguments)
{
    std::vector<void*> list(arguments);
    return ScriptingTestRuntime::Get().InvokeTestMethod("PhysicsCalls", method, list.empty() ? nullptr : list.data());
}

std::string PhysicsBindings::Call(const char* method, std::initializer_list<void*> arguments)
{
    MonoObject* result = CallObject(method, arguments);
    return result != nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(result)) : std::string();
}

bool PhysicsBindings::CallBool(const char* method, std::initializer_list<void*> arguments)
{
    MonoObject* result = CallObject(method, arguments);
    // A null result reads as false; the test must come before the unboxing.
    return result != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0;
}

const ScriptCollision& PhysicsBindings::Fields(MonoObject* collision)
{
    // Skips the object header so the native mirror lies over the managed fields. The reference
    // points into the managed object and is no copy.
    return *reinterpret_cast<const ScriptCollision*>(reinterpret_cast<const char*>(collision) +
                                                     kScriptObjectHeaderSize);
}
