#pragma once
// Hooks of the GameObject internal calls that other subsystems fill: the
// primitive factory (unset: CreatePrimitive answers null) and the animation
// sampler (unset: SampleAnimation does nothing once its arguments are checked).

class Object;
namespace Kestrom
{
class GameObject;
}

// A new game object of primitive type 0 (sphere) to 4 (plane), or null.
typedef Kestrom::GameObject* CreatePrimitiveFunction(int type);
void SetCreatePrimitiveFunction(CreatePrimitiveFunction* function);

// Poses the game object's hierarchy as the clip has it at time, in the clip's own wrap mode.
typedef void SampleAnimationFunction(Kestrom::GameObject& gameObject, Object& clip, float time);
void SetSampleAnimationFunction(SampleAnimationFunction* function);
