#pragma once
// Binds the classes of the mesh subsystem to their class IDs (Mesh, 43).
// Before the class registry is built.
void RegisterMeshClasses();
