#pragma once
// Binds the classes of cameras, culling and rendering (subsystem 10) to the
// start-up class list: one line per class. Called at start-up before the
// class registry is built, and by the data tool. It also fills the player
// loop's and the player's rendering hooks.

struct ScriptCameraCalls;

void RegisterCameraClasses();

// What the Camera and Light internal calls do here; the program installs it.
const ScriptCameraCalls& GetCameraScriptCallTable();
