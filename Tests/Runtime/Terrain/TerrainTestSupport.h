#pragma once
// What the terrain tests share: the data tool's engine with the terrain
// classes (off the engine's class list) entered for the tests, a listener
// component that records "OnTerrainChanged", and a fixture that destroys
// whatever a test made: objects, game objects and the alpha textures the
// splat database creates (assets it does not own).

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Common/MadeObjects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

class GfxDevice;
class GLRecorder;

constexpr int ClassID_TerrainListener = 190;

// Records the flags of every "OnTerrainChanged" its game object hears.
class TerrainListener : public Component
{
    DECLARE_OBJECT_CLASS(TerrainListener, Component)

public:
    TerrainListener(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}
    static void InitializeClass();
    static std::vector<int>& Heard();

protected:
    ~TerrainListener() override = default;

private:
    void TerrainChanged(int flags) { Heard().push_back(flags); }
};

class TerrainTest : public ::testing::Test
{
protected:
    TerrainTest();
    ~TerrainTest() override;
    void SetUp() override;
    void TearDown() override;

    TerrainData& MakeTerrain();
    // count terrains read from one stored file of count copies of the
    // model's record, kept until the end. References read as none (no
    // persistent manager resolves them); the load steps have not run.
    std::vector<TerrainData*> ReadFromOneStoredFile(TerrainData& model, int count);
    // A w x h texture of one RGBA colour, mipmapped or not.
    Texture2D& MakeSolidTexture(int width, int height, uint32_t rgba, bool mipmap = false, int format = 4);
    // A game object from component names, destroyed at the end.
    GameObject& MakeGameObject(const char* name, const char* first, const char* second = nullptr,
                               const char* third = nullptr);
    // The splat database's created alpha textures are destroyed at the end.
    void KeepAlphaTextures(TerrainData& terrain);
    MadeObjects& Made() { return m_Made; }
    // Shaders parse on a recorded device, and a script mapper finds them by
    // name, until the end.
    void StartShaders();

private:
    MadeObjects m_Made;
    std::unique_ptr<GLRecorder> m_GL;
    std::unique_ptr<GfxDevice> m_Device;
    std::vector<GameObject*> m_GameObjects;
};

// The RGBA bytes of a texture's mip level 0.
std::vector<uint32_t> PixelsOf(const Texture2D& texture);

// A pixel as PixelsOf gives it.
constexpr uint32_t Pixel(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return r | (g << 8) | (b << 16) | (a << 24);
}
