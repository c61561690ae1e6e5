#pragma once
// The engine class list: binds every engine class the player links (factory,
// size, callbacks). Start-up runs it as PlayerSeams::registerEngineClasses,
// before the class registry is built; the data tool runs it too, so it can
// make every class the player loads.

void RegisterEngineClasses();
