#include "Runtime/Camera/RegisterCameraClasses.h"

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Misc/PlayerSeams.h"
#include "Runtime/Shaders/ShaderPass.h"

void RegisterCameraClasses()
{
    RegisterClassImplementation<Renderer>(&Renderer::InitializeClass, &Renderer::CleanupClass);
    RegisterClassImplementation<Kestrom::Scene>();
    RegisterClassImplementation<Light>(&Light::InitializeClass);
    RegisterClassImplementation<RenderSettings>(&RenderSettings::InitializeClass);
    RegisterClassImplementation<LightmapSettings>();
    // The texture stages ask the render loop whether it is drawing a run.
    ShaderKit::SetRenderLoopQuery(&IsInsideRenderLoop);
    GetPlayerSeams().rendering.mergeLightmaps = &MergeAdditiveLightmaps;
}
