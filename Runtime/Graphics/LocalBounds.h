#pragma once
// The local bounds of a game object's visible geometry: an enabled
// renderer's, else its mesh filter's mesh. Colliders size themselves from
// them when they are made. The cameras and meshes subsystems answer through
// the hook they install at start-up; without it there are no bounds.

#include "Runtime/Math/AABB.h"

namespace Kestrom
{
class GameObject;
}

typedef bool (*LocalBoundsFunction)(Kestrom::GameObject& gameObject, AABB& outBounds);

// Null uninstalls. Main thread only.
void SetLocalBoundsFunction(LocalBoundsFunction function);
// False, with a zero box, when nothing answers.
bool GetLocalBoundsFromRendererOrMesh(Kestrom::GameObject& gameObject, AABB& outBounds);
