#include "Runtime/Filters/Mesh/RegisterMeshClasses.h"

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Filters/Mesh/LodMesh.h"

void RegisterMeshClasses()
{
    RegisterClassImplementation<Mesh>();
}
