/*
 * Builds a test's physics world and takes it down again. Install restarts the kit, then puts a
 * time manager and a physics manager into the manager context. Remove checks that both scenes are
 * empty, then undoes those steps. A time manager handed in by the caller is used but neither
 * registered nor destroyed here; m_OwnsTime carries that choice from Install to Remove. Remove
 * must follow an Install that ran to its end.
 */
#include "Tests/Runtime/Dynamics/PhysicsWorldTestSupport.h"

#include <string>

#include <gtest/gtest.h>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"

void PhysicsWorldForTest::Install(TimeManager* time)
{
    // A fresh kit per test: SDK parameters and scenes start from their defaults.
    PhysicsManager::CleanupClass();
    PhysicsManager::InitializeClass();
    // ASSERT_NE returns from Install alone, so on failure the caller runs on with no manager made.
    ASSERT_NE(nullptr, GetPhysicsScene());

    m_OwnsTime = time == nullptr;
    m_Time = time;
    if (m_OwnsTime)
    {
        m_Time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, nullptr, CreateNormal));
        m_Time->Reset();
        m_Time->AwakeFromLoad(kAwakeFromCreate);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
    }
    m_Manager = static_cast<PhysicsManager*>(Object::Produce(ClassID(PhysicsManager), 0, nullptr, CreateNormal));
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, m_Manager);
    m_Manager->Reset();
    m_Manager->AwakeFromLoad(kAwakeFromCreate);
}

void PhysicsWorldForTest::Remove()
{
    EXPECT_EQ(0, GetPhysicsScene()->GetActorCount()) << "a test left actors in the main scene";
    EXPECT_EQ(0, GetInactivePhysicsScene()->GetActorCount()) << "a test left actors in the inactive scene";
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
    DestroySingleObject(m_Manager);
    if (m_OwnsTime)
    {
        // The context and the clock are cleared first, so neither can lead to a destroyed time
        // manager.
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        SetGameClock(nullptr);
        DestroySingleObject(m_Time);
    }
    m_Manager = nullptr;
    m_Time = nullptr;
}

Component* PhysicsWorldForTest::AddOrFail(GameObject& gameObject, int classID)
{
    std::string error;
    Component* component = AddComponent(gameObject, classID, nullptr, &error);
    EXPECT_NE(nullptr, component) << error;
    return component;
}
