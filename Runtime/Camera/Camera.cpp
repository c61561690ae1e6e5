/*
 * Carries a camera from its stored settings to a finished picture. Cull fills m_Visible and Render
 * draws what the last cull left there: SetupRender picks the target and sends the matrices,
 * DoRender clears and draws, then the image filters and the GUI layer follow. The view, projection
 * and clip matrices are cached, marked dirty by setters and transform messages and rebuilt on
 * demand, and the coordinate conversions read the same caches. Scripts run in the middle of both
 * passes and may destroy the camera, so each pass keeps the instance ID in a local and tests it
 * between steps.
 */
#include "Runtime/Camera/Camera.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/TexEnv.h"

#include <algorithm>
#include <cmath>

// Sections: clock - stored form and life cycle - culling - rendering -
// matrices and rectangles - coordinate conversions - screen-space set-up.

namespace
{

// Holds function pointers that stay null until SetCameraClock is called; the two readers below
// then answer 0.
CameraClock s_Clock;

const float kPi = 3.14159265358979f;

double CurrentTime()
{
    return s_Clock.currentTime != nullptr ? s_Clock.currentTime() : 0.0;
}

// Answers 0 without a clock, which makes the velocity computed in Render zero instead of
// undefined.
float InverseDeltaTime()
{
    return s_Clock.inverseDeltaTime != nullptr ? s_Clock.inverseDeltaTime() : 0.0f;
}

// Null when the camera has no game object or the object has no transform; callers fall back to the
// world origin or an identity matrix.
Transform* CameraTransform(const Camera& camera)
{
    GameObject* gameObject = camera.GetGameObject();
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}

// Writes straight into the shared parameter table at the row found for the name. A name the table
// does not know is ignored, so a misspelt one fails silently.
void SetBuiltinVector(const char* name, float x, float y, float z, float w)
{
    int row = -1;
    if (!FindBuiltinVectorName(name, &row))
        return;
    float* value = GetShaderKitBuiltinParams().vectors[row];
    value[0] = x;
    value[1] = y;
    value[2] = z;
    value[3] = w;
}

// Copies all 16 floats in the matrix's own storage order, without transposing.
void SetBuiltinMatrix(const char* name, const Matrix4x4f& matrix)
{
    int row = -1;
    if (FindBuiltinMatrixName(name, &row))
        std::copy(matrix.GetPtr(), matrix.GetPtr() + 16, GetShaderKitBuiltinParams().matrices[row]);
}

const int kFlareLayerClassID = 124;
const int kGUILayerClassID = 92;

// The component is looked up by class number, so the cast holds only for classes derived from
// Behaviour. A missing object or component counts as disabled.
bool HasEnabledBehaviour(GameObject* gameObject, int classID)
{
    Component* component = gameObject != nullptr ? gameObject->QueryComponent(classID) : nullptr;
    return component != nullptr && static_cast<Behaviour*>(component)->GetEnabled();
}

// A layer's draw costs its walk whatever it draws: each is charged to the frame.
void DrawLayer(Camera& camera, int classID, void (*draw)(Camera&))
{
    // The charge comes last because it spends budget: a camera without the hook or without an
    // enabled layer pays nothing for it.
    if (draw != nullptr && HasEnabledBehaviour(camera.GetGameObject(), classID) && ChargeFrameDrawWork())
        draw(camera);
}

// A script that a cull or render called destroyed the camera: the pass ends
// there, its culling depth lowered.
bool EndsPassWhenDestroyed(int cameraID, const Camera* camera)
{
    // The ID is a copy the caller took before the scripts ran, since reading it from a destroyed
    // camera would touch freed memory. After a true result the caller must return without using
    // any member.
    if (IsStillAlive(cameraID, camera))
        return false;
    IncrementCullingDepth(false);
    return true;
}

} // namespace

// Replaces both readings at once; a null pointer in the new clock turns that reading back to 0.
void SetCameraClock(const CameraClock& clock)
{
    s_Clock = clock;
}

float GetCameraInverseDeltaTime()
{
    return InverseDeltaTime();
}

// The table is built on the first call, so it can be filled during start-up whatever order the
// files are initialised in. Callers write through the reference, and an entry left null skips its
// layer.
CameraLayerHooks& GetCameraLayerHooks()
{
    static CameraLayerHooks s_Hooks;
    return s_Hooks;
}

CameraCullHooks& GetCameraCullHooks()
{
    static CameraCullHooks s_Hooks;
    return s_Hooks;
}

// ---- Stored form and life cycle ------------------------------------------------------------------

Camera::Camera(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_ClearFlags(kCameraClearModeSkybox),
      m_BackGroundColor(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f),
      m_NormalizedViewPortRect(0.0f, 0.0f, 1.0f, 1.0f), m_NearClip(0.3f), m_FarClip(1000.0f),
      m_FieldOfView(60.0f), m_Orthographic(false), m_OrthographicSize(100.0f), m_Depth(0.0f),
      m_CullingMask(~0u), m_RenderingPath(-1), m_Aspect(1.0f), m_Velocity(0.0f, 0.0f, 0.0f),
      m_LastPosition(0.0f, 0.0f, 0.0f), m_DirtyWorldToCamera(true),
      m_DirtyProjection(true), m_DirtyWorldToClip(true), m_ImplicitWorldToCamera(true),
      m_ImplicitProjection(true), m_ImplicitAspect(true)
{
    std::fill(m_LayerCullDistances, m_LayerCullDistances + Culler::kLayerCount, 0.0f);
    m_WorldToCamera.SetIdentity();
    m_Projection.SetIdentity();
    m_WorldToClip.SetIdentity();
}

Camera::~Camera()
{
    // Destroyed by a script its own cull called: the culler ends that cull first.
    if (m_Culler && m_Culler->IsCulling())
        m_Culler.release()->Abandon();
    // Frees an idle culler; after the release above the pointer is already empty and this does
    // nothing.
    m_Culler.reset();
    // The manager may already be gone at shutdown, hence the test. While it exists it must drop
    // the camera here, or it would go on using a destroyed one.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(*this);
}

void Camera::InitializeClass()
{
    // Without this message the cached view and clip matrices would keep the pose they were last
    // built from after the object moves.
    REGISTER_MESSAGE(Camera, kOnTransformChanged, TransformChanged, int, kMessageDataInt);
}

// The names and their order describe the stored layout, including the names with spaces, so
// changing them changes what existing data reads as. The aspect is not stored: AwakeFromLoad
// derives it again from the viewport.
template <class TransferFunction> void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags", 0x800);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", 0x800);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", 0x800);
    transfer.Transfer(m_Orthographic, "orthographic");
    // The one-byte flag before this would leave the following float unaligned in the stream; the
    // padding is part of the layout.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
}

IMPLEMENT_OBJECT_SERIALIZE(Camera)

void Camera::Reset()
{
    Super::Reset();
    m_ClearFlags = kCameraClearModeSkybox;
    m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_FieldOfView = 60.0f;
    m_Orthographic = false;
    m_OrthographicSize = 100.0f;
    m_Depth = 0.0f;
    m_RenderingPath = -1;
    m_TargetTexture = PPtr<RenderTexture>();
    m_Aspect = 1.0f;
    MarkMatricesDirty();
}

// The near plane is settled first because the far limit is measured from it: a near of 0.3 with a
// far of 0.1 gives a far of 0.31. An orthographic camera keeps a near plane of zero or below,
// since its projection does not divide by it.
void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = std::max(-1, std::min(m_RenderingPath, 2));
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A camera that is already registered leaves the manager and enters again after its fields
    // were read anew. During a main-thread load this is skipped, and AddToManager does the
    // entering.
    if ((mode & kAwakeFromMainThreadLoad) == 0 && IsAddedToManager())
    {
        if (RenderManager* manager = GetRenderManagerPtr())
        {
            manager->RemoveCamera(*this);
            manager->AddCamera(*this);
        }
    }
    MarkMatricesDirty();
    // An aspect set by SetAspect is kept; one that follows the viewport is worked out again from
    // the rectangle just loaded.
    if (m_ImplicitAspect)
        ResetAspect();
    ConvertLegacyClearFlags();
}

// Rewrites clear modes stored as other numbers into the present ones; a value already in range
// returns at once, so repeated calls change nothing. An enabled skybox with a material wins over
// the stored number on a perspective camera. Otherwise 0x100 becomes depth only, 0x4000 and 0x4100
// become solid colour, 0 becomes no clear, and an unknown value ends as skybox.
void Camera::ConvertLegacyClearFlags()
{
    if (m_ClearFlags >= kCameraClearModeSkybox && m_ClearFlags <= kCameraClearModeDontClear)
        return;
    RenderSettings* settings = GetRenderSettingsPtr();
    if (HasEnabledBehaviour(GetGameObject(), ClassID_Skybox) && settings != nullptr &&
        settings->GetSkyboxMaterial().Resolve() != nullptr && !m_Orthographic)
        m_ClearFlags = kCameraClearModeSkybox;
    else if (m_ClearFlags == 0x100)
        m_ClearFlags = kCameraClearModeDepthOnly;
    else if (m_ClearFlags == 0x4000 || m_ClearFlags == 0x4100)
        m_ClearFlags = kCameraClearModeSolidColor;
    else if (m_ClearFlags == 0)
        m_ClearFlags = kCameraClearModeDontClear;
    else
        m_ClearFlags = kCameraClearModeSkybox;
}

void Camera::AddToManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->AddCamera(*this);
    // The window may have changed size while the camera was out of the manager.
    if (m_ImplicitAspect)
        ResetAspect();
    // Starting from the present position keeps the next Render from reading the distance moved
    // while unregistered as one huge velocity.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
}

void Camera::RemoveFromManager()
{
    if (m_Culler)
        m_Culler->Flush();
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(*this);
}

// The projection does not depend on the pose, so its cache stays valid and only the view and the
// product are rebuilt.
void Camera::TransformChanged(int)
{
    m_DirtyWorldToCamera = true;
    m_DirtyWorldToClip = true;
}

void Camera::MarkMatricesDirty()
{
    m_DirtyWorldToCamera = m_DirtyProjection = m_DirtyWorldToClip = true;
}

// ---- Culling ----------------------------------------------------------------------------------------------

bool Camera::IsValid() const
{
    const Rectf& v = m_NormalizedViewPortRect;
    // Written as a negated conjunction so that a NaN in the rectangle or the clip planes fails
    // too. The rectangle must have some size and touch the 0 to 1 square: x 0.9 with width 0.5
    // passes, x 1.2 does not.
    if (!(v.width > 1e-5f && v.height > 1e-5f && v.x <= 1.0f && v.x + v.width >= 0.0f && v.y <= 1.0f &&
          v.y + v.height >= 0.0f && m_FarClip > m_NearClip))
        return false;
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 1e-6f;
    // Perspective needs a near plane above zero, because the projection and the depth parameters
    // divide by it; a field of view near zero would collapse the frustum.
    return m_NearClip > 0.0f && std::fabs(m_FieldOfView) >= 1e-6f;
}

void Camera::StandaloneCull()
{
    Cull(GetPosition(), nullptr, true, false);
}

// A null worldToClip means the camera's own matrix. With force set, a disabled or inactive camera
// is culled as well; without it such a camera still sends its messages but ends with nothing
// visible.
void Camera::Cull(const Vector3f& position, const Matrix4x4f* worldToClip, bool usePVS, bool force)
{
    // Emptied before the validity test, so that a camera that cannot be culled does not draw the
    // objects of an earlier cull.
    m_Visible.clear();
    if (!IsValid())
        return;
    // Raised before the first script call; every exit below this point has to lower it again, or
    // the depth would stay unbalanced.
    IncrementCullingDepth(true);
    // "OnPreCull" and the scripts' terrain cull may destroy this camera.
    const int selfID = GetInstanceID();
    if (GameObject* gameObject = GetGameObject())
        gameObject->SendMessage(kOnPreCull, 0, kMessageDataNone);
    if (IsStillAlive(selfID, this) && m_CullingMask.m_Bits != 0 && GetCameraCullHooks().cullAllTerrains != nullptr)
        GetCameraCullHooks().cullAllTerrains(m_CullingMask.m_Bits);
    if (EndsPassWhenDestroyed(selfID, this))
        return;
    // Fetched after the scripts, since "OnPreCull" may have moved the camera or changed its lens
    // and so marked the cached matrix dirty.
    const Matrix4x4f& matrix = worldToClip != nullptr ? *worldToClip : GetWorldToClipMatrix();
    if ((IsActive() && GetEnabled()) || force)
    {
        // Turns each layer's own distance into an offset from the far plane. With a far plane of
        // 1000, a layer distance of 50 gives -950; a distance of 0 means no limit of its own and
        // gives an offset of 0.
        float offsets[Culler::kLayerCount];
        for (int i = 0; i < Culler::kLayerCount; ++i)
            offsets[i] = m_LayerCullDistances[i] != 0.0f ? m_LayerCullDistances[i] - m_FarClip : 0.0f;
        // Made on the first real cull and kept for later ones, so cameras that are not culled hold
        // no culler.
        if (!m_Culler)
            m_Culler.reset(new Culler());
        m_Culler->Cull(position, matrix, m_CullingMask.m_Bits, offsets, m_Visible, usePVS,
                       GetCullingFrameStamp());
    }
    IncrementCullingDepth(false);
}

// ---- Rendering --------------------------------------------------------------------------------------------

void Camera::Render(int flags, Shader* replacement, const std::string& replacementTag)
{
    // A camera's pass costs its setup, messages and loop even when it sees
    // nothing (a culling mask of 0): each pass is charged to the frame, so
    // thousands of cameras stop at the frame's draw budget.
    if (!IsValid() || !ChargeFrameDrawWork())
        return;
    IncrementCullingDepth(true);
    const Vector3f position = GetPosition();
    // Distance moved since the last render times frames per second: 0.5 units at 60 frames a
    // second gives a speed of 30. The old position must be replaced after this, not before.
    m_Velocity = (position - m_LastPosition) * InverseDeltaTime();
    m_LastPosition = position;
    RenderManager* manager = GetRenderManagerPtr();
    // Set before any script or hook runs, so that code asking the manager for the current camera
    // during the pass finds this one.
    if (manager != nullptr)
        manager->SetCurrentCamera(this);
    // The keyword's number is looked up once and reused; the keyword itself is global, so it is
    // switched off at every pass in case an earlier one left it on.
    static const int s_SoftParticles = ShaderKeywordMap::Create("SOFTPARTICLES_ON");
    DisableShaderKeyword(s_SoftParticles);

    // Image filters are prepared only for a normal pass. A replacement shader pass draws straight
    // to the camera's target and also skips the pre-render and post-render messages.
    SetupRender(flags | (replacement == nullptr ? kRenderFlagPrepareImageFilters : 0));
    // The messages, the render-object calls and the filters run scripts,
    // which may destroy this camera: what is left of the render is skipped.
    const int selfID = GetInstanceID();
    DoRender(replacement != nullptr, replacement, replacementTag);
    if (EndsPassWhenDestroyed(selfID, this))
        return;

    // Held by ID: the render-object calls and the filters may destroy it.
    const PPtr<RenderTexture> target(m_TargetTexture.Resolve());
    // A script may have disabled the camera during DoRender; the steps after the scene then run
    // only if the caller's flag asks for them.
    if ((flags & kRenderFlagAfterStepsWhenDisabled) != 0 || GetEnabled())
    {
        if (replacement == nullptr)
        {
            DrawLayer(*this, kFlareLayerClassID, GetCameraLayerHooks().drawLensFlares);
            if (manager != nullptr)
                manager->CallOnRenderObject();
            if (EndsPassWhenDestroyed(selfID, this))
                return;
            // An instance ID of 0 means SetupRender chose the screen although filters are waiting
            // for a picture in their first target.
            if (m_CurrentTargetTexture.GetInstanceID() == 0 && m_ImageFilters.GetFirstTarget() != nullptr)
            {
                // Drawn straight into the screen: the picture is copied into
                // the first target, where the chain (or, when its filters all
                // went meanwhile, the copy to the screen) reads it.
                int viewport[4];
                RectfToViewport(GetScreenViewportRect(), viewport);
                m_ImageFilters.GetFirstTarget()->GrabPixels(viewport[0], viewport[1], viewport[2],
                                                            viewport[3]);
            }
            m_ImageFilters.DoImageFilters(target);
            if (EndsPassWhenDestroyed(selfID, this))
                return;
        }
        // The filters leave their result in the final target, so the GUI layer is drawn there,
        // over the filtered picture, and is not filtered itself.
        m_CurrentTargetTexture = target;
        if (replacement == nullptr)
            DrawLayer(*this, kGUILayerClassID, GetCameraLayerHooks().drawGUILayer);
    }
    // A camera disabled on the way (in "OnPreRender", say) skipped its filters:
    // the first target it borrowed goes back all the same.
    m_ImageFilters.ReleaseFirstTarget();
    IncrementCullingDepth(false);
    CleanupAfterRenderLoop();
}

RenderTexture* Camera::GetCurrentTargetTexture() const
{
    return m_CurrentTargetTexture.Resolve();
}

// A camera that clears depth only, or nothing, draws over colours already on the screen. A
// borrowed filter target would not hold those, so such a camera without a target texture goes to
// the screen directly and Render copies the result for the filters afterwards.
bool Camera::DrawsStraightIntoScreen() const
{
    // This device has no multisample resolve, so antialiasing never forces it.
    return m_TargetTexture.Resolve() == nullptr && m_ClearFlags != kCameraClearModeSkybox &&
           m_ClearFlags != kCameraClearModeSolidColor;
}

void Camera::SetupRender(int flags)
{
    // Has to come first, because the choice of target below depends on whether the chain now has a
    // first target.
    if ((flags & kRenderFlagPrepareImageFilters) != 0)
        m_ImageFilters.Prepare();
    RenderTexture* firstTarget = m_ImageFilters.GetFirstTarget();
    if (DrawsStraightIntoScreen())
        m_CurrentTargetTexture = nullptr;
    else
        m_CurrentTargetTexture = firstTarget != nullptr ? firstTarget : m_TargetTexture.Resolve();

    int viewport[4];
    RectfToViewport(GetScreenViewportRect(), viewport);
    RenderManager* manager = GetRenderManagerPtr();
    // The manager is given the rectangle on the final target, even when the scene is about to be
    // drawn into a borrowed one.
    if (manager != nullptr)
        std::copy(viewport, viewport + 4, manager->GetCurrentViewport());

    if ((flags & kRenderFlagSetRenderTarget) != 0)
    {
        RenderTexture* current = m_CurrentTargetTexture.Resolve();
        RenderTexture::SetActive(current, -1, 1);
        if (g_GfxDevice != nullptr)
        {
            // The borrowed target holds this camera's picture alone, so it is filled from its
            // corner. On the screen or on the camera's own texture the viewport rectangle keeps
            // the picture in its place.
            if (current != nullptr && current == firstTarget)
                g_GfxDevice->SetViewport(0, 0, firstTarget->GetDataWidth(), firstTarget->GetDataHeight());
            else
                g_GfxDevice->SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        }
    }
    // The matrices are sent even when the flags leave the render target alone, so a caller that
    // set its own target still gets this camera's view.
    if (g_GfxDevice != nullptr)
    {
        g_GfxDevice->SetProjectionMatrix(GetProjectionMatrix());
        g_GfxDevice->SetViewMatrix(GetWorldToCameraMatrix());
    }
    SetupBuiltinShaderParams();
}

void Camera::SetupBuiltinShaderParams()
{
    const Vector3f position = GetPosition();
    SetBuiltinVector("_WorldSpaceCameraPos", position.x, position.y, position.z, 0.0f);
    Transform* transform = CameraTransform(*this);
    // Both come from the transform without its scale and keep z pointing forwards, unlike the view
    // matrix given to the device, whose z is negated. Without a transform they stay identity.
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    if (transform != nullptr)
    {
        worldToCamera = transform->GetWorldToLocalMatrixNoScale();
        cameraToWorld = transform->GetLocalToWorldMatrixNoScale();
    }
    SetBuiltinMatrix("_WorldToCamera", worldToCamera);
    SetBuiltinMatrix("_CameraToWorld", cameraToWorld);
    if (ShaderKit::g_GlobalProperties != nullptr)
    {
        // Elements 12 to 14 are the translation; clearing them leaves the camera's rotation, to
        // which a y scale of -1 is then applied.
        Matrix4x4f reflection = cameraToWorld;
        reflection.GetPtr()[12] = reflection.GetPtr()[13] = reflection.GetPtr()[14] = 0.0f;
        reflection.Scale(Vector3f(1.0f, -1.0f, 1.0f));
        static FastPropertyName s_Reflection;
        // The name is resolved on the first pass and the index kept, as a negative index marks one
        // not yet resolved.
        if (s_Reflection.index < 0)
            s_Reflection.Init("_Reflection");
        ShaderKit::g_GlobalProperties->SetMatrix(s_Reflection, reflection);
    }

    const float t = static_cast<float>(CurrentTime());
    // At 20 seconds the four values are 1, 20, 40 and 60, so a shader can pick a speed without
    // multiplying.
    SetBuiltinVector("_Time", t / 20.0f, t, 2.0f * t, 3.0f * t);
    SetBuiltinVector("_SinTime", std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t));
    SetBuiltinVector("_CosTime", std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t));
    // Each multiple of the time is wrapped into the range from 0 up to pi.
    SetBuiltinVector("_PiTime", std::fmod(t, kPi), std::fmod(2.0f * t, kPi), std::fmod(3.0f * t, kPi),
                     std::fmod(4.0f * t, kPi));
    const float nearClip = m_NearClip;
    const float farClip = m_FarClip;
    SetBuiltinVector("_ProjectionParams", 1.0f, nearClip, farClip, 1.0f / farClip);
    const Rectf pixels = GetScreenViewportRect();
    // The last two values are one plus the size of a pixel: for a width of 800 the third is
    // 1.00125.
    SetBuiltinVector("_ScreenParams", pixels.width, pixels.height, 1.0f + 1.0f / pixels.width,
                     1.0f + 1.0f / pixels.height);
    const float ratio = farClip / nearClip;
    // Lets a shader undo the perspective depth d: 1 / (x * d + y) is the depth as a fraction of
    // the far plane, and 1 / (z * d + w) is the distance itself. With near 0.3 and far 1000, d = 0
    // gives 0.0003 and 0.3, while d = 1 gives 1 and 1000.
    SetBuiltinVector("_ZBufferParams", 1.0f - ratio, ratio, (1.0f - ratio) / farClip, ratio / farClip);
}

void Camera::DoRender(bool skipMessages, Shader* replacement, const std::string& replacementTag)
{
    if (!IsValid())
        return;
    GameObject* gameObject = GetGameObject();
    const int selfID = GetInstanceID();
    if (!skipMessages && gameObject != nullptr)
        gameObject->SendMessage(kOnPreRender, 0, kMessageDataNone);
    // "OnPreRender" may destroy this camera, or its game object.
    if (!IsStillAlive(selfID, this))
        return;
    // Read again because the script may have destroyed the object while the camera itself lived
    // on, leaving the earlier pointer dangling.
    gameObject = GetGameObject();

    const bool hasSkybox = replacement == nullptr && GetSkyboxMaterial() != nullptr;
    RenderTexture* firstTarget = m_ImageFilters.GetFirstTarget();
    // Mirrors the viewport choice in SetupRender: the whole of a borrowed target, otherwise the
    // camera's rectangle. If the two differed, part of the picture would keep old contents.
    const Rectf clearRect =
        firstTarget != nullptr && m_CurrentTargetTexture.Resolve() == firstTarget
            ? Rectf(0.0f, 0.0f, float(firstTarget->GetDataWidth()), float(firstTarget->GetDataHeight()))
            : GetScreenViewportRect();
    ClearWithMode(static_cast<int>(m_ClearFlags), clearRect, m_BackGroundColor, hasSkybox);

    // The replacement path takes the visible set and the view matrix directly and uses no render
    // loop object.
    if (replacement != nullptr)
        RenderLoopReplacementShader(m_Visible, *replacement, replacementTag, GetWorldToCameraMatrix());
    else
    {
        // Borrowed for the run: a level of thousands of cameras holds as
        // many loops as renders nest, not one a camera.
        BorrowedRenderLoop loop;
        DoRenderLoop(*loop, *this, m_Visible, GetRenderingPath());
    }

    // Normalisation is device state that the loop may have left on; it is reset so that later
    // drawing starts from a known setting.
    if (g_GfxDevice != nullptr)
        g_GfxDevice->SetNormalizationBackface(kNormalizationDisabled, false);
    if (!skipMessages && gameObject != nullptr)
        gameObject->SendMessage(kOnPostRender, 0, kMessageDataNone);
}

void Camera::ClearWithMode(int mode, const Rectf& rect, const ColorRGBAf& color, bool hasSkybox)
{
    int flags;
    switch (mode)
    {
    case kCameraClearModeDepthOnly:
        flags = kGfxClearDepth | kGfxClearStencil;
        break;
    case kCameraClearModeDontClear:
        return;
    case kCameraClearModeSkybox:
        // A skybox will cover the background, so clearing the colour would be wasted; without a
        // material for it the background colour has to fill in.
        flags = hasSkybox ? kGfxClearDepth | kGfxClearStencil : kGfxClearAll;
        break;
    default:
        flags = kGfxClearAll;
        break;
    }
    // The charge follows the mode switch, so a camera that clears nothing is not charged for a
    // clear.
    if (g_GfxDevice == nullptr || !ChargeFrameDrawWork())
        return;
    int viewport[4];
    RectfToViewport(rect, viewport);
    // A device clear is limited by the scissor and not by the viewport: without this a camera
    // covering half the screen would wipe the other half too. It is switched off afterwards so
    // later draws are not cut.
    g_GfxDevice->SetScissorRect(viewport[0], viewport[1], viewport[2], viewport[3]);
    g_GfxDevice->Clear(flags, color, 1.0f, 0);
    g_GfxDevice->DisableScissor();
}

Material* Camera::GetSkyboxMaterial() const
{
    return ::GetSkyboxMaterial(GetGameObject());
}

// Hands over the lens settings rather than the projection matrix, so the sky is built from the
// field of view and aspect whatever m_Projection holds.
void Camera::RenderSkybox(Material& material)
{
    SkyboxCamera camera;
    camera.position = GetPosition();
    camera.nearClip = m_NearClip;
    camera.farClip = m_FarClip;
    camera.fieldOfView = m_FieldOfView;
    camera.aspect = m_Aspect;
    camera.orthographic = m_Orthographic;
    ::RenderSkybox(&material, camera);
}

int Camera::GetRenderingPath() const
{
    // -1 takes the player's setting, and forward (1) and pre-pass (2) fall
    // back to vertex lighting, the one path of this device: every setting
    // ends at vertex lighting.
    return kRenderingPathVertexLit;
}

// ---- Matrices and rectangles ----------------------------------------------------------------------------

Vector3f Camera::GetPosition() const
{
    Transform* transform = CameraTransform(*this);
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

// Flips z after moving the point into the transform's space, because the device looks down -z: a
// point 5 units in front of the camera ends at z = -5. The transform's scale is left out so a
// scaled parent does not stretch the view. When the implicit flag is off the held matrix is
// returned untouched, dirty or not.
const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    if (m_DirtyWorldToCamera && m_ImplicitWorldToCamera)
    {
        m_WorldToCamera.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        if (Transform* transform = CameraTransform(*this))
        {
            const Matrix4x4f worldToLocal = transform->GetWorldToLocalMatrixNoScale();
            m_WorldToCamera *= worldToLocal;
        }
        m_DirtyWorldToCamera = false;
    }
    return m_WorldToCamera;
}

// A matrix that is not implicit is returned as it stands, and lens changes do not rebuild it.
const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_DirtyProjection && m_ImplicitProjection)
    {
        CalculateProjectionMatrixWithNear(m_NearClip, m_Projection);
        m_DirtyProjection = false;
    }
    return m_Projection;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    // Its own flag is needed beside the other two: calling either getter alone clears that
    // getter's flag, and the product would then look current while built from an old factor.
    if (m_DirtyWorldToClip || m_DirtyProjection || m_DirtyWorldToCamera)
    {
        MultiplyMatrices4x4(&GetProjectionMatrix(), &GetWorldToCameraMatrix(), &m_WorldToClip);
        m_DirtyWorldToClip = false;
    }
    return m_WorldToClip;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f cameraToWorld;
    InvertMatrix4x4_Full(GetWorldToCameraMatrix(), cameraToWorld);
    return cameraToWorld;
}

// The orthographic size is half the visible height: size 100 with aspect 1.5 spans -150 to 150
// across and -100 to 100 up. The near plane is a parameter so that a caller can ask for another
// one without changing the camera.
void Camera::CalculateProjectionMatrixWithNear(float nearClip, Matrix4x4f& outMatrix) const
{
    if (m_Orthographic)
        outMatrix.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize,
                           m_OrthographicSize, nearClip, m_FarClip);
    else
        outMatrix.SetPerspective(m_FieldOfView, m_Aspect, nearClip, m_FarClip);
}

// A target texture decides before the window does; with neither, 128 is used so that later
// divisions still have a size to work with.
float Camera::GetTargetWidth() const
{
    if (RenderTexture* target = m_TargetTexture.Resolve())
        return float(target->GetDataWidth());
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetWindowRect().width : 128.0f;
}

float Camera::GetTargetHeight() const
{
    if (RenderTexture* target = m_TargetTexture.Resolve())
        return float(target->GetDataHeight());
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetWindowRect().height : 128.0f;
}

// The edges are cut to the target, not the size: on a target 800 wide, x 0.5 with width 1 runs
// from 400 to 1200, is cut at 800 and gives a width of 400. A rectangle wholly outside gives a
// size of 0, not a negative one.
Rectf Camera::GetScreenViewportRect() const
{
    const float width = GetTargetWidth();
    const float height = GetTargetHeight();
    const Rectf& v = m_NormalizedViewPortRect;
    float x0 = v.x * width;
    float y0 = v.y * height;
    float x1 = x0 + v.width * width;
    float y1 = y0 + v.height * height;
    x0 = std::max(x0, 0.0f);
    y0 = std::max(y0, 0.0f);
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);
    return Rectf(x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f));
}

// An 800 by 600 rectangle gives 1.333, and a height of 0 gives 1 instead of a division by zero.
// The call also hands the aspect back to the viewport after SetAspect had fixed it.
void Camera::ResetAspect()
{
    const Rectf pixels = GetScreenViewportRect();
    m_Aspect = pixels.height > 0.0f ? pixels.width / pixels.height : 1.0f;
    m_DirtyProjection = m_DirtyWorldToClip = true;
    m_ImplicitAspect = true;
}

// Clearing the implicit flag makes the value survive later viewport changes and reloads, until
// ResetAspect or Reset... is called.
void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_DirtyProjection = m_DirtyWorldToClip = true;
    m_ImplicitAspect = false;
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetNear(float nearClip)
{
    SetProjectionValue(m_NearClip, nearClip);
}

void Camera::SetFar(float farClip)
{
    SetProjectionValue(m_FarClip, farClip);
}

void Camera::SetFov(float fieldOfView)
{
    SetProjectionValue(m_FieldOfView, fieldOfView);
}

// Stores the value without clamping; an unusable one is caught by IsValid when the camera culls or
// renders. The view is untouched, so only the projection and the product are marked.
template <class T> void Camera::SetProjectionValue(T& field, T value)
{
    field = value;
    m_DirtyProjection = m_DirtyWorldToClip = true;
}

void Camera::SetOrthographic(bool orthographic)
{
    SetProjectionValue(m_Orthographic, orthographic);
}

void Camera::SetOrthographicSize(float size)
{
    SetProjectionValue(m_OrthographicSize, size);
}

// ---- Coordinate conversions -------------------------------------------------------------------------------

void Camera::GetCameraAxis(Vector3f& outOrigin, Vector3f& outBackward) const
{
    // Camera space looks down -z: its z axis in the world points backwards,
    // so minus the dot product with it is the distance in front.
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    outOrigin = cameraToWorld.GetPosition();
    outBackward = Vector3f(cameraToWorld[8], cameraToWorld[9], cameraToWorld[10]);
}

// Maps -1 to 1 onto the pixel viewport: with a viewport 800 wide at 0, a clip x of 0.5 gives 600.
// The z returned is the distance in front of the camera in world units, negative behind it. A
// failed projection gives the zero vector and a false outSuccess.
Vector3f Camera::WorldToScreenPoint(const Vector3f& point, bool* outSuccess) const
{
    int viewport[4];
    RectfToViewport(GetScreenViewportRect(), viewport);
    Vector3f clip;
    const bool success = GetWorldToClipMatrix().PerspectiveMultiplyPoint3(point, clip);
    if (outSuccess != nullptr)
        *outSuccess = success;
    if (!success)
        return Vector3f(0.0f, 0.0f, 0.0f);
    // Here and in ScreenToWorldPoint, forward receives the axis that points backwards, which is
    // why its dot products are negated.
    Vector3f origin, forward;
    GetCameraAxis(origin, forward);
    return Vector3f(float(viewport[0]) + (clip.x + 1.0f) * float(viewport[2]) * 0.5f,
                    float(viewport[1]) + (clip.y + 1.0f) * float(viewport[3]) * 0.5f,
                    -Dot(forward, point - origin));
}

// Expects z as a distance in front of the camera, the same form WorldToScreenPoint returns. It
// first unprojects some point on the pixel's line of sight, then slides it along that line to the
// wanted distance. The zero vector reports failure.
Vector3f Camera::ScreenToWorldPoint(const Vector3f& point) const
{
    int viewport[4];
    RectfToViewport(GetScreenViewportRect(), viewport);
    Matrix4x4f clipToWorld;
    InvertMatrix4x4_Full(GetWorldToClipMatrix(), clipToWorld);
    // The depth of 0.95 is just a place inside the clip volume; the real distance is set below.
    // For x, pixel 600 of 800 gives back 0.5.
    const Vector3f ndc(2.0f * (point.x - float(viewport[0])) / float(viewport[2]) - 1.0f,
                       2.0f * (point.y - float(viewport[1])) / float(viewport[3]) - 1.0f, 0.95f);
    Vector3f q;
    if (!clipToWorld.PerspectiveMultiplyPoint3(ndc, q))
        return Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f origin, forward;
    GetCameraAxis(origin, forward);
    const float d = -Dot(forward, q - origin);
    // The perspective branch divides by this distance, so a point level with the camera cannot be
    // used.
    if (std::fabs(d) < 1e-6f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const Matrix4x4f& projection = GetProjectionMatrix();
    // Judges by the bottom row of the matrix, which is 0, 0, 0, 1 for a parallel projection, so
    // the answer fits the matrix in use rather than the orthographic setting.
    const bool perspective =
        projection[3] != 0.0f || projection[7] != 0.0f || projection[11] != 0.0f || projection[15] != 1.0f;
    // All lines of sight meet at the camera, so the offset is scaled: a point found at distance 4
    // and wanted at 10 is moved 2.5 times as far out.
    if (perspective)
        return origin + (q - origin) * (point.z / d);
    // Parallel lines of sight keep their sideways offset: from distance 4 to 10 the point moves -6
    // along the backward axis, which is 6 forwards.
    return q + forward * (d - point.z);
}

// Two points one unit apart in depth give the direction, which works for both projections; the ray
// starts on the near plane, not at the camera. If either point failed, the ray runs from the
// camera along the world's z axis.
Ray Camera::ScreenPointToRay(float x, float y) const
{
    const Vector3f nearPoint = ScreenToWorldPoint(Vector3f(x, y, m_NearClip));
    const Vector3f farPoint = ScreenToWorldPoint(Vector3f(x, y, m_NearClip + 1.0f));
    const Vector3f zero(0.0f, 0.0f, 0.0f);
    if (nearPoint == zero || farPoint == zero)
        return Ray(GetPosition(), Vector3f(0.0f, 0.0f, 1.0f));
    return Ray(nearPoint, Normalize(farPoint - nearPoint));
}

// Pixel 600 in a rectangle that starts at 400 and is 400 wide gives 0.5. The distance in z passes
// through unchanged.
Vector3f Camera::ScreenToViewportPoint(const Vector3f& point) const
{
    const Rectf pixels = GetScreenViewportRect();
    return Vector3f((point.x - pixels.x) / pixels.width, (point.y - pixels.y) / pixels.height, point.z);
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point) const
{
    return ScreenToViewportPoint(WorldToScreenPoint(point));
}

// Measures between the two lower corners of the viewport, both pushed out to the far distance, so
// it needs no separate formula for each projection.
float Camera::GetFarPlaneWidth() const
{
    const Rectf pixels = GetScreenViewportRect();
    const Vector3f left = ScreenToWorldPoint(Vector3f(pixels.x, pixels.y, m_FarClip));
    const Vector3f right = ScreenToWorldPoint(Vector3f(pixels.x + pixels.width, pixels.y, m_FarClip));
    return Magnitude(right - left);
}

// ---- Screen-space set-up --------------------------------------------------------------------------------

void RectfToViewport(const Rectf& rect, int out[4])
{
    out[0] = int(std::floor(rect.x + 0.5f));
    out[1] = int(std::floor(rect.y + 0.5f));
    out[2] = int(rect.width + 0.5f);
    out[3] = int(rect.height + 0.5f);
}

// Makes one unit equal one pixel of the rectangle, with y growing upwards. With setIdentityView
// false the device keeps its present view matrix, and coordinates then pass through that first.
void LoadPixelMatrix(const Rectf& rect, bool setIdentityView)
{
    if (g_GfxDevice == nullptr)
        return;
    Matrix4x4f projection;
    projection.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
    g_GfxDevice->SetProjectionMatrix(projection);
    if (setIdentityView)
        g_GfxDevice->SetViewMatrix(Matrix4x4f::identity);
}

void SetViewportFromRect(const Rectf& rect)
{
    if (g_GfxDevice == nullptr)
        return;
    int viewport[4];
    RectfToViewport(rect, viewport);
    g_GfxDevice->SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

// Sets viewport and projection from the same rectangle; if they disagreed, a unit would no longer
// be one pixel. Without a manager it assumes the same 128 by 128 size as the camera's target size
// does.
void SetupPixelCorrectCoordinates()
{
    RenderManager* manager = GetRenderManagerPtr();
    const Rectf window = manager != nullptr ? manager->GetWindowRect() : Rectf(0.0f, 0.0f, 128.0f, 128.0f);
    SetViewportFromRect(window);
    LoadPixelMatrix(window, true);
}

// Spans 0 to 1 in both directions whatever the viewport size, so a quad with corners at 0 and 1
// fills it. Both device matrices are overwritten and not restored, so a caller drawing in the
// world afterwards must set them again.
void LoadFullScreenOrthoMatrix(float nearPlane, float farPlane)
{
    if (g_GfxDevice == nullptr)
        return;
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, nearPlane, farPlane);
    g_GfxDevice->SetProjectionMatrix(projection);
    g_GfxDevice->SetViewMatrix(Matrix4x4f::identity);
}
