#pragma once
// Binds the classes of cameras, culling and rendering (subsystem 10) to the
// start-up class list: one line per class. Called at start-up before the
// class registry is built, and by the data tool.

void RegisterCameraClasses();
