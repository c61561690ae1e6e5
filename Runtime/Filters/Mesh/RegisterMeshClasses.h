#pragma once
// Binds the classes of the mesh subsystem to their class IDs (Mesh 43,
// MeshFilter 33, MeshRenderer 23).
// Before the class registry is built.
void RegisterMeshClasses();

class Object;
// MeshFilter.mesh from scripts: gives the filter (a MeshFilter) the mesh of
// that instance ID, 0 for none. The player installs it for the scripts.
void SetScriptedMeshFilterMesh(Object& filter, int meshInstanceID);
