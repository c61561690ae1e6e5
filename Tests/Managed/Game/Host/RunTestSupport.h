#pragma once
// What the run's host tests share: a fixture base that makes the play
// camera on the engine side (the follow camera joins it in the checks),
// records the cues and labels on request, and the answers of the test
// scripts' static methods unboxed.

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Managed/Game/Host/GameAudioTest.h"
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
        if (m_Audio != nullptr)
            m_Audio->Remove();
    }

    // From here on the cues sound on the real audio kit, each clip slot a
    // tone of its own, and the floating labels are drawn objects: Signals()
    // answers what began since its last call ("clip03 label11 ..."). False
    // when there is no audio kit.
    bool RecordSignals()
    {
        const int kClipSlots = 20;
        m_Audio.reset(new GameAudioSupport(m_Made));
        if (!m_Audio->Install())
            return false;
        std::vector<AudioClip*> clips;
        for (int slot = 0; slot < kClipSlots; ++slot)
            clips.push_back(m_Audio->Tone(220.0f + 20.0f * slot, 5.0f));
        void* arguments[] = {GameAudioSupport::Clips(clips)};
        Call("RunSignals", "Place", arguments);
        return true;
    }

    static std::string Signals() { return TextAnswer("RunSignals", "Take"); }

    // Whether every one of the signals (space-separated) is among those seen.
    static ::testing::AssertionResult SawAll(const std::string& seen, const std::string& expected)
    {
        const std::string padded = " " + seen + " ";
        size_t start = 0;
        while (start < expected.size())
        {
            size_t end = expected.find(' ', start);
            end = end == std::string::npos ? expected.size() : end;
            const std::string one = expected.substr(start, end - start);
            if (padded.find(" " + one + " ") == std::string::npos)
                return ::testing::AssertionFailure() << "no " << one << " in \"" << seen << "\"";
            start = end + 1;
        }
        return ::testing::AssertionSuccess();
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
    std::unique_ptr<GameAudioSupport> m_Audio;
};
