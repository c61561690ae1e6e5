#pragma once
// What the bridge tests share: the entry table looked up by name, and this
// program's KestromSendMessage, which records every message in place of the
// script queue ("object method text").

#include "Plugins/PluginEntryPoints.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern std::vector<std::string> g_SentMessages;

// The entry of a table of count entries named name.
template <class Function> Function EntryIn(const PluginEntryPoint* table, size_t count, const char* name)
{
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp(table[i].name, name) == 0)
            return reinterpret_cast<Function>(table[i].function);
    ADD_FAILURE() << name << " is not in the table";
    return nullptr;
}

template <class Function> Function Entry(const char* name)
{
    return EntryIn<Function>(GetPluginEntryPointTable(), kPluginEntryPointCount, name);
}

typedef void (*PlainFunction)();
typedef void (*TextFunction)(const char*);
typedef void (*LogEventFunction)(const char*, int32_t, const char*, const char*);
typedef void (*LaunchFunction)(const char*, const char*, const char*);
