#pragma once
// Binds the engine classes of the application shell and input subsystem to
// their class IDs (factory and size); engine start-up calls it once, before
// the class registry is built.
void RegisterShellClasses();
