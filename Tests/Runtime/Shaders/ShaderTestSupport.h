#pragma once
// Support of the shader tests: a texture whose device name, dimension, UV
// scale and size a test chooses, and a fixture that starts every test with
// a fresh ShaderKit (fresh name numbering) and destroys the textures it made.

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Tests/Common/MadeObjects.h"

#include <gtest/gtest.h>

class ShaderTestTexture : public Texture
{
public:
    typedef Texture Super;
    static int GetClassIDStatic() { return ClassID(Texture2D); }
    static const char* GetClassStringStatic() { return "Texture2D"; }
    int GetClassIDVirtual() const override { return ClassID(Texture2D); }
    ShaderTestTexture(BaseAllocator* allocator, ObjectCreationMode mode) : Texture(allocator, mode) {}

    // Device name, dimension and a GL size of width x height.
    void Describe(int textureName, int dimension, int width, int height);
    void SetUVScale(float x, float y);

    int GetDimension() const override { return m_Dimension; }
    bool ExtractImage(ImageReference*, int) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return false; }
    void ReloadToGfxDevice() override {}

private:
    int m_Dimension = 2;
    int m_Width = 1;
    int m_Height = 1;
};

// The ID of a property name.
FastPropertyName Name(const char* name);

class ShaderKitTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    ShaderTestTexture* MakeTexture(int textureName, int dimension = 2, int width = 4, int height = 4);

    MadeObjects m_Made;
};
