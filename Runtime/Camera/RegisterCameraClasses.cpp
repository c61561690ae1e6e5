#include "Runtime/Camera/RegisterCameraClasses.h"

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"

void RegisterCameraClasses()
{
    RegisterClassImplementation<Renderer>(&Renderer::InitializeClass, &Renderer::CleanupClass);
    RegisterClassImplementation<Kestrom::Scene>();
}
