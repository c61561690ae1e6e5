#pragma once
// What the engine adds to the runtime: a registry of native symbols, so that
// managed code can call by name functions linked into the program
// ("__Internal" imports), and the runtime class library's internal calls for
// the embedding host's name, the socket-security switch and the log writer.

#include <string>

// Adds or replaces an entry. Main thread, before the runtime binds the
// imports that name it.
extern "C" void mono_dl_register_symbol(const char* name, void* address);

// The lookup of an "__Internal" import: the program's own exported symbols
// first, then the registry. Null and the dynamic linker's error text (empty
// when it gave none) when neither has the name.
void* LookUpInternalSymbol(const char* name, std::string* error);

void SetSocketSecurityEnabled(bool enabled);
bool IsSocketSecurityEnabled();

// Routes "__Internal" imports to the registry and adds the class library's
// internal calls. Once, by InitializeMono, before any managed code runs.
void InstallRuntimeAdditions();
