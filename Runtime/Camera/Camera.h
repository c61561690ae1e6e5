#pragma once
// Camera: renders the scene from its game object's transform into the screen
// or into a render texture. Once per frame the render manager culls it
// (StandaloneCull) and renders it (Render): target and viewport, matrices and
// built-in shader values, the clear, the render loop (or the replacement
// loop), script render hooks and image filters. The camera also converts
// between screen, viewport and world coordinates. Main thread only.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Math/BitField.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Rect.h"

#include <memory>
#include <string>

class Camera;
class RenderTexture;

// Camera clear modes; older data stores device clear bits (AwakeFromLoad maps them).
enum CameraClearMode
{
    kCameraClearModeSkybox = 1,
    kCameraClearModeSolidColor = 2,
    kCameraClearModeDepthOnly = 3,
    kCameraClearModeDontClear = 4,
};

enum CameraRenderFlags
{
    kRenderFlagAfterStepsWhenDisabled = 1,
    kRenderFlagSetRenderTarget = 2,
    kRenderFlagPrepareImageFilters = 4,
};

// What a camera reads of the time manager; tests step their own.
struct CameraClock
{
    double (*currentTime)() = nullptr;     // seconds; 0 when unset
    float (*inverseDeltaTime)() = nullptr; // 1 / frame time; 0 when unset
};
void SetCameraClock(const CameraClock& clock);
// 1 / the frame's time step from the clock; 0 when unset.
float GetCameraInverseDeltaTime();

// What a camera draws after its scene for other subsystems: the lens flares
// of a camera whose game object has an enabled FlareLayer (124) and the GUI
// layer of one with an enabled GUILayer (92). Empty until those subsystems
// install them.
struct CameraLayerHooks
{
    void (*drawLensFlares)(Camera& camera) = nullptr;
    void (*drawGUILayer)(Camera& camera) = nullptr;
};
CameraLayerHooks& GetCameraLayerHooks();

// What a camera asks of scripts while it culls: the static method
// "CullAllTerrains" of the scripts' "Terrain" class, with the culling mask.
// Installed by the program with the scripting host; empty otherwise.
struct CameraCullHooks
{
    void (*cullAllTerrains)(UInt32 cullingMask) = nullptr;
};
CameraCullHooks& GetCameraCullHooks();

class Camera : public Behaviour, public RenderLoopCamera
{
    DECLARE_OBJECT_CLASS(Camera, Behaviour)
    DECLARE_OBJECT_SERIALIZE()

public:
    Camera(BaseAllocator* allocator, ObjectCreationMode mode);

    // The transform-changed message handler.
    static void InitializeClass();

    // ---- Object and behaviour slots ----------------------------------------------------

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ---- Culling and rendering ----------------------------------------------------------

    bool IsValid() const;
    void StandaloneCull();
    // worldToClip null: the camera's own.
    void Cull(const Vector3f& position, const Matrix4x4f* worldToClip, bool usePVS, bool force);
    // flags: CameraRenderFlags; a replacement shader skips messages, filters and hooks.
    void Render(int flags, Shader* replacement = nullptr, const std::string& replacementTag = std::string());
    void SetupRender(int flags);
    void DoRender(bool skipMessages, Shader* replacement, const std::string& replacementTag);
    // Clears the integral rectangle by mode (1 skybox, 2 colour, 3 depth, 4 nothing).
    static void ClearWithMode(int mode, const Rectf& rect, const ColorRGBAf& color, bool hasSkybox);

    // ---- Matrices and rectangles ----------------------------------------------------------

    const Matrix4x4f& GetWorldToCameraMatrix() const override;
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    void CalculateProjectionMatrixWithNear(float nearClip, Matrix4x4f& outMatrix) const;
    // The pixel rectangle on the target (the target texture's or the window's size).
    Rectf GetScreenViewportRect() const;
    void ResetAspect();
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float aspect);
    bool GetImplicitAspect() const { return m_ImplicitAspect; }
    int GetRenderingPath() const;

    // ---- Coordinate conversions -------------------------------------------------------------

    Vector3f WorldToScreenPoint(const Vector3f& point, bool* outSuccess = nullptr) const;
    Vector3f ScreenToWorldPoint(const Vector3f& point) const;
    Ray ScreenPointToRay(float x, float y) const;
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    Vector3f WorldToViewportPoint(const Vector3f& point) const;
    float GetFarPlaneWidth() const;

    // ---- RenderLoopCamera -----------------------------------------------------------------

    Vector3f GetPosition() const override;
    bool GetOrthographic() const override { return m_Orthographic; }
    int GetClearFlags() const override { return static_cast<int>(m_ClearFlags); }
    Material* GetSkyboxMaterial() const override;
    void RenderSkybox(Material& material) override;

    // ---- Fields -----------------------------------------------------------------------------

    void SetClearFlags(int flags) { m_ClearFlags = static_cast<UInt32>(flags); }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    float GetNear() const { return m_NearClip; }
    void SetNear(float nearClip);
    float GetFar() const { return m_FarClip; }
    void SetFar(float farClip);
    float GetFov() const { return m_FieldOfView; }
    void SetFov(float fieldOfView);
    void SetOrthographic(bool orthographic);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float size);
    float GetDepth() const { return m_Depth; }
    void SetDepth(float depth) { m_Depth = depth; }
    UInt32 GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(UInt32 mask) { m_CullingMask.m_Bits = mask; }
    void SetRenderingPathSetting(int path) { m_RenderingPath = path; }
    int GetRenderingPathSetting() const { return m_RenderingPath; }
    PPtr<RenderTexture> GetTargetTexture() const { return m_TargetTexture; }
    void SetTargetTexture(PPtr<RenderTexture> texture) { m_TargetTexture = texture; }
    float* GetLayerCullDistances() { return m_LayerCullDistances; }

    const VisibleNodes& GetVisibleNodes() const { return m_Visible; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    ImageFilters& GetImageFilters() { return m_ImageFilters; }
    // The texture this frame draws into; null for the screen (or a texture a script destroyed).
    RenderTexture* GetCurrentTargetTexture() const;

protected:
    ~Camera() override;

private:
    void TransformChanged(int changeMask);
    void MarkMatricesDirty();
    void SetupBuiltinShaderParams();
    bool DrawsStraightIntoScreen() const;
    void ConvertLegacyClearFlags();
    float GetTargetWidth() const;
    float GetTargetHeight() const;
    void GetCameraAxis(Vector3f& outOrigin, Vector3f& outBackward) const;
    // Stores the value and marks the projection for recomputation.
    template <class T> void SetProjectionValue(T& field, T value);

    UInt32 m_ClearFlags;
    ColorRGBAf m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    float m_NearClip;
    float m_FarClip;
    float m_FieldOfView;
    bool m_Orthographic;
    float m_OrthographicSize;
    float m_Depth;
    BitField m_CullingMask;
    int m_RenderingPath;
    PPtr<RenderTexture> m_TargetTexture;

    ImageFilters m_ImageFilters;
    VisibleNodes m_Visible;
    float m_LayerCullDistances[Culler::kLayerCount];
    float m_Aspect;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    std::unique_ptr<Culler> m_Culler;
    mutable Matrix4x4f m_WorldToCamera;
    mutable Matrix4x4f m_Projection;
    mutable Matrix4x4f m_WorldToClip;
    mutable bool m_DirtyWorldToCamera;
    mutable bool m_DirtyProjection;
    mutable bool m_DirtyWorldToClip;
    bool m_ImplicitWorldToCamera;
    bool m_ImplicitProjection;
    bool m_ImplicitAspect;
    // By instance ID: scripts the render calls may destroy it.
    PPtr<RenderTexture> m_CurrentTargetTexture;
};

// ---- Screen-space set-up ------------------------------------------------------------------

// An integer rectangle: x and y to the nearest integer (halves up), width and
// height plus 0.5 truncated; out: x, y, width, height.
void RectfToViewport(const Rectf& rect, int out[4]);
// Device projection: an orthographic projection over the rectangle (near -1, far 100).
void LoadPixelMatrix(const Rectf& rect, bool setIdentityView);
// Device viewport and pixel projection over the render manager's window rectangle.
void SetupPixelCorrectCoordinates();
void SetViewportFromRect(const Rectf& rect);
// Device projection over the unit square; identity view.
void LoadFullScreenOrthoMatrix(float nearPlane, float farPlane);
