// Applying a material's pass on a warm device cache (Mesa's llvmpipe,
// 64x64 pbuffer; run with EGL_PLATFORM=surfaceless): Material::SetPass of
// an unlit two-stage pass against the same device calls made directly with
// the values already resolved (the texture stages still set up by the
// device's stage walk), and against plain device state calls: the same
// states, each stage's texture bound and its combiners applied unit by unit
// with everything resolved beforehand. The differences are what the
// material, the shader asset and the pass, and then the stage walk, add to
// every draw.
// Also the parse of a chain of shader assets each falling back to the one
// before, per shader at 1x and 10x the length: a fallback is linked, not
// copied, so the cost per shader does not grow with the chain.

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureCombiners.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Graphics/RegisterGfxClasses.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/RegisterPersistClasses.h"
#include "Runtime/Serialize/ScriptMapper.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Tests/Runtime/Serialize/SerializeTestUtility.h"
#include "Tests/Smoke/HeadlessGLContext.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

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

    ShaderKit::Pass& GetPass() { return *m_Shader->GetShaderKitShader()->GetSubShader(0).GetPass(0); }

    // The pass's fixed-function states, its values resolved beforehand.
    void ApplyResolvedStates()
    {
        const ShaderKit::ShaderState& shaderState = GetPass().GetState();
        const ColorRGBAf color(1.0f, 0.5f, 0.25f, 1.0f);
        m_Device->DisableFog();
        m_Device->SetLighting(false, false, kColorMatDisabled);
        m_Device->SetColor(color);
        m_Device->SetBlendState(shaderState.blendState, 0.0f);
        m_Device->SetDepthState(shaderState.depthState);
        m_Device->SetRasterState(shaderState.rasterState);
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
    ShaderKit::Pass& pass = bench.GetPass();
    const ShaderKit::PropertySheet* sheet = &bench.m_Material->GetProperties();
    for (auto _ : state)
    {
        bench.ApplyResolvedStates();
        device.SetTextureStages(pass.GetCombiners(), sheet);
        benchmark::DoNotOptimize(&pass.GetChannels());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectDeviceCalls);

// The plain baseline: the state setters, then per stage a texture bind, its
// constant colour and its combiners, with handles and values resolved once.
void BM_PlainDeviceStateCalls(benchmark::State& state)
{
    MaterialBench bench;
    if (!bench.Start(state))
        return;
    GfxDevice& device = *bench.m_Device;
    ShaderKit::Pass& pass = bench.GetPass();
    const ShaderKit::PropertySheet& sheet = bench.m_Material->GetProperties();
    const std::vector<ShaderKit::TextureStage>& stages = pass.GetTextureStages();
    std::vector<int> handles;
    for (const ShaderKit::TextureStage& stage : stages)
    {
        const ShaderKit::TexEnv* env = sheet.FindTexEnv(FastPropertyName(stage.textureProperty));
        handles.push_back(env != nullptr ? env->GetTextureHandle() : 0);
    }
    const float constant[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    for (auto _ : state)
    {
        bench.ApplyResolvedStates();
        for (size_t unit = 0; unit < stages.size(); ++unit)
        {
            device.BindTexture(int(unit), handles[unit], kTexDim2D);
            if (stages[unit].hasConstantColor)
                g_GL->TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
            device.ApplyCombiner(int(unit), stages[unit].colorCombiner, stages[unit].alphaCombiner);
        }
        device.ActivateTextureUnit(0);
        benchmark::DoNotOptimize(&pass.GetChannels());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainDeviceStateCalls);

// Shader assets "S0".."S<n-1>", each falling back to the one before, listed
// in a script mapper and waiting for their parse as a load leaves them.
std::vector<Shader*> MakeUnparsedFallbackChain(ScriptMapper& mapper, int length)
{
    std::vector<Shader*> shaders;
    std::vector<std::pair<ShaderReference, std::string>> names;
    for (int i = 0; i < length; ++i)
    {
        const std::string name = "S" + std::to_string(i);
        const std::string fallback = i > 0 ? " Fallback \"S" + std::to_string(i - 1) + "\"" : "";
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, nullptr, CreateNormal));
        shader->SetScriptTextUnchecked("Shader \"" + name + "\" { SubShader { Pass { Color (1,0,0,1) } }" + fallback +
                                       " }");
        shader->AwakeFromLoadThreaded();
        shaders.push_back(shader);
        names.emplace_back(ShaderReference(shader->GetInstanceID()), name);
    }
    std::vector<UInt8> bytes = WriteToBytes(names);
    ReadObjectFromVector(mapper, bytes);
    return shaders;
}

// Each shader parsed in the order a load wakes them, after its fallback.
void BM_ParseFallbackChain(benchmark::State& state)
{
    MaterialBench bench;
    if (!bench.Start(state))
        return;
    ScriptMapper* mapper = static_cast<ScriptMapper*>(Object::Produce(ClassID(ScriptMapper), 0, nullptr, CreateNormal));
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    const int length = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<Shader*> chain = MakeUnparsedFallbackChain(*mapper, length);
        state.ResumeTiming();
        for (Shader* shader : chain)
            benchmark::DoNotOptimize(shader->GetShaderKitShader());
        state.PauseTiming();
        for (Shader* shader : chain)
            DestroySingleObject(shader);
        state.ResumeTiming();
    }
    SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
    DestroySingleObject(mapper);
    state.SetItemsProcessed(state.iterations() * length);
}
BENCHMARK(BM_ParseFallbackChain)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);
} // namespace
