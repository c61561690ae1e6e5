#pragma once
// One scene built twice: on the physics kit as the engine sets it up, and on
// raw Bullet given the same settings with plain shapes. The kit's resting
// state is checked against raw Bullet's, and its speed is measured against
// it (Benchmarks/PhysicsBenchmarks.cpp).
//
// The settings both sides share: the engine's solver iteration count,
// default friction and angular drag, and the kit's sleep thresholds, sleep
// time, angular speed limit and bounce threshold. Raw Bullet gets them in
// its own terms: friction per body whose product is the kit's, and damping
// per step equal to the kit's v / (1 + d dt).

#include "Platform/PhysicsKit/PhysicsKit.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

namespace kitvsbullet
{

const float kStep = 0.02f;
const float kGravity = -9.81f;
const float kFriction = 0.6f;        // the engine's default material, both frictions
const int kSolverIterations = 6;     // the physics manager's default
const float kAngularDamping = 0.05f; // a Rigidbody's default angular drag
const float kSleepLinearVelocity = 0.15f;
const float kSleepAngularVelocity = 0.14f;
const float kSleepTime = 0.4f;
const float kMaxAngularVelocity = 7.0f;
const float kBounceThreshold = 2.0f;

// A body: a sphere (radius) or a box (half extents), static when its mass is
// 0. On the kit the shape sits at shapeOffset in the actor's frame (a
// collider's centre); raw Bullet's body is the shape, at position + shapeOffset.
struct BodySpec
{
    bool sphere = true;
    float radius = 0.5f;
    Vector3f halfExtents = Vector3f(0.5f, 0.5f, 0.5f);
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    float mass = 1.0f;
    Vector3f shapeOffset = Vector3f(0.0f, 0.0f, 0.0f);
};

// A static box: a floor.
inline BodySpec StaticBox(const Vector3f& halfExtents, const Vector3f& position)
{
    BodySpec box;
    box.sphere = false;
    box.halfExtents = halfExtents;
    box.position = position;
    box.mass = 0.0f;
    return box;
}

// Reports installed as the physics manager installs its own; actor group 0
// asks for no contact reports, as the engine's bodies without handlers.
class IgnoredReports final : public physkit::TriggerReport, public physkit::ContactReport
{
public:
    void OnTrigger(physkit::Shape&, physkit::Shape&, uint32_t) override {}
    void OnContactNotify(const physkit::ContactPair&, uint32_t) override {}
};

class SilentErrorStream final : public physkit::ErrorStream
{
public:
    void ReportError(int, const char*, const char*, int) override {}
    int ReportAssertViolation(const char*, const char*, int) override { return 0; }
    void Print(const char*) override {}
};

class KitScene
{
public:
    KitScene()
    {
        m_Sdk = physkit::Sdk::Create(physkit::Sdk::kVersion, &m_Errors);
        physkit::SceneDesc desc;
        desc.gravity = Vector3f(0.0f, kGravity, 0.0f);
        m_Scene = m_Sdk->CreateScene(desc);
        physkit::MaterialDesc material;
        material.dynamicFriction = material.staticFriction = kFriction;
        m_Scene->GetMaterialFromIndex(0)->LoadFromDesc(material);
        m_Scene->SetTriggerReport(&m_Reports);
        m_Scene->SetContactReport(&m_Reports);
    }
    ~KitScene()
    {
        m_Sdk->ReleaseScene(m_Scene);
        m_Sdk->Release();
    }
    KitScene(const KitScene&) = delete;
    KitScene& operator=(const KitScene&) = delete;

    physkit::Actor* Add(const BodySpec& spec)
    {
        physkit::ShapeDesc shape;
        shape.type = spec.sphere ? physkit::kShapeSphere : physkit::kShapeBox;
        shape.radius = spec.radius;
        shape.dimensions = spec.halfExtents;
        shape.localPose.position = spec.shapeOffset;
        const physkit::ShapeDesc* shapes[] = {&shape};
        physkit::BodyDesc body;
        body.mass = spec.mass > 0.0f ? spec.mass : 1.0f;
        body.massSpaceInertia = Vector3f(1.0f, 1.0f, 1.0f);
        body.angularDamping = kAngularDamping;
        body.solverIterationCount = kSolverIterations;
        physkit::ActorDesc actor;
        actor.globalPose.position = spec.position;
        actor.body = spec.mass > 0.0f ? &body : nullptr;
        actor.shapes = shapes;
        actor.shapeCount = 1;
        physkit::Actor* made = m_Scene->CreateActor(actor);
        if (made != nullptr && spec.mass > 0.0f)
            made->UpdateMassFromShapes(0.0f, spec.mass);
        return made;
    }
    void Step() { m_Scene->Simulate(kStep); }
    physkit::Scene& GetScene() { return *m_Scene; }

private:
    SilentErrorStream m_Errors;
    IgnoredReports m_Reports;
    physkit::Sdk* m_Sdk = nullptr;
    physkit::Scene* m_Scene = nullptr;
};

class RawBulletScene
{
public:
    RawBulletScene()
        : m_Dispatcher(&m_Configuration), m_World(&m_Dispatcher, &m_Broadphase, &m_Solver, &m_Configuration)
    {
        m_World.setGravity(btVector3(0.0f, kGravity, 0.0f));
        m_World.getSolverInfo().m_numIterations = kSolverIterations;
        m_World.getSolverInfo().m_restitutionVelocityThreshold = kBounceThreshold;
        gDeactivationTime = kSleepTime;
    }
    ~RawBulletScene()
    {
        for (auto& body : m_Bodies)
            m_World.removeRigidBody(body.get());
    }
    RawBulletScene(const RawBulletScene&) = delete;
    RawBulletScene& operator=(const RawBulletScene&) = delete;

    btRigidBody& Add(const BodySpec& spec)
    {
        btCollisionShape* shape =
            spec.sphere
                ? static_cast<btCollisionShape*>(new btSphereShape(spec.radius))
                : new btBoxShape(btVector3(spec.halfExtents.x, spec.halfExtents.y, spec.halfExtents.z));
        m_Shapes.emplace_back(shape);
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        if (spec.mass > 0.0f)
            shape->calculateLocalInertia(spec.mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(spec.mass, nullptr, shape, inertia);
        const Vector3f at = spec.position + spec.shapeOffset;
        info.m_startWorldTransform.setOrigin(btVector3(at.x, at.y, at.z));
        info.m_friction = std::sqrt(kFriction);
        // Bullet damps by (1 - d)^dt per step: the d that equals 1 / (1 + kAngularDamping dt).
        info.m_angularDamping = 1.0f - std::pow(1.0f + kAngularDamping * kStep, -1.0f / kStep);
        info.m_linearSleepingThreshold = kSleepLinearVelocity;
        info.m_angularSleepingThreshold = kSleepAngularVelocity;
        m_Bodies.emplace_back(new btRigidBody(info));
        m_World.addRigidBody(m_Bodies.back().get());
        if (spec.mass > 0.0f)
            m_Moving.push_back(m_Bodies.back().get());
        return *m_Bodies.back();
    }
    // One step, then the kit's angular speed limit, which Bullet has no setting for.
    void Step()
    {
        m_World.stepSimulation(kStep, 0, kStep);
        for (btRigidBody* body : m_Moving)
        {
            if (!body->isActive())
                continue;
            const btVector3 angular = body->getAngularVelocity();
            const btScalar speed = angular.length();
            if (speed > kMaxAngularVelocity)
                body->setAngularVelocity(angular * (kMaxAngularVelocity / speed));
        }
    }
    btDiscreteDynamicsWorld& GetWorld() { return m_World; }

private:
    btDefaultCollisionConfiguration m_Configuration;
    btCollisionDispatcher m_Dispatcher;
    btDbvtBroadphase m_Broadphase;
    btSequentialImpulseConstraintSolver m_Solver;
    btDiscreteDynamicsWorld m_World;
    std::vector<std::unique_ptr<btCollisionShape>> m_Shapes;
    std::vector<std::unique_ptr<btRigidBody>> m_Bodies;
    std::vector<btRigidBody*> m_Moving;
};

} // namespace kitvsbullet
