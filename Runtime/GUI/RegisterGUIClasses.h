#pragma once
// Binds the classes of the GUI and text subsystem to their class IDs (Font,
// 128). Before the class registry is built. TextMesh stays unbound.
void RegisterGUIClasses();

// Fills the player's text hooks: the per-frame collection of idle GUI text
// meshes and the flush at shutdown and level unloads.
void InstallGUIPlayerHooks();
