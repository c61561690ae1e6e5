// The manager context and the game managers.

#include <atomic>
#include <chrono>
#include <thread>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

namespace
{

// Fills, reads and empties the slots of the one manager context the process shares, using a
// DelayedCallManager as the object even where the slot belongs to another class. Two effects of
// filling a slot are followed further: the player settings slot opens console output, and a
// manager's own slot claims its class for that instance. Context, console and claims all outlive a
// single test, so a test that changes them has to put them back or let the manager's destruction
// do it.
class ManagerContextTest : public ObjectModelTest
{
};

TEST_F(ManagerContextTest, SlotsCarryTheClassIDsOfTheirManagers)
{
    // Position in this list is the slot index, so slot 0 expects class 129. A slot added to the
    // context without a number here would be compared with 0.
    const int expected[ManagerContext::kManagerCount] = {129, 13, 78, 11, 94, 116, 30, 5,   71,  98, 55,
                                                         141, 52, 47, 147, 149, 155, 29, 104, 127, 157};
    ManagerContext& context = GetManagerContext();
    for (int index = 0; index < ManagerContext::kManagerCount; ++index)
    {
        // The stored ID and the ID looked up from the slot's class name must both match, so a
        // misspelled name fails even if the number is right.
        EXPECT_EQ(expected[index], context.m_ManagerClassIDs[index]) << index;
        EXPECT_EQ(Object::StringToClassID(GetManagerContextClassName(index)), expected[index]) << index;
        EXPECT_EQ(nullptr, context.m_Managers[index]) << index;
    }
    // The loop goes by bare index and would not notice two exchanged enumerators; these lines tie
    // two slot names to their classes.
    EXPECT_EQ(ClassID(TimeManager), context.m_ManagerClassIDs[ManagerContext::kTimeManager]);
    EXPECT_EQ(ClassID(LightmapSettings), context.m_ManagerClassIDs[ManagerContext::kLightmapSettings]);
    EXPECT_TRUE(IsWorldPlaying());
}

TEST_F(ManagerContextTest, ADestroyedManagerLeavesEverySlotItHeld)
{
    DelayedCallManager* manager = Make<DelayedCallManager>();
    SetManagerPtrInContext(ManagerContext::kTimeManager, manager);
    // The same object now sits in two slots, one of them not its own. Clearing that stopped at the
    // first match would leave the other slot pointing at freed memory.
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
    // Two indexes, one just below and one just above the table, each with one read and one write:
    // 2 * 2 = 4 errors.
    EXPECT_EQ(4, log.CountOfType(LogType_Error));
}

TEST_F(ManagerContextTest, ConsoleOutputStartsOnceThePlayerSettingsExist)
{
    testing::internal::CaptureStdout();
    PrintfConsole("before player settings\n");
    // It is the filled slot that opens the console, not the class of the object in it. The earlier
    // line is dropped, not held back and printed now.
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, Make<DelayedCallManager>());
    PrintfConsole("after player settings\n");
    std::string written = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string::npos, written.find("before player settings"));
    EXPECT_NE(std::string::npos, written.find("after player settings"));
}

// Every thread's log asks the console gate until the console opens, also
// while the main thread fills and empties the manager slots (a level load,
// the quit's teardown).
TEST_F(ManagerContextTest, AnotherThreadsLogSeesTheConsoleOpenOnceThePlayerSettingsExist)
{
    // A console left open by an earlier test would let the thread succeed before the slot is
    // filled.
    ResetConsoleForTesting();
    ManagerContextInitializeClasses(GetManagerContext());
    std::atomic<bool> opened{false};
    std::thread logging([&opened] {
        // The deadline turns a gate that never opens into a failed expectation instead of a join
        // that never returns.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!opened.load() && std::chrono::steady_clock::now() < limit)
            opened.store(IsConsoleOpen());
    });
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, Make<DelayedCallManager>());
    // The thread writes to a local of this function, so it must have ended before that local is
    // read for the result or goes out of scope.
    logging.join();
    EXPECT_TRUE(opened.load());
    ResetConsoleForTesting();
    ManagerContextInitializeClasses(GetManagerContext());
}

TEST_F(ManagerContextTest, TheFirstInstanceOfAGlobalManagerClaimsItsClassAndOneErrorReportsTheCopies)
{
    LogCapture log;
    const int first = 9001;
    EXPECT_TRUE(ClaimGlobalManagerClass(ClassID(DelayedCallManager), first));
    EXPECT_TRUE(ClaimGlobalManagerClass(ClassID(DelayedCallManager), first)) << "the same instance read again";
    // IDs 9002 to 9099 make 98 refused claims, yet a single error is expected below: the class is
    // reported once, not per copy.
    for (int copy = 9002; copy < 9100; ++copy)
        EXPECT_FALSE(ClaimGlobalManagerClass(ClassID(DelayedCallManager), copy));
    EXPECT_TRUE(ClaimGlobalManagerClass(ClassID(GameObject), 9200)) << "a class of no global slot";
    EXPECT_TRUE(ClaimGlobalManagerClass(ClassID(LightmapSettings), 9201)) << "a level manager";
    EXPECT_TRUE(ClaimGlobalManagerClass(ClassID(LightmapSettings), 9202));
    EXPECT_EQ(1, log.CountOfType(LogType_Error));
    EXPECT_TRUE(log.Contains("more than one DelayedCallManager"));

    // A claim is given back by instance ID alone; the class is then free for another instance.
    ReleaseGlobalManagerClaim(first);
    EXPECT_TRUE(ClaimGlobalManagerClass(ClassID(DelayedCallManager), 9300)) << "given back";
    ReleaseGlobalManagerClaim(9300);
}

TEST_F(ManagerContextTest, AManagerInItsSlotHoldsTheClassUntilItIsDestroyed)
{
    LogCapture log;
    DelayedCallManager* manager = Make<DelayedCallManager>();
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, manager);
    // No claim was made by hand: placing the manager in its slot made it the holder, so its own ID
    // passes and another is refused.
    EXPECT_TRUE(ClaimGlobalManagerClass(ClassID(DelayedCallManager), manager->GetInstanceID()));
    EXPECT_FALSE(ClaimGlobalManagerClass(ClassID(DelayedCallManager), manager->GetInstanceID() + 2));

    DestroySingleObject(manager);
    // Destroying the manager gave the claim back without a call to ReleaseGlobalManagerClaim.
    EXPECT_TRUE(ClaimGlobalManagerClass(ClassID(DelayedCallManager), 9400));
    ReleaseGlobalManagerClaim(9400);
}

} // namespace
