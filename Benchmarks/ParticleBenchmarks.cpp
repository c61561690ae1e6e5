// Particles, each against a baseline in the same run:
// - one frame of a steady 10,000-particle system (emission, the animator's
//   ageing and motion, the camera-facing quads) against a plain loop doing
//   the same arithmetic on the same records;
// - building the quads of 10,000 particles against memcpy of the bytes they fill;
// - 10,000 particles crossing a floor in one frame through the world collider
//   against 10,000 closest-hit rayTests on a raw Bullet world with the same box;
// - a frame of a moving trail that holds the most points a trail keeps
//   against one that holds a tenth of them.

#include "PlatformDependent/iPhonePlayer/RegisterShellClasses.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/RegisterCameraClasses.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RegisterPhysicsClasses.h"
#include "Runtime/Filters/Mesh/RegisterMeshClasses.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Particles/RegisterParticleClasses.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cstring>
#include <vector>

namespace
{
// Times the engine's particle, collision and trail code on real game objects, next to plain loops
// that do comparable work. The engine is started once, by the first benchmark that needs it, and
// the game clock is shared state: a fixed clock is the normal one, and the trail benchmark swaps
// in its own and puts the fixed one back. The frame and quad benchmarks all begin from the same
// warmed-up SteadySystem, and the two collision benchmarks take their positions from FallingStart,
// so each pair handles matching data.
const int kParticles = 10000;
// The step used throughout: the clocks report it, and the emitter and the collider are passed it
// directly.
const float kFrame = 1.0f / 30.0f;

// Time and frame number stand still while the delta stays one frame, so code that reads the clock
// sees the same values however many iterations run.
class FixedClock : public GameClock
{
public:
    double GetCurTime() const override { return 0.0; }
    int GetFrameCount() const override { return 0; }
    float GetDeltaTime() const override { return kFrame; }
};
// Static because SetGameClock is given its address, which must outlive every benchmark.
FixedClock s_Clock;

// Registers T directly from its own static class data: its ID, its base class's ID, its name, its
// size and the function that makes one.
template <class T>
void RegisterUnlistedNow()
{
    Object::RegisterClass(T::GetClassIDStatic(), T::Super::GetClassIDStatic(), T::GetClassStringStatic(), sizeof(T),
                          &ProduceObject<T>, false);
}

// Safe to call from each benchmark, as only the first call does the work. The class registrations
// come before InitializeEngine, and the clock is installed at the end.
void EnsureEngineStarted()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    RegisterShellClasses();
    RegisterPhysicsClasses();
    RegisterCameraClasses();
    RegisterMeshClasses();
    RegisterParticleClasses();
    // WorldParticleCollider has no Register function called for it here, so its registration is
    // handed over as a callback, also ahead of InitializeEngine.
    RegisterClassCallbacks(ClassID(WorldParticleCollider), &RegisterUnlistedNow<WorldParticleCollider>, nullptr,
                           nullptr);
    InitializeEngine();
    InitializeAllClasses();
    InitializeMessageHandlers();
    SetGameClock(&s_Clock);
}

// A steady system: 10,000 per second living one second.
struct SteadySystem
{
    SteadySystem()
    {
        EnsureEngineStarted();
        gameObject = CreateGameObject("Particles", "Transform", "EllipsoidParticleEmitter", "ParticleAnimator",
                                      "ParticleRenderer", nullptr);
        emitter = gameObject->QueryComponent<EllipsoidParticleEmitter>();
        renderer = gameObject->QueryComponent<ParticleRenderer>();
        // Equal minimum and maximum fix the rate. 10,000 a second with a life of one second
        // settles at about 10,000 live particles, some 333 born and 333 dying each frame.
        emitter->SetEmission(float(kParticles), float(kParticles));
        emitter->SetEnergy(1.0f, 1.0f);
        emitter->SetRandomVelocity(Vector3f(1, 1, 1));
        ParticleAnimator* animator = gameObject->QueryComponent<ParticleAnimator>();
        animator->SetForce(Vector3f(0, -9.81f, 0));
        animator->SetDamping(0.9f);
        // 40 steps of 1/30 s make 1.33 s, longer than one particle's life, so the count has
        // levelled off before timing starts.
        for (int i = 0; i < 40; ++i)
            emitter->UpdateEmitter(kFrame);
        setup.particleToCamera.SetTranslate(Vector3f(0, 0, -20));
        setup.cameraVelocity = Vector3f(0, 0, 0);
        setup.flatRight = Vector3f(1, 0, 0);
        setup.flatUp = Vector3f(0, 0, 1);
        // Four vertices a particle would need 40,000. Twice that leaves room for the live count to
        // drift above kParticles, as the buffer is never resized later.
        vertices.resize(size_t(kParticles) * 8);
    }
    ~SteadySystem() { DestroyObjectHighLevel(gameObject); }

    GameObject* gameObject;
    EllipsoidParticleEmitter* emitter;
    ParticleRenderer* renderer;
    ParticleQuadSetup setup;
    std::vector<ParticleVertex> vertices;
};

void BM_ParticleSystemFrame(benchmark::State& state)
{
    SteadySystem system;
    for (auto _ : state)
    {
        system.emitter->UpdateEmitter(kFrame);
        // Read anew each iteration, since the update just before may have changed the count.
        const ParticleArray& particles = system.emitter->GetParticles();
        system.renderer->BuildQuads(particles.data(), particles.size(), system.setup, system.vertices.data());
        benchmark::DoNotOptimize(system.vertices.data());
    }
    state.counters["particles"] = double(system.emitter->GetParticles().size());
    // Uses the count at the end for all iterations, which holds only because the system is steady.
    state.SetItemsProcessed(state.iterations() * int64_t(system.emitter->GetParticles().size()));
}
BENCHMARK(BM_ParticleSystemFrame)->Unit(benchmark::kMicrosecond);

// The same records aged, moved, coloured and turned into unrotated
// billboards by a plain loop: no random draws, no deaths, no bounds.
void BM_PlainParticleLoop(benchmark::State& state)
{
    SteadySystem system;
    // A copy, so the loop ages its own records and their number stays fixed.
    std::vector<Particle> particles(system.emitter->GetParticles().begin(), system.emitter->GetParticles().end());
    // Already scaled to one frame: -9.81 / 30 = -0.327 added to the vertical velocity each pass.
    const Vector3f force(0, -9.81f * kFrame, 0);
    // The damping is per second, so one frame takes its 30th root, about 0.9965. Thirty frames
    // multiply back to 0.9.
    const float damp = std::pow(0.9f, kFrame);
    for (auto _ : state)
    {
        ParticleVertex* out = system.vertices.data();
        for (Particle& p : particles)
        {
            p.energy -= kFrame;
            // Velocity changes before position, so the move uses this frame's new velocity.
            p.velocity = p.velocity * damp + force;
            p.position += p.velocity * kFrame;
            // Particles never die here, so energy falls below zero as the loop goes on. The mask
            // keeps alpha within a byte: energy 0.5 gives 127, and -0.5 gives -127 & 255 = 129.
            p.color.a = uint8_t(int(p.energy * 255.0f) & 255);
            // The corners are offset after the move into camera space, along its x and y axes,
            // which is what makes the quad face the camera.
            const Vector3f c = system.setup.particleToCamera.MultiplyPoint3(p.position);
            const float h = 0.5f * p.size;
            const Vector3f corners[4] = {Vector3f(c.x - h, c.y + h, c.z), Vector3f(c.x + h, c.y + h, c.z),
                                         Vector3f(c.x + h, c.y - h, c.z), Vector3f(c.x - h, c.y - h, c.z)};
            for (int k = 0; k < 4; ++k)
            {
                out[k].position = corners[k];
                out[k].normal = Vector3f(0, 0, 1);
                out[k].color = p.color;
                out[k].u = float(k & 1);
                out[k].v = float(k >> 1);
            }
            out += 4;
        }
        benchmark::DoNotOptimize(system.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(particles.size()));
}
BENCHMARK(BM_PlainParticleLoop)->Unit(benchmark::kMicrosecond);

void BM_BuildQuads(benchmark::State& state)
{
    SteadySystem system;
    // The emitter isn't updated in this benchmark, so the reference and the count stay good and
    // each iteration builds the same quads.
    const ParticleArray& particles = system.emitter->GetParticles();
    for (auto _ : state)
    {
        system.renderer->BuildQuads(particles.data(), particles.size(), system.setup, system.vertices.data());
        benchmark::DoNotOptimize(system.vertices.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(particles.size() * 4 * sizeof(ParticleVertex)));
}
BENCHMARK(BM_BuildQuads)->Unit(benchmark::kMicrosecond);

void BM_MemcpyQuadBytes(benchmark::State& state)
{
    SteadySystem system;
    // The same size as BM_BuildQuads reports, four vertices a particle, so the two rates compare
    // directly.
    const size_t bytes = system.emitter->GetParticles().size() * 4 * sizeof(ParticleVertex);
    std::vector<unsigned char> source(bytes, 1);
    for (auto _ : state)
    {
        std::memcpy(system.vertices.data(), source.data(), bytes);
        benchmark::DoNotOptimize(system.vertices.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_MemcpyQuadBytes)->Unit(benchmark::kMicrosecond);

// ---- Collisions ----------------------------------------------------------------------------------

// Particle i above the floor's top face (y = 0), falling through it this frame.
Vector3f FallingStart(int i)
{
    // A 100 x 100 grid half a unit apart: i = 0 lies at (-25, -25) and i = 9999 at (24.5, 24.5).
    // The height is where the frame ends: at -3 units a second a particle covers 0.1 in 1/30 s, so
    // it came from 0.05, above the face.
    return Vector3f(float(i % 100) * 0.5f - 25.0f, -0.05f, float(i / 100) * 0.5f - 25.0f);
}

void BM_WorldCollider(benchmark::State& state)
{
    EnsureEngineStarted();
    // The library may call this function several times while it settles on an iteration count, so
    // each call starts from fresh physics state.
    PhysicsManager::CleanupClass();
    PhysicsManager::InitializeClass();
    PhysicsManager* manager =
        static_cast<PhysicsManager*>(Object::Produce(ClassID(PhysicsManager), 0, nullptr, CreateNormal));
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
    manager->Reset();
    manager->AwakeFromLoad(kAwakeFromCreate);
    GameObject* floor = CreateGameObject("Floor", "Transform", "BoxCollider", nullptr);
    // A box 1 high centred at -0.5 has its top at y = 0, and its 100 x 100 extent reaches well
    // past the grid of particles.
    floor->QueryComponent<Transform>()->SetPosition(Vector3f(0, -0.5f, 0));
    floor->QueryComponent<BoxCollider>()->SetSize(Vector3f(100, 1, 100));
    GameObject* system = CreateGameObject("Particles", "Transform", "EllipsoidParticleEmitter",
                                          "WorldParticleCollider", nullptr);
    EllipsoidParticleEmitter* emitter = system->QueryComponent<EllipsoidParticleEmitter>();
    WorldParticleCollider* collider = system->QueryComponent<WorldParticleCollider>();
    // Automatic emission is off, so the particles come from the single Emit call below. The reset
    // loop indexes kParticles of them.
    emitter->SetEmit(false);
    emitter->Emit(kParticles);
    manager->SimulateZeroStep();
    ParticleArray& particles = emitter->GetParticles();
    ParticleInfo info;
    for (auto _ : state)
    {
        // The collider gets the particle array to work on, so each iteration must put every
        // particle back to the same fall. The pause keeps that out of the measured time.
        state.PauseTiming();
        for (int i = 0; i < kParticles; ++i)
        {
            particles[size_t(i)].position = FallingStart(i);
            particles[size_t(i)].velocity = Vector3f(0, -3, 0);
            particles[size_t(i)].size = 0.01f;
            particles[size_t(i)].energy = 10.0f;
        }
        state.ResumeTiming();
        collider->UpdateCollider(particles, info, kFrame);
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
    // The game objects go before the manager, and the context lets go of the manager before it is
    // destroyed.
    DestroyObjectHighLevel(system);
    DestroyObjectHighLevel(floor);
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
    DestroySingleObject(manager);
}
BENCHMARK(BM_WorldCollider)->Unit(benchmark::kMillisecond);

void BM_RawBulletRayTests(benchmark::State& state)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    // Bullet takes half extents, so this is the same 100 x 1 x 100 floor as in BM_WorldCollider.
    btBoxShape box(btVector3(50, 0.5f, 50));
    btCollisionObject floor;
    floor.setCollisionShape(&box);
    floor.getWorldTransform().setOrigin(btVector3(0, -0.5f, 0));
    world.addCollisionObject(&floor);
    world.updateAabbs();
    for (auto _ : state)
    {
        for (int i = 0; i < kParticles; ++i)
        {
            // Adding 0.1 undoes one frame's fall, so the ray starts at y = 0.05.
            const Vector3f start = FallingStart(i) + Vector3f(0, 0.1f, 0);
            const btVector3 from(start.x, start.y, start.z);
            // 0.105 is the 0.1 travelled in a frame plus 0.005, half of the 0.01 particle size
            // used in BM_WorldCollider. The ray ends at -0.055, below the top face.
            const btVector3 to = from + btVector3(0, -0.105f, 0);
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            world.rayTest(from, to, callback);
            benchmark::DoNotOptimize(callback.hasHit());
        }
    }
    // The floor is declared after the world and so is destroyed first. It must leave the world
    // before that, or the world's destructor would reach a dead object.
    world.removeCollisionObject(&floor);
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_RawBulletRayTests)->Unit(benchmark::kMillisecond);

// The trail rows' clock, stepped a frame at a time.
class SteppingClock : public GameClock
{
public:
    double GetCurTime() const override { return now; }
    int GetFrameCount() const override { return frame; }
    float GetDeltaTime() const override { return kFrame; }
    // Frame number and time move together, so each step looks like one ordinary frame to code that
    // reads either.
    void Step()
    {
        ++frame;
        now += double(kFrame);
    }

    double now = 0.0;
    int frame = 0;
};

// A trail that gains a point every frame and holds "points" of them in its
// steady state: 6,000, its oldest expiring each frame, or the bound
// (60,001), its oldest leaving past the bound. A frame costs the same at
// both, per frame within 2x.
void BM_TrailFrameAtLength(benchmark::State& state)
{
    const size_t points = size_t(state.range(0));
    EnsureEngineStarted();
    SteppingClock clock;
    SetGameClock(&clock);
    GameObject* gameObject = CreateGameObject("Trail", "Transform", "TrailRenderer", nullptr);
    Transform& transform = *gameObject->QueryComponent<Transform>();
    TrailRenderer& trail = *gameObject->QueryComponent<TrailRenderer>();
    // With no minimum distance, any movement is enough to add a point.
    trail.SetMinVertexDistance(0.0f);
    // For 6,000 points the life is 5,999.5 frames, about 199.98 s. The half frame keeps expiry
    // away from a frame boundary, where rounding could tip the count by one. At the bound the life
    // is close to the largest float, so age removes nothing and only the bound does.
    trail.SetTime(points >= TrailRenderer::kMaxPoints ? 3.0e38f : (float(points) - 0.5f) * kFrame);
    auto frame = [&] {
        clock.Step();
        // x changes every frame, even when it wraps from 999 to 0, so the trail always sees
        // movement.
        transform.SetPosition(Vector3f(float(clock.frame % 1000), 0, 0));
        trail.UpdateRenderer();
    };
    // Ten frames more than the target length, so points are already leaving the trail when timing
    // begins.
    for (size_t i = 0; i < points + 10; ++i)
        frame();
    for (auto _ : state)
        frame();
    state.counters["points"] = double(trail.GetPoints().size());
    DestroyObjectHighLevel(gameObject);
    // The local clock is about to go out of scope, so the shared one must be back in place before
    // returning.
    SetGameClock(&s_Clock);
}
BENCHMARK(BM_TrailFrameAtLength)->Arg(6000)->Arg(int(TrailRenderer::kMaxPoints))->Unit(benchmark::kMicrosecond);
} // namespace

