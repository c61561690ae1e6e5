#pragma once
// The engine classes that kestrom-data can make: the start-up class list
// with the implementations of every subsystem the tool links.

// Binds the implementations of the linked subsystems' classes. Test programs
// bind their own doubles next, then register and build the registry.
void BindDataToolClasses();

// BindDataToolClasses, then the start-up class list and the class registry.
// Once per process.
void RegisterDataToolClasses();
