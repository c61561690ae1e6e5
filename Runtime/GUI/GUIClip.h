#pragma once
// The immediate-mode GUI's clip stack: the nested rectangles (groups, scroll
// views, windows) of the event being handled, and the GUI matrix scripts set.
// Every change of the stack rewrites the event's mouse position (and, but for
// event type 6, its delta) into the innermost clip's coordinates; a repaint
// also loads the device's projection for that clip.
//
// Nothing is cut by scissor or stencil: the GUI shaders multiply by a 16 x 16
// alpha texture (opaque inside a one-texel transparent frame) sampled through
// the clip texture matrix, which SetGUIClipRect builds so that the current
// clip rectangle maps onto the opaque texels. Main thread only.

#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

namespace Kestrom
{
class Material;
}

// The fields of the current event the clip stack reads and rewrites, where
// they live (a native event, or the managed Event's fields).
struct GUIClipEvent
{
    Vector2f* mousePosition;
    Vector2f* delta;
};

struct GUIClipRecord
{
    Rectf rect;                 // absolute GUI coordinates, before the GUI matrix
    Vector2f scrollOffset;      // local origin = rect origin + scroll offset
    Vector2f globalScrollOffset;
    Vector2f renderOffset;
};

class GUIClipState
{
public:
    GUIClipState();

    void Begin(GUIClipEvent& event, int type);
    void End(int type);
    // After an exception in GUI code: the stack empties without a word.
    void EndThroughException() { m_Stack.clear(); }
    void Push(GUIClipEvent& event, int type, const Rectf& screenRect, Vector2f scrollOffset,
              const Vector2f& renderOffset, bool resetOffset);
    void Pop(GUIClipEvent& event, int type);
    void SetMatrix(GUIClipEvent& event, int type, const Matrix4x4f& matrix);
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }

    // Absolute GUI coordinates to the innermost clip's, and back.
    Vector2f Clip(const Vector2f& absolute) const;
    Vector2f UnclipPoint(const Vector2f& point) const;
    // The matrix is not applied to rectangles.
    Rectf UnclipRect(const Rectf& rect) const;

    bool GetEnabled() const { return m_Enabled; }
    const Vector2f& GetAbsoluteMousePosition() const { return m_AbsoluteMousePosition; }
    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    size_t GetDepth() const { return m_Stack.size(); }
    const GUIClipRecord* GetTop() const { return m_Stack.empty() ? nullptr : &m_Stack.back(); }

private:
    void Apply(GUIClipEvent& event, int type);
    void UpdateEventMouse(GUIClipEvent& event, int type);
    void LoadRepaintMatrices(const GUIClipRecord& top);

    std::vector<GUIClipRecord> m_Stack;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Vector2f m_AbsoluteMousePosition;
    Vector2f m_PreviousAbsoluteMousePosition;
    Vector2f m_BaseOffset;
    Rectf m_VisibleRect;
    bool m_Enabled;
};

// Made by the engine's start-up and destroyed at its shutdown (the rendering
// seams); GetGUIClipState is valid in between.
void InitializeGUIClipState();
void CleanupGUIClipState();
GUIClipState& GetGUIClipState();
GUIClipState* GetGUIClipStatePtr();

// Makes the clip rectangle current: the clip texture matrix (built-in matrix
// "_GUIClipTextureMatrix") maps it onto the clip texture's opaque texels.
void SetGUIClipRect(const Rectf& rect);
const Rectf& GetGUIClipRect();
// The clip texture, made once and bound as the global "_GUIClipTexture"
// with eye-linear coordinates through "_GUIClipTextureMatrix". The material
// is not used.
void InitializeGUIClipTexture(Kestrom::Material* material = nullptr);
// Destroys the clip texture.
void CleanupGUIClipTexture();
