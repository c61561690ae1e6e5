// Steady frames allocate nothing: once a particle system and a trail have
// reached their working sizes, emitting, animating, sorting, building quads
// and recording trail points touch no allocator. This program counts every
// operator new.

#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Common/CountingAllocator.h"
#include "Tests/Runtime/Filters/Particles/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

TEST_F(ParticleTest, SteadyFramesAllocateNothing)
{
    GameObject& system =
        MakeObject("Particles", {"EllipsoidParticleEmitter", "ParticleAnimator", "ParticleRenderer"});
    EllipsoidParticleEmitter& emitter = Get<EllipsoidParticleEmitter>(system);
    ParticleRenderer& renderer = Get<ParticleRenderer>(system);
    // A life of 1 second is 30 steps of the clock, and the trail keeps its points equally long.
    emitter.SetEnergy(1.0f, 1.0f);
    emitter.SetRandomVelocity(Vector3f(1, 1, 1));
    emitter.SetRandomRotation(true);
    renderer.SetStretchMode(kParticleSortedBillboard);
    GameObject& mover = MakeObject("Mover", {"TrailRenderer"});
    Get<TrailRenderer>(mover).SetTime(1.0f);

    ParticleQuadSetup setup;
    setup.particleToCamera.SetTranslate(Vector3f(0, 0, -10));
    setup.cameraVelocity = Vector3f(0, 0, 0);
    setup.flatRight = Vector3f(1, 0, 0);
    setup.flatUp = Vector3f(0, 0, 1);
    // Room for 200 particles. BuildQuads is given no capacity, so the live count must stay within
    // that.
    std::vector<ParticleVertex> vertices(4 * 200);
    // Moves the object about 0.2 units along a unit circle, so the trail has a new position to
    // record every frame.
    auto frame = [&](int index) {
        Get<Transform>(mover).SetPosition(Vector3f(std::cos(float(index) * 0.2f), std::sin(float(index) * 0.2f), 0));
        StepFrames(1);
        Renderer::UpdateAllRenderers();
        ParticleArray& particles = emitter.GetParticles();
        ParticleRenderer::SortParticlesBackToFront(particles, setup.particleToCamera);
        renderer.BuildQuads(particles.data(), particles.size(), setup, vertices.data());
    };
    // 120 frames are four lifetimes, long enough for the arrays to reach their working sizes
    // before counting starts.
    for (int i = 0; i < 120; ++i)
        frame(i);
    const long before = GetCountedAllocations();
    // Another 100 frames cover more than three lifetimes, so particles are born and die while the
    // allocations are counted.
    for (int i = 120; i < 220; ++i)
        frame(i);
    EXPECT_EQ(before, GetCountedAllocations());
    // An idle system would allocate nothing either. These two checks show that particles and trail
    // points were really there.
    EXPECT_GT(emitter.GetParticles().size(), 40u);
    EXPECT_GT(Get<TrailRenderer>(mover).GetPoints().size(), 20u);
}
