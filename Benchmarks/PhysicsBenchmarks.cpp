// Physics, each against a baseline in the same run:
// - a step of the kit's scene against a step of raw Bullet on the same
//   1,000-body scene (spheres and boxes falling onto a floor and each other);
// - the kit's closest-hit raycasts against Bullet's own rayTest on that scene;
// - the physics manager's fixed step with the pose write-back into 1,000
//   Transforms against the bare kit step it wraps;
// - a step of 1,000 bodies resting on a floor in actor group 2 (every
//   contact reported, ongoing ones included) against the same in group 0
//   (none reported).

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "PlatformDependent/iPhonePlayer/RegisterShellClasses.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RegisterPhysicsClasses.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace
{

const int kBodyCount = 1000;
const int kStepsPerRun = 60;
const float kStep = 0.02f;

// Body i of the scene: a sphere or a box in a 10 x 10 x 10 grid above the floor.
bool IsSphere(int i)
{
    return i % 2 == 0;
}
Vector3f GridPosition(int i)
{
    return Vector3f(float(i % 10) * 1.1f - 5.0f, 1.0f + float(i / 100) * 1.1f, float((i / 10) % 10) * 1.1f - 5.0f);
}

class NullErrorStream final : public physkit::ErrorStream
{
public:
    void ReportError(int, const char*, const char*, int) override {}
    int ReportAssertViolation(const char*, const char*, int) override { return 0; }
    void Print(const char*) override {}
};

// ---- The kit's scene ------------------------------------------------------------------------------

struct KitScene
{
    KitScene()
    {
        sdk = physkit::Sdk::Create(physkit::Sdk::kVersion, &errors);
        physkit::SceneDesc desc;
        desc.gravity = Vector3f(0.0f, -9.81f, 0.0f);
        scene = sdk->CreateScene(desc);
        // Raw Bullet's bodies have friction 0.5 each, multiplied per contact:
        // the kit's default material gives the same 0.25.
        physkit::MaterialDesc material;
        material.dynamicFriction = material.staticFriction = 0.25f;
        scene->GetMaterialFromIndex(0)->LoadFromDesc(material);
        physkit::ShapeDesc floorShape;
        floorShape.type = physkit::kShapeBox;
        floorShape.dimensions = Vector3f(50.0f, 0.5f, 50.0f);
        const physkit::ShapeDesc* floorShapes[] = {&floorShape};
        physkit::ActorDesc floor;
        floor.globalPose.position = Vector3f(0.0f, -0.5f, 0.0f);
        floor.shapes = floorShapes;
        floor.shapeCount = 1;
        scene->CreateActor(floor);
        for (int i = 0; i < kBodyCount; ++i)
        {
            physkit::ShapeDesc shape;
            shape.type = IsSphere(i) ? physkit::kShapeSphere : physkit::kShapeBox;
            shape.radius = 0.5f;
            shape.dimensions = Vector3f(0.5f, 0.5f, 0.5f);
            const physkit::ShapeDesc* shapes[] = {&shape};
            physkit::BodyDesc body;
            body.mass = 1.0f;
            body.massSpaceInertia = Vector3f(1.0f, 1.0f, 1.0f);
            body.angularDamping = 0.0f;
            physkit::ActorDesc actor;
            actor.globalPose.position = GridPosition(i);
            actor.body = &body;
            actor.shapes = shapes;
            actor.shapeCount = 1;
            scene->CreateActor(actor)->UpdateMassFromShapes(0.0f, 1.0f);
        }
    }
    ~KitScene() { sdk->Release(); }

    NullErrorStream errors;
    physkit::Sdk* sdk;
    physkit::Scene* scene;
};

// ---- The same scene in raw Bullet ------------------------------------------------------------------

struct RawBulletScene
{
    RawBulletScene()
        : dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration), sphere(0.5f),
          box(btVector3(0.5f, 0.5f, 0.5f)), floorShape(btVector3(50.0f, 0.5f, 50.0f))
    {
        world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        AddBody(&floorShape, 0.0f, btVector3(0.0f, -0.5f, 0.0f));
        for (int i = 0; i < kBodyCount; ++i)
        {
            Vector3f position = GridPosition(i);
            AddBody(IsSphere(i) ? static_cast<btCollisionShape*>(&sphere) : &box, 1.0f,
                    btVector3(position.x, position.y, position.z));
        }
    }
    ~RawBulletScene()
    {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
    }
    void AddBody(btCollisionShape* shape, float mass, const btVector3& position)
    {
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        if (mass > 0.0f)
            shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform.setOrigin(position);
        bodies.emplace_back(new btRigidBody(info));
        world.addRigidBody(bodies.back().get());
    }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    btSphereShape sphere;
    btBoxShape box;
    btBoxShape floorShape;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

// ---- Steps -------------------------------------------------------------------------------------------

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

void BM_KitStep(benchmark::State& state)
{
    StepRuns<KitScene>(state, [](KitScene& scene) { scene.scene->Simulate(kStep); });
}
BENCHMARK(BM_KitStep)->Unit(benchmark::kMillisecond);

void BM_RawBulletStep(benchmark::State& state)
{
    StepRuns<RawBulletScene>(state, [](RawBulletScene& scene) { scene.world.stepSimulation(kStep, 0, kStep); });
}
BENCHMARK(BM_RawBulletStep)->Unit(benchmark::kMillisecond);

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
    NullErrorStream errors;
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
    KitScene scene;
    scene.scene->Simulate(0.0f);
    int i = 0;
    for (auto _ : state)
    {
        physkit::RaycastHit hit;
        benchmark::DoNotOptimize(scene.scene->RaycastClosestShape(RayOrigin(i++ % 100), Vector3f(0.0f, -1.0f, 0.0f),
                                                                  physkit::kAllShapes, ~0u, 100.0f, hit));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KitRaycastClosest);

void BM_RawBulletRayTest(benchmark::State& state)
{
    RawBulletScene scene;
    scene.world.updateAabbs();
    int i = 0;
    for (auto _ : state)
    {
        Vector3f origin = RayOrigin(i++ % 100);
        btVector3 from(origin.x, origin.y, origin.z);
        btVector3 to = from + btVector3(0.0f, -100.0f, 0.0f);
        btCollisionWorld::ClosestRayResultCallback callback(from, to);
        scene.world.rayTest(from, to, callback);
        benchmark::DoNotOptimize(callback.hasHit());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawBulletRayTest);

// ---- The manager's fixed step --------------------------------------------------------------------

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

// The scene as game objects: a Transform, a collider and a body each.
struct EngineScene
{
    EngineScene()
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
        for (int i = 0; i < kBodyCount; ++i)
        {
            GameObject* body = CreateGameObject("Body", "Transform", IsSphere(i) ? "SphereCollider" : "BoxCollider",
                                                "Rigidbody", nullptr);
            body->QueryComponent<Transform>()->SetPosition(GridPosition(i));
            gameObjects.push_back(body);
        }
    }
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

void BM_ManagerFixedUpdate(benchmark::State& state)
{
    StepRuns<EngineScene>(state, [](EngineScene& scene) { scene.manager->FixedUpdate(); });
}
BENCHMARK(BM_ManagerFixedUpdate)->Unit(benchmark::kMillisecond);

void BM_ManagerBareStep(benchmark::State& state)
{
    StepRuns<EngineScene>(state, [](EngineScene&) { GetPhysicsScene()->Simulate(kStep); });
}
BENCHMARK(BM_ManagerBareStep)->Unit(benchmark::kMillisecond);

} // namespace
