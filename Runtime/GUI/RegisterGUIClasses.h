#pragma once
// Binds the classes of the GUI and text subsystem to their class IDs (Font
// 128, GUILayer 92, GUIElement 133, GUIText 132, GUITexture 131, bases
// first) and installs the cameras' GUI-layer hook. Before the class
// registry is built. TextMesh stays unbound.
void RegisterGUIClasses();

// Fills the player's text hooks: the per-frame collection of idle GUI text
// meshes and the flush at shutdown and level unloads.
void InstallGUIPlayerHooks();
