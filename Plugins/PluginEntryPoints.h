#pragma once
// The 48 plain native functions that the game's script bindings import from
// the program ("__Internal"), in registration order: ad network (2), social
// network (6), analytics and video offers (4), game service (18),
// multiplayer (18). The program registers each under its name with the
// runtime's native-symbol registry before the first script runs.
//
// The game-service and multiplayer entries forward to the game-service
// manager and the multiplayer bridge, which answer later through the
// native-to-script queue; while the service is unavailable they do nothing
// and answer 0 or null. The others forward to the ad, social, analytics and
// video-offer bridges.
//
// Texts in: UTF-8, null read as "", at most 4 KiB; a text that breaks
// those rules is refused with a logged line and the entry does nothing. The
// texts of a peer message may be up to 16 KiB each; the two send entries
// answer a refused one with an error text.
// Texts out: a malloc'ed copy that the caller (the runtime's marshaller)
// frees, or null.

#include <cstddef>

struct PluginEntryPoint
{
    const char* name;
    void* function;
};

const size_t kPluginEntryPointCount = 48;
// The table, kPluginEntryPointCount pairs long.
const PluginEntryPoint* GetPluginEntryPointTable();

// The longest text an entry point takes, in bytes.
const size_t kPluginEntryTextLimit = 4096;
