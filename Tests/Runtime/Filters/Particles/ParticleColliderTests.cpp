// The world particle collider over the real physics kit: bounces, energy
// loss, the layer mask, the two collision messages and receivers that
// destroy either object; and the bounds of a game object that colliders
// size themselves from.

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Graphics/LocalBounds.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/Dynamics/PhysicsWorldTestSupport.h"
#include "Tests/Runtime/Filters/Particles/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Holds a wall and a particle system whose own emission is off, so the particles are those a test
// launches. Tests call Collide directly instead of running the player loop, which makes each call
// exactly one collision step.
class ParticleColliderTest : public ParticleTest
{
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        m_World.Install();
        SetGameClock(&m_Clock);
        // A wall: the box at x = 5, one unit thick.
        m_Wall = &MakeObject("Wall", {}, Vector3f(5.5f, 0, 0));
        m_Box = static_cast<BoxCollider*>(PhysicsWorldForTest::AddOrFail(*m_Wall, ClassID(BoxCollider)));
        // Centred at x = 5.5, the box spans x from 5 to 6 and y and z from -5 to 5, so its near
        // face is at x = 5.
        m_Box->SetSize(Vector3f(1, 10, 10));
        GameObject& system =
            MakeObject("System", {"EllipsoidParticleEmitter", "WorldParticleCollider"}, Vector3f(0, 0, 0));
        m_Emitter = &Get<EllipsoidParticleEmitter>(system);
        m_Collider = &Get<WorldParticleCollider>(system);
        m_Emitter->SetEmit(false);
        m_Collider->SetSendCollisionMessage(false);
        // The zero-length step comes after the wall is in place and before any test queries the
        // world; the receiver test repeats it for its second wall.
        m_World.Manager().SimulateZeroStep();
    }
    void TearDown() override
    {
        // The handler may capture a finished test's locals by reference, so it has to go before
        // the destruction below could call it.
        CollisionListener::onHeard = nullptr;
        // Objects are looked up by ID because a test may already have destroyed some; those give
        // no pointer and are skipped. This happens while the physics world is still installed, and
        // the world is removed afterwards.
        for (int instanceID : m_Objects)
            if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(Object::IDToPointer(instanceID)))
                DestroyGameObjectHierarchy(*gameObject);
        m_Objects.clear();
        m_World.Remove();
        ParticleTest::TearDown();
    }
    // One particle that crosses the wall's face (x = 5) this frame, moving +x.
    Particle& LaunchAtWall(float speed = 30.0f)
    {
        m_Emitter->Emit(1);
        // Index 0 is the new particle only if the array was empty before the call. The returned
        // reference points into the array and is good only until the array changes.
        Particle& particle = m_Emitter->GetParticles()[0];
        // This is the position after the frame's move: at 30 units a second for 1/30 second the
        // particle came from x = 4.2, so its path crosses the face at 5.
        particle.position = Vector3f(5.2f, 0, 0);
        particle.velocity = Vector3f(speed, 0, 0);
        particle.size = 0.1f;
        particle.energy = particle.startEnergy = 10.0f;
        return particle;
    }
    bool Collide()
    {
        ParticleInfo info;
        // The step is fixed at 1/30 second, whatever the clock says. False means that a receiver
        // destroyed the particle system during the call.
        return m_Collider->UpdateCollider(m_Emitter->GetParticles(), info, 1.0f / 30.0f);
    }

    PhysicsWorldForTest m_World;
    // These pointers own nothing. A test that destroys an object leaves its pointer dangling, so
    // it must assign it again or stop using it.
    GameObject* m_Wall = nullptr;
    BoxCollider* m_Box = nullptr;
    EllipsoidParticleEmitter* m_Emitter = nullptr;
    WorldParticleCollider* m_Collider = nullptr;
};
} // namespace

TEST_F(ParticleColliderTest, BounceFactorZeroStopsAndOneReverses)
{
    // The velocity into the wall comes back multiplied by minus the bounce factor: 30 gives 0, -30
    // and -15.
    const struct
    {
        float bounce;
        float expectedVelocityX;
    } cases[] = {{0.0f, 0.0f}, {1.0f, -30.0f}, {0.5f, -15.0f}};
    for (const auto& c : cases)
    {
        // Emptied for each case, since LaunchAtWall sets up the first particle in the array.
        m_Emitter->ClearParticles();
        m_Collider->SetBounceFactor(c.bounce);
        LaunchAtWall();
        ASSERT_TRUE(Collide());
        ASSERT_EQ(1u, m_Emitter->GetParticles().size());
        const Particle& particle = m_Emitter->GetParticles()[0];
        EXPECT_NEAR(c.expectedVelocityX, particle.velocity.x, 1e-3f) << "bounce " << c.bounce;
        // Half the size of 0.1 is 0.05, and the particle rests 0.001 further out, at x = 4.949,
        // whatever the bounce.
        EXPECT_NEAR(5.0f - 0.051f, particle.position.x, 1e-3f) << "put back on the face";
    }
}

TEST_F(ParticleColliderTest, EnergyLossAndKillSpeedKillAndTheMaskHitsNothing)
{
    // A launched particle has energy 10, so a single hit that costs 20 uses it up.
    m_Collider->SetCollisionEnergyLoss(20.0f);
    LaunchAtWall();
    Collide();
    EXPECT_TRUE(m_Emitter->GetParticles().empty()) << "more loss than energy left";

    // The loss goes back to zero so that only the kill speed can remove this particle: bounce 0
    // leaves it at speed 0, under the limit of 0.1.
    m_Collider->SetCollisionEnergyLoss(0.0f);
    m_Collider->SetBounceFactor(0.0f);
    m_Collider->SetMinKillVelocity(0.1f);
    LaunchAtWall();
    Collide();
    EXPECT_TRUE(m_Emitter->GetParticles().empty()) << "stopped dead below the kill speed";

    // With no layer in the mask the wall is not seen. The bounce and kill settings above still
    // apply, so any hit would have moved or removed the particle.
    m_Collider->SetCollidesWith(0);
    Particle& particle = LaunchAtWall();
    // A copy, because the reference looks into the array that Collide works on.
    const Vector3f before = particle.position;
    Collide();
    ASSERT_EQ(1u, m_Emitter->GetParticles().size());
    EXPECT_EQ(before, m_Emitter->GetParticles()[0].position);
}

TEST_F(ParticleColliderTest, EachHitTellsBothObjectsAndReceiversMayDestroyEither)
{
    AddComponent(*m_Emitter->GetGameObject(), ClassID(CollisionListener), nullptr, nullptr);
    AddComponent(*m_Wall, ClassID(CollisionListener), nullptr, nullptr);
    m_Collider->SetSendCollisionMessage(true);
    const int systemID = m_Emitter->GetGameObject()->GetInstanceID();
    const int wallID = m_Wall->GetInstanceID();
    // Each entry pairs the receiver's ID with that of the object it was told about.
    std::vector<std::pair<int, int>> heard;
    CollisionListener::onHeard = [&heard](CollisionListener& receiver, GameObject* other) {
        heard.emplace_back(receiver.GetGameObject()->GetInstanceID(), other != nullptr ? other->GetInstanceID() : 0);
    };
    LaunchAtWall();
    EXPECT_TRUE(Collide());
    ASSERT_EQ(2u, heard.size());
    // The particle system hears first, then the wall. The next two cases depend on this order.
    EXPECT_EQ(std::make_pair(systemID, wallID), heard[0]);
    EXPECT_EQ(std::make_pair(wallID, systemID), heard[1]);

    // The system's receiver destroys the wall: its own message is skipped.
    heard.clear();
    CollisionListener::onHeard = [&heard](CollisionListener& receiver, GameObject* other) {
        heard.emplace_back(receiver.GetGameObject()->GetInstanceID(), 0);
        if (other != nullptr)
            DestroyGameObjectHierarchy(*other);
    };
    m_Emitter->ClearParticles();
    LaunchAtWall();
    // Still true, because the system itself survived and its particles can go on being used.
    EXPECT_TRUE(Collide());
    EXPECT_EQ(1u, heard.size());
    EXPECT_FALSE(Alive(wallID));

    // A receiver that destroys the particle system ends the walk at once.
    m_Wall = &MakeObject("Wall again", {"CollisionListener"}, Vector3f(5.5f, 0, 0));
    static_cast<BoxCollider*>(PhysicsWorldForTest::AddOrFail(*m_Wall, ClassID(BoxCollider)))
        ->SetSize(Vector3f(1, 10, 10));
    m_World.Manager().SimulateZeroStep();
    // Only the system's receiver acts here, and the ID is captured by value because the object it
    // names is about to go.
    CollisionListener::onHeard = [systemID](CollisionListener& receiver, GameObject*) {
        if (receiver.GetGameObject()->GetInstanceID() == systemID)
            DestroyGameObjectHierarchy(*receiver.GetGameObject());
    };
    m_Emitter->ClearParticles();
    LaunchAtWall();
    LaunchAtWall();
    // False tells the caller not to touch the emitter or its particles again. From here m_Emitter
    // and m_Collider dangle, and TearDown finds what is left by ID.
    EXPECT_FALSE(Collide());
    EXPECT_FALSE(Alive(systemID));
    CollisionListener::onHeard = nullptr;
}

TEST_F(ParticleColliderTest, BoundsComeFromAVisibleRendererElseTheMesh)
{
    GameObject& gameObject = MakeObject("Bounded", {"MeshFilter", "EllipsoidParticleEmitter", "ParticleRenderer"},
                                        Vector3f(10, 0, 0));
    AABB bounds;
    EXPECT_FALSE(GetLocalBoundsFromRendererOrMesh(gameObject, bounds)) << "invisible renderer, no mesh";
    // A failed query still writes the output, as an empty box.
    EXPECT_EQ(Vector3f(0, 0, 0), bounds.GetExtent());

    Mesh* mesh = Make<Mesh>();
    const Vector3f vertices[] = {Vector3f(-1, -2, -3), Vector3f(1, 2, 3), Vector3f(0, 0, 0)};
    mesh->SetVertices(vertices, 3);
    // The bounds must be computed before they are asked for: corners at (-1, -2, -3) and (1, 2, 3)
    // give half-sizes (1, 2, 3).
    mesh->RecalculateBounds();
    Get<MeshFilter>(gameObject).SetSharedMesh(PPtr<Mesh>(mesh));
    ASSERT_TRUE(GetLocalBoundsFromRendererOrMesh(gameObject, bounds));
    EXPECT_EQ(Vector3f(1, 2, 3), bounds.GetExtent());
    ASSERT_TRUE(GetWorldBoundsFromRendererOrMesh(gameObject, bounds));
    EXPECT_EQ(Vector3f(10, 0, 0), bounds.GetCenter());

    // Once the renderer shows particles its box answers.
    Get<EllipsoidParticleEmitter>(gameObject).SetEllipsoid(Vector3f(0, 0, 0));
    StepFrames(1);
    // The renderer takes its box from the particles, so it is updated after the frame that emits
    // them.
    Renderer::UpdateAllRenderers();
    ASSERT_TRUE(Get<ParticleRenderer>(gameObject).GetVisible());
    ASSERT_TRUE(GetWorldBoundsFromRendererOrMesh(gameObject, bounds));
    EXPECT_NEAR(10.0f, bounds.GetCenter().x, 1e-4f);
    // Half the diagonal of a square of side 0.1, about 0.0707, which holds the particle at any
    // rotation. The mesh would have answered 2 here, so this also tells the two sources apart.
    EXPECT_NEAR(0.1f * 0.70710677f, bounds.GetExtent().y, 1e-4f);
}
