/*
 * Ties a renderer's scene membership to its lifetime and packs its lightmap index into one byte,
 * with 255 standing for none.
 */
#include "Runtime/Camera/BaseRenderer.h"

#include "Runtime/Camera/Scene.h"
#include "Runtime/Utilities/LogAssert.h"

BaseRenderer::BaseRenderer(RendererType type)
    : m_SceneNode(this), m_LightmapTilingOffset(1.0f, 1.0f, 0.0f, 0.0f), m_RendererType(UInt8(type)),
      m_LightmapIndex(kNoLightmap), m_CastShadows(true), m_ReceiveShadows(true)
{
}

BaseRenderer::~BaseRenderer()
{
    m_SceneNode.link.RemoveFromList();
}

void BaseRenderer::RemoveFromScene()
{
    if (!IsInScene())
        return;
    // Read before the removal, because the visible record belongs to the scene being left; a
    // renderer that was not visible gets no message.
    bool wasVisible = m_SceneNode.visibleNode != nullptr;
    Kestrom::Scene::RemoveRendererFromScene(m_SceneNode);
    if (wasVisible)
        RendererBecameInvisible();
}

void BaseRenderer::SetLightmapIndexInt(int index)
{
    if (index < -1 || index > 255)
    {
        ErrorString("Lightmap index must be less than 256");
        m_LightmapIndex = kNoLightmap;
        return;
    }
    m_LightmapIndex = index == -1 ? kNoLightmap : UInt8(index);
}
