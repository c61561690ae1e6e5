/*
 * Registers the particle classes and, through the set-up function of ParticleEmitter, installs the
 * player loop hook and the callback that reseeds the four generators.
 */
#include "Runtime/Filters/Particles/RegisterParticleClasses.h"

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Misc/PlayerSeams.h"

namespace
{
// Sets each generator to exactly the seed given, without adding the start-up seed. The parameters
// are four plain unsigned values, so a swapped order would compile unnoticed.
void SeedParticleRandoms(unsigned animator, unsigned ellipsoid, unsigned mesh, unsigned emitter)
{
    GetAnimatorRandom().SetSeed(animator);
    GetEllipsoidEmitterRandom().SetSeed(ellipsoid);
    GetMeshEmitterRandom().SetSeed(mesh);
    GetEmissionRandom().SetSeed(emitter);
}

void InitializeParticleEmitterClass()
{
    ParticleEmitter::InstallPlayerLoopHook();
    GetPlayerSeams().rendering.seedParticleRandoms = &SeedParticleRandoms;
}
} // namespace

void RegisterParticleClasses()
{
    RegisterClassImplementation<ParticleEmitter>(&InitializeParticleEmitterClass);
    RegisterClassImplementation<EllipsoidParticleEmitter>();
    RegisterClassImplementation<ParticleAnimator>();
    // No set-up, only a clean-up: the sort keys shared by the renderers are released there.
    RegisterClassImplementation<ParticleRenderer>(nullptr, &ParticleRenderer::FreeSortScratch);
    RegisterClassImplementation<TrailRenderer>(&TrailRenderer::InitializeClass);
}
