#pragma once
// GUILayer: the camera component that draws the screen-space elements
// (GUIElement) over the camera's picture, in order of their transforms'
// local z. It keeps nothing of its own and joins no update list.

#include "Runtime/BaseClasses/Behaviour.h"

#include <cstddef>

class Camera;
class GUIElement;

class GUILayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(GUILayer, Behaviour)
    DECLARE_OBJECT_SERIALIZE()

public:
    GUILayer(BaseAllocator* allocator, ObjectCreationMode mode);

    void AddToManager() override {}
    void RemoveFromManager() override {}

    // Draws the registered elements whose layer the layer's camera sees.
    void RenderGUILayer();

    // The cameras' GUI-layer hook: draws when the camera's game object has an
    // enabled GUILayer.
    static void RenderForCamera(Camera& camera);

protected:
    ~GUILayer() override;
};

// An element of a frame's list with the local z of its transform, read once
// per frame (elements without a transform never reach the list), and its
// place in the registry's order.
struct GUIElementDepth
{
    float z;
    size_t registryIndex;
    GUIElement* element;
};

// The draw order: a's transform local z below b's (a z that is not a number
// below all others), equal depths in the registry's order.
bool CompareGUIElementDepth(const GUIElementDepth& a, const GUIElementDepth& b);
