#pragma once
// Binds the classes of the mesh subsystem to their class IDs (Mesh 43,
// MeshFilter 33, MeshRenderer 23).
// Before the class registry is built.
void RegisterMeshClasses();
