// Fuzzing of shader assets past their text: each input is up to three shader
// texts (split at zero bytes). Each becomes a shader asset, parsed once,
// published in the script mapper under the name its text declares, and
// parsed again, so that "UsePass" and "Fallback" find one another (chains,
// cycles, a shader naming itself); then a material of each sets a texture,
// a colour and a float and applies every pass of its subshader on
// FuzzGLDevice's device, which reads what the passes hand the GL.
//
// Built like the other fuzz targets: ShaderAssetFuzzer (libFuzzer, clang
// only) and ShaderAssetFuzzReplay (KESTROM_FUZZ_REPLAY_MAIN), whose smoke run
// over the seeds and seeded mutations is a ctest test; see FuzzReplay.h.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/RegisterGfxClasses.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/RegisterPersistClasses.h"
#include "Runtime/Serialize/ScriptMapper.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Fuzz/FuzzGLDevice.h"
#include "Tests/Runtime/Serialize/SerializeTestUtility.h"

namespace
{
const size_t kMostShaders = 3;
const int kMostPasses = 8;

void StartShaderAssets()
{
    SetConsoleMuted(true);
    RegisterGameObjectClasses();
    RegisterPersistClasses();
    RegisterGfxClasses();
    RegisterShaderClasses();
    RegisterAllClasses();
    BuildClassRegistry();
    FuzzGLDevice::Get();
}

void EnsureShaderAssets()
{
    static const bool s_Started = (StartShaderAssets(), true);
    (void)s_Started;
}

template <class T>
T* Make()
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, nullptr, CreateNormal));
}

std::vector<std::string> SplitTexts(const uint8_t* data, size_t size)
{
    std::vector<std::string> texts(1);
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] != 0)
            texts.back().push_back(char(data[i]));
        else if (texts.size() < kMostShaders)
            texts.emplace_back();
    }
    return texts;
}

// The mapper names each shader by the name its text declares.
void Publish(ScriptMapper& mapper, const std::vector<Shader*>& shaders)
{
    std::vector<std::pair<ShaderReference, std::string>> names;
    for (Shader* shader : shaders)
        names.emplace_back(ShaderReference(shader->GetInstanceID()), shader->GetDeclaredName());
    // The mapper's stored form is its list of pairs.
    std::vector<UInt8> bytes = WriteToBytes(names);
    ReadObjectFromVector(mapper, bytes);
}

void ApplyEveryPass(Shader& shader, Texture2D& texture)
{
    Material* material = Material::CreateMaterialFromShader(&shader, 0);
    FastPropertyName mainTex, color, shininess;
    mainTex.Init("_MainTex");
    color.Init("_Color");
    shininess.Init("_Shininess");
    material->SetTexture(mainTex, &texture);
    material->SetColor(color, ColorRGBAf(0.5f, 0.25f, 1.0f, 0.75f));
    material->SetFloat(shininess, 0.3f);
    const int passes = std::min(material->GetPassCount(), kMostPasses);
    for (int pass = 0; pass < passes; ++pass)
        material->SetPass(pass);
    shader.GetRenderQueue();
    shader.GetPassWithLightMode("Vertex");
    DestroySingleObject(material);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureShaderAssets();
    ShaderKit::InitShaderKit();
    ShaderKit::InstallTextureStageServices();
    ScriptMapper* mapper = Make<ScriptMapper>();
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    Texture2D* texture = Make<Texture2D>();
    texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1);
    texture->AwakeFromLoad(kAwakeFromCreate);

    std::vector<Shader*> shaders;
    for (const std::string& text : SplitTexts(data, size))
    {
        shaders.push_back(Make<Shader>());
        shaders.back()->SetScriptText(text);
    }
    Publish(*mapper, shaders);
    for (Shader* shader : shaders)
        shader->SetScriptText(shader->GetScriptText());
    for (Shader* shader : shaders)
        ApplyEveryPass(*shader, *texture);

    for (Shader* shader : shaders)
        DestroySingleObject(shader);
    DestroySingleObject(texture);
    SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
    DestroySingleObject(mapper);
    // Names, keywords and tags would otherwise pile up over millions of inputs.
    Shader::StaticCleanup();
    ShaderKit::CleanupShaderKit();
    FuzzGLDevice::Get().ForgetCalls();
    return 0;
}

#if KESTROM_FUZZ_REPLAY_MAIN

#include "Tests/Fuzz/FuzzReplay.h"
#include "Tests/Runtime/Shaders/ShaderTextSamples.h"

#include <cstring>

namespace
{
FuzzInput Texts(std::initializer_list<const char*> texts)
{
    FuzzInput input;
    for (const char* text : texts)
    {
        if (!input.empty())
            input.push_back(0);
        input.insert(input.end(), text, text + std::strlen(text));
    }
    return input;
}

// Shaders that take passes from one another and fall back in chains and
// circles, with the language's samples beside them.
std::vector<FuzzInput> MakeSeeds()
{
    const char* base = "Shader \"Base\" { Properties { _MainTex (\"Tex\", 2D) = \"white\" {} _Color (\"C\", Color) = "
                       "(1,1,1,1) } SubShader { Pass { Name \"LIT\" Lighting On Material { Diffuse [_Color] } "
                       "SetTexture [_MainTex] { combine texture * primary } } Pass { Name \"ADD\" Blend One One "
                       "Color [_Color] } } Fallback \"Last\" }";
    const char* user = "Shader \"User\" { SubShader { UsePass \"Base/LIT\" UsePass \"Base/ADD\" "
                       "UsePass \"User/NONE\" } Fallback \"Base\" }";
    const char* last = "Shader \"Last\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { Cull Off ZWrite Off "
                       "Blend SrcAlpha OneMinusSrcAlpha SetTexture [_MainTex] { constantColor [_Color] combine "
                       "constant lerp(texture) previous } } } Fallback \"User\" }";
    // Each level uses the one below 2,000 times: the passes multiply by
    // that a level unless a subshader's count is bounded.
    std::string uses[2];
    for (int level = 0; level < 2; ++level)
    {
        uses[level] = "Shader \"U" + std::to_string(level + 1) + "\" { SubShader { ";
        for (int i = 0; i < 2000; ++i)
            uses[level] += "UsePass \"U" + std::to_string(level) + "/X\" ";
        uses[level] += "} }";
    }
    std::vector<FuzzInput> seeds = {Texts({base, user, last}), Texts({user, base}), Texts({last, last}),
                                    Texts({kFullShaderText, base}), Texts({kDefaultShaderText}),
                                    Texts({"Shader \"U0\" { SubShader { Pass { Name \"X\" } } }", uses[0].c_str(),
                                           uses[1].c_str()})};
    for (size_t i = 0; i < kShaderErrorCaseCount; i += 4)
        seeds.push_back(Texts({kShaderErrorCases[i].text, base}));
    return seeds;
}
} // namespace

int main(int argc, char** argv)
{
    FuzzTarget target = {&LLVMFuzzerTestOneInput, &MakeSeeds, 200, 20261215};
    return RunFuzzReplay(target, argc, argv);
}

#endif
