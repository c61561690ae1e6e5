#pragma once
// What the GUI layer tests share: the engine started once per process with
// every engine class, one persistent manager over a temporary data folder
// whose built-in resources the data tool builds (the GUI texture and font
// shaders, and "Arial.ttf" as font, atlas and material), and a fixture that
// makes cameras with GUI layers and elements on game objects.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Texture2D.h"

// Builds and opens the built-in resources once; the data folder stays the
// base path for the process. False with the reason when they cannot be had.
bool OpenGUIBuiltinResources(std::string& outError);
// The same as a test assertion.
void EnsureGUIBuiltinResources();
// The text of one of Demo/Shaders' files.
std::string ReadDemoShader(const char* fileName);

class GUILayerFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A camera with a GUI layer at the origin, its normalised rectangle given.
    Camera& MakeCamera(const char* name, const Rectf& normalized = Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    // An element on a new active game object at position (x, y, z), scale
    // (scaleX, scaleY, 1), on layer.
    GUITexture& MakeGUITexture(Texture* texture, const Vector3f& position,
                               const Vector2f& scale = Vector2f(0, 0), int layer = 0);
    GUIText& MakeGUIText(const char* text, const Vector3f& position, int layer = 0);
    // A readable RGBA32 texture, kept for the test; flags: TextureInitFlags.
    Texture2D& MakeTexture(int width, int height, int flags = 0);

    RenderManager* m_Manager = nullptr;
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
};
