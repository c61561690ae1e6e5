// The seeded generators, the emitters and the animator: emission counts and
// capacities, where particles start, local space, one-shot systems that
// remove themselves, the cap, the colour and motion of a life, and a golden
// hash that pins a hundred seeded frames.

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Filters/Particles/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Marsaglia's xorshift128 as published, seeded the engine's way.
struct ReferenceXorshift
{
    // Each further state word is the one before it times the constant plus one, wrapping at 32
    // bits. The added one matters for seed 0, which would otherwise leave the state all zero, and
    // xorshift never leaves that state.
    explicit ReferenceXorshift(uint32_t seed)
    {
        s[0] = seed;
        for (int i = 1; i < 4; ++i)
            s[i] = s[i - 1] * 1812433253u + 1u;
    }
    uint32_t Next()
    {
        // The oldest word has to be mixed into t before the shift below overwrites it. s[3] still
        // holds the previous output when the new one is made from it.
        uint32_t t = s[0] ^ (s[0] << 11);
        s[0] = s[1];
        s[1] = s[2];
        s[2] = s[3];
        s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
        return s[3];
    }
    uint32_t s[4];
};

// Each byte is mixed in by xor and then a multiplication that wraps at 64 bits, so the order of
// the particles counts as well as their values. It reads the raw memory of the records, so a
// change to the layout or size of Particle changes the result even if the behaviour stays the
// same.
uint64_t HashParticles(const ParticleArray& particles)
{
    uint64_t hash = 1469598103934665603ull;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(particles.data());
    for (size_t i = 0; i < particles.size() * sizeof(Particle); ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

class ParticleEmitterTest : public ParticleTest
{
protected:
    EllipsoidParticleEmitter& MakeEmitter(const Vector3f& position = Vector3f(0, 0, 0), bool withAnimator = false)
    {
        // The optional animator is added after the emitter on the same game object. Without it
        // particles do not age, which several tests rely on to count them.
        std::vector<const char*> components = {"EllipsoidParticleEmitter"};
        if (withAnimator)
            components.push_back("ParticleAnimator");
        GameObject& gameObject = MakeObject("Emitter", components, position);
        return Get<EllipsoidParticleEmitter>(gameObject);
    }
};
} // namespace

TEST_F(ParticleEmitterTest, GeneratorsStartFromTheirSeedsAndDrawRangesAsStated)
{
    const struct
    {
        // References to the shared generators, so the draws below advance the real ones. The test
        // holds only if nothing has drawn from them since they were seeded.
        Rand& rand;
        uint32_t seed;
    } generators[] = {{GetEmissionRandom(), 5}, {GetEllipsoidEmitterRandom(), 3}, {GetMeshEmitterRandom(), 4},
                      {GetAnimatorRandom(), 2}};
    for (const auto& generator : generators)
    {
        ReferenceXorshift reference(generator.seed);
        // Four draws use each of the four seeded words once as the oldest word, so a mistake in
        // any of them shows.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(reference.Next(), generator.rand.Get()) << "seed " << generator.seed << " word " << i;
    }

    // Both generators start from the same seed and must stay in step: each check takes one word
    // from each, except the one with equal bounds, which takes none.
    Rand rand(7);
    ReferenceXorshift reference(7);
    // Reversed bounds count down from the first: 5 minus a remainder of 0 to 2 gives 3, 4 or 5.
    // The second bound is left out, just as 2 to 5 gives 2, 3 or 4.
    EXPECT_EQ(int(5 - reference.Next() % 3), RandomRangeInt(rand, 5, 2));
    EXPECT_EQ(3, RandomRangeInt(rand, 3, 3)); // draws nothing
    EXPECT_EQ(int(2 + reference.Next() % 3), RandomRangeInt(rand, 2, 5));
    const uint32_t word = reference.Next();
    // The low 23 bits are scaled by about 1 / (2^23 - 1), so u covers 0 to 1 with both ends
    // included.
    const float u = float(word & 0x7FFFFF) * 1.1920930376e-7f;
    // The blend runs backwards: u = 0 gives the upper bound 4 and u = 1 the lower bound 2.
    EXPECT_FLOAT_EQ((1.0f - u) * 4.0f + u * 2.0f, RandomRange(rand, 2.0f, 4.0f));
}

TEST_F(ParticleEmitterTest, FiftyASecondForThreeSecondsHoldsOneHundredFifty)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter();
    ASSERT_NE(nullptr, GetPlayerLoopSeams().rendering.updateParticleSystems);
    size_t previous = 0;
    for (int frame = 0; frame < 30; ++frame)
    {
        StepFrames(1);
        // 50 a second over 1/30 second is 1.67 a frame, so whole particles come out in ones and
        // twos and the remainder has to carry over to reach 50 after 30 frames.
        const size_t added = emitter.GetParticles().size() - previous;
        EXPECT_TRUE(added == 1 || added == 2) << "frame " << frame << " added " << added;
        previous = emitter.GetParticles().size();
    }
    // Room is the rate times the longest life: 50 x 3 = 150.
    EXPECT_EQ(150u, emitter.GetParticles().capacity());
    EXPECT_NEAR(50.0, double(emitter.GetParticles().size()), 1.0);
    // Without an animator nothing ages: the array fills, then emission stops.
    StepFrames(150);
    EXPECT_EQ(150u, emitter.GetParticles().size());
    // The first particle still has the energy it started with: its three seconds, one frame's time
    // and 0.001 more.
    EXPECT_EQ(3.0f + m_Clock.deltaTime + 0.001f, emitter.GetParticles()[0].energy);
}

TEST_F(ParticleEmitterTest, ARateAboveTheRequestIsLoweredToIt)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter();
    emitter.SetEmission(10.0f, 10.0f);
    emitter.SetEnergy(0.05f, 0.05f); // 10 x 0.05 = 0.5: room for one
    // Two seconds at ten a second would ask for 20 particles, but with nothing ageing the single
    // place stays taken.
    StepFrames(60);
    EXPECT_EQ(1u, emitter.GetParticles().size());
}

TEST_F(ParticleEmitterTest, FirstEmissionStartsAtTheEmitterAndEmitStartsAllThere)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter(Vector3f(100, 0, 0));
    // With an ellipsoid of no size the particles start exactly at the emitter, so any offset would
    // come from how its motion is handled.
    emitter.SetEllipsoid(Vector3f(0, 0, 0));
    StepFrames(1);
    ASSERT_FALSE(emitter.GetParticles().empty());
    for (const Particle& particle : emitter.GetParticles())
        EXPECT_NEAR(100.0f, particle.position.x, 1e-3f) << "no particle on a streak from the origin";

    // Moving fast between frames: a script's Emit inherits nothing of the move.
    emitter.ClearParticles();
    // A jump of 100 units with no frame in between. Had it counted as motion, the particles would
    // be spread between 100 and 200 or carry a velocity.
    emitter.GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(200, 0, 0));
    emitter.Emit(10);
    ASSERT_EQ(10u, emitter.GetParticles().size());
    for (const Particle& particle : emitter.GetParticles())
    {
        EXPECT_EQ(Vector3f(200, 0, 0), particle.position);
        EXPECT_EQ(Vector3f(0, 0, 0), particle.velocity);
    }
    // The count must be rejected while it still has its sign; the ten particles from before stay
    // as they were.
    emitter.Emit(-5); // would be a huge unsigned count
    EXPECT_EQ(10u, emitter.GetParticles().size());
}

TEST_F(ParticleEmitterTest, LocalSpaceKeepsPositionsRelativeAndTurnsWorldVelocity)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter(Vector3f(5, 0, 0));
    emitter.SetUseWorldSpace(false);
    emitter.SetEllipsoid(Vector3f(0, 0, 0));
    // The velocity is given in world space but stored in the emitter's space, so it goes through
    // the inverse of the rotation set below.
    emitter.SetWorldVelocity(Vector3f(1, 0, 0));
    emitter.GetGameObject()->QueryComponent<Transform>()->SetRotation(
        AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.57079633f)); // +x in the world is +z locally
    StepFrames(1);
    ASSERT_FALSE(emitter.GetParticles().empty());
    const Particle& particle = emitter.GetParticles()[0];
    EXPECT_NEAR(0.0f, particle.velocity.x, 1e-5f);
    EXPECT_NEAR(1.0f, particle.velocity.z, 1e-5f);
    // Close to zero and not to 5, since the emitter's position is not part of a local one. At one
    // unit a second the first frame moves a particle by no more than about 0.03.
    EXPECT_LT(Magnitude(particle.position), 0.1f);
}

TEST_F(ParticleEmitterTest, TheCapHoldsWhateverIsAsked)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter();
    emitter.SetEmission(1e9f, 1e9f);
    // One bound far too large and one that is no number: neither may reach the capacity
    // calculation or a particle's energy unlimited.
    emitter.SetEnergy(1e30f, std::nanf(""));
    StepFrames(3);
    EXPECT_LE(emitter.GetParticles().size(), size_t(kMaxParticleCount));
    emitter.Emit(20000);
    // The request is cut to the places left, filling the array exactly to the cap.
    EXPECT_EQ(size_t(kMaxParticleCount), emitter.GetParticles().size());
    // NaN fails both comparisons, so this rejects it along with values out of range.
    for (const Particle& particle : emitter.GetParticles())
        ASSERT_TRUE(particle.startEnergy >= 0.0f && particle.startEnergy <= 1e20f);
}

// Many emitters each at the cap (a level of them, or a script's Emit) share
// one room: past it they emit fewer, with one error, and the room an emitter
// leaves with is there for the others.
TEST_F(ParticleEmitterTest, AllEmittersTogetherHoldNoMoreThanTheirRoom)
{
    // This many emitters at the cap use up the shared room; the two more made below arrive when it
    // is gone.
    const size_t fullEmitters = kMaxParticlesOfAllEmitters / kMaxParticleCount;
    std::vector<EllipsoidParticleEmitter*> emitters;
    LogCapture log;
    for (size_t i = 0; i < fullEmitters + 2; ++i)
    {
        EllipsoidParticleEmitter& emitter = MakeEmitter();
        // One-shot emitters ask for everything in their first frame, so a single step is enough to
        // exhaust the room.
        emitter.SetOneShot(true);
        emitter.SetEmission(1e9f, 1e9f);
        emitter.SetEnergy(100.0f, 100.0f);
        emitters.push_back(&emitter);
    }
    StepFrames(1);
    EllipsoidParticleEmitter& scripted = MakeEmitter();
    // A script's Emit draws on the same room as the frame update, so it gets nothing here.
    scripted.Emit(int(kMaxParticleCount));
    emitters.push_back(&scripted);

    size_t held = 0, room = 0;
    for (EllipsoidParticleEmitter* emitter : emitters)
    {
        held += emitter->GetParticles().size();
        room += emitter->GetParticles().capacity();
    }
    EXPECT_EQ(kMaxParticlesOfAllEmitters, held);
    // Capacity is what counts against the limit, not only live particles, so reserved but empty
    // places may not exceed it either.
    EXPECT_EQ(kMaxParticlesOfAllEmitters, room);
    EXPECT_EQ(0u, scripted.GetParticles().size());
    // More than one emitter came up short, yet the error is logged once.
    EXPECT_EQ(1, log.Count("Particle budget exceeded"));

    // The first emitter goes: its room is the script's.
    DestroyObjectHighLevel(emitters.front()->GetGameObject());
    // The first emitter was served first and held a full cap, so its destruction frees just what
    // this call needs. Its pointer in the list must not be used any more.
    scripted.Emit(int(kMaxParticleCount));
    EXPECT_EQ(size_t(kMaxParticleCount), scripted.GetParticles().size());
}

TEST_F(ParticleEmitterTest, OneShotAutodestructSystemPlaysOnceAndGoes)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter(Vector3f(0, 0, 0), true);
    emitter.SetOneShot(true);
    // In a one-shot system the emission is a count and not a rate: all 20 come at once, whereas 20
    // a second over half a second would hold only 10.
    emitter.SetEmission(20.0f, 20.0f);
    emitter.SetEnergy(0.5f, 0.5f);
    ParticleAnimator& animator = Get<ParticleAnimator>(*emitter.GetGameObject());
    animator.SetAutodestruct(true);
    // Taken now, because the emitter and the animator go with the game object.
    const int gameObjectID = emitter.GetGameObject()->GetInstanceID();

    StepFrames(1);
    EXPECT_EQ(20u, emitter.GetParticles().size());
    EXPECT_EQ(ParticleAnimator::kAutodestructSeenParticles, animator.GetAutodestructState());
    // 20 frames are two thirds of a second, longer than the half second the particles live.
    StepFrames(20); // every particle dies within half a second
    RunDelayedCalls();
    EXPECT_FALSE(Alive(gameObjectID));
}

TEST_F(ParticleEmitterTest, MeshEmitterUsesTheFilterMeshAndDropsWhatItCannotStart)
{
    GameObject& gameObject = MakeObject("Mesh emitter", {"MeshFilter", "MeshParticleEmitter"});
    MeshParticleEmitter& emitter = Get<MeshParticleEmitter>(gameObject);
    Mesh* mesh = Make<Mesh>();
    const Vector3f vertices[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    mesh->SetVertices(vertices, 4);
    // A strip whose every window repeats an index: the search gives up.
    const UInt32 degenerate[] = {0, 0, 1, 1, 2, 2};
    // The windows are 0 0 1, 0 1 1, 1 1 2 and 1 2 2, so no triangle has an area to place a
    // particle on. The search has to end all the same, and the five appended records are taken
    // back.
    mesh->SetTriangles(degenerate, 6, 0, true);
    Get<MeshFilter>(gameObject).SetSharedMesh(PPtr<Mesh>(mesh));
    // SetMesh has not been called, so the mesh comes from the filter on the same object.
    ASSERT_EQ(mesh, static_cast<Mesh*>(emitter.GetMesh()));

    emitter.SetInterpolateTriangles(true);
    emitter.Emit(5);
    EXPECT_EQ(0u, emitter.GetParticles().size());

    const UInt32 quad[] = {0, 1, 2, 3};
    // The strip now makes the triangles 0 1 2 and 1 2 3, which together cover the unit square at z
    // = 0.
    mesh->SetTriangles(quad, 4, 0, true);
    emitter.Emit(5);
    ASSERT_EQ(5u, emitter.GetParticles().size());
    for (const Particle& particle : emitter.GetParticles())
        EXPECT_TRUE(particle.position.x >= 0 && particle.position.x <= 1 && particle.position.y >= 0 &&
                    particle.position.y <= 1 && particle.position.z == 0);

    // Systematic: vertex after vertex, the cursor wrapping at the count.
    emitter.ClearParticles();
    emitter.SetSystematic(true);
    // Six particles over four vertices take 0, 1, 2, 3, 0, 1 and leave the cursor at 2. Triangle
    // interpolation is still switched on, but the systematic order wins and the positions are
    // exact vertices.
    emitter.Emit(6);
    ASSERT_EQ(6u, emitter.GetParticles().size());
    EXPECT_EQ(Vector3f(1, 1, 0), emitter.GetParticles()[3].position);
    EXPECT_EQ(Vector3f(0, 0, 0), emitter.GetParticles()[4].position);
    EXPECT_EQ(2, emitter.GetVertexCursor());

    // The filter still holds its mesh, but after an empty one is set here the emitter has nothing
    // to start particles from.
    emitter.SetMesh(PPtr<Mesh>());
    emitter.ClearParticles();
    emitter.Emit(3);
    EXPECT_EQ(0u, emitter.GetParticles().size()) << "no mesh: the appended records go again";
}

TEST_F(ParticleEmitterTest, AHundredSeededFramesGiveTheGoldenHash)
{
    // The settings switch on most random draws and forces at once. Adding, dropping or reordering
    // a draw shifts all later random values and so changes the hash.
    EllipsoidParticleEmitter& emitter = MakeEmitter(Vector3f(1, 2, 3), true);
    emitter.SetRandomVelocity(Vector3f(1, 2, 1));
    emitter.SetTangentVelocity(Vector3f(0.5f, 0, 1));
    emitter.SetAngularVelocity(30.0f, 90.0f);
    emitter.SetRandomRotation(true);
    emitter.SetEnergy(1.0f, 2.0f);
    emitter.SetEmission(40.0f, 80.0f);
    ParticleAnimator& animator = Get<ParticleAnimator>(*emitter.GetGameObject());
    animator.SetForce(Vector3f(0, -9.81f, 0));
    animator.SetRandomForce(Vector3f(1, 1, 1));
    animator.SetDamping(0.8f);
    animator.SetSizeGrow(0.5f);
    animator.SetWorldRotationAxis(Vector3f(0, 1, 0));
    Transform& transform = Get<Transform>(*emitter.GetGameObject());
    for (int frame = 0; frame < 100; ++frame)
    {
        // A tenth of a unit a frame is 3 units a second, so the emitter's own motion is part of
        // what the hash covers.
        transform.SetPosition(Vector3f(1.0f + 0.1f * float(frame), 2, 3));
        StepFrames(1);
    }
    // The comparison is bit for bit, so any change in the arithmetic shows, even in the last
    // place. Replace the constant only for an intended change of behaviour; the failure message
    // prints the new value in hex, while the constant is decimal.
    EXPECT_EQ(17135379526943941751ull, HashParticles(emitter.GetParticles())) << std::hex << HashParticles(emitter.GetParticles());
}

// ---- Animator ----------------------------------------------------------------------------------

TEST_F(ParticleEmitterTest, FirstUpdateShowsKeyOneTurnedAlmostToKeyZero)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter(Vector3f(0, 0, 0), true);
    // One frame both emits the particles and runs the animator over them, so even a new particle
    // already has an animated colour. Its alpha is (180 + 2550) / 256 = 10.
    StepFrames(1);
    ASSERT_FALSE(emitter.GetParticles().empty());
    // Weight 255 of 256 from colorAnimation[1] (alpha 180) towards [0] (alpha 10).
    EXPECT_EQ(ColorRGBA32(255, 255, 255, (180 * 1 + 10 * 255) / 256), emitter.GetParticles()[0].color);
    // The bound on the drawn size is one unit above the largest starting size even when nothing
    // grows.
    EXPECT_EQ(emitter.GetInfo().maxSize + 1.0f, emitter.GetInfo().maxParticleSize) << "sizeGrow 0";
}

TEST_F(ParticleEmitterTest, DampingKeepsOrDiscardsVelocity)
{
    // Damping is a factor on velocity: 1 keeps the 3 units a second, 0 leaves nothing.
    const struct
    {
        float damping;
        float expectedX;
    } cases[] = {{1.0f, 3.0f}, {0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        EllipsoidParticleEmitter& emitter = MakeEmitter(Vector3f(0, 0, 0), true);
        emitter.SetEllipsoid(Vector3f(0, 0, 0));
        emitter.SetWorldVelocity(Vector3f(3, 0, 0));
        // Takes the emitter's own motion out, so the expected velocity is the world velocity
        // alone.
        emitter.SetEmitterVelocityScale(0.0f);
        Get<ParticleAnimator>(*emitter.GetGameObject()).SetDamping(c.damping);
        StepFrames(2);
        ASSERT_FALSE(emitter.GetParticles().empty());
        EXPECT_FLOAT_EQ(c.expectedX, emitter.GetParticles()[0].velocity.x) << "damping " << c.damping;
    }
}

TEST_F(ParticleEmitterTest, StopSimulationFreezesAndKillingTheLastEndsTheWalk)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter(Vector3f(0, 0, 0), true);
    ParticleAnimator& animator = Get<ParticleAnimator>(*emitter.GetGameObject());
    animator.SetStopSimulation(true);
    emitter.SetWorldVelocity(Vector3f(1, 0, 0));
    // 200 frames are over six seconds, twice a particle's life, and would emit about 333, so only
    // a full array can stop the count at 150.
    StepFrames(200);
    EXPECT_EQ(150u, emitter.GetParticles().size()) << "nothing dies: the array fills";

    animator.SetStopSimulation(false);
    // Emission is off and the array emptied, so the three particles below are the only ones and
    // the count after the step is exact.
    emitter.SetEmit(false);
    emitter.ClearParticles();
    emitter.Emit(3);
    ParticleArray& particles = emitter.GetParticles();
    particles[0].energy = 10.0f;
    particles[1].energy = 10.0f;
    // Less than the 1/30 second of one frame. Removing the final element leaves nothing after it
    // to take its place, so the walk has to stop there and not step past the end.
    particles[2].energy = 0.01f; // the last one dies
    StepFrames(1);
    EXPECT_EQ(2u, particles.size());
}

TEST_F(ParticleEmitterTest, NothingIsDestroyedOutsidePlay)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter(Vector3f(0, 0, 0), true);
    ParticleAnimator& animator = Get<ParticleAnimator>(*emitter.GetGameObject());
    animator.SetAutodestruct(true);
    emitter.SetEnergy(0.01f, 0.01f);
    // Two frames in play let the animator see particles, since a system that never had any would
    // not show that play is what holds the destruction back.
    StepFrames(2);
    emitter.SetEmit(false);
    SetWorldPlaying(false);
    const int gameObjectID = emitter.GetGameObject()->GetInstanceID();
    // The particles run out in these frames, which would destroy the object in play.
    StepFrames(3);
    RunDelayedCalls();
    EXPECT_TRUE(Alive(gameObjectID));
    // The chance to be destroyed is held back, not lost: one more frame in play is enough. This
    // also puts the shared flag back for later tests.
    SetWorldPlaying(true);
    StepFrames(1);
    RunDelayedCalls();
    EXPECT_FALSE(Alive(gameObjectID));
}
