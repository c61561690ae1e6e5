/*
 * Registers four mesh classes and hands over an InitializeClass function for three of them;
 * SkinnedMeshRenderer alone also passes a CleanupClass, and Mesh passes neither.
 */
#include "Runtime/Filters/Mesh/RegisterMeshClasses.h"

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"

void RegisterMeshClasses()
{
    RegisterClassImplementation<Mesh>();
    RegisterClassImplementation<MeshFilter>(&MeshFilter::InitializeClass);
    RegisterClassImplementation<MeshRenderer>(&MeshRenderer::InitializeClass);
    RegisterClassImplementation<SkinnedMeshRenderer>(&SkinnedMeshRenderer::InitializeClass,
                                                     &SkinnedMeshRenderer::CleanupClass);
}
