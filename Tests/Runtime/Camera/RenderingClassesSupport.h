#pragma once
// The classes a drawn scene is made of (textures, shaders and materials,
// cameras, meshes), registered the way the player does before its engine
// start. Programs that use it link the gfx, shaders, camera and mesh
// libraries already.

#include "Runtime/Camera/RegisterCameraClasses.h"
#include "Runtime/Filters/Mesh/RegisterMeshClasses.h"
#include "Runtime/Graphics/RegisterGfxClasses.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"

inline void RegisterRenderingClasses()
{
    RegisterGfxClasses();
    RegisterShaderClasses();
    RegisterCameraClasses();
    RegisterMeshClasses();
}
