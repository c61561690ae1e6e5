#pragma once
// What the run's host tests share: a fixture base that makes the play
// camera on the engine side (the follow camera joins it in the checks), and
// the answers of the test scripts' static methods unboxed.

#include <mono/metadata/object.h>

#include <cmath>
#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Managed/Game/Host/GameTestHost.h"

class RunTest : public GameTest
{
protected:
    // The run reads the space key: the host has no input manager of its own.
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kInputManager));
        m_Input = static_cast<InputManager*>(Object::Produce(ClassID(InputManager), 0, nullptr, CreateNormal));
        m_Input->Reset();
        SetManagerPtrInContext(ManagerContext::kInputManager, m_Input);
    }

    void TearDown() override
    {
        GameTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
        if (m_Input != nullptr)
            DestroySingleObject(m_Input);
        m_Input = nullptr;
    }

    // An orthographic camera of size 12 at the origin, as a script argument;
    // null (with the reason) when it cannot be made.
    MonoObject* PlayCamera(std::string& error)
    {
        GameObject* owner = MakeGameObject("Play Camera");
        auto* camera = static_cast<Camera*>(AddComponent(*owner, ClassID(Camera), nullptr, &error));
        if (camera == nullptr)
            return nullptr;
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(12.0f);
        return ObjectToMonoObject(owner);
    }

    template <class T> static T Answer(const char* className, const char* method, T fallback, void** arguments = nullptr)
    {
        MonoObject* value = Call(className, method, arguments);
        return value == nullptr ? fallback : *static_cast<T*>(mono_object_unbox(value));
    }

    static std::string TextAnswer(const char* className, const char* method, void** arguments = nullptr)
    {
        MonoObject* value = Call(className, method, arguments);
        return value == nullptr ? "<threw>" : MonoStringToCpp(reinterpret_cast<MonoString*>(value));
    }

    static Vector3f VectorAnswer(const char* className, const char* method, void** arguments = nullptr)
    {
        return Answer<Vector3f>(className, method, Vector3f(NAN, NAN, NAN), arguments);
    }

private:
    InputManager* m_Input = nullptr;
};
