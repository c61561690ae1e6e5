#pragma once
// The render loop's camera of the Mesa tests that draw meshes: it looks
// down -z from z = 5, orthographic over [-1, 1]^2 (the projection is the
// device's), and clears nothing.

#include "Runtime/Camera/RenderLoops/RenderLoop.h"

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
