#include "Runtime/BaseClasses/GameManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"

GameManager::GameManager(BaseAllocator* allocator, ObjectCreationMode mode) : Object(allocator, mode)
{
}

// The manager bases have no fields: each serializes as its base, so that
// every manager's type tree still opens with the "Base" root.
template <class TransferFunction>
void GameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(GameManager)

GameManager::~GameManager()
{
    ForgetManagerInContext(this);
    ReleaseGlobalManagerClaim(GetInstanceID());
}

GlobalGameManager::GlobalGameManager(BaseAllocator* allocator, ObjectCreationMode mode) : GameManager(allocator, mode)
{
}

LevelGameManager::LevelGameManager(BaseAllocator* allocator, ObjectCreationMode mode) : GameManager(allocator, mode)
{
}

template <class TransferFunction>
void GlobalGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(GlobalGameManager)

template <class TransferFunction>
void LevelGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(LevelGameManager)
