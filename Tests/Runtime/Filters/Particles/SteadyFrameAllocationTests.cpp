// Steady frames allocate nothing: once a particle system and a trail have
// reached their working sizes, emitting, animating, sorting, building quads
// and recording trail points touch no allocator. This program counts every
// operator new.

#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Runtime/Filters/Particles/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<long> s_Allocations{0};
}

// Every form is replaced, so no block crosses between the library's
// allocator and these (the sorts' temporary buffers use the nothrow form).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    s_Allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size != 0 ? size : 1);
}
void* operator new(std::size_t size)
{
    if (void* memory = operator new(size, std::nothrow))
        return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return operator new(size, std::nothrow);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    s_Allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t align = static_cast<std::size_t>(alignment);
    if (void* memory = std::aligned_alloc(align, (size + align - 1) / align * align))
        return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return operator new(size, alignment);
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}

TEST_F(ParticleTest, SteadyFramesAllocateNothing)
{
    GameObject& system =
        MakeObject("Particles", {"EllipsoidParticleEmitter", "ParticleAnimator", "ParticleRenderer"});
    EllipsoidParticleEmitter& emitter = Get<EllipsoidParticleEmitter>(system);
    ParticleRenderer& renderer = Get<ParticleRenderer>(system);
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
    std::vector<ParticleVertex> vertices(4 * 200);
    auto frame = [&](int index) {
        Get<Transform>(mover).SetPosition(Vector3f(std::cos(float(index) * 0.2f), std::sin(float(index) * 0.2f), 0));
        StepFrames(1);
        Renderer::UpdateAllRenderers();
        ParticleArray& particles = emitter.GetParticles();
        ParticleRenderer::SortParticlesBackToFront(particles, setup.particleToCamera);
        renderer.BuildQuads(particles.data(), particles.size(), setup, vertices.data());
    };
    for (int i = 0; i < 120; ++i)
        frame(i);
    const long before = s_Allocations.load();
    for (int i = 120; i < 220; ++i)
        frame(i);
    EXPECT_EQ(before, s_Allocations.load());
    EXPECT_GT(emitter.GetParticles().size(), 40u);
    EXPECT_GT(Get<TrailRenderer>(mover).GetPoints().size(), 20u);
}
