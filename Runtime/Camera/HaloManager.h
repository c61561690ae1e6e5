#pragma once
// Halos: soft glows around points in space, usually lights with a halo.
// The scene's HaloManager keeps a flat table of records named by integer
// handles and draws them all for every camera in one batch of camera-facing
// fans when the render loop passes queue 3000. Halo and HaloLayer are the
// components that belong with them; neither is in the class registry, so no
// data makes one. Main thread only.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Renderable.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

#include <vector>

namespace Kestrom { class Material; }
using Kestrom::Material;

struct HaloRecord
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    ColorRGBA32 color = ColorRGBA32(0, 0, 0, 255);
    float size = 1.0f;
    int handle = 0;
    UInt32 layerMask = 1;
    // Deleted, waiting for the table to close up (never drawn nor found).
    bool deleted = false;
};

// One halo vertex as the batch writes it: position, colour, texture coordinate.
struct HaloVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};

class HaloManager : public LevelGameManager, public Renderable
{
    DECLARE_OBJECT_CLASS(HaloManager, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE()

public:
    // 21 vertices a halo keep one batch within 65535 vertices.
    static constexpr int kMaxHalos = 3120;
    static constexpr int kVerticesPerHalo = 21;

    HaloManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // Joins the renderables at 3000 and makes the shared halo material.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // 1 for an empty table, else the last record's handle plus 1.
    int AddHalo();
    // A handle that names no record changes nothing.
    void UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size, UInt32 layerMask);
    void DeleteHalo(int handle);

    // Draws for the render manager's current camera.
    void RenderRenderable() override;
    // The batch for a camera with that view and culling mask: one chunk of
    // the dynamic buffer, one pass, one draw. Nothing without records or a
    // halo material.
    void DrawHalos(const Matrix4x4f& worldToCamera, UInt32 cullingMask);

    // The live records in the order they were added.
    const std::vector<HaloRecord>& GetHalos();

    // Writes the strip of the first kMaxHalos records that the camera sees
    // into vertices (room for 21 each) and returns how many halos it wrote.
    static int WriteHaloVertices(const HaloRecord* halos, int count, const Matrix4x4f& worldToCamera,
                                 UInt32 cullingMask, bool swapRedBlue, HaloVertex* vertices);

    // The shared material (null until a manager was awoken with the shader present).
    static Material* GetHaloMaterial();
    // Awaking makes it from the built-in shader; a test may hand in its own.
    static void SetHaloMaterial(Material* material);

    // The light hooks reach the scene's manager.
    static void InstallLightHooks();

protected:
    ~HaloManager() override;

private:
    HaloRecord* FindHalo(int handle);
    void CloseHoles();

    // In handle order (each added one is the largest), so a handle is found
    // by halving; a deleted record stays as a hole until a draw or a read of
    // the table, or until holes are half of it, and holes at the end go at
    // once, so the last record is always live.
    std::vector<HaloRecord> m_Halos;
    size_t m_Holes = 0;
    bool m_Registered = false;
};

// The scene's manager (slot 19), null when the scene has none.
HaloManager* GetHaloManagerPtr();

constexpr int ClassID_Halo = 122;
constexpr int ClassID_HaloLayer = 125;

// A glow on its game object. Unregistered.
class Halo : public Behaviour
{
    DECLARE_OBJECT_CLASS(Halo, Behaviour)
    DECLARE_OBJECT_SERIALIZE()

public:
    Halo(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    int GetHandle() const { return m_Handle; }
    const ColorRGBA32& GetColor() const { return m_Color; }
    float GetSize() const { return m_Size; }

protected:
    ~Halo() override;

private:
    void UpdateRecord();

    ColorRGBA32 m_Color;
    float m_Size;
    int m_Handle;
};

// A marker with no fields and no effect. Unregistered.
class HaloLayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(HaloLayer, Behaviour)
    DECLARE_OBJECT_SERIALIZE()

public:
    HaloLayer(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}

protected:
    ~HaloLayer() override = default;
};
