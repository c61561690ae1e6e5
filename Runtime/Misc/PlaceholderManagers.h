#pragma once
// Stand-ins for global managers whose subsystems have not landed: each holds
// its class's place in the manager context and in "mainData" (no stored
// fields), so that start-up finds every global manager. The subsystem that
// brings the real class binds it in its own registration function and drops
// its line from RegisterPlaceholderManagers.

#include "Runtime/BaseClasses/GameManager.h"

template <int kClassID>
class PlaceholderGlobalManager : public GlobalGameManager
{
public:
    typedef GlobalGameManager Super;
    static int GetClassIDStatic() { return kClassID; }
    int GetClassIDVirtual() const override { return kClassID; }

    PlaceholderGlobalManager(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode) {}
};

// Bound by the player's class list and by the data tool.
void RegisterPlaceholderManagers();
