/*
 * Keeps the stack of nested GUI rectangles for the event being handled and turns its top into
 * mouse coordinates and drawing matrices. Begin lays down a root clip, Push and Pop nest inside
 * it, and End takes it off. Each change goes through Apply, which starts again from the absolute
 * mouse position saved by Begin, so nothing accumulates over nesting; for a repaint it also loads
 * the projection. The clip rectangle and clip texture are globals shared with the drawing code,
 * which may replace the rectangle for a while.
 */
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/Math/FloatConversion.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

// Event types the clip stack treats apart.
const int kEventTypeKeepsDelta = 6;
const int kEventTypeRepaint = 7;
const int kEventTypeIgnore = 11;
const int kEventTypeUsed = 12;

// The root clip reaches far beyond any screen.
const float kRootClipOrigin = -10000.0f;
const float kRootClipSize = 40000.0f;

// The two constants below follow from this size and the one-texel frame: 14 / 16 = 0.875 and 1 /
// 16 = 0.0625. Change them together.
const int kClipTextureSize = 16;
// Inside the clip rectangle texture coordinates run over the opaque texels,
// 1/16 to 15/16.
const float kClipTextureInnerScale = 0.875f;
const float kClipTextureInnerOffset = 0.0625f;

std::unique_ptr<GUIClipState> s_ClipState;
Rectf s_GUIClipRect;
// An instance ID and not a pointer, so a texture destroyed elsewhere is noticed and made anew.
int s_ClipTextureID = 0;

void FillClipTexturePixel(uint8_t* pixel, int x, int y, int width, int height)
{
    const bool frame = x == 0 || y == 0 || x == width - 1 || y == height - 1;
    pixel[0] = frame ? 0 : 255;
}

// Gives 0 x 0 without a screen manager; LoadRepaintMatrices then uses a scale of 0 instead of
// dividing.
void GetScreenSize(float& width, float& height)
{
    ScreenManager* screen = GetScreenManagerPtr();
    width = screen != nullptr ? float(screen->GetWidth()) : 0.0f;
    height = screen != nullptr ? float(screen->GetHeight()) : 0.0f;
}

// The orthographic projection of the rectangle times matrix becomes the
// device's projection, with an identity view.
void ApplyProjection(float left, float right, float bottom, float top, const Matrix4x4f& matrix)
{
    if (g_GfxDevice == nullptr)
        return;
    Matrix4x4f projection;
    projection.SetOrtho(left, right, bottom, top, -1.0f, 100.0f);
    // The GUI matrix goes into the projection and not the view, so eye space stays the clip's
    // local space. The clip texture's eye-linear coordinates are then in the same units as the
    // visible rectangle.
    projection *= matrix;
    g_GfxDevice->SetProjectionMatrix(projection);
    g_GfxDevice->SetViewMatrix(Matrix4x4f::identity);
}

std::string TypeMessage(const char* message, int type)
{
    return FormatString("%s%d)", message, type);
}

} // namespace

// ---- GUIClipState ---------------------------------------------------------------------------------

GUIClipState::GUIClipState()
    : m_Matrix(Matrix4x4f::identity), m_InverseMatrix(Matrix4x4f::identity), m_AbsoluteMousePosition(0.0f, 0.0f),
      m_PreviousAbsoluteMousePosition(0.0f, 0.0f), m_BaseOffset(0.0f, 0.0f), m_Enabled(false)
{
}

void GUIClipState::Begin(GUIClipEvent& event, int type)
{
    m_AbsoluteMousePosition = *event.mousePosition;
    // Where the mouse was before this event; it must be taken before Apply overwrites the event's
    // fields.
    m_PreviousAbsoluteMousePosition = *event.mousePosition - *event.delta;
    // Clips left over from an unbalanced event are dropped here, and the GUI matrix starts again
    // as identity.
    m_Stack.clear();
    m_Matrix = Matrix4x4f::identity;
    m_InverseMatrix = Matrix4x4f::identity;
    GUIClipRecord root;
    root.rect = Rectf(kRootClipOrigin, kRootClipOrigin, kRootClipSize, kRootClipSize);
    // Rect origin plus scroll offset comes to -10000 + 10000 plus the base offset, so local
    // coordinates in the root start at the base offset and not at the far corner.
    root.scrollOffset = m_BaseOffset + Vector2f(-kRootClipOrigin, -kRootClipOrigin);
    root.globalScrollOffset = m_BaseOffset;
    root.renderOffset = Vector2f(0.0f, 0.0f);
    m_Stack.push_back(root);
    Apply(event, type);
}

void GUIClipState::End(int type)
{
    // A depth of 1 is balanced: just the root remains. A used or ignored event may stop GUI code
    // halfway, so its depth is not reported.
    if (m_Stack.size() == 1 || type == kEventTypeIgnore || type == kEventTypeUsed)
    {
        if (!m_Stack.empty())
            m_Stack.pop_back();
        return;
    }
    if (m_Stack.size() > 1)
    {
        ErrorString(TypeMessage("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are "
                                "balanced (type:",
                                type));
        m_Stack.pop_back();
        return;
    }
    // Reached with an empty stack, as after a second End or EndThroughException.
    ErrorString(TypeMessage(
        "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced (type:", type));
}

void GUIClipState::Push(GUIClipEvent& event, int type, const Rectf& screenRect, Vector2f scroll,
                        const Vector2f& renderOffset, bool resetOffset)
{
    if (m_Stack.empty())
    {
        ErrorString("GUIClip pushing empty stack not allowed.");
        return;
    }
    // The reference is good only until push_back below, which may move the records.
    const GUIClipRecord& parent = m_Stack.back();
    // The rectangle comes in the parent's local coordinates. With the parent at x 100 and scroll
    // 0, a child at x -20 of width 100 spans 80 to 180; the cut makes it 100 to 180 with scroll
    // -20, and 100 - 20 still gives the local origin 80.
    float left = screenRect.x + parent.rect.x + parent.scrollOffset.x;
    float top = screenRect.y + parent.rect.y + parent.scrollOffset.y;
    float right = left + screenRect.width;
    float bottom = top + screenRect.height;

    // Cut into the parent; a cut on the left or top moves the scroll offset
    // so that the content stays where it was on the screen.
    if (left < parent.rect.x)
    {
        scroll.x += left - parent.rect.x;
        left = parent.rect.x;
    }
    if (top < parent.rect.y)
    {
        scroll.y += top - parent.rect.y;
        top = parent.rect.y;
    }
    // Not below left or top: a child wholly outside the parent gets size 0, not a negative one.
    right = std::max(std::min(right, parent.rect.GetXMax()), left);
    bottom = std::max(std::min(bottom, parent.rect.GetYMax()), top);

    GUIClipRecord clip;
    clip.rect = Rectf(left, top, right - left, bottom - top);
    clip.scrollOffset = scroll;
    clip.globalScrollOffset = parent.globalScrollOffset + scroll;
    // A reset takes this clip's own local origin plus the given offset; otherwise the parent's
    // value carries on. LoadRepaintMatrices subtracts it from the clip's position.
    clip.renderOffset = resetOffset ? Vector2f(left + scroll.x + renderOffset.x, top + scroll.y + renderOffset.y)
                                    : parent.renderOffset;
    m_Stack.push_back(clip);
    Apply(event, type);
}

void GUIClipState::Pop(GUIClipEvent& event, int type)
{
    // The root stays for End to remove.
    if (m_Stack.size() <= 1)
    {
        ErrorString("Invalid GUIClip stack popping");
        return;
    }
    m_Stack.pop_back();
    Apply(event, type);
}

void GUIClipState::SetMatrix(GUIClipEvent& event, int type, const Matrix4x4f& matrix)
{
    Matrix4x4f inverse;
    // Inverted before anything is stored, so a bad matrix leaves the old pair in use and the two
    // members stay matched.
    if (!InvertMatrix4x4_Full(matrix, inverse))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
                    "scale by 0 on Z-axis?");
        return;
    }
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    if (!m_Stack.empty())
        Apply(event, type);
}

// Undoes the GUI matrix first, since clip rectangles lie in the space before it, then subtracts
// the local origin. With an identity matrix, rect x 100 and scroll -20, an absolute x of 130
// becomes 50.
Vector2f GUIClipState::Clip(const Vector2f& absolute) const
{
    if (m_Stack.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClipRecord& top = m_Stack.back();
    Vector3f transformed;
    m_InverseMatrix.PerspectiveMultiplyPoint3(Vector3f(absolute.x, absolute.y, 0.0f), transformed);
    return Vector2f(transformed.x - top.rect.x - top.scrollOffset.x, transformed.y - top.rect.y - top.scrollOffset.y);
}

Vector2f GUIClipState::UnclipPoint(const Vector2f& point) const
{
    if (m_Stack.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClipRecord& top = m_Stack.back();
    const Vector3f transformed = m_Matrix.MultiplyPoint3(Vector3f(point.x, point.y, 0.0f));
    return Vector2f(transformed.x + top.scrollOffset.x + top.rect.x, transformed.y + top.scrollOffset.y + top.rect.y);
}

Rectf GUIClipState::UnclipRect(const Rectf& rect) const
{
    if (m_Stack.empty())
        return Rectf();
    const GUIClipRecord& top = m_Stack.back();
    return Rectf(rect.x + top.scrollOffset.x + top.rect.x, rect.y + top.scrollOffset.y + top.rect.y, rect.width,
                 rect.height);
}

void GUIClipState::UpdateEventMouse(GUIClipEvent& event, int type)
{
    if (m_Stack.empty())
        return;
    const GUIClipRecord& top = m_Stack.back();
    *event.mousePosition = Clip(m_AbsoluteMousePosition);
    // Tested before the local origin is taken off, because the rectangle is absolute. The far
    // edges are excluded, so of two clips side by side just one holds the mouse.
    const Vector3f mouse = m_InverseMatrix.MultiplyPoint3(Vector3f(m_AbsoluteMousePosition.x, m_AbsoluteMousePosition.y, 0.0f));
    m_Enabled = mouse.x >= top.rect.x && mouse.x < top.rect.GetXMax() && mouse.y >= top.rect.y &&
                mouse.y < top.rect.GetYMax();
    // The difference of two converted points drops the offsets but keeps the matrix: under a scale
    // of 2 a move of 10 becomes a delta of 5.
    if (type != kEventTypeKeepsDelta)
        *event.delta = *event.mousePosition - Clip(m_PreviousAbsoluteMousePosition);
}

// Needs a non-empty stack. The visible rectangle must be set before the matrices load, as
// LoadRepaintMatrices makes it the clip rectangle.
void GUIClipState::Apply(GUIClipEvent& event, int type)
{
    UpdateEventMouse(event, type);
    const GUIClipRecord& top = m_Stack.back();
    m_VisibleRect = Rectf(-top.scrollOffset.x, -top.scrollOffset.y, top.rect.width, top.rect.height);
    if (type == kEventTypeRepaint)
        LoadRepaintMatrices(top);
}

// The viewport is the whole screen but the orthographic box has the clip's size, so the scales
// shrink the content to keep one GUI unit on one pixel. A clip 200 wide at x 100 on a screen 1000
// wide, without scroll, has scale 0.2 and box 0 to 200: local x 50 lands at 20 + 10 = 30, which is
// 0.15 of the width, or pixel 150.
void GUIClipState::LoadRepaintMatrices(const GUIClipRecord& top)
{
    float screenWidth = 0.0f, screenHeight = 0.0f;
    GetScreenSize(screenWidth, screenHeight);
    const float width = std::max(top.rect.width, 0.0f);
    const float height = std::max(top.rect.height, 0.0f);
    const float originX = RoundHalfUp(top.rect.x - top.renderOffset.x);
    const float originY = RoundHalfUp(top.rect.y - top.renderOffset.y);
    const float scaleX = screenWidth > 0.0f ? std::trunc(width + 0.5f) / screenWidth : 0.0f;
    const float scaleY = screenHeight > 0.0f ? std::trunc(height + 0.5f) / screenHeight : 0.0f;
    const Vector3f origin = m_Matrix.MultiplyPoint3(Vector3f(originX, originY, 0.0f));
    Matrix4x4f placement;
    placement.SetTranslate(Vector3f(origin.x * scaleX, origin.y * scaleY, 0.0f));
    placement.Scale(Vector3f(scaleX, scaleY, 1.0f));

    if (g_GfxDevice != nullptr)
        g_GfxDevice->SetViewport(0, 0, int(screenWidth), int(screenHeight));
    SetGUIClipRect(m_VisibleRect);
    Vector3f offset = m_Matrix.MultiplyPoint3(Vector3f(-top.scrollOffset.x, -top.scrollOffset.y, 0.0f));
    offset.x *= scaleX;
    offset.y *= scaleY;
    Matrix4x4f matrix;
    MultiplyMatrices4x4(&placement, &m_Matrix, &matrix);
    // Bottom gets the larger y, because GUI y runs downwards.
    ApplyProjection(offset.x, offset.x + RoundHalfUp(top.rect.width), offset.y + RoundHalfUp(top.rect.height), offset.y, matrix);
}

// ---- The global state -----------------------------------------------------------------------------

void InitializeGUIClipState()
{
    s_ClipState.reset(new GUIClipState());
}

void CleanupGUIClipState()
{
    s_ClipState.reset();
    CleanupGUIClipTexture();
}

GUIClipState* GetGUIClipStatePtr()
{
    return s_ClipState.get();
}

GUIClipState& GetGUIClipState()
{
    if (s_ClipState == nullptr)
        InitializeGUIClipState();
    return *s_ClipState;
}

// ---- The clip texture -----------------------------------------------------------------------------

void SetGUIClipRect(const Rectf& rect)
{
    s_GUIClipRect = rect;
    // An empty axis maps every position onto the transparent frame: scale 0
    // and translation -1 (an infinite scale would make NaN at 0).
    const bool emptyX = !(rect.width > 0.0f);
    const bool emptyY = !(rect.height > 0.0f);
    // For x 100 and width 200 the scale is 0.004375 and the translation -0.375, so 100 maps to
    // 0.0625 and 300 to 0.9375.
    const float scaleX = emptyX ? 0.0f : kClipTextureInnerScale / rect.width;
    const float scaleY = emptyY ? 0.0f : kClipTextureInnerScale / rect.height;
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.Get(0, 0) = scaleX;
    matrix.Get(1, 1) = scaleY;
    matrix.Get(2, 2) = 0.0f;
    matrix.Get(0, 3) = emptyX ? -1.0f : kClipTextureInnerOffset - rect.x * scaleX;
    matrix.Get(1, 3) = emptyY ? -1.0f : kClipTextureInnerOffset - rect.y * scaleY;
    matrix.Get(2, 3) = 1.0f;
    int row = -1;
    if (FindBuiltinMatrixName("_GUIClipTextureMatrix", &row))
        std::copy(matrix.GetPtr(), matrix.GetPtr() + 16, GetShaderKitBuiltinParams().matrices[row]);
}

const Rectf& GetGUIClipRect()
{
    return s_GUIClipRect;
}

void InitializeGUIClipTexture(Kestrom::Material*)
{
    if (s_ClipTextureID != 0 && Object::IDToPointer(s_ClipTextureID) != nullptr)
        return;
    Texture2D* texture =
        CreateBuiltinTexture(kClipTextureSize, kClipTextureSize, kTexFormatAlpha8, &FillClipTexturePixel, false);
    if (texture == nullptr)
        return;
    // Nearest keeps the clip edge hard, where blending would fade it. Clamp sends positions
    // outside onto the transparent frame, where repeating would bring the opaque texels back.
    texture->SetFilterMode(kTexFilterNearest);
    texture->SetWrapMode(kTexWrapClamp);
    s_ClipTextureID = texture->GetInstanceID();
    if (ShaderKit::g_GlobalProperties == nullptr)
        return;
    FastPropertyName textureName;
    textureName.Init("_GUIClipTexture");
    FastPropertyName matrixName;
    matrixName.Init("_GUIClipTextureMatrix");
    if (ShaderKit::TexEnv* environment = ShaderKit::g_GlobalProperties->SetTexture(textureName, texture))
    {
        environment->SetMatrixProperty(matrixName.index);
        environment->SetTexGen(kTexGenEyeLinear);
    }
}

void CleanupGUIClipTexture()
{
    // It may already be gone. The zero ID makes the next InitializeGUIClipTexture create a new
    // one.
    if (Object* texture = Object::IDToPointer(s_ClipTextureID))
        DestroySingleObject(texture);
    s_ClipTextureID = 0;
}
