/*
 * Builds textures whose device values a test picks and brackets each test with the start and end
 * of ShaderKit. SetUp registers the classes once and then starts ShaderKit, and MakeTexture hands
 * out textures that m_Made keeps track of. TearDown destroys those, empties the built-in
 * environments and only then ends ShaderKit.
 */
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

FastPropertyName Name(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id;
}

void ShaderTestTexture::Describe(int textureName, int dimension, int width, int height)
{
    m_TexID = textureName;
    m_Dimension = dimension;
    m_Width = width;
    m_Height = height;
    // Neither size may be zero; 8 x 2 gives 0.125 and 0.5.
    m_TexelSizeX = 1.0f / width;
    m_TexelSizeY = 1.0f / height;
}

void ShaderTestTexture::SetUVScale(float x, float y)
{
    m_UVScaleX = x;
    m_UVScaleY = y;
    NotifyUVScaleChanged();
}

void ShaderKitTest::SetUp()
{
    static bool s_Registered = false;
    // The flag is static because registration must outlast the fixture, which is set up anew for
    // each test.
    if (!s_Registered)
    {
        s_Registered = true;
        RegisterClassImplementation<ShaderTestTexture>();
        RegisterAllClasses();
        BuildClassRegistry();
    }
    ShaderKit::InitShaderKit();
}

void ShaderKitTest::TearDown()
{
    m_Made.DestroySurvivors();
    for (int row = 0; row < kBuiltinTextureNameCount; ++row)
        GetBuiltinTexEnv(row).SetTexture(nullptr);
    ShaderKit::CleanupShaderKit();
}

ShaderTestTexture* ShaderKitTest::MakeTexture(int textureName, int dimension, int width, int height)
{
    ShaderTestTexture* texture = m_Made.Produce<ShaderTestTexture>();
    texture->Describe(textureName, dimension, width, height);
    return texture;
}
