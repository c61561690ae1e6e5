#include "Platform/PhysicsKit/PhysicsKitInternal.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

namespace physkit
{

const char kTriangleBudgetError[] =
    "Physics contact budget exceeded: a step tests more mesh triangles than a scene allows (many mesh colliders "
    "overlap at one place); the contacts past it are left out";

namespace
{
const char kChildPairBudgetError[] =
    "Physics contact budget exceeded: a step pairs more colliders of touching bodies than a scene allows (many "
    "colliders of two bodies overlap at one place); the pairs past it are left out";
}

void StepMeter::BeginStep()
{
    m_Tested = 0;
    m_LeftOut = false;
    m_Running = true;
}

void StepMeter::EndStep()
{
    m_Running = false;
    if (m_LeftOut && m_StepsCut++ == 0)
        KIT_ERROR(kErrorInvalidOperation, m_OverBudgetError);
}

bool StepMeter::Open()
{
    if (m_Tested < m_PerStep)
        return true;
    m_LeftOut = true;
    return false;
}

bool StepMeter::Charge()
{
    if (!Open())
        return false;
    ++m_Tested;
    return true;
}

ChildPairMeter::ChildPairMeter() : m_Extra(kExtraChildPairsPerStep, kChildPairBudgetError) {}

void ChildPairMeter::BeginStep()
{
    m_Extra.BeginStep();
    m_LastActors[0] = m_LastActors[1] = nullptr;
}

// Bullet pairs one compound pair's children in one walk, so a pair of
// actors not seen just before starts a new pair.
bool ChildPairMeter::Charge(const void* actorA, const void* actorB)
{
    if (!m_Extra.Running())
        return true;
    if (actorA != m_LastActors[0] || actorB != m_LastActors[1])
    {
        m_LastActors[0] = actorA;
        m_LastActors[1] = actorB;
        return true;
    }
    return m_Extra.Charge();
}

int64_t Scene::GetTrianglesTestedLastStep() const
{
    return Impl(this).triangleMeter.GetTestedLastStep();
}

int64_t Scene::GetExtraChildPairsTestedLastStep() const
{
    return Impl(this).childPairMeter.GetExtraTestedLastStep();
}

void KitWorld::performDiscreteCollisionDetection()
{
    m_Scene.triangleMeter.BeginStep();
    m_Scene.childPairMeter.BeginStep();
    btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
    m_Scene.childPairMeter.EndStep();
    m_Scene.triangleMeter.EndStep();
}

namespace
{

// Hands on the triangles the meter lets through.
struct MeteredTriangles final : btTriangleCallback
{
    MeteredTriangles(btTriangleCallback& inner, StepMeter& meter) : m_Inner(inner), m_Meter(meter) {}

    void processTriangle(btVector3* triangle, int partId, int triangleIndex) override
    {
        if (m_Meter.Charge())
            m_Inner.processTriangle(triangle, partId, triangleIndex);
    }

    btTriangleCallback& m_Inner;
    StepMeter& m_Meter;
};

// Bullet's concave shapes give every narrowphase pair their triangles
// under the other shape's bounds through this one walk (contact tests of
// convex shapes and compound children alike).
template <class Concave> struct Metered final : Concave
{
    using Concave::Concave;

    void processAllTriangles(btTriangleCallback* callback, const btVector3& low, const btVector3& high) const override
    {
        StepMeter* meter = RunningMeter();
        if (meter == nullptr)
        {
            Concave::processAllTriangles(callback, low, high);
            return;
        }
        if (!meter->Open())
            return;
        MeteredTriangles metered(*callback, *meter);
        Concave::processAllTriangles(&metered, low, high);
    }

    // The meter of the shape's scene while a step's narrowphase runs.
    StepMeter* RunningMeter() const
    {
        const ShapeImpl* shape = static_cast<const ShapeImpl*>(this->getUserPointer());
        if (shape == nullptr || shape->actor == nullptr || shape->actor->scene == nullptr)
            return nullptr;
        StepMeter& meter = shape->actor->scene->triangleMeter;
        return meter.Running() ? &meter : nullptr;
    }
};

} // namespace

btCollisionShape* NewMeteredMeshShape(btBvhTriangleMeshShape* mesh)
{
    return new Metered<btScaledBvhTriangleMeshShape>(mesh, btVector3(1, 1, 1));
}

btCollisionShape* NewMeteredHeightField(int rows, int columns, const short* heights, float heightScale, float lowest,
                                        float highest, bool flipQuadEdges)
{
    return new Metered<btHeightfieldTerrainShape>(rows, columns, heights, heightScale, lowest, highest, 1,
                                                  flipQuadEdges);
}

} // namespace physkit
