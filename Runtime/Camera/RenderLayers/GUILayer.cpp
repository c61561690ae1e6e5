#include "Runtime/Camera/RenderLayers/GUILayer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/Allocator.h"

#include <algorithm>
#include <cmath>

namespace
{

// Bit (layer) of the culling mask; layers outside 0-31 are seen by no camera.
bool IsLayerVisible(int layer, UInt32 cullingMask)
{
    return layer >= 0 && layer < 32 && (cullingMask & (1u << layer)) != 0;
}

} // namespace

GUILayer::GUILayer(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode)
{
}

GUILayer::~GUILayer()
{
}

template <class TransferFunction> void GUILayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(GUILayer)

bool CompareGUIElementDepth(const GUIElementDepth& a, const GUIElementDepth& b)
{
    // A depth that is not a number goes beneath every other, so the order
    // stays total.
    const bool aIsNumber = !std::isnan(a.z), bIsNumber = !std::isnan(b.z);
    if (aIsNumber != bIsNumber)
        return bIsNumber;
    if (aIsNumber && a.z != b.z)
        return a.z < b.z;
    return a.registryIndex < b.registryIndex;
}

void GUILayer::RenderGUILayer()
{
    GUIElementRegistry::ApplyPendingChanges();
    const MemPoolIntSet& registered = GUIElementRegistry::GetRegistered();
    if (registered.empty())
        return;
    GameObject* gameObject = GetGameObject();
    Camera* camera = gameObject != nullptr ? gameObject->QueryComponent<Camera>() : nullptr;
    if (camera == nullptr)
        return;

    // The frame's list lives in the temporary blocks the player loop resets.
    GUIElementDepth* elements = static_cast<GUIElementDepth*>(GetTemporaryBlockAllocator().Allocate(
        registered.size() * sizeof(GUIElementDepth), alignof(GUIElementDepth)));
    size_t count = 0;
    for (int instanceID : registered)
    {
        // An ID that no longer resolves (damaged data, an element destroyed
        // without leaving) and an element without a transform are passed over.
        GUIElement* element = dynamic_pptr_cast<GUIElement>(Object::IDToPointer(instanceID));
        Transform* transform = element != nullptr ? element->GetElementTransform() : nullptr;
        if (transform != nullptr)
        {
            elements[count] = {transform->GetLocalPosition().z, count, element};
            ++count;
        }
    }
    // Equal depths keep the registry's order, so frames do not flicker: the
    // registry's position breaks ties. A stored level chooses the order the
    // depths come in (falling, say), so the sort must not depend on it.
    std::sort(elements, elements + count, CompareGUIElementDepth);

    const UInt32 cullingMask = camera->GetCullingMask();
    const Rectf pixels = camera->GetScreenViewportRect();
    for (size_t i = 0; i < count; ++i)
    {
        GUIElement& element = *elements[i].element;
        if (IsLayerVisible(element.GetGameObject()->GetLayer(), cullingMask))
            element.RenderGUIElement(pixels);
    }
}

void GUILayer::RenderForCamera(Camera& camera)
{
    GameObject* gameObject = camera.GetGameObject();
    GUILayer* layer = gameObject != nullptr ? gameObject->QueryComponent<GUILayer>() : nullptr;
    if (layer != nullptr && layer->GetEnabled())
        layer->RenderGUILayer();
}
