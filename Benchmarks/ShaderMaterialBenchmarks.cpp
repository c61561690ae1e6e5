// Applying a material's pass on a warm device cache (Mesa's llvmpipe,
// 64x64 pbuffer; run with EGL_PLATFORM=surfaceless): Material::SetPass of
// an unlit two-stage pass against the same device calls made directly with
// the values already resolved. The difference is what the material, the
// shader asset and the pass add to every draw.

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureCombiners.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Graphics/RegisterGfxClasses.h"
#include "Runtime/Misc/RegisterPersistClasses.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Tests/Smoke/HeadlessGLContext.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
const char kTwoStageShader[] =
    "Shader \"Bench/TwoStages\" { Properties { _Color (\"Color\", Color) = (1,0.5,0.25,1) "
    "_MainTex (\"Base\", 2D) = \"white\" { } _Detail (\"Detail\", 2D) = \"gray\" { } } "
    "SubShader { Pass { Blend SrcAlpha OneMinusSrcAlpha ZWrite Off Cull Off Color [_Color] "
    "SetTexture [_MainTex] { combine texture * primary } "
    "SetTexture [_Detail] { constantColor [_Color] combine previous * texture double, previous * constant } } } }";

// A Mesa device with the shader classes, a shader and a material on it.
class MaterialBench
{
public:
    bool Start(benchmark::State& state)
    {
        static bool s_Registered = false;
        if (!s_Registered)
        {
            s_Registered = true;
            RegisterGameObjectClasses();
            RegisterPersistClasses();
            RegisterGfxClasses();
            RegisterShaderClasses();
            RegisterAllClasses();
            BuildClassRegistry();
        }
        if (!m_Context.Create(64, 64))
        {
            state.SkipWithError(("no headless GL context: " + m_Context.GetError()).c_str());
            return false;
        }
        m_PreviousGL = g_GL;
        g_GL = &GetSystemGLESFunctions();
        m_Device.reset(GfxDevice::Create());
        g_GfxDevice = m_Device.get();
        ShaderKit::InitShaderKit();
        ShaderKit::InstallTextureStageServices();
        InitializeBuiltinTextures();
        m_Shader = static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, nullptr, CreateNormal));
        if (!m_Shader->SetScriptText(kTwoStageShader))
        {
            state.SkipWithError("the benchmark's shader does not run here");
            return false;
        }
        m_Material = Material::CreateMaterialFromShader(m_Shader, 0);
        m_Material->SetPass(0); // warms the device's cache
        return true;
    }

    ~MaterialBench()
    {
        if (m_Material != nullptr)
            DestroySingleObject(m_Material);
        if (m_Shader != nullptr)
            DestroySingleObject(m_Shader);
        Shader::StaticCleanup();
        SetTextureStageServices(TextureStageServices());
        g_GfxDevice = nullptr;
        m_Device.reset();
        if (m_PreviousGL != nullptr)
            g_GL = m_PreviousGL;
    }

    HeadlessGLContext m_Context;
    GLESFunctions* m_PreviousGL = nullptr;
    std::unique_ptr<GfxDevice> m_Device;
    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
};

void BM_MaterialSetPass(benchmark::State& state)
{
    MaterialBench bench;
    if (!bench.Start(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.m_Material->SetPass(0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MaterialSetPass);

// The baseline: the calls SetPass ends in, with every value resolved beforehand.
void BM_DirectDeviceCalls(benchmark::State& state)
{
    MaterialBench bench;
    if (!bench.Start(state))
        return;
    GfxDevice& device = *bench.m_Device;
    ShaderKit::Pass& pass = *bench.m_Shader->GetShaderKitShader()->GetSubShader(0).GetPass(0);
    const ShaderKit::ShaderState& shaderState = pass.GetState();
    const ShaderKit::PropertySheet* sheet = &bench.m_Material->GetProperties();
    const ColorRGBAf color(1.0f, 0.5f, 0.25f, 1.0f);
    for (auto _ : state)
    {
        device.DisableFog();
        device.SetLighting(false, false, kColorMatDisabled);
        device.SetColor(color);
        device.SetBlendState(shaderState.blendState, 0.0f);
        device.SetDepthState(shaderState.depthState);
        device.SetRasterState(shaderState.rasterState);
        device.SetTextureStages(pass.GetCombiners(), sheet);
        benchmark::DoNotOptimize(&pass.GetChannels());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectDeviceCalls);
} // namespace
