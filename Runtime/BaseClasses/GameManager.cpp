#include "Runtime/BaseClasses/GameManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"

GameManager::GameManager(BaseAllocator* allocator, ObjectCreationMode mode) : Object(allocator, mode)
{
}

GameManager::~GameManager()
{
    ManagerContext& context = GetManagerContext();
    for (int index = 0; index < ManagerContext::kManagerCount; ++index)
    {
        if (context.m_Managers[index] == this)
            context.m_Managers[index] = nullptr;
    }
}

GlobalGameManager::GlobalGameManager(BaseAllocator* allocator, ObjectCreationMode mode) : GameManager(allocator, mode)
{
}

LevelGameManager::LevelGameManager(BaseAllocator* allocator, ObjectCreationMode mode) : GameManager(allocator, mode)
{
}
