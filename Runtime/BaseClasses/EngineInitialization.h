#pragma once
// The engine core's start-up, in two stages. The player's start-up runs the
// first before it reads any data and the second once the rendering device
// exists; each stage then goes on with the steps of the other subsystems.

// Binds game objects, components, named assets, behaviours, the tag manager
// and the notification manager to their class IDs. InitializeEngine runs it;
// it must come before the class registry is built.
void RegisterGameObjectClasses();

// Records the main thread, runs the program's class-binding function (its
// RegisterEngineClasses; null binds only RegisterGameObjectClasses), enters
// the class list and builds the class registry, numbers the messages, fills
// the manager context's class IDs, enters the builtin tags and layers and
// installs the component adder that the repair of loaded game objects uses.
void InitializeEngine(void (*registerEngineClasses)() = nullptr);

// Creates the job scheduler, runs every class's initialisation callback
// (message handlers register, the behaviour managers are made) and builds
// the message handler tables. Only the first call does anything.
void InitializeEngineGraphics();
