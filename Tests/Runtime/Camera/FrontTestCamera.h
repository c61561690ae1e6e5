#pragma once
// The render loop's camera of the Mesa tests that draw meshes: it looks
// down -z from z = 5, orthographic over [-1, 1]^2 (the projection is the
// device's), and clears nothing.

#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <vector>

class FrontTestCamera : public RenderLoopCamera
{
public:
    FrontTestCamera()
    {
        worldToCamera.SetIdentity();
        worldToCamera[14] = -5.0f;
    }
    const Matrix4x4f& GetWorldToCameraMatrix() const override { return worldToCamera; }
    Vector3f GetPosition() const override { return Vector3f(0.0f, 0.0f, 5.0f); }
    bool GetOrthographic() const override { return true; }
    int GetClearFlags() const override { return 0; }
    Material* GetSkyboxMaterial() const override { return nullptr; }
    void RenderSkybox(Material&) override {}
    Matrix4x4f worldToCamera;
};

// One frame of one renderer through the vertex-lit render loop, seen by the
// front camera over a black frame; the width x height pixels read back as
// RGBA, rows from the bottom.
inline std::vector<UInt8> DrawOneRendererFromFront(GfxDevice& device, Renderer& renderer, int width, int height)
{
    VisibleNode node;
    node.sceneNode = &renderer.GetSceneNode();
    renderer.GetSceneNode().visibleNode = &node;
    renderer.UpdateTransformInfo(node, kVisibleNodeTransformDirty | kVisibleNodeBoundsDirty);
    VisibleNodes visible = {&node};
    device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    {
        RenderLoop loop;
        FrontTestCamera camera;
        DoRenderLoop(loop, camera, visible, kRenderingPathVertexLit);
    }
    renderer.GetSceneNode().visibleNode = nullptr;
    std::vector<UInt8> pixels(size_t(width * height * 4));
    device.ReadPixels(0, 0, width, height, pixels.data());
    return pixels;
}

// The same on a square context of size x size pixels.
inline std::vector<UInt8> DrawOneRendererFromFront(GfxDevice& device, Renderer& renderer, int size)
{
    return DrawOneRendererFromFront(device, renderer, size, size);
}
