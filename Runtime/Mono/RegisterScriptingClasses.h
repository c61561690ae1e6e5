#pragma once
// Binds the scripting host's classes to the start-up class list: one line
// per class. Called at engine start-up before the class registry is built.

void RegisterScriptingClasses();
