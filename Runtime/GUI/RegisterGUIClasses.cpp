#include "Runtime/GUI/RegisterGUIClasses.h"

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/PlayerSeams.h"

void RegisterGUIClasses()
{
    RegisterClassImplementation<Font>();
    RegisterClassImplementation<GUILayer>();
    RegisterClassImplementation<GUIElement>();
    RegisterClassImplementation<GUIText>(nullptr, &GUIText::CleanupClass);
    RegisterClassImplementation<GUITexture>(nullptr, &GUITexture::CleanupClass);
    // Cameras draw their GUI layer through this hook (the camera target cannot link gui).
    GetCameraLayerHooks().drawGUILayer = &GUILayer::RenderForCamera;
}

namespace
{

// The clip stack, the materials, colours and default font, and the global
// control-ID state go at engine shutdown.
void CleanupGUIState()
{
    CleanupGUIClipState();
    CleanupGUIStyleClass();
    ResetGUIDrawingState();
    ResetGlobalGUIState();
}

} // namespace

void InstallGUIPlayerHooks()
{
    GetPlayerLoopSeams().text.collectUnusedTextMeshes = &TextMeshGenerator2::GarbageCollect;
    GetPlayerSeams().rendering.flushTextMeshes = &TextMeshGenerator2::Flush;
    GetPlayerSeams().rendering.initializeGUIClipState = &InitializeGUIClipState;
    GetPlayerSeams().rendering.cleanupGUIClipState = &CleanupGUIState;
}
