// The manager context and the game managers.

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

namespace
{

class ManagerContextTest : public ObjectModelTest
{
};

TEST_F(ManagerContextTest, SlotsCarryTheClassIDsOfTheirManagers)
{
    const int expected[ManagerContext::kManagerCount] = {129, 13, 78, 11, 94, 116, 30, 5,   71,  98, 55,
                                                         141, 52, 47, 147, 149, 155, 29, 104, 127, 157};
    ManagerContext& context = GetManagerContext();
    for (int index = 0; index < ManagerContext::kManagerCount; ++index)
    {
        EXPECT_EQ(expected[index], context.m_ManagerClassIDs[index]) << index;
        EXPECT_EQ(Object::StringToClassID(GetManagerContextClassName(index)), expected[index]) << index;
        EXPECT_EQ(nullptr, context.m_Managers[index]) << index;
    }
    EXPECT_EQ(ClassID(TimeManager), context.m_ManagerClassIDs[ManagerContext::kTimeManager]);
    EXPECT_EQ(ClassID(LightmapSettings), context.m_ManagerClassIDs[ManagerContext::kLightmapSettings]);
    EXPECT_TRUE(IsWorldPlaying());
}

TEST_F(ManagerContextTest, ADestroyedManagerLeavesEverySlotItHeld)
{
    DelayedCallManager* manager = Make<DelayedCallManager>();
    SetManagerPtrInContext(ManagerContext::kTimeManager, manager);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, manager);
    EXPECT_EQ(manager, GetManagerFromContext(ManagerContext::kTimeManager));
    EXPECT_EQ(manager, GetGameManagerIfExists(ManagerContext::kDelayedCallManager));
    EXPECT_EQ(manager, &GetDelayedCallManager());

    DestroySingleObject(manager);
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kTimeManager));
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kDelayedCallManager));
}

TEST_F(ManagerContextTest, GlobalManagersAreNamedAfterTheirClass)
{
    EXPECT_STREQ("DelayedCallManager", Make<DelayedCallManager>()->GetName());
}

TEST_F(ManagerContextTest, AnIndexOutsideTheTableIsAnErrorAndGivesNull)
{
    LogCapture log;
    for (int index : {-1, int(ManagerContext::kManagerCount)})
    {
        EXPECT_EQ(nullptr, GetManagerPtrFromContext(index));
        SetManagerPtrInContext(index, nullptr);
    }
    EXPECT_EQ(4, log.CountOfType(LogType_Error));
}

TEST_F(ManagerContextTest, ConsoleOutputStartsOnceThePlayerSettingsExist)
{
    testing::internal::CaptureStdout();
    PrintfConsole("before player settings\n");
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, Make<DelayedCallManager>());
    PrintfConsole("after player settings\n");
    std::string written = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string::npos, written.find("before player settings"));
    EXPECT_NE(std::string::npos, written.find("after player settings"));
}

} // namespace
