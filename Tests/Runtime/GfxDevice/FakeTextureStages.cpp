/*
 * Lets a device run its texture-stage code on plain TextureStage records instead of the shader
 * system. The constructor installs lambdas that look up stages[index] and hand back its fields, or
 * bind its texture with an identity transform. They capture no instance, which is why the
 * render-loop flag is static.
 */
#include "Tests/Runtime/GfxDevice/FakeTextureStages.h"

bool FakeTextureStageServices::insideRenderLoop = false;

FakeTextureStageServices::FakeTextureStageServices()
{
    // The static outlives each instance, so a value left by an earlier test is cleared here.
    insideRenderLoop = false;
    TextureStageServices services;
    services.getStageWords = [](const ShaderKit::TextureStage* stages, int index)
    {
        TextureStageWords words;
        words.colorCombiner = stages[index].colorCombiner;
        words.alphaCombiner = stages[index].alphaCombiner;
        words.hasConstantColor = stages[index].hasConstantColor;
        return words;
    };
    services.isStageSupported = [](const ShaderKit::TextureStage* stages, int index,
                                   const ShaderKit::PropertySheet*) { return stages[index].supported; };
    services.applyStageTexture = [](GfxDevice& device, int unit, const ShaderKit::TextureStage* stages,
                                    int index, const ShaderKit::PropertySheet*)
    {
        device.BindTexture(unit, stages[index].texture, 2);
        device.SetTextureTransform(unit, 2, kTexGenNone, true, Matrix4x4f::identity);
        device.SetTextureBias(unit, 0.0f);
    };
    services.getConstantColor = [](const ShaderKit::TextureStage* stages, int index,
                                   const ShaderKit::PropertySheet*, float outColor[4])
    {
        for (int i = 0; i < 4; ++i)
            outColor[i] = stages[index].constantColor[i];
    };
    // Read at call time, so a test can flip the flag after installation.
    services.isInsideRenderLoop = [] { return insideRenderLoop; };
    SetTextureStageServices(services);
}

FakeTextureStageServices::~FakeTextureStageServices()
{
    // Puts back default-constructed services, not the ones installed before.
    SetTextureStageServices(TextureStageServices());
}
