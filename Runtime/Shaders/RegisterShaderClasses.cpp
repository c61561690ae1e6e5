/*
 * Binds two asset classes and stores four function pointers in the player's rendering hooks;
 * installing the hooks runs no shader code by itself.
 */
#include "Runtime/Shaders/RegisterShaderClasses.h"

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Misc/PlayerSeams.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"

namespace
{
void InitializeShaders()
{
    ShaderKit::InitShaderKit();
    ShaderKit::InstallTextureStageServices();
}

// The result is dropped on purpose: the call creates the default asset and remembers its instance
// ID for later callers.
void InitializeDefaultShaders()
{
    Shader::GetDefault();
}
} // namespace

void RegisterShaderClasses()
{
    RegisterClassImplementation<Shader>();
    RegisterClassImplementation<Kestrom::Material>();
}

void InstallShaderPlayerHooks()
{
    PlayerSeams::Rendering& rendering = GetPlayerSeams().rendering;
    rendering.initializeShaders = &InitializeShaders;
    rendering.initializeDefaultShaders = &InitializeDefaultShaders;
    rendering.cleanupShaders = &Shader::StaticCleanup;
    rendering.releaseMaterialPropertySheets = &Kestrom::Material::ClearAllProperties;
}
