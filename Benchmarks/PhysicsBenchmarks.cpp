// Physics, each against a baseline in the same run:
// - the kit's scene against raw Bullet given the kit's settings with plain
//   shapes (Tests/Platform/PhysicsKit/KitAgainstBullet.h), on 1,000 spheres
//   and boxes dropped in a 10 x 10 x 10 grid onto a floor, in two windows:
//   the free fall (the first 60 steps, no contact) and the pile (the next
//   300 steps, in which the bodies land, pile up and settle). Each prints
//   engine_over_raw, the kit's time over raw Bullet's, the two scenes
//   stepped in turn and each step timed;
// - the engine's whole fixed step (the physics manager's FixedUpdate: the
//   kit's step, the pose write-back into 1,000 Transforms, the messages) on
//   the same grid as game objects, against raw Bullet over the pile window,
//   in thread CPU time: engine_step_over_raw;
// - the kit's closest-hit raycasts against Bullet's own rayTest on that scene,
//   and along a row of 1,000 static boxes each overlapping the next three;
// - the physics manager's fixed step with the pose write-back into 1,000
//   Transforms against the bare kit step it wraps;
// - a step of 1,000 bodies resting on a floor in actor group 2 (every
//   contact reported, ongoing ones included) against the same in group 0
//   (none reported);
// - bodies whose colliders are 500 or 5,000 child game objects (10,000
//   colliders in all): each box added to its child, one step, and the
//   hierarchy destroyed, per collider ("per_collider"); the 500 figure is the
//   baseline of the 5,000 one, within 2x;
// - bodies hung by hinges from one hub, 1,000 and 10,000 spokes: the joints
//   added, one step, the spokes and the hub destroyed ("per_joint");
// - many colliders in one scene, each row at 1x and 10x with the same number
//   of colliders per iteration ("per_collider", the 1x figure the baseline):
//   kit controls fitting their static trigger colliders (spread and at one
//   point), the colliders of one body resized and removed, triggers under one
//   body, static boxes and one body's boxes, spread and at one point, and
//   boxes each its own body, spread;
// - balls resting on a floor, each inside a trigger of its own, their
//   contacts and trigger touches reported: every trigger released, or
//   every ball, at 500 and 5,000 ("per_release", the 500 figure the
//   baseline);
// - bodies resting on the floor, each ignoring a pair of its own, 1,000
//   and 10,000: the ignores, three steps and the destruction ("per_pair");
// - a kinematic platform of 100 and 1,000 tiles under as many crates, every
//   tile edited (its layer, its local pose, an ignored pair) and one step
//   ("per_edit", the steps alone the baseline);
// - character controllers moved every step, 100 and 200, piled at one point
//   against the same spread 2 apart, and 400 and 800 piled, past what a
//   sweep asks of the capsules it starts in ("per_controller_step");
// - a ray from within 300 overlapping zones (trigger spheres, trigger
//   hulls, solid bodies of two colliders) to a box beyond, against the same
//   from within one ("per_query", "hit_share");
// - a ray and a controller's sweep through 400,000 mesh triangles stacked
//   on their path against the same through 4,000 (within a query's
//   allowance), and a ray down a ladder of 4,000 and 400,000 triangles
//   that walks the tree's nodes and tests none: a query costs its
//   allowance, not the mesh ("per_query");
// - rays across a rolling height field of 256 x 256 and 2,048 x 2,048
//   samples, each coming down onto it, against Bullet's own rayTest of the
//   same field ("per_query").

#include "Benchmarks/CPUTime.h"
#include "Platform/PhysicsKit/MemoryStream.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "PlatformDependent/iPhonePlayer/RegisterShellClasses.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RegisterPhysicsClasses.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Platform/PhysicsKit/CookedMesh.h"
#include "Tests/Platform/PhysicsKit/KitAgainstBullet.h"
#include "Tests/Platform/PhysicsKit/KitShapes.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{

using kitvsbullet::BodySpec;
using kitvsbullet::kStep;

const int kBodyCount = 1000;
const int kStepsPerRun = 60;
const int kFreeFallSteps = 60;
const int kPileSteps = 300;

// Body i of the scene: a sphere or a box in a 10 x 10 x 10 grid above the floor.
bool IsSphere(int i)
{
    return i % 2 == 0;
}
Vector3f GridPosition(int i)
{
    return Vector3f(float(i % 10) * 1.1f - 5.0f, 1.0f + float(i / 100) * 1.1f,
                    float((i / 10) % 10) * 1.1f - 5.0f);
}

// ---- The grid scene on the kit and on raw Bullet --------------------------------------------------

template <class Scene> void AddGridScene(Scene& scene)
{
    scene.Add(kitvsbullet::StaticBox(Vector3f(50.0f, 0.5f, 50.0f), Vector3f(0.0f, -0.5f, 0.0f)));
    for (int i = 0; i < kBodyCount; ++i)
    {
        BodySpec body;
        body.sphere = IsSphere(i);
        body.position = GridPosition(i);
        scene.Add(body);
    }
}

struct KitGrid : kitvsbullet::KitScene
{
    KitGrid() { AddGridScene(*this); }
};

struct RawBulletGrid : kitvsbullet::RawBulletScene
{
    RawBulletGrid() { AddGridScene(*this); }
};

// ---- Steps: the kit against raw Bullet, window by window ------------------------------------------

template <class Work> double WallTimeOf(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both scenes are built and advanced past the skipped steps untimed, then
// stepped in turn, step by step, so that the machine's load falls on both
// alike. The iteration time is the engine side's; ratio names its counter.
template <class Engine, class Timer>
void StepWindow(benchmark::State& state, int skipped, int steps, Timer timeOf, const char* ratio)
{
    double engineSeconds = 0.0;
    double rawSeconds = 0.0;
    for (auto _ : state)
    {
        std::unique_ptr<Engine> engine = std::make_unique<Engine>();
        RawBulletGrid raw;
        for (int i = 0; i < skipped; ++i)
        {
            engine->Step();
            raw.Step();
        }
        double engineWindow = 0.0;
        for (int i = 0; i < steps; ++i)
        {
            engineWindow += timeOf([&] { engine->Step(); });
            rawSeconds += timeOf([&] { raw.Step(); });
        }
        engineSeconds += engineWindow;
        state.SetIterationTime(engineWindow);
    }
    SetRatioCounters(state, engineSeconds, rawSeconds, 1000.0, "engine_ms", "raw_ms", ratio);
    state.SetItemsProcessed(state.iterations() * steps);
}

// The kit's step alone, in wall time.
void BM_FreeFallEngineOverRaw(benchmark::State& state)
{
    StepWindow<KitGrid>(state, 0, kFreeFallSteps, WallTimeOf<std::function<void()>>, "engine_over_raw");
}
BENCHMARK(BM_FreeFallEngineOverRaw)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_PileEngineOverRaw(benchmark::State& state)
{
    StepWindow<KitGrid>(state, kFreeFallSteps, kPileSteps, WallTimeOf<std::function<void()>>, "engine_over_raw");
}
BENCHMARK(BM_PileEngineOverRaw)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- Contact reports -----------------------------------------------------------------------------------

struct CountingContactReport final : physkit::ContactReport
{
    void OnContactNotify(const physkit::ContactPair& pair, uint32_t) override
    {
        for (int i = 0; i < pair.shapePairCount; ++i)
            points += pair.shapePairs[i].pointCount;
    }
    int64_t points = 0;
};

// A 32 x 32 layer of spheres resting on the floor, awake, in the group.
void StepRestingBodies(benchmark::State& state, int group)
{
    kitvsbullet::SilentErrorStream errors;
    physkit::Sdk* sdk = physkit::Sdk::Create(physkit::Sdk::kVersion, &errors);
    physkit::SceneDesc desc;
    desc.gravity = Vector3f(0.0f, -9.81f, 0.0f);
    physkit::Scene* scene = sdk->CreateScene(desc);
    const uint32_t all = physkit::kNotifyOnStartTouch | physkit::kNotifyOnEndTouch | physkit::kNotifyOnTouch;
    scene->SetActorGroupPairFlags(2, 0, all);
    CountingContactReport report;
    scene->SetContactReport(&report);
    physkit::ShapeDesc floorShape;
    floorShape.type = physkit::kShapeBox;
    floorShape.dimensions = Vector3f(50.0f, 0.5f, 50.0f);
    const physkit::ShapeDesc* floorShapes[] = {&floorShape};
    physkit::ActorDesc floor;
    floor.globalPose.position = Vector3f(0.0f, -0.5f, 0.0f);
    floor.shapes = floorShapes;
    floor.shapeCount = 1;
    scene->CreateActor(floor);
    std::vector<physkit::Actor*> bodies;
    for (int i = 0; i < kBodyCount; ++i)
    {
        physkit::ShapeDesc shape;
        shape.radius = 0.5f;
        const physkit::ShapeDesc* shapes[] = {&shape};
        physkit::BodyDesc body;
        body.mass = 1.0f;
        body.massSpaceInertia = Vector3f(1.0f, 1.0f, 1.0f);
        physkit::ActorDesc actor;
        actor.globalPose.position = Vector3f(float(i % 32) * 1.1f - 17.0f, 0.5f, float(i / 32) * 1.1f - 17.0f);
        actor.body = &body;
        actor.shapes = shapes;
        actor.shapeCount = 1;
        actor.group = group;
        bodies.push_back(scene->CreateActor(actor));
    }
    scene->Simulate(kStep);
    for (auto _ : state)
    {
        for (physkit::Actor* body : bodies)
            body->WakeUp(0.4f);
        scene->Simulate(kStep);
    }
    benchmark::DoNotOptimize(report.points);
    state.SetItemsProcessed(state.iterations());
    sdk->Release();
}

void BM_RestingBodiesReported(benchmark::State& state)
{
    StepRestingBodies(state, 2);
}
BENCHMARK(BM_RestingBodiesReported)->Unit(benchmark::kMicrosecond);

void BM_RestingBodiesUnreported(benchmark::State& state)
{
    StepRestingBodies(state, 0);
}
BENCHMARK(BM_RestingBodiesUnreported)->Unit(benchmark::kMicrosecond);

// ---- Raycasts ------------------------------------------------------------------------------------------

// Rays straight down through the grid's columns, before any step.
Vector3f RayOrigin(int i)
{
    return Vector3f(float(i % 10) * 1.1f - 5.0f + 0.2f, 20.0f, float((i / 10) % 10) * 1.1f - 5.0f - 0.2f);
}

void BM_KitRaycastClosest(benchmark::State& state)
{
    KitGrid scene;
    scene.GetScene().Simulate(0.0f);
    int i = 0;
    for (auto _ : state)
    {
        physkit::RaycastHit hit;
        benchmark::DoNotOptimize(scene.GetScene().RaycastClosestShape(RayOrigin(i++ % 100), Vector3f(0.0f, -1.0f, 0.0f),
                                                                  physkit::kAllShapes, ~0u, 100.0f, hit));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KitRaycastClosest);

void BM_RawBulletRayTest(benchmark::State& state)
{
    RawBulletGrid scene;
    scene.GetWorld().updateAabbs();
    int i = 0;
    for (auto _ : state)
    {
        Vector3f origin = RayOrigin(i++ % 100);
        btVector3 from(origin.x, origin.y, origin.z);
        btVector3 to = from + btVector3(0.0f, -100.0f, 0.0f);
        btCollisionWorld::ClosestRayResultCallback callback(from, to);
        scene.GetWorld().rayTest(from, to, callback);
        benchmark::DoNotOptimize(callback.hasHit());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawBulletRayTest);

// Rays along a row of 1,000 static boxes, each overlapping the next three:
// every box is on the ray's path, and a query counts how many it met at
// each point of it (an honest query, never cut). Baseline: Bullet's own
// rayTest of the same row.
const int kRowBoxes = 1000;

template <class Scene> void AddRow(Scene& scene)
{
    for (int i = 0; i < kRowBoxes; ++i)
        scene.Add(kitvsbullet::StaticBox(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0.3f * float(i), 0.0f, 0.0f)));
}

Vector3f RowRayOrigin(int i)
{
    return Vector3f(-1.0f, float(i % 10) * 0.05f - 0.25f, float(i / 10 % 10) * 0.05f - 0.25f);
}

void BM_KitRaycastAlongRow(benchmark::State& state)
{
    kitvsbullet::KitScene scene;
    AddRow(scene);
    scene.GetScene().Simulate(0.0f);
    int i = 0;
    for (auto _ : state)
    {
        physkit::RaycastHit hit;
        benchmark::DoNotOptimize(scene.GetScene().RaycastClosestShape(RowRayOrigin(i++ % 100), Vector3f(1.0f, 0.0f, 0.0f),
                                                                  physkit::kAllShapes, ~0u, 400.0f, hit));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KitRaycastAlongRow);

void BM_RawBulletRayTestAlongRow(benchmark::State& state)
{
    kitvsbullet::RawBulletScene scene;
    AddRow(scene);
    scene.GetWorld().updateAabbs();
    int i = 0;
    for (auto _ : state)
    {
        const Vector3f origin = RowRayOrigin(i++ % 100);
        const btVector3 from(origin.x, origin.y, origin.z);
        const btVector3 to = from + btVector3(400.0f, 0.0f, 0.0f);
        btCollisionWorld::ClosestRayResultCallback callback(from, to);
        scene.GetWorld().rayTest(from, to, callback);
        benchmark::DoNotOptimize(callback.hasHit());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawBulletRayTestAlongRow);

// ---- The manager's fixed step --------------------------------------------------------------------

// One run: the scene is built (untimed) and stepped kStepsPerRun times.
template <class Scene, class StepFunction>
void StepRuns(benchmark::State& state, StepFunction step)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        for (int i = 0; i < kStepsPerRun; ++i)
            step(*scene);
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kStepsPerRun);
}

void EnsureEngineStarted()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    RegisterShellClasses();
    RegisterPhysicsClasses();
    InitializeEngine();
    InitializeAllClasses();
    InitializeMessageHandlers();
}

// The scene as game objects: a Transform, a collider and a body each (the
// grid of bodies is left out for rows that build scenes of their own).
struct EngineScene
{
    explicit EngineScene(int bodyCount = kBodyCount)
    {
        EnsureEngineStarted();
        PhysicsManager::CleanupClass();
        PhysicsManager::InitializeClass();
        manager = static_cast<PhysicsManager*>(Object::Produce(ClassID(PhysicsManager), 0, nullptr, CreateNormal));
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
        manager->Reset();
        manager->AwakeFromLoad(kAwakeFromCreate);
        GameObject* floor = CreateGameObject("Floor", "Transform", "BoxCollider", nullptr);
        floor->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, -0.5f, 0.0f));
        floor->QueryComponent<BoxCollider>()->SetSize(Vector3f(100.0f, 1.0f, 100.0f));
        gameObjects.push_back(floor);
        for (int i = 0; i < bodyCount; ++i)
        {
            GameObject* body = CreateGameObject("Body", "Transform", IsSphere(i) ? "SphereCollider" : "BoxCollider",
                                                "Rigidbody", nullptr);
            body->QueryComponent<Transform>()->SetPosition(GridPosition(i));
            gameObjects.push_back(body);
        }
    }
    void Step() { manager->FixedUpdate(); }
    ~EngineScene()
    {
        for (GameObject* gameObject : gameObjects)
            DestroyObjectHighLevel(gameObject);
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
        DestroySingleObject(manager);
    }

    PhysicsManager* manager;
    std::vector<GameObject*> gameObjects;
};

// The timer a round pauses while it builds: the benchmark's, or none.
class RoundTimer
{
public:
    explicit RoundTimer(benchmark::State* state) : m_State(state) {}
    void Pause()
    {
        if (m_State != nullptr)
            m_State->PauseTiming();
    }
    void Resume()
    {
        if (m_State != nullptr)
            m_State->ResumeTiming();
    }

private:
    benchmark::State* m_State;
};

// Runs rounds of `perRound` items until `total` are done in each iteration:
// build (untimed), then the timed work of the round; `counter` names the
// figure per item. One round runs untimed first: the first touch of a
// round's memory (the kit's pools, the heap) costs this machine more than
// the work, and the small count's later rounds reuse the first one's, so
// without it the two counts would not compare like for like.
template <class Round> void InRounds(benchmark::State& state, int total, const char* counter, Round round)
{
    const int perRound = int(state.range(0));
    RoundTimer untimed(nullptr);
    round(untimed, perRound);
    RoundTimer timer(&state);
    for (auto _ : state)
    {
        for (int done = 0; done < total; done += perRound)
            round(timer, perRound);
    }
    state.counters[counter] = benchmark::Counter(
        double(total), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Bodies of the benchmark's number of box-collider children, each collider
// added to a child already hung under its body, as a load wakes them.
void BM_BodiesOfManyColliderChildren(benchmark::State& state)
{
    const int kColliders = 10000;
    const int width = int(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        EngineScene scene;
        std::vector<GameObject*> fathers;
        std::vector<GameObject*> children;
        for (int made = 0; made < kColliders; made += width)
        {
            GameObject* father = CreateGameObject("Body", "Transform", "Rigidbody", nullptr);
            father->QueryComponent<Transform>()->SetPosition(Vector3f(float(made), 50.0f, 0.0f));
            fathers.push_back(father);
            for (int child = 0; child < width; ++child)
            {
                GameObject* gameObject = CreateGameObject("Box", "Transform", nullptr);
                Transform& transform = *gameObject->QueryComponent<Transform>();
                transform.SetParent(father->QueryComponent<Transform>(), kLocalPoseStays);
                transform.SetLocalPosition(Vector3f(float(child % 50), float(child / 50), 0.0f));
                children.push_back(gameObject);
            }
        }
        state.ResumeTiming();
        for (GameObject* child : children)
            AddComponentByName(*child, "BoxCollider", nullptr);
        scene.Step();
        for (GameObject* father : fathers)
            DestroyObjectHighLevel(father);
    }
    state.counters["per_collider"] = benchmark::Counter(
        double(kColliders), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BodiesOfManyColliderChildren)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// Bodies each hung by a hinge from one hub body: made (untimed), the joints
// added, one step, and the spokes and then the hub destroyed, per joint
// ("per_joint") at 1,000 and 10,000 spokes, 10,000 joints an iteration.
void BM_JointsOfOneHub(benchmark::State& state)
{
    InRounds(state, 10000, "per_joint", [](RoundTimer& timer, int spokeCount) {
        timer.Pause();
        EngineScene scene(0);
        GameObject* hub = CreateGameObject("Hub", "Transform", "SphereCollider", "Rigidbody", nullptr);
        hub->QueryComponent<Rigidbody>()->SetIsKinematic(true);
        std::vector<GameObject*> spokes;
        for (int i = 0; i < spokeCount; ++i)
        {
            GameObject* spoke = CreateGameObject("Spoke", "Transform", "SphereCollider", "Rigidbody", nullptr);
            spoke->QueryComponent<Transform>()->SetPosition(Vector3f(float(i % 100) * 2.0f, 10.0f, float(i / 100) * 2.0f));
            spokes.push_back(spoke);
        }
        timer.Resume();
        for (GameObject* spoke : spokes)
        {
            Joint* joint = static_cast<Joint*>(AddComponentByName(*spoke, "HingeJoint", nullptr));
            joint->SetConnectedBody(hub->QueryComponent<Rigidbody>());
        }
        scene.Step();
        for (GameObject* spoke : spokes)
            DestroyObjectHighLevel(spoke);
        DestroyObjectHighLevel(hub);
    });
}
BENCHMARK(BM_JointsOfOneHub)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Bodies in rows, each touching its neighbours, stepped once (untimed) so
// that their pairs are found; then each is hinged to the one before it and
// the scene steps, per joint ("per_joint") at 1,000 and 10,000 bodies. A
// joint changes one pair's answer, whatever the pairs of the scene.
// Spheres in rows, each touching its neighbours, free of gravity.
std::vector<GameObject*> MakeTouchingBodies(int count)
{
    std::vector<GameObject*> bodies;
    for (int i = 0; i < count; ++i)
    {
        GameObject* body = CreateGameObject("Body", "Transform", "SphereCollider", "Rigidbody", nullptr);
        body->QueryComponent<Rigidbody>()->SetUseGravity(false);
        body->QueryComponent<Transform>()->SetPosition(Vector3f(float(i % 100) * 0.9f, 0.0f, float(i / 100) * 0.9f));
        bodies.push_back(body);
    }
    return bodies;
}

void BM_JointsAmongTouchingBodies(benchmark::State& state)
{
    InRounds(state, 10000, "per_joint", [](RoundTimer& timer, int bodyCount) {
        timer.Pause();
        EngineScene scene(0);
        std::vector<GameObject*> bodies = MakeTouchingBodies(bodyCount);
        scene.Step();
        timer.Resume();
        for (int i = 1; i < bodyCount; ++i)
        {
            Joint* joint = static_cast<Joint*>(AddComponentByName(*bodies[i], "HingeJoint", nullptr));
            joint->SetConnectedBody(bodies[i - 1]->QueryComponent<Rigidbody>());
        }
        scene.Step();
        timer.Pause();
        for (GameObject* body : bodies)
            DestroyObjectHighLevel(body);
        timer.Resume();
    });
}
BENCHMARK(BM_JointsAmongTouchingBodies)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same touching bodies, stepped once (untimed) so that their pairs are
// found, then destroyed, per body ("per_body") at 1,000 and 10,000: each
// takes its own pairs with it, whatever the pairs of the scene.
void BM_TouchingBodiesDestroyed(benchmark::State& state)
{
    InRounds(state, 10000, "per_body", [](RoundTimer& timer, int bodyCount) {
        timer.Pause();
        EngineScene scene(0);
        std::vector<GameObject*> bodies = MakeTouchingBodies(bodyCount);
        scene.Step();
        timer.Resume();
        for (GameObject* body : bodies)
            DestroyObjectHighLevel(body);
    });
}
BENCHMARK(BM_TouchingBodiesDestroyed)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Balls resting on a floor in a reporting group, each inside a static
// trigger of its own: their trigger touches and contacts are reported, a
// pair a ball in the lists of the step's pairs.
struct ReportedBalls
{
    explicit ReportedBalls(int count)
    {
        sdk = physkit::Sdk::Create(physkit::Sdk::kVersion, &errors);
        physkit::SceneDesc desc;
        desc.gravity = Vector3f(0.0f, -9.81f, 0.0f);
        scene = sdk->CreateScene(desc);
        scene->SetActorGroupPairFlags(2, 0, physkit::kNotifyOnStartTouch | physkit::kNotifyOnTouch);
        scene->SetContactReport(&contacts);
        scene->SetTriggerReport(&triggerReport);
        const int side = int(std::ceil(std::sqrt(double(count))));
        Add(physkit::kShapeBox, Vector3f(2.0f * float(side), 0.5f, 2.0f * float(side)), Vector3f(0, -0.5f, 0), 0);
        for (int i = 0; i < count; ++i)
        {
            const Vector3f at(2.0f * float(i % side) - float(side), 0.5f, 2.0f * float(i / side) - float(side));
            triggers.push_back(Add(physkit::kShapeBox, Vector3f(0.6f, 0.6f, 0.6f), at, physkit::kShapeTriggerFlags));
            balls.push_back(Add(physkit::kShapeSphere, Vector3f(0.5f, 0, 0), at, 0));
        }
        scene->Simulate(kStep);
        scene->Simulate(kStep);
    }
    ~ReportedBalls() { sdk->Release(); }
    // A sphere (radius size.x) is a ball in group 2; a box is fixed.
    physkit::Actor* Add(physkit::ShapeType type, const Vector3f& size, const Vector3f& at, uint32_t flags)
    {
        const bool ball = type == physkit::kShapeSphere;
        physkit::ShapeDesc shape;
        shape.type = type;
        shape.dimensions = size;
        shape.radius = size.x;
        shape.flags = flags;
        const physkit::ShapeDesc* shapes[] = {&shape};
        physkit::BodyDesc body;
        body.mass = 1.0f;
        body.massSpaceInertia = Vector3f(1.0f, 1.0f, 1.0f);
        physkit::ActorDesc actor;
        actor.globalPose.position = at;
        actor.body = ball ? &body : nullptr;
        actor.shapes = shapes;
        actor.shapeCount = 1;
        actor.group = ball ? 2 : 0;
        return scene->CreateActor(actor);
    }

    struct IgnoredTriggers final : physkit::TriggerReport
    {
        void OnTrigger(physkit::Shape&, physkit::Shape&, uint32_t) override {}
    };
    kitvsbullet::SilentErrorStream errors;
    physkit::Sdk* sdk = nullptr;
    physkit::Scene* scene = nullptr;
    CountingContactReport contacts;
    IgnoredTriggers triggerReport;
    std::vector<physkit::Actor*> triggers;
    std::vector<physkit::Actor*> balls;
};

// Every trigger released, or every ball, per release ("per_release") at
// 500 and 5,000: each looks at its own reported pairs, so the two counts
// cost alike (within 2x).
void ReleaseReported(benchmark::State& state, bool triggers)
{
    InRounds(state, 5000, "per_release", [triggers](RoundTimer& timer, int count) {
        timer.Pause();
        auto balls = std::make_unique<ReportedBalls>(count);
        timer.Resume();
        for (physkit::Actor* actor : triggers ? balls->triggers : balls->balls)
            balls->scene->ReleaseActor(actor);
        timer.Pause();
        balls.reset();
        timer.Resume();
    });
}

void BM_ReportedTriggersReleased(benchmark::State& state)
{
    ReleaseReported(state, true);
}
BENCHMARK(BM_ReportedTriggersReleased)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ReportedBallsReleased(benchmark::State& state)
{
    ReleaseReported(state, false);
}
BENCHMARK(BM_ReportedBallsReleased)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// Bare game objects, each the child of the one before, 2 m apart.
std::vector<GameObject*> MakeChainOfLinks(int depth)
{
    std::vector<GameObject*> links;
    Transform* father = nullptr;
    for (int i = 0; i < depth; ++i)
    {
        GameObject* link = CreateGameObject("Link", "Transform", nullptr);
        Transform& transform = *link->QueryComponent<Transform>();
        if (father != nullptr)
            transform.SetParent(father, kLocalPoseStays);
        transform.SetLocalPosition(Vector3f(0.0f, 2.0f, 0.0f));
        links.push_back(link);
        father = &transform;
    }
    return links;
}

// A chain of game objects, each with a body and a box, deactivated
// (untimed), then activated one by one from the top (the order a level
// change wakes kept objects in) or from the leaf, per body ("per_body") at
// 200 and 2,000 links, 2,000 an iteration. Each box is made once.
void BM_ActivatingAChainOfBodies(benchmark::State& state)
{
    const bool fromTheTop = state.range(1) != 0;
    InRounds(state, 2000, "per_body", [fromTheTop](RoundTimer& timer, int depth) {
        timer.Pause();
        EngineScene scene(0);
        std::vector<GameObject*> links = MakeChainOfLinks(depth);
        for (GameObject* link : links)
        {
            AddComponentByName(*link, "Rigidbody", nullptr);
            AddComponentByName(*link, "BoxCollider", nullptr);
        }
        for (auto link = links.rbegin(); link != links.rend(); ++link)
            (*link)->Deactivate(kNormalDeactivate);
        timer.Resume();
        for (int i = 0; i < depth; ++i)
            links[fromTheTop ? i : depth - 1 - i]->Activate();
        timer.Pause();
        DestroyObjectHighLevel(links.front());
        timer.Resume();
    });
}

// A body at the top of a chain of boxes (added from the leaf up), destroyed
// while its game object stays active: every box goes to the static world,
// per box ("per_box") at 200 and 2,000 links, 2,000 an iteration.
void BM_BodyLeavingAChainOfBoxes(benchmark::State& state)
{
    InRounds(state, 2000, "per_box", [](RoundTimer& timer, int depth) {
        timer.Pause();
        EngineScene scene(0);
        std::vector<GameObject*> links = MakeChainOfLinks(depth);
        Rigidbody* body = static_cast<Rigidbody*>(AddComponentByName(*links.front(), "Rigidbody", nullptr));
        for (auto link = links.rbegin(); link != links.rend(); ++link)
            AddComponentByName(**link, "BoxCollider", nullptr);
        timer.Resume();
        DestroyObjectHighLevel(body);
        timer.Pause();
        DestroyObjectHighLevel(links.front());
        timer.Resume();
    });
}
BENCHMARK(BM_BodyLeavingAChainOfBoxes)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

// A chain of as many links as there are boxes, the boxes' game objects hung
// under its last link, the chain under a body; the chain moves under another
// body (timed): every box moves onto it. Per box ("per_box") at 200 and
// 2,000 boxes (and links), 2,000 an iteration: each box's search for its new
// body costs the same, not the chain's depth.
void BM_FatherChangeAboveBoxes(benchmark::State& state)
{
    InRounds(state, 2000, "per_box", [](RoundTimer& timer, int count) {
        timer.Pause();
        EngineScene scene(0);
        GameObject* first = CreateGameObject("First", "Transform", "Rigidbody", nullptr);
        GameObject* second = CreateGameObject("Second", "Transform", "Rigidbody", nullptr);
        std::vector<GameObject*> links = MakeChainOfLinks(count);
        links.front()->QueryComponent<Transform>()->SetParent(first->QueryComponent<Transform>(), kLocalPoseStays);
        Transform& last = *links.back()->QueryComponent<Transform>();
        for (int i = 0; i < count; ++i)
        {
            GameObject* box = CreateGameObject("Box", "Transform", "BoxCollider", nullptr);
            box->QueryComponent<Transform>()->SetParent(&last, kLocalPoseStays);
        }
        timer.Resume();
        links.front()->QueryComponent<Transform>()->SetParent(second->QueryComponent<Transform>(), kLocalPoseStays);
        timer.Pause();
        DestroyObjectHighLevel(first);
        DestroyObjectHighLevel(second);
        timer.Resume();
    });
}
BENCHMARK(BM_FatherChangeAboveBoxes)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ActivatingAChainOfBodies)
    ->ArgNames({"links", "from_top"})
    ->Args({200, 1})
    ->Args({2000, 1})
    ->Args({200, 0})
    ->Args({2000, 0})
    ->Unit(benchmark::kMillisecond);

// ---- Character controllers moved every step -------------------------------------------------------
//
// Controllers on a floor, each moved every step, all at one point (an enemy
// spawned many times at one spawn point) or 2 apart, the baseline: the time
// of a controller's move and its share of the step ("per_controller_step"),
// 100 and 200 of each, over 5 steps after one untimed.
void BM_ControllersMoved(benchmark::State& state)
{
    const int count = int(state.range(0));
    const bool piled = state.range(1) != 0;
    const int steps = 5;
    for (auto _ : state)
    {
        state.PauseTiming();
        kitvsbullet::KitScene kit;
        kit.Add(kitvsbullet::StaticBox(Vector3f(500.0f, 0.5f, 10.0f), Vector3f(0.0f, -0.5f, 0.0f)));
        physkit::ControllerManager* manager = physkit::ControllerManager::Create();
        std::vector<physkit::Controller*> controllers;
        for (int i = 0; i < count; ++i)
        {
            physkit::CapsuleControllerDesc desc;
            desc.position.x = piled ? 0.0 : 2.0 * i - 200.0;
            desc.position.y = 1.1;
            desc.radius = 0.5f;
            desc.height = 1.0f;
            controllers.push_back(manager->CreateController(&kit.GetScene(), desc));
        }
        kit.Step();
        state.ResumeTiming();
        for (int step = 0; step < steps; ++step)
        {
            for (physkit::Controller* controller : controllers)
                controller->Move(Vector3f(0.05f, -0.01f, 0.0f), ~0u, 0.0f);
            manager->UpdateControllers();
            kit.Step();
        }
        state.PauseTiming();
        manager->Release();
        state.ResumeTiming();
    }
    state.counters["per_controller_step"] = benchmark::Counter(
        double(count * steps), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ControllersMoved)
    ->ArgNames({"controllers", "piled"})
    ->Args({100, 0})
    ->Args({200, 0})
    ->Args({100, 1})
    ->Args({200, 1})
    ->Args({400, 1})
    ->Args({800, 1})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// ---- Character controllers released one by one ---------------------------------------------------
//
// Controllers 2 apart released in the order they were made (a level change
// destroying a game object that lists many): the time of a release
// ("per_controller"), 1,000 to 40,000 of them.
void BM_ControllersReleased(benchmark::State& state)
{
    const int count = int(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        kitvsbullet::KitScene kit;
        physkit::ControllerManager* manager = physkit::ControllerManager::Create();
        std::vector<physkit::Controller*> controllers;
        for (int i = 0; i < count; ++i)
        {
            physkit::CapsuleControllerDesc desc;
            desc.position.x = 2.0 * (i % 200);
            desc.position.y = 1.1;
            desc.position.z = 2.0 * (i / 200);
            desc.radius = 0.4f;
            desc.height = 1.0f;
            controllers.push_back(manager->CreateController(&kit.GetScene(), desc));
        }
        state.ResumeTiming();
        for (physkit::Controller* controller : controllers)
            manager->ReleaseController(controller);
        state.PauseTiming();
        manager->Release();
        state.ResumeTiming();
    }
    state.counters["per_controller"] = benchmark::Counter(
        double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ControllersReleased)->ArgName("controllers")->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// ---- Many colliders: each costs the same however many there are -----------------------------------
//
// Each row below runs the same number of colliders per iteration at 1x and
// 10x: ten scenes of the small count or one of the large, after one round
// untimed (InRounds), so that the per-collider figures ("per_collider")
// compare like for like.

// Where collider i of a set stands: spread on a grid, or all at one point.
Vector3f LayoutPosition(int i, bool onePoint)
{
    return onePoint ? Vector3f(0.0f, 0.0f, 0.0f) : Vector3f(float(i % 100) * 2.0f, float(i / 100) * 2.0f, 0.0f);
}

std::vector<GameObject*> MakeGameObjects(int count, bool onePoint, Transform* father)
{
    std::vector<GameObject*> made;
    made.reserve(count);
    for (int i = 0; i < count; ++i)
    {
        GameObject* gameObject = CreateGameObject("Item", "Transform", nullptr);
        Transform& transform = *gameObject->QueryComponent<Transform>();
        if (father != nullptr)
            transform.SetParent(father, kLocalPoseStays);
        transform.SetLocalPosition(LayoutPosition(i, onePoint));
        made.push_back(gameObject);
    }
    return made;
}

BoxCollider& AddBox(GameObject& gameObject)
{
    return *static_cast<BoxCollider*>(AddComponentByName(gameObject, "BoxCollider", nullptr));
}

// A kit control fits its box collider to its quad: the size, the centre and
// the trigger flag, each changing the collider's shape in the world.
void FitAsAControl(BoxCollider& box, int i)
{
    box.SetSize(Vector3f(1.0f + float(i % 7) * 0.1f, 0.5f, 0.1f));
    box.SetCenter(Vector3f(0.05f, 0.0f, 0.0f));
    box.SetIsTrigger(true);
}

// k controls starting in one scene: each game object is given a box
// collider and fits it; one step; the controls destroyed.
void ControlsStarting(benchmark::State& state, bool onePoint)
{
    InRounds(state, 4000, "per_collider", [onePoint](RoundTimer& timer, int count) {
        timer.Pause();
        EngineScene scene(0);
        std::vector<GameObject*> controls = MakeGameObjects(count, onePoint, nullptr);
        timer.Resume();
        for (int i = 0; i < count; ++i)
            FitAsAControl(AddBox(*controls[i]), i);
        scene.Step();
        for (GameObject* control : controls)
            DestroyObjectHighLevel(control);
    });
}

void BM_ControlsStartingSpread(benchmark::State& state)
{
    ControlsStarting(state, false);
}
BENCHMARK(BM_ControlsStartingSpread)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_ControlsStartingAtOnePoint(benchmark::State& state)
{
    ControlsStarting(state, true);
}
BENCHMARK(BM_ControlsStartingAtOnePoint)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);

// k box colliders on the children of one body (kinematic, as a moving
// panel's): each resized, one step, then each destroyed, first made first.
void BM_ResizeAndRemoveCollidersOfOneBody(benchmark::State& state)
{
    InRounds(state, 4000, "per_collider", [](RoundTimer& timer, int count) {
        timer.Pause();
        EngineScene scene(0);
        GameObject* panel = CreateGameObject("Panel", "Transform", "Rigidbody", nullptr);
        panel->QueryComponent<Rigidbody>()->SetIsKinematic(true);
        std::vector<GameObject*> items = MakeGameObjects(count, false, panel->QueryComponent<Transform>());
        std::vector<BoxCollider*> boxes;
        for (GameObject* item : items)
            boxes.push_back(&AddBox(*item));
        scene.Step();
        timer.Resume();
        for (int i = 0; i < count; ++i)
            boxes[i]->SetSize(Vector3f(1.5f, 1.0f + float(i % 5) * 0.1f, 1.0f));
        scene.Step();
        for (GameObject* item : items)
            DestroyObjectHighLevel(item);
        timer.Pause();
        DestroyObjectHighLevel(panel);
        timer.Resume();
    });
}
BENCHMARK(BM_ResizeAndRemoveCollidersOfOneBody)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);

// k trigger colliders on the children of one body, each made a trigger and
// moved as a control does (every change asks the body's mass again).
void BM_TriggersOfOneBody(benchmark::State& state)
{
    InRounds(state, 4000, "per_collider", [](RoundTimer& timer, int count) {
        timer.Pause();
        EngineScene scene(0);
        GameObject* panel = CreateGameObject("Panel", "Transform", "Rigidbody", nullptr);
        std::vector<GameObject*> items = MakeGameObjects(count, false, panel->QueryComponent<Transform>());
        timer.Resume();
        for (int i = 0; i < count; ++i)
            FitAsAControl(AddBox(*items[i]), i);
        scene.Step();
        DestroyObjectHighLevel(panel);
    });
}
BENCHMARK(BM_TriggersOfOneBody)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);

// Whose box colliders a row makes: static ones, one body's children, or
// each its own body's.
enum class BoxOwner
{
    kNone,
    kOneBody,
    kEachItsOwn,
};

// k box colliders, spread or at one point, of the owner given: made, three
// steps, destroyed.
void BoxColliders(benchmark::State& state, bool onePoint, BoxOwner owner)
{
    InRounds(state, 20000, "per_collider", [onePoint, owner](RoundTimer& timer, int count) {
        timer.Pause();
        EngineScene scene(0);
        GameObject* body =
            owner == BoxOwner::kOneBody ? CreateGameObject("Body", "Transform", "Rigidbody", nullptr) : nullptr;
        std::vector<GameObject*> boxes =
            MakeGameObjects(count, onePoint, body != nullptr ? body->QueryComponent<Transform>() : nullptr);
        timer.Resume();
        for (GameObject* box : boxes)
        {
            AddBox(*box);
            if (owner == BoxOwner::kEachItsOwn)
                AddComponentByName(*box, "Rigidbody", nullptr);
        }
        for (int step = 0; step < 3; ++step)
            scene.Step();
        if (body != nullptr)
            DestroyObjectHighLevel(body);
        else
            for (GameObject* box : boxes)
                DestroyObjectHighLevel(box);
    });
}

// A chain of k game objects, each the father of the next, spread like the
// static boxes; each given a box collider from the leaf up (every collider
// before the ones above it, as a file stored leaf first wakes them), then one
// step. Each collider looks for a body above it.
void BM_BoxesDownOneChain(benchmark::State& state)
{
    InRounds(state, 100000, "per_collider", [](RoundTimer& timer, int count) {
        timer.Pause();
        EngineScene scene(0);
        std::vector<GameObject*> chain;
        chain.reserve(count);
        Transform* father = nullptr;
        for (int i = 0; i < count; ++i)
        {
            GameObject* gameObject = CreateGameObject("Link", "Transform", nullptr);
            Transform& transform = *gameObject->QueryComponent<Transform>();
            if (father != nullptr)
                transform.SetParent(father, kLocalPoseStays);
            transform.SetLocalPosition(i == 0 ? LayoutPosition(0, false)
                                              : LayoutPosition(i, false) - LayoutPosition(i - 1, false));
            chain.push_back(gameObject);
            father = &transform;
        }
        timer.Resume();
        for (auto link = chain.rbegin(); link != chain.rend(); ++link)
            AddComponentByName(**link, "BoxCollider", nullptr);
        scene.Step();
        timer.Pause();
        DestroyObjectHighLevel(chain.front());
        timer.Resume();
    });
}
BENCHMARK(BM_BoxesDownOneChain)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_StaticBoxesSpread(benchmark::State& state)
{
    BoxColliders(state, false, BoxOwner::kNone);
}
BENCHMARK(BM_StaticBoxesSpread)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_StaticBoxesAtOnePoint(benchmark::State& state)
{
    BoxColliders(state, true, BoxOwner::kNone);
}
BENCHMARK(BM_StaticBoxesAtOnePoint)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_BodyOfBoxesSpread(benchmark::State& state)
{
    BoxColliders(state, false, BoxOwner::kOneBody);
}
BENCHMARK(BM_BodyOfBoxesSpread)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_BodyOfBoxesAtOnePoint(benchmark::State& state)
{
    BoxColliders(state, true, BoxOwner::kOneBody);
}
BENCHMARK(BM_BodyOfBoxesAtOnePoint)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Bodies resting on the floor, each one's collider told to ignore a static
// box of its own far below (a script's IgnoreCollision), then three steps and
// all destroyed, per ignored pair ("per_pair") at 1,000 and 10,000: every
// step asks each body's pair with the floor whether it is ignored.
void BM_IgnoredPairsOfRestingBodies(benchmark::State& state)
{
    InRounds(state, 10000, "per_pair", [](RoundTimer& timer, int count) {
        timer.Pause();
        EngineScene scene(0);
        std::vector<GameObject*> made;
        std::vector<std::pair<Collider*, Collider*>> pairs;
        for (int i = 0; i < count; ++i)
        {
            GameObject* body = CreateGameObject("Body", "Transform", "SphereCollider", "Rigidbody", nullptr);
            body->QueryComponent<Transform>()->SetPosition(Vector3f(float(i % 100) - 49.5f, 0.3f, float(i / 100) - 49.5f));
            body->QueryComponent<SphereCollider>()->SetRadius(0.3f);
            GameObject* box = CreateGameObject("Box", "Transform", "BoxCollider", nullptr);
            box->QueryComponent<Transform>()->SetPosition(Vector3f(float(i % 100) * 2.0f, -50.0f, float(i / 100) * 2.0f));
            made.insert(made.end(), {body, box});
            pairs.emplace_back(body->QueryComponent<SphereCollider>(), box->QueryComponent<BoxCollider>());
        }
        scene.Step();
        timer.Resume();
        for (const auto& [a, b] : pairs)
            scene.manager->IgnoreCollision(*a, *b, true);
        for (int step = 0; step < 3; ++step)
            scene.Step();
        for (GameObject* gameObject : made)
            DestroyObjectHighLevel(gameObject);
    });
}
BENCHMARK(BM_IgnoredPairsOfRestingBodies)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Bodies made in rows as a level stores them: Bullet's tree would take them
// in that order, a chain each next one walks.
void BM_BodiesOfBoxesSpread(benchmark::State& state)
{
    BoxColliders(state, false, BoxOwner::kEachItsOwn);
}
BENCHMARK(BM_BodiesOfBoxesSpread)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Two bodies of k box-collider children each, all at one point: the
// bodies apart (the baseline: no pair of them), at one place (k x k child
// pairs overlap, of which a step makes a bounded number), or one body over
// k static boxes at that point (k pairs of actors, each overlapping all k
// children). Made and stepped once untimed; three steps timed, per child
// of a body ("per_child") at 500 and 3,000, 6,000 an iteration. A step's
// walk of the children stops where the step's pairs run out: per child at
// one place within 2x at both counts.
enum class ChildrenMeet
{
    kApart,
    kAtOnePlace,
    kOverStatics,
};

void TwoSetsOfBoxChildren(benchmark::State& state, ChildrenMeet meet)
{
    InRounds(state, 6000, "per_child", [meet](RoundTimer& timer, int count) {
        timer.Pause();
        EngineScene scene(0);
        std::vector<GameObject*> owners;
        for (int i = 0; i < 2; ++i)
        {
            const bool body = i == 0 || meet != ChildrenMeet::kOverStatics;
            GameObject* owner = CreateGameObject("Body", "Transform", body ? "Rigidbody" : nullptr, nullptr);
            const float x = meet == ChildrenMeet::kApart ? 20.0f * float(i) : 0.0f;
            owner->QueryComponent<Transform>()->SetPosition(Vector3f(x, 10.0f, 0.0f));
            for (GameObject* child : MakeGameObjects(count, true, owner->QueryComponent<Transform>()))
                AddBox(*child);
            owners.push_back(owner);
        }
        scene.Step();
        timer.Resume();
        for (int step = 0; step < 3; ++step)
            scene.Step();
        timer.Pause();
        for (GameObject* owner : owners)
            DestroyObjectHighLevel(owner);
        timer.Resume();
    });
}

void BM_BodiesOfBoxChildrenApart(benchmark::State& state)
{
    TwoSetsOfBoxChildren(state, ChildrenMeet::kApart);
}
BENCHMARK(BM_BodiesOfBoxChildrenApart)->Arg(500)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_BodiesOfBoxChildrenAtOnePlace(benchmark::State& state)
{
    TwoSetsOfBoxChildren(state, ChildrenMeet::kAtOnePlace);
}
BENCHMARK(BM_BodiesOfBoxChildrenAtOnePlace)->Arg(500)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_BodyOfBoxChildrenOverStaticBoxes(benchmark::State& state)
{
    TwoSetsOfBoxChildren(state, ChildrenMeet::kOverStatics);
}
BENCHMARK(BM_BodyOfBoxChildrenOverStaticBoxes)->Arg(500)->Arg(3000)->Unit(benchmark::kMillisecond);

// Bodies of a box each, spread, stepped once (untimed); then every game
// object changes its layer ("changed" 1; 0: none, the baseline) and the
// scene steps (timed): per body ("per_body") at 1,000 and 10,000, 10,000 an
// iteration. A change re-files the body in the broadphase with its own
// pairs only: the two rows of a count within 2x of each other.
void BM_LayerChangesOfBodies(benchmark::State& state)
{
    const bool change = state.range(1) != 0;
    InRounds(state, 10000, "per_body", [change](RoundTimer& timer, int count) {
        timer.Pause();
        EngineScene scene(0);
        std::vector<GameObject*> bodies = MakeGameObjects(count, false, nullptr);
        for (GameObject* body : bodies)
        {
            AddComponentByName(*body, "Rigidbody", nullptr);
            AddBox(*body);
        }
        scene.Step();
        timer.Resume();
        for (GameObject* body : bodies)
            body->SetLayer(change ? 1 : 0);
        scene.Step();
        timer.Pause();
        for (GameObject* body : bodies)
            DestroyObjectHighLevel(body);
        timer.Resume();
    });
}
BENCHMARK(BM_LayerChangesOfBodies)
    ->ArgNames({"bodies", "changed"})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

// A kinematic platform of 100 or 1,000 box tiles carrying a crate on each
// (Tests/Platform/PhysicsKit/KitShapes.h), stepped untimed until the crates
// rest; then every tile edited once ("edit" 1: its layer toggled, 2: its
// local pose nudged, 3: each crate's pair with the first tile ignored; 0:
// none, the step alone) and one step, timed: per edit ("per_edit"), 1,000
// an iteration. The platform's pairs are its crates, and its edits owe
// their work to the step, done there once: per edit within 2x from 100 to
// 1,000.
void BM_PlatformTilesEdited(benchmark::State& state)
{
    const TileEdit edit = TileEdit(state.range(1));
    InRounds(state, 1000, "per_edit", [edit](RoundTimer& timer, int count) {
        timer.Pause();
        auto scene = std::make_unique<kitvsbullet::KitScene>();
        const TiledPlatform made = PlatformUnderCrates(scene->GetScene(), count);
        for (int step = 0; step < 20; ++step)
            scene->Step();
        timer.Resume();
        EditEveryTile(scene->GetScene(), made, edit, 0);
        scene->Step();
        timer.Pause();
        scene.reset();
        timer.Resume();
    });
}
BENCHMARK(BM_PlatformTilesEdited)
    ->ArgNames({"tiles", "edit"})
    ->ArgsProduct({{100, 1000}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

void BM_ManagerFixedUpdate(benchmark::State& state)
{
    StepRuns<EngineScene>(state, [](EngineScene& scene) { scene.Step(); });
}
BENCHMARK(BM_ManagerFixedUpdate)->Unit(benchmark::kMillisecond);

void BM_ManagerBareStep(benchmark::State& state)
{
    StepRuns<EngineScene>(state, [](EngineScene&) { GetPhysicsScene()->Simulate(kStep); });
}
BENCHMARK(BM_ManagerBareStep)->Unit(benchmark::kMillisecond);

// The same window in CPU time: the kit's step alone, then the engine's whole
// fixed step (the manager's FixedUpdate: the kit's step, the pose
// write-back, the messages); their difference is the engine's layer.
void BM_PileKitStepOverRaw(benchmark::State& state)
{
    StepWindow<KitGrid>(state, kFreeFallSteps, kPileSteps, CPUTimeOf<std::function<void()>>, "kit_step_over_raw");
}
BENCHMARK(BM_PileKitStepOverRaw)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PileEngineStepOverRaw(benchmark::State& state)
{
    StepWindow<EngineScene>(state, kFreeFallSteps, kPileSteps, CPUTimeOf<std::function<void()>>,
                            "engine_step_over_raw");
}
BENCHMARK(BM_PileEngineStepOverRaw)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

// ---- Queries against large meshes ---------------------------------------------------------------------
//
// A ray, and a character controller's move whose sweep goes straight down,
// through a mesh whose triangles all lie stacked on their path, 4,000 and
// 400,000 triangles: the 4,000 one is within a query's allowance (4,096
// triangles), the baseline; the 400,000 one spends the allowance and must
// cost about as much, not a hundred times as much ("per_query",
// "per_move"). The same ray through one static actor of four mesh
// colliders (a compound), 4 x 1,000 and 4 x 100,000.
namespace
{

physkit::TriangleMesh* StackedMesh(int triangles)
{
    std::vector<uint32_t> indices;
    for (int i = 0; i < triangles; ++i)
        indices.insert(indices.end(), {0u, 1u, 2u});
    return CookedTriangleMesh({-4.0f, 0.0f, -4.0f, 4.0f, 0.0f, -4.0f, 0.0f, 0.0f, 4.0f}, indices);
}

// A static actor of `colliders` mesh shapes each naming the mesh.
void AddMeshActor(physkit::Scene& scene, physkit::TriangleMesh* mesh, int colliders)
{
    std::vector<physkit::ShapeDesc> shapes(static_cast<size_t>(colliders));
    for (int i = 0; i < colliders; ++i)
    {
        shapes[size_t(i)].type = physkit::kShapeMesh;
        shapes[size_t(i)].triangleMesh = mesh;
        shapes[size_t(i)].localPose.position = Vector3f(0.0f, -0.01f * float(i), 0.0f);
    }
    CreateActorOf(scene, shapes, Vector3f(0.0f, 0.0f, 0.0f), false);
}

void SetPerQuery(benchmark::State& state, const char* name)
{
    state.counters[name] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RayThroughStackedMesh(benchmark::State& state)
{
    const int colliders = int(state.range(1));
    kitvsbullet::KitScene kit;
    physkit::TriangleMesh* mesh = StackedMesh(int(state.range(0)) / colliders);
    AddMeshActor(kit.GetScene(), mesh, colliders);
    kit.GetScene().Simulate(0.0f);
    for (auto _ : state)
    {
        physkit::RaycastHit hit;
        benchmark::DoNotOptimize(kit.GetScene().RaycastClosestShape(Vector3f(0.0f, 2.0f, 0.5f),
                                                                    Vector3f(0.0f, -1.0f, 0.0f), physkit::kAllShapes,
                                                                    ~0u, 5.0f, hit));
    }
    SetPerQuery(state, "per_query");
    state.counters["triangles_tested"] = double(kit.GetScene().GetTrianglesTestedLastQuery());
    physkit::ReleaseTriangleMesh(mesh);
}
BENCHMARK(BM_RayThroughStackedMesh)
    ->ArgNames({"triangles", "colliders"})
    ->Args({4000, 1})
    ->Args({400000, 1})
    ->Args({4000, 4})
    ->Args({400000, 4})
    ->Unit(benchmark::kMicrosecond);

void BM_SweepThroughStackedMesh(benchmark::State& state)
{
    kitvsbullet::KitScene kit;
    physkit::TriangleMesh* mesh = StackedMesh(int(state.range(0)));
    AddMeshActor(kit.GetScene(), mesh, 1);
    physkit::ControllerManager* manager = physkit::ControllerManager::Create();
    physkit::CapsuleControllerDesc desc;
    desc.position = physkit::ExtendedVec3{0.1, 4.1, 0.1};
    desc.radius = 1.0f;
    desc.height = 0.1f;
    physkit::Controller* controller = manager->CreateController(&kit.GetScene(), desc);
    kit.GetScene().Simulate(0.0f);
    int64_t tested = 0;
    for (auto _ : state)
    {
        controller->SetPosition(physkit::ExtendedVec3{0.1, 4.1, 0.1});
        benchmark::DoNotOptimize(controller->Move(Vector3f(0.0f, -5.0f, 0.0f), ~0u, 0.0f));
        tested = kit.GetScene().GetTrianglesTestedLastQuery();
    }
    SetPerQuery(state, "per_move");
    state.counters["triangles_tested"] = double(tested);
    manager->Release();
    physkit::ReleaseTriangleMesh(mesh);
}
BENCHMARK(BM_SweepThroughStackedMesh)->ArgNames({"triangles"})->Arg(4000)->Arg(400000)->Unit(benchmark::kMicrosecond);

// Pairs of small triangles one on each side of a ray's line, a tenth apart
// along it: every pair's bounds hold the line, no triangle's does, so the
// ray walks nodes all the way down the tree and tests no triangle. 4,000
// and 400,000 triangles.
physkit::TriangleMesh* LadderMesh(int triangles)
{
    std::vector<float> points;
    std::vector<uint32_t> indices;
    for (int i = 0; i < triangles; ++i)
    {
        const float y = 0.1f * float(i / 2), side = i % 2 == 0 ? -1.0f : 1.0f;
        points.insert(points.end(), {side * 0.01f, y, -0.01f, side * 0.03f, y, -0.01f, side * 0.02f, y, 0.01f});
        const uint32_t first = uint32_t(3 * i);
        indices.insert(indices.end(), {first, first + 1, first + 2});
    }
    return CookedTriangleMesh(points, indices);
}

void BM_RayAlongALadderOfTriangles(benchmark::State& state)
{
    kitvsbullet::KitScene kit;
    physkit::TriangleMesh* mesh = LadderMesh(int(state.range(0)));
    AddMeshActor(kit.GetScene(), mesh, 1);
    kit.GetScene().Simulate(0.0f);
    const float height = 0.05f * float(state.range(0)) + 1.0f;
    for (auto _ : state)
    {
        physkit::RaycastHit hit;
        benchmark::DoNotOptimize(kit.GetScene().RaycastClosestShape(Vector3f(0.0f, height, 0.0f),
                                                                    Vector3f(0.0f, -1.0f, 0.0f), physkit::kAllShapes,
                                                                    ~0u, height + 1.0f, hit));
    }
    SetPerQuery(state, "per_query");
    physkit::ReleaseTriangleMesh(mesh);
}
BENCHMARK(BM_RayAlongALadderOfTriangles)->ArgNames({"triangles"})->Arg(4000)->Arg(400000)->Unit(benchmark::kMicrosecond);

// ---- Rays from inside a crowd of zones ----------------------------------------------------------------
//
// A ray from within overlapping static zones, each holding its whole path,
// to a box beyond: trigger spheres, trigger hulls of a cube, or solid bodies
// of a sphere and a box ("kind" 0, 1, 2). The zones the ray starts in are
// passed unhanded, each asked whether it holds the start (a few
// comparisons, GJK for a hull, a body's colliders one by one), and the box
// is hit ("hit_share" 1). One zone is the baseline; 300 is past a pile's
// count (200 hulls: a ray runs GJK for 128 of them).
void BM_RayFromInsideZones(benchmark::State& state)
{
    const int zones = int(state.range(0)), kind = int(state.range(1));
    kitvsbullet::KitScene kit;
    physkit::ConvexMesh* hull = CookedConvexMesh(CubePoints(30.0f), CubeTriangles());
    std::vector<physkit::ShapeDesc> shapes(kind == 2 ? 2 : 1);
    for (size_t i = 0; i < shapes.size(); ++i)
    {
        physkit::ShapeDesc& shape = shapes[i];
        shape.type = kind == 1 ? physkit::kShapeConvex : i == 1 ? physkit::kShapeBox : physkit::kShapeSphere;
        shape.radius = 30.0f;
        shape.dimensions = Vector3f(30.0f, 30.0f, 30.0f);
        shape.convexMesh = kind == 1 ? hull : nullptr;
        shape.flags = kind == 2 ? 0u : uint32_t(physkit::kShapeTriggerFlags);
        shape.localPose.position.x = kind == 2 ? 1.0f - 2.0f * float(i) : 0.0f;
    }
    for (int i = 0; i < zones; ++i)
        CreateActorOf(kit.GetScene(), shapes, Vector3f(0.01f * float(i % 20), 0.0f, 0.01f * float(i / 20)), false);
    kit.Add(kitvsbullet::StaticBox(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0.0f, 0.0f, 10.0f)));
    kit.GetScene().Simulate(0.0f);
    int hits = 0;
    for (auto _ : state)
    {
        physkit::RaycastHit hit;
        const bool any = kit.GetScene().RaycastClosestShape(Vector3f(0.1f, 0.1f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f),
                                                            physkit::kAllShapes, ~0u, 100.0f, hit);
        hits += any && std::fabs(hit.distance - 9.5f) < 0.01f ? 1 : 0;
    }
    SetPerQuery(state, "per_query");
    state.counters["hit_share"] = double(hits) / double(state.iterations());
    physkit::ReleaseConvexMesh(hull);
}
BENCHMARK(BM_RayFromInsideZones)
    ->ArgNames({"zones", "kind"})
    ->Args({1, 0})
    ->Args({300, 0})
    ->Args({1, 1})
    ->Args({200, 1})
    ->Args({1, 2})
    ->Args({300, 2})
    ->Unit(benchmark::kMicrosecond);

// ---- Rays across a height field ---------------------------------------------------------------------
//
// A field of `side` x `side` samples one unit apart, rolling between about
// -2 and 2, sample (0, 0) at the origin; rays from beyond its edge at x = -1
// coming down across it along X, each meeting it somewhere on its way. The
// kit walks the cells along the ray at its height and stops at the hit;
// Bullet's own rayTest walks every cell under the ray.
const float kFieldHeightScale = 0.01f;

std::vector<short> RollingHeights(int side)
{
    std::vector<short> heights(size_t(side) * size_t(side));
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column)
            heights[size_t(row) * size_t(side) + size_t(column)] =
                short(100.0f * std::sin(0.05f * float(row)) + 100.0f * std::cos(0.07f * float(column)));
    return heights;
}

Vector3f FieldRayOrigin(int i, int side)
{
    return Vector3f(-1.0f, 4.0f, 0.5f + float(i % 100) * float(side - 2) / 100.0f);
}

Vector3f FieldRayDirection(int side)
{
    return Vector3f(float(side), -8.0f, 0.0f) / Magnitude(Vector3f(float(side), -8.0f, 0.0f));
}

void BM_KitRayAcrossHeightField(benchmark::State& state)
{
    const int side = int(state.range(0));
    const std::vector<short> heights = RollingHeights(side);
    std::vector<physkit::HeightFieldSample> samples;
    samples.reserve(heights.size());
    for (short height : heights)
        samples.push_back(physkit::HeightFieldSample{height, 0x80, 0});
    physkit::HeightFieldDesc fieldDesc;
    fieldDesc.rows = fieldDesc.columns = uint32_t(side);
    fieldDesc.samples = samples.data();
    physkit::HeightField* field = physkit::CreateHeightField(fieldDesc);
    kitvsbullet::KitScene kit;
    physkit::ShapeDesc shape;
    shape.type = physkit::kShapeHeightField;
    shape.heightField = field;
    shape.heightScale = kFieldHeightScale;
    const physkit::ShapeDesc* shapes[] = {&shape};
    physkit::ActorDesc actor;
    actor.shapes = shapes;
    actor.shapeCount = 1;
    physkit::Actor* ground = kit.GetScene().CreateActor(actor);
    kit.GetScene().Simulate(0.0f);
    int i = 0, hits = 0;
    for (auto _ : state)
    {
        physkit::RaycastHit hit;
        hits += kit.GetScene().RaycastClosestShape(FieldRayOrigin(i++, side), FieldRayDirection(side),
                                                   physkit::kAllShapes, ~0u, 2.0f * float(side), hit);
    }
    SetPerQuery(state, "per_query");
    state.counters["hit_share"] = double(hits) / double(state.iterations());
    kit.GetScene().ReleaseActor(ground);
    physkit::ReleaseHeightField(field);
}
BENCHMARK(BM_KitRayAcrossHeightField)->ArgNames({"side"})->Arg(256)->Arg(2048)->Unit(benchmark::kMicrosecond);

void BM_RawBulletRayAcrossHeightField(benchmark::State& state)
{
    const int side = int(state.range(0));
    // Bullet reads the samples column by column and centres the grid on its
    // bounds.
    const std::vector<short> rows = RollingHeights(side);
    std::vector<short> heights(rows.size());
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column)
            heights[size_t(column) * size_t(side) + size_t(row)] = rows[size_t(row) * size_t(side) + size_t(column)];
    const short lowest = *std::min_element(heights.begin(), heights.end());
    const short highest = *std::max_element(heights.begin(), heights.end());
    btHeightfieldTerrainShape field(side, side, heights.data(), kFieldHeightScale, lowest * kFieldHeightScale,
                                    highest * kFieldHeightScale, 1, true);
    btCollisionObject object;
    object.setCollisionShape(&field);
    const float middle = 0.5f * float(side - 1);
    object.setWorldTransform(btTransform(btQuaternion::getIdentity(),
                                         btVector3(middle, 0.5f * (lowest + highest) * kFieldHeightScale, middle)));
    kitvsbullet::RawBulletScene scene;
    scene.GetWorld().addCollisionObject(&object);
    scene.GetWorld().updateAabbs();
    int i = 0, hits = 0;
    const Vector3f direction = FieldRayDirection(side);
    for (auto _ : state)
    {
        const Vector3f origin = FieldRayOrigin(i++, side);
        const btVector3 from(origin.x, origin.y, origin.z);
        const btVector3 to = from + 2.0f * float(side) * btVector3(direction.x, direction.y, direction.z);
        btCollisionWorld::ClosestRayResultCallback callback(from, to);
        scene.GetWorld().rayTest(from, to, callback);
        hits += callback.hasHit();
    }
    SetPerQuery(state, "per_query");
    state.counters["hit_share"] = double(hits) / double(state.iterations());
    scene.GetWorld().removeCollisionObject(&object);
}
BENCHMARK(BM_RawBulletRayAcrossHeightField)->ArgNames({"side"})->Arg(256)->Arg(2048)->Unit(benchmark::kMicrosecond);

} // namespace
