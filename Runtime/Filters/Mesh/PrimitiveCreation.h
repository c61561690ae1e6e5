#pragma once
// Ready-to-use primitives: a game object with a builtin mesh in its
// MeshFilter, a collider fitted to that mesh and a MeshRenderer drawing it
// with the default material. Main thread only.

namespace Kestrom
{
class GameObject;
}

enum PrimitiveType
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
};

// Null for a type outside 0 to 4. A builtin mesh or material that cannot be
// loaded is logged by the lookup and left out; the object is still made.
Kestrom::GameObject* CreatePrimitive(int type);
