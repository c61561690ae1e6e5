#pragma once
// Lens flares: chains of textured glow sprites drawn over the scene for a
// bright point that a camera sees. Flare is the asset (a texture cut into
// images by a layout, and the elements along the line from the light through
// the screen centre); LensFlare puts one on its game object; FlareLayer
// makes its camera draw them. FlareManager, one for the whole program, keeps
// a record per live flare and, per camera with a flare layer, a brightness
// per record that fades as the physics world hides or shows the flare.
// Only FlareLayer is in the class registry, so no Flare can come from data
// and a flare layer draws an empty table. Main thread only.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/BitField.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

#include <map>
#include <vector>

class Camera;
class ChannelAssigns;
class Texture;
namespace Kestrom { class Material; }
using Kestrom::Material;

constexpr int ClassID_Flare = 121;
constexpr int ClassID_LensFlare = 123;

struct FlareElement
{
    UInt32 m_ImageIndex = 0;
    float m_Position = 0.0f;
    float m_Size = 0.5f;
    ColorRGBAf m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 0.0f);
    bool m_UseLightColor = true;
    bool m_Rotate = false;
    bool m_Zoom = true;
    bool m_Fade = true;

    static const char* GetTypeString() { return "FlareElement"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct FlareRecord
{
    ColorRGBAf color = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f); // a unit direction when directional
    int flareInstanceID = 0;
    UInt32 layerMask = ~0u;
    UInt32 ignoreLayers = ~0u;
    float brightness = 0.0f;
    bool directional = false;
    bool inUse = true;
};

// One flare vertex: position, colour, texture coordinate.
struct FlareVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};

// An image's rectangle in image coordinates (y from the top).
struct FlareImageRect
{
    float x0, x1, y0, y1;
};

class Flare : public NamedObject
{
    DECLARE_OBJECT_CLASS(Flare, NamedObject)
    DECLARE_OBJECT_SERIALIZE()

public:
    Flare(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Writes four vertices per element at view-space position P with
    // brightness B (fog already applied) and returns the count written.
    int WriteVertices(const Vector3f& P, float B, const FlareRecord& record, bool swapRedBlue,
                      FlareVertex* vertices);
    // Draws every element in one chunk of quads.
    void Render(const Vector3f& viewPosition, float brightness, const FlareRecord& record,
                const ChannelAssigns& channels);

    // The rectangle of an image under a layout with half-texel insets hx, hy.
    static FlareImageRect GetImageRect(int layout, int image, float hx, float hy);

    std::vector<FlareElement>& GetElements() { return m_Elements; }
    PPtr<Texture> GetTexture() const { return m_FlareTexture; }
    void SetTexture(Texture* texture);
    void SetTextureLayout(int layout) { m_TextureLayout = layout; }
    void SetUseFog(bool useFog) { m_UseFog = useFog; }

protected:
    ~Flare() override = default;

private:
    void ComputeInset();

    PPtr<Texture> m_FlareTexture;
    int m_TextureLayout;
    std::vector<FlareElement> m_Elements;
    bool m_UseFog;
    float m_InsetU;
    float m_InsetV;
};

// The camera as the visibility step and the drawing read it.
struct FlareCameraView
{
    Vector3f position;
    Matrix4x4f worldToCamera;
    Matrix4x4f worldToClip;
    float nearClip;
    float farClip;

    static FlareCameraView FromCamera(const Camera& camera);
    // x, y across the view in 0..1, z the distance in front of the camera.
    Vector3f WorldToViewportPoint(const Vector3f& point) const;
};

class FlareManager
{
public:
    // Makes the shared material from "Internal-Flare.shader" when it can.
    static FlareManager& Get();

    int AddFlare();
    // A null flare stores instance ID 0.
    void UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBAf& color, UInt32 layerMask, UInt32 ignoreLayers);
    void RemoveFlare(int handle);

    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);

    // Fades the camera's brightness towards what it sees now (timeStep: the
    // frame's delta time while the world plays, else a third of a second,
    // which reaches either end at once), then draws. Nothing without the
    // flare material; then the fade does not advance either.
    void RenderFlares(Camera& camera);
    void RenderFlares(Camera& camera, const FlareCameraView& view, float timeStep);
    void UpdateVisibility(Camera& camera, const FlareCameraView& view, float timeStep);

    // Null where the camera has no flare layer.
    const std::vector<float>* GetBrightness(Camera& camera) const;
    const std::vector<FlareRecord>& GetRecords() const { return m_Records; }

    static Material* GetFlareMaterial();
    // Get makes it from the built-in shader; a test may hand in its own.
    static void SetFlareMaterial(Material* material);

    // Lights reach the manager through their flare hooks; a camera with an
    // enabled flare layer draws through its layer hook.
    static void InstallHooks();

    // Forgets every record and camera (tests).
    void Clear();

private:
    float TargetBrightness(const FlareRecord& record, const FlareCameraView& view) const;

    std::map<Camera*, std::vector<float>> m_CameraBrightness;
    std::vector<FlareRecord> m_Records;
};

class LensFlare : public Behaviour
{
    DECLARE_OBJECT_CLASS(LensFlare, Behaviour)
    DECLARE_OBJECT_SERIALIZE()

public:
    LensFlare(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    int GetHandle() const { return m_Handle; }
    void SetFlare(Flare* flare);
    void SetDirectional(bool directional) { m_Directional = directional; }
    void SetIgnoreLayers(UInt32 layers) { m_IgnoreLayers.m_Bits = layers; }
    void UpdateFlare();

protected:
    ~LensFlare() override;

private:
    PPtr<Flare> m_Flare;
    ColorRGBAf m_Color;
    float m_Brightness;
    BitField m_IgnoreLayers;
    bool m_Directional;
    int m_Handle;
};

class FlareLayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(FlareLayer, Behaviour)
    DECLARE_OBJECT_SERIALIZE()

public:
    FlareLayer(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}
    void AddToManager() override;
    void RemoveFromManager() override;

protected:
    ~FlareLayer() override;
};
