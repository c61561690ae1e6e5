#pragma once
// What the MeshFilter internal calls need of the mesh subsystem, which
// scripting does not link: the program installs the call as it starts.
// Until then scripts reach no mesh filter (the null-object exception).

class Object;

// Gives the filter (a MeshFilter) the mesh of that instance ID, 0 for none.
typedef void (*SetMeshFilterMeshFunction)(Object& filter, int meshInstanceID);

// Null removes it.
void SetScriptMeshFilterCall(SetMeshFilterMeshFunction setMesh);
