#pragma once
// The world of the shader asset and material tests: the class registry with
// shaders, materials, the script mapper and a test texture; a fresh ShaderKit
// and the device's stage services per test; a script mapper through which
// shaders find each other by name; and everything a test made destroyed
// before the shader cleanup.

#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"

#include <functional>
#include <string>
#include <vector>

class ScriptMapper;

// What the action prints through the console routine (the console gate is
// opened for it; a LogCapture inside must not silence the console).
std::string CaptureConsole(const std::function<void()>& action);

class ShaderAssetWorld
{
public:
    // After the device exists. The first start in a program binds the
    // classes: the real texture classes, or the test texture in their place.
    void Start(bool realTextures = false);
    // Before the device goes.
    void Stop();

    // A shader made through the registry with this text set.
    Shader* MakeShader(const std::string& text);
    // A shader holding text without parsing it, as the loading thread leaves it.
    Shader* MakeUnparsedShader(const std::string& text);
    Material* MakeMaterial(Shader* shader);
    ShaderTestTexture* MakeTexture(int textureName);
    // Lists the shaders in the script mapper under these names (replacing
    // what it listed).
    void Publish(const std::vector<std::pair<Shader*, std::string>>& shaders);

    MadeObjects made;
    ScriptMapper* mapper = nullptr;

private:
    bool m_RealTextures = false;
};
