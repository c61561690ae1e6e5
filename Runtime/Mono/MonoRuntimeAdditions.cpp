#include "Runtime/Mono/MonoRuntimeAdditions.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>
#include <mono/utils/mono-dl-fallback.h>

#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{

typedef std::unordered_map<std::string, void*> SymbolRegistry;

SymbolRegistry& GetSymbolRegistry()
{
    static SymbolRegistry s_Registry;
    return s_Registry;
}

std::atomic<bool> s_SocketSecurityEnabled(false);

// The runtime opens "__Internal" as the program itself and only resolves what
// the program exports. The library map sends the name to this private name
// instead; the runtime cannot open it, so it asks the fallback handler, which
// answers for it alone (and for nothing else, or the runtime's own probes of
// other libraries would land here).
const char* const kInternalLibraryName = "kestrom-internal-symbols";
char s_InternalLibraryHandle;

void* OpenInternalLibrary(const char* name, int flags, char** error, void* userData)
{
    if (name == nullptr || std::strcmp(name, kInternalLibraryName) != 0)
        return nullptr;
    return &s_InternalLibraryHandle;
}

// The runtime frees the error text with its own free, which is the C one.
void* FindInternalSymbol(void* handle, const char* name, char** error, void* userData)
{
    if (handle != &s_InternalLibraryHandle)
        return nullptr;
    std::string errorText;
    void* address = LookUpInternalSymbol(name, &errorText);
    if (address == nullptr && error != nullptr)
        *error = strdup(errorText.c_str());
    return address;
}

void* CloseInternalLibrary(void* handle, void* userData)
{
    return nullptr;
}

// ---- The class library's internal calls ---------------------------------------

MonoString* Environment_get_EmbeddingHostName()
{
    // One string for the process, kept by a handle that is never freed.
    static uint32_t s_HostNameHandle = mono_gchandle_new(reinterpret_cast<MonoObject*>(CreateMonoString("mono")), false);
    return reinterpret_cast<MonoString*>(mono_gchandle_get_target(s_HostNameHandle));
}

MonoBoolean Environment_get_SocketSecurityEnabled()
{
    return s_SocketSecurityEnabled.load() ? 1 : 0;
}

void KestromLogWriter_WriteStringToKestromLog(MonoString* text)
{
    std::string utf8 = MonoStringToCpp(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
}

} // namespace

extern "C" void mono_dl_register_symbol(const char* name, void* address)
{
    if (name != nullptr)
        GetSymbolRegistry()[name] = address;
}

void* LookUpInternalSymbol(const char* name, std::string* error)
{
    static void* s_Program = dlopen(nullptr, RTLD_LAZY);
    dlerror();
    void* address = s_Program != nullptr ? dlsym(s_Program, name) : nullptr;
    if (address != nullptr)
        return address;
    const char* linkerError = dlerror();

    SymbolRegistry& registry = GetSymbolRegistry();
    SymbolRegistry::const_iterator entry = registry.find(name);
    if (entry != registry.end())
        return entry->second;
    if (error != nullptr)
        *error = linkerError != nullptr ? linkerError : "";
    return nullptr;
}

void SetSocketSecurityEnabled(bool enabled)
{
    s_SocketSecurityEnabled = enabled;
}

bool IsSocketSecurityEnabled()
{
    return s_SocketSecurityEnabled;
}

void InstallRuntimeAdditions()
{
    mono_dllmap_insert(nullptr, "__Internal", nullptr, kInternalLibraryName, nullptr);
    mono_dl_fallback_register(&OpenInternalLibrary, &FindInternalSymbol, &CloseInternalLibrary, nullptr);

    AddInternalCall("System.Environment::get_EmbeddingHostName",
                    reinterpret_cast<const void*>(&Environment_get_EmbeddingHostName));
    AddInternalCall("System.Environment::get_SocketSecurityEnabled",
                    reinterpret_cast<const void*>(&Environment_get_SocketSecurityEnabled));
    AddInternalCall("System.IO.KestromLogWriter::WriteStringToKestromLog",
                    reinterpret_cast<const void*>(&KestromLogWriter_WriteStringToKestromLog));
}
