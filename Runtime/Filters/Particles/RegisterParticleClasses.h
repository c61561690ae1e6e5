#pragma once
// Binds the particle classes to their class IDs: ParticleEmitter 88
// (abstract), EllipsoidParticleEmitter 15, ParticleAnimator 12,
// ParticleRenderer 26 and TrailRenderer 96. MeshParticleEmitter (87),
// WorldParticleCollider (76) and LineRenderer (120) are built but stay off
// the class list. Their class set-up fills the player loop's particle step,
// the random seeding of level loads and the colliders' bounds hook.
// Before the class registry is built.
void RegisterParticleClasses();
