#pragma once
// The fixture of the tween kit's embedded tests: the program's one runtime
// with the classes the kinds animate registered, a time manager on an
// injected clock (0.25 s a frame), frames of the player loop's script
// passes, and the scenarios of the test scripts (TweenScripts.cs,
// TweenTransformScripts.cs) called by name. Managed allocations on the main
// thread can be counted by class over frames.

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"

class TimeManager;

// Managed allocations by class while counting is on, on the counting thread.

class TweenTest : public ScriptComponentTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // "ScriptingTests.<className>.<method>" with the arguments (wrappers or pointers to values).
    static MonoObject* CallIn(const char* className, const char* method, std::initializer_list<void*> arguments);
    static MonoObject* Call(const char* method, std::initializer_list<void*> arguments = {})
    {
        return CallIn("TweenCalls", method, arguments);
    }
    static void* Text(const char* text);
    static void* Managed(Object* object);
    static int Int(MonoObject* boxed);
    static std::string String(MonoObject* text);

    static std::string Eased(int curve, float start, float end, float value);

    // One frame of the player loop's script passes on the clock, and the callbacks it traced.
    std::string Frame();
    // The clock advances by the frame length, then the time manager, then the passes.
    void RunFrame();
    // The two halves of a frame: the clock, the time manager and the start-of-frame calls; then
    // Update, LateUpdate and the end of the frame. Fixed steps go in between.
    void BeginFrame();
    void EndFrame();
    // The frames' calls, frame by frame: "1: a b | 2: | 3: c".
    std::string Frames(int count);
    // Managed allocations by class ("Namespace.Class") on this thread over that many frames; fails
    // the test when the runtime does not report allocations.
    std::map<std::string, int> AllocationsOverFrames(int count);

    int Count();
    int CountOn(GameObject* target);

    // ---- The transform kinds' scenarios (TweenTransformCalls) ----------------------------------

    static MonoObject* Transforms(const char* method, std::initializer_list<void*> arguments = {})
    {
        return CallIn("TweenTransformCalls", method, arguments);
    }
    static float Float(MonoObject* boxed);
    // The duration of the object's first tween.
    static float DurationOf(GameObject* target);
    // The world position as the scripts show it ("x,y,z", round-trip floats).
    static std::string PositionOf(GameObject* target);
    // A new game object at the world position, Euler angles (degrees) and local scale.
    GameObject* MakePlaced(const char* name, Vector3f position, Vector3f angles, Vector3f scale);

    // A new game object with a mesh renderer of one fresh material, or with a light.
    GameObject* MakePainted(const char* name);
    GameObject* MakeLit(const char* name);

    TimeManager* m_Time = nullptr;
    double m_FrameLength = 0.25;

private:
    // A renderer's materials, fetched by a script, are its own copies, which nothing else destroys.
    void DestroyMaterialsMadeSinceSetUp();

    Object* m_PreviousTime = nullptr;
    const GameClock* m_PreviousClock = nullptr;
    double m_Now = 0.0;
    std::vector<int> m_MaterialsBefore;
};

inline Transform& TransformOf(GameObject* gameObject)
{
    return *gameObject->QueryComponent<Transform>();
}

// Degrees between two rotations.
float DegreesBetween(const Quaternionf& a, const Quaternionf& b);
Quaternionf FromDegrees(float x, float y, float z);
void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance, const std::string& what);

const int kTweenLinear = 21;
const int kTweenOutBack = 25;
const int kTweenOutExpo = 16;
