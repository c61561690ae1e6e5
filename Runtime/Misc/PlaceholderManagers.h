#pragma once
// A stand-in for a global manager: it holds its class's place in the
// manager context and in "mainData" (no stored fields), so that start-up
// finds every global manager. Tests that need only the places of managers
// which open devices or sockets register these instead of the real ones.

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
