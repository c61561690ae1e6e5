#pragma once
// GUIElement: the base of the retained screen-space elements (GUIText,
// GUITexture). Their game object's transform position is read in normalised
// screen coordinates, and every camera with an enabled GUILayer draws them
// after its scene.
//
// Enabled elements of active game objects live in one registry of instance
// IDs. Enabling and disabling only queue a record; the queue is applied when
// a layer next draws, so elements may come and go while the registry is
// walked (a script disabling a text from a render callback). Main thread only.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/MemPoolAlloc.h"

class Transform;

// The stored form of the GUI elements marks their leading fields with this flag.
constexpr TransferMetaFlags kGUIElementFieldFlag = 0x800;

class GUIElement : public Behaviour
{
    DECLARE_OBJECT_CLASS(GUIElement, Behaviour)
    DECLARE_OBJECT_SERIALIZE()

public:
    GUIElement(BaseAllocator* allocator, ObjectCreationMode mode);

    void AddToManager() override;
    void RemoveFromManager() override;

    // Draws the element for a camera whose pixel rectangle is camera.
    virtual void RenderGUIElement(const Rectf& camera) = 0;
    // The element's pixel rectangle for that camera (no caller hit-tests yet).
    virtual Rectf GetScreenRect(const Rectf& camera) = 0;

    // The transform that places the element; null while it has none.
    Transform* GetElementTransform() const;

protected:
    ~GUIElement() override;
};

// The registry of enabled elements: instance IDs in ascending order, and the
// records that wait for the next draw.
namespace GUIElementRegistry
{
// Applies the waiting records in arrival order: an add inserts its ID (once),
// a remove erases it (an absent ID is ignored).
void ApplyPendingChanges();
// The registered IDs in ascending order.
const MemPoolIntSet& GetRegistered();
size_t GetPendingCount();
// Forgets everything (tests, shutdown).
void Clear();
} // namespace GUIElementRegistry
