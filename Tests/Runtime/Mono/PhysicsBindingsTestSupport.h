#pragma once
// The fixture of the physics binding tests and benchmarks: the program's one
// runtime with the physics classes registered, and per test a fresh kit, a
// physics manager and a time manager in the manager context. Game objects
// made here go at the end with their components.

#include <initializer_list>
#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Runtime/Dynamics/PhysicsWorldTestSupport.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

struct ScriptCollision;

// Registers the physics classes before the program's runtime starts the
// engine; a program calls it from main or a test environment.
void RegisterPhysicsClassesForScriptTests();

class PhysicsBindings : public ScriptComponentTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    template <class T>
    T& Add(GameObject& gameObject)
    {
        return *static_cast<T*>(PhysicsWorldForTest::AddOrFail(gameObject, T::GetClassIDStatic()));
    }
    template <class T>
    static T& ComponentOf(GameObject& gameObject)
    {
        return *gameObject.QueryComponent<T>();
    }
    GameObject& MakeAt(const char* name, const Vector3f& position);
    // A static 10 x 1 x 10 box at the origin.
    GameObject& MakeFloor(const char* name);
    // A unit sphere with a rigid body, above the origin.
    GameObject& MakeBall(const char* name, float height);
    MonoBehaviour& AddScriptTo(GameObject& gameObject, const char* className);
    // Fixed steps of the physics manager (messages included).
    void Step(int count = 1);
    // The time manager's next frame, then the frame's script passes.
    void NextFrame();

    static MonoObject* Wrap(Object& object);
    // "ScriptingTests.PhysicsCalls.<method>" with the arguments (wrappers or
    // pointers to values); its text, true or object result.
    std::string Call(const char* method, std::initializer_list<void*> arguments);
    bool CallBool(const char* method, std::initializer_list<void*> arguments);
    MonoObject* CallObject(const char* method, std::initializer_list<void*> arguments);
    // A managed Collision's fields.
    static const ScriptCollision& Fields(MonoObject* collision);

    // Steps until a script call containing the text is heard (at most maxSteps); every call heard meanwhile.
    std::string StepUntilHeard(const char* text, int maxSteps);

private:
    PhysicsWorldForTest m_World;
};
