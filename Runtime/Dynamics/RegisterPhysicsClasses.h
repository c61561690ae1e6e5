#pragma once
// Binds the physics integration's classes to their class IDs: the physics
// manager (with the start-up and teardown of the kit), rigid bodies, physic
// materials and the registered colliders. The raycast collider is built but
// left out: nothing creates one. Before the class registry is built.
void RegisterPhysicsClasses();
