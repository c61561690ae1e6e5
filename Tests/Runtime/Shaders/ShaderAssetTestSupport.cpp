/*
 * Sets up and tears down the engine state around each shader test and makes the objects the test
 * works on. Start registers classes once per process, then builds the per-test state; Stop takes
 * that state down again. Objects go through the shared made list, the script mapper included, so
 * Stop can destroy whatever is left. Shaders find each other by name only after Publish has filled
 * the mapper.
 */
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/TextureCombiners.h"
#include "Runtime/Graphics/RegisterGfxClasses.h"
#include "Runtime/Misc/RegisterPersistClasses.h"
#include "Runtime/Serialize/ScriptMapper.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Serialize/SerializeTestUtility.h"

std::string CaptureConsole(const std::function<void()>& action)
{
    SetConsoleGate([] { return true; });
    ::testing::internal::CaptureStdout();
    // The action runs to its end here, so it may capture locals by reference. It must not call
    // CaptureConsole itself, since googletest allows one stdout capture at a time.
    action();
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ResetConsoleForTesting();
    return printed;
}

void ShaderAssetWorld::Start(bool realTextures)
{
    m_RealTextures = realTextures;
    static bool s_Registered = false;
    // Registration happens once, so the first call's realTextures fixes the texture classes; a
    // later call with another value changes only what Stop clears.
    if (!s_Registered)
    {
        s_Registered = true;
        RegisterGameObjectClasses();
        RegisterPersistClasses();
        RegisterShaderClasses();
        if (realTextures)
            RegisterGfxClasses();
        else
            RegisterClassImplementation<ShaderTestTexture>();
        RegisterAllClasses();
        BuildClassRegistry();
    }
    ShaderKit::InitShaderKit();
    ShaderKit::InstallTextureStageServices();
    mapper = made.Produce<ScriptMapper>();
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
}

void ShaderAssetWorld::Stop()
{
    // Cleared first because the next line destroys the mapper, and the context would otherwise
    // keep a dangling pointer.
    SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
    made.DestroySurvivors();
    // Test textures die with the test; the real built-in ones live on.
    if (!m_RealTextures)
        for (int row = 0; row < kBuiltinTextureNameCount; ++row)
            GetBuiltinTexEnv(row).SetTexture(nullptr);
    Shader::StaticCleanup();
    SetTextureStageServices(TextureStageServices());
}

Shader* ShaderAssetWorld::MakeShader(const std::string& text)
{
    Shader* shader = made.Produce<Shader>();
    shader->SetScriptText(text);
    return shader;
}

// The parse waits until the parsed form is asked for, so a test can publish a whole chain of names
// before any fallback is looked up.
Shader* ShaderAssetWorld::MakeUnparsedShader(const std::string& text)
{
    Shader* shader = made.Produce<Shader>();
    shader->SetScriptTextUnchecked(text);
    shader->AwakeFromLoadThreaded();
    return shader;
}

Material* ShaderAssetWorld::MakeMaterial(Shader* shader)
{
    Material* material = Material::CreateMaterialFromShader(shader, 0);
    // The material was not created through made, so its ID is handed over for Stop to destroy it.
    made.Keep(material->GetInstanceID());
    return material;
}

ShaderTestTexture* ShaderAssetWorld::MakeTexture(int textureName)
{
    ShaderTestTexture* texture = made.Produce<ShaderTestTexture>();
    texture->Describe(textureName, 2, 4, 4);
    return texture;
}

void ShaderAssetWorld::Publish(const std::vector<std::pair<Shader*, std::string>>& shaders)
{
    std::vector<std::pair<ShaderReference, std::string>> stored;
    for (const auto& entry : shaders)
        stored.emplace_back(ShaderReference(entry.first->GetInstanceID()), entry.second);
    // The mapper is filled by deserialising, so the pairs of reference and name must match the
    // layout it reads. To add L1 to L0, pass both.
    std::vector<UInt8> bytes = WriteToBytes(stored);
    ReadObjectFromVector(*mapper, bytes);
}
