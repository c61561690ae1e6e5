// Physics from scripts against the same work done natively, each pair in one
// run:
// - Rigidbody.velocity read and written from one managed loop (two internal
//   calls per step) against the engine's GetVelocity / SetVelocity;
// - Physics.Raycast from a managed loop against PhysicsManager's closest-
//   shape ray cast with the same ray;
// - a fixed step of 100 balls resting on a floor whose scripts hear
//   OnCollisionStay, each with a managed Collision made for its record,
//   against the same step heard by a native component.

#include <benchmark/benchmark.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsMessages.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/Mono/PhysicsBindingsTestSupport.h"

// Counts the contact points of the stay messages it hears, as a script would.
// Bound to a class ID the program does not register otherwise.
constexpr int ClassID_NativeStayCounter = ClassID(MeshRenderer);

class NativeStayCounter : public Component
{
    DECLARE_OBJECT_CLASS(NativeStayCounter, Component)

public:
    NativeStayCounter(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}
    static void InitializeClass()
    {
        REGISTER_MESSAGE(NativeStayCounter, kOnCollisionStay, OnCollisionStay, CollisionRecord*,
                         kMessageDataCollision);
    }
    int GetSupportedMessages() override { return kHasCollisionStay; }

    static size_t s_Contacts;

protected:
    ~NativeStayCounter() override = default;

private:
    void OnCollisionStay(CollisionRecord* record) { s_Contacts += record->points.size(); }
};

size_t NativeStayCounter::s_Contacts = 0;

namespace
{

const int32_t kCallsPerLoop = 1000;
const int kRestingBalls = 100;

// The binding tests' world, set up and torn down by hand around a benchmark.
class PhysicsWorld : public PhysicsBindings
{
public:
    PhysicsWorld()
    {
        static bool s_Registered = false;
        if (!s_Registered)
        {
            RegisterPhysicsClassesForScriptTests();
            RegisterClassImplementation<NativeStayCounter>(&NativeStayCounter::InitializeClass);
            s_Registered = true;
        }
        SetUp();
    }
    ~PhysicsWorld() override { TearDown(); }
    void TestBody() override {}

    using PhysicsBindings::Add;
    using PhysicsBindings::AddScriptTo;
    using PhysicsBindings::CallObject;
    using PhysicsBindings::MakeBall;
    using PhysicsBindings::MakeFloor;
    using PhysicsBindings::Step;
    using PhysicsBindings::Wrap;

    // A row of balls resting on the floor, each hearing its stay messages
    // through the script (or the native component).
    void RestBalls(bool scripted)
    {
        MakeFloor("Floor");
        for (int i = 0; i < kRestingBalls; ++i)
        {
            GameObject& ball = MakeBall("Ball", 1.0f);
            ball.QueryComponent<Transform>()->SetPosition(Vector3f(-4.5f + (i % 10), 1.0f, -4.5f + (i / 10)));
            if (scripted)
                AddScriptTo(ball, "StayCounter");
            else
                Add<NativeStayCounter>(ball);
        }
        Step(50);
    }
};

void BM_ScriptRigidbodyVelocityGetAndSet(benchmark::State& state)
{
    PhysicsWorld world;
    GameObject& ball = world.MakeBall("Ball", 0.0f);
    MonoObject* body = world.Wrap(*ball.QueryComponent<Rigidbody>());
    int32_t count = kCallsPerLoop;
    for (auto _ : state)
        world.CallObject("VelocityLoop", {body, &count});
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}
BENCHMARK(BM_ScriptRigidbodyVelocityGetAndSet);

void BM_NativeRigidbodyVelocityGetAndSet(benchmark::State& state)
{
    PhysicsWorld world;
    Rigidbody& body = *world.MakeBall("Ball", 0.0f).QueryComponent<Rigidbody>();
    const Vector3f step(0.001f, 0.0f, 0.0f);
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kCallsPerLoop; ++i)
            body.SetVelocity(body.GetVelocity() + step);
        benchmark::DoNotOptimize(body.GetVelocity());
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}
BENCHMARK(BM_NativeRigidbodyVelocityGetAndSet);

void BM_ScriptPhysicsRaycast(benchmark::State& state)
{
    PhysicsWorld world;
    world.MakeFloor("Floor");
    world.Step();
    int32_t count = kCallsPerLoop;
    for (auto _ : state)
        world.CallObject("RaycastLoop", {&count});
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}
BENCHMARK(BM_ScriptPhysicsRaycast);

void BM_NativePhysicsRaycast(benchmark::State& state)
{
    PhysicsWorld world;
    world.MakeFloor("Floor");
    world.Step();
    const Ray ray(Vector3f(0.0f, 5.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f));
    for (auto _ : state)
    {
        int hits = 0;
        for (int32_t i = 0; i < kCallsPerLoop; ++i)
        {
            RaycastHit hit;
            hits += GetPhysicsManager().RaycastClosestShape(ray, INFINITY, hit, -1) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}
BENCHMARK(BM_NativePhysicsRaycast);

void BM_RestingStepHeardByScripts(benchmark::State& state)
{
    PhysicsWorld world;
    world.RestBalls(true);
    ScriptingTestRuntime::Get().InvokeTestMethod("StayCounter", "TakeContacts", nullptr);
    for (auto _ : state)
        world.Step();
    MonoObject* contacts = ScriptingTestRuntime::Get().InvokeTestMethod("StayCounter", "TakeContacts", nullptr);
    state.counters["contacts"] = benchmark::Counter(*static_cast<int32_t*>(mono_object_unbox(contacts)),
                                                    benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RestingStepHeardByScripts);

void BM_RestingStepHeardNatively(benchmark::State& state)
{
    PhysicsWorld world;
    world.RestBalls(false);
    NativeStayCounter::s_Contacts = 0;
    for (auto _ : state)
        world.Step();
    state.counters["contacts"] =
        benchmark::Counter(static_cast<double>(NativeStayCounter::s_Contacts), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RestingStepHeardNatively);

} // namespace
