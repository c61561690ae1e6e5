#include "Runtime/Camera/RegisterCameraClasses.h"

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Camera/Scene.h"

void RegisterCameraClasses()
{
    RegisterClassImplementation<Renderer>(&Renderer::InitializeClass, &Renderer::CleanupClass);
    RegisterClassImplementation<Kestrom::Scene>();
    RegisterClassImplementation<Light>(&Light::InitializeClass);
    RegisterClassImplementation<RenderSettings>(&RenderSettings::InitializeClass);
    RegisterClassImplementation<LightmapSettings>();
}
