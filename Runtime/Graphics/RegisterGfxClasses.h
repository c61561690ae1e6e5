#pragma once
// Binds the classes of the graphics subsystem (subsystem 8) to the start-up
// class list: one line per class. Called at engine start-up before the class
// registry is built.

void RegisterGfxClasses();
