#include "Runtime/Camera/RenderLayers/GUILayer.h"

#include <algorithm>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/Allocator.h"

namespace
{

float LocalDepth(GUIElement& element)
{
    Transform* transform = element.GetElementTransform();
    return transform != nullptr ? transform->GetLocalPosition().z : -std::numeric_limits<float>::infinity();
}

// The layer of the element's game object when a camera can see one: 0-31.
bool IsVisibleTo(GUIElement& element, UInt32 cullingMask)
{
    if (element.GetElementTransform() == nullptr)
        return false;
    const int layer = element.GetGameObject()->GetLayer();
    return layer >= 0 && layer < 32 && (cullingMask & (1u << layer)) != 0;
}

} // namespace

GUILayer::GUILayer(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode)
{
}

GUILayer::~GUILayer()
{
}

template <class TransferFunction>
void GUILayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(GUILayer)

bool CompareGUIElementDepth(GUIElement* a, GUIElement* b)
{
    return LocalDepth(*a) < LocalDepth(*b);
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
    GUIElement** elements = static_cast<GUIElement**>(
        GetTemporaryBlockAllocator().Allocate(registered.size() * sizeof(GUIElement*), alignof(GUIElement*)));
    size_t count = 0;
    for (int instanceID : registered)
    {
        // An ID that no longer resolves (damaged data, an element destroyed
        // without leaving) is passed over.
        if (GUIElement* element = dynamic_pptr_cast<GUIElement>(Object::IDToPointer(instanceID)))
            elements[count++] = element;
    }
    // Equal depths keep the registry's order, so frames do not flicker.
    std::stable_sort(elements, elements + count, &CompareGUIElementDepth);

    const UInt32 cullingMask = camera->GetCullingMask();
    const Rectf pixels = camera->GetScreenViewportRect();
    for (size_t i = 0; i < count; ++i)
    {
        if (IsVisibleTo(*elements[i], cullingMask))
            elements[i]->RenderGUIElement(pixels);
    }
}

void GUILayer::RenderForCamera(Camera& camera)
{
    GameObject* gameObject = camera.GetGameObject();
    GUILayer* layer = gameObject != nullptr ? gameObject->QueryComponent<GUILayer>() : nullptr;
    if (layer != nullptr && layer->GetEnabled())
        layer->RenderGUILayer();
}
