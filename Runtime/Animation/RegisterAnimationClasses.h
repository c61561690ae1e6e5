#pragma once
// Binds the classes of the animation subsystem to their class IDs
// (AnimationClip, 74). Before the class registry is built.
void RegisterAnimationClasses();
