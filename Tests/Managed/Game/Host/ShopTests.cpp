// The shop and the coin pack screen on the host: what a new player owns,
// buying upgrades and items with their marks, offers while the dialog
// slides, cursors that survive a reload or clamp a bad saved value, and coin
// packs bought from the store stand-in in every mode, credited exactly once
// across a stop at any point and a restart.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform/App/RunLoop.h"
#include "Platform/Store/StoreService.h"
#include "Platform/UserDefaults/UserDefaultsStore.h"
#include "Plugins/StoreBridge.h"
#include "Runtime/Scripting/ScriptMessageQueue.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Game/Host/GameTestHost.h"

namespace
{

// Frames the purchase dialog needs to slide in or out (0.3 s at 1/30 s),
// and to show a pack: its icon pulses five frames first.
const int kSlideFrames = 12;
const int kPackFrames = kSlideFrames + 5;

class Shop : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        UseOwnButtonMaterial("ShopChecks");
        GetMainRunLoop().SetClock([this] { return m_StoreNow; });
        StartStore(StoreMode::kSuccess);
    }

    void TearDown() override
    {
        Run("ShopChecks", "Forget");
        SetStoreService(nullptr);
        m_Store.reset();
        GetMainRunLoop().RunDue();
        DeliverScriptMessages();
        GetMainRunLoop().SetClock(&RunLoopSystemClock);
        GameTest::TearDown();
    }

    void StartStore(StoreMode mode)
    {
        SetStoreService(nullptr);
        m_Store.reset();
        StoreSettings settings;
        settings.mode = mode;
        m_Store.reset(new StoreService(settings, TransactionsPath()));
        SetStoreService(m_Store.get());
    }

    static std::string TransactionsPath()
    {
        return AppendPathName(GetUserDefaultsFolder(), kStoreTransactionsFileName);
    }

    std::string Text(const char* method) { return Run("ShopChecks", method); }

    std::string Text(const char* method, int32_t value)
    {
        void* arguments[] = {&value};
        return Run("ShopChecks", method, arguments);
    }

    // The store's due answers reach the scripts in the frame, as the player delivers them.
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            GetMainRunLoop().RunDue();
            DeliverScriptMessages();
            StepFrame();
        }
    }

    // The session ends as a killed process ends: the scripts go, the
    // preferences stay as last saved; the next session starts on the same
    // files with the store and the progress read afresh.
    void Restart()
    {
        Run("ShopChecks", "Forget");
        Run("Check", "DestroyMade");
        GetStandardUserDefaults().SetBeforeReplaceHook([] { return false; });
        CloseStandardUserDefaults();
        SetDate(kTestDate);
        StartStore(StoreMode::kSuccess);
        Text("StartTheStore");
    }

    double m_StoreNow = 0.0;
    std::unique_ptr<StoreService> m_Store;
};

TEST_F(Shop, ANewPlayerOwnsTheStartingItemsAndLevelOneOfEveryGroup)
{
    EXPECT_EQ("", Text("ANewPlayerOwnsTheStartingRecords"));
}

TEST_F(Shop, TheTopLevelBoughtWithExactlyItsPriceLeavesNothingAndShowsTheOwnedMark)
{
    Text("OfferTheKickAtLevel3", 800);
    EXPECT_EQ("none", Text("RefreshedUpgradeMark")) << "a price equal to the balance is affordable";
    Step(kSlideFrames);
    Text("Buy");
    EXPECT_EQ("coins 0, level 4, offered level 4, mark OwnedMark", Text("UpgradeState")) << "the offer moved on";
    EXPECT_EQ("OwnedMark", Text("RefreshedUpgradeMark"));
}

TEST_F(Shop, AnItemBeyondTheBalanceShowsThePriceMarkAndAnOwnedOneTheOwnedMark)
{
    EXPECT_EQ("none", Text("ItemMarkAtBalance", 250));
    EXPECT_EQ("PriceMark", Text("ItemMarkAtBalance", 249));
    Text("BuyItemA1");
    EXPECT_EQ("coins 249, owned False", Text("ItemA1"));
    Text("SetCoins", 250);
    Text("BuyItemA1");
    EXPECT_EQ("coins 0, owned True", Text("ItemA1"));
    EXPECT_EQ("OwnedMark", Text("ItemMarkAtBalance", 0));
}

TEST_F(Shop, AFailedBuyChangesNothingAndOwningAllOfAReportsItsAchievement)
{
    EXPECT_EQ("", Text("FailedBuysChangeNothing"));
    EXPECT_EQ("", Text("OwningAllOfAReportsItsAchievement"));
}

TEST_F(Shop, AnItemPressedWhileTheDialogSlidesLeavesTheOfferOnTheRecordShown)
{
    Text("OfferTwoItemsAtOnce");
    EXPECT_EQ("world.1 shown world.1", Text("Offered"));
    Step(kSlideFrames);
    Text("PressItemA", 2);
    EXPECT_EQ("world.2 shown world.2", Text("Offered"));
}

TEST_F(Shop, ABuyWhoseSaveIsAbandonedKeepsCoinsAndOwnershipTogether)
{
    for (bool abandoned : {true, false})
    {
        Text("SetCoins", 300);
        ASSERT_TRUE(GetStandardUserDefaults().Save());
        Text("BuyItemA1");
        GetStandardUserDefaults().SetBeforeReplaceHook([abandoned] { return !abandoned; });
        GetStandardUserDefaults().Save();
        Restart();
        EXPECT_EQ(abandoned ? "coins 300, owned False" : "coins 50, owned True", Text("ItemA1"));
        CloseStandardUserDefaults();
        DeleteFileOrDirectory(GetStandardUserDefaults().GetFilePath());
        Run("Check", "DestroyMade");
    }
}

TEST_F(Shop, ACursorKeepsItsSelectionAcrossAReloadAndClampsASavedValueNamingNoSlot)
{
    Text("ACursorStartsOnTheSavedSlot", 0);
    Step();
    Text("SelectWorld", 2);
    EXPECT_EQ("selected 2, saved 2, warnings 0", Text("Cursor"));
    Text("ACursorStartsOnTheSavedSlot", 2);
    Step();
    EXPECT_EQ("selected 2, saved 2, warnings 0", Text("Cursor")) << "a reloaded screen";
    Text("ACursorStartsOnTheSavedSlot", 9);
    Step(2);
    EXPECT_EQ("selected 0, saved 0, warnings 1", Text("Cursor")) << "logged once, no error each frame";
}

TEST_F(Shop, AConfirmedPackIsCreditedOnceAndAConfirmWithoutAnOpenPackOnlySounds)
{
    Text("OpenThePackScreen");
    Text("Confirm");
    Step(2);
    EXPECT_EQ("coins 0, overlay off, dialog none, notice \"\"", Text("PackScreen")) << "before any pack";
    Text("OpenPack", 3);
    Step(kPackFrames);
    Text("Confirm");
    EXPECT_EQ("coins 0, overlay on, dialog pack.3, notice \"\"", Text("PackScreen"));
    Text("Confirm"); // pending: only the sound
    Step(2);
    EXPECT_EQ("coins 8000, overlay off, dialog none, notice \"\"", Text("PackScreen"));
    EXPECT_TRUE(m_Store->GetUnfinished().empty());
    Text("Confirm");
    Step(2);
    EXPECT_EQ("coins 8000, overlay off, dialog none, notice \"\"", Text("PackScreen")) << "the selection cleared";
}

TEST_F(Shop, AFailedPurchaseGivesANoticeAndACancelledOneNothing)
{
    const struct
    {
        StoreMode mode;
        const char* screen;
    } cases[] = {
        {StoreMode::kFailure, "coins 0, overlay off, dialog pack.3, notice \"Purchase failed\""},
        {StoreMode::kCancel, "coins 0, overlay off, dialog pack.3, notice \"\""},
    };
    for (const auto& c : cases)
    {
        StartStore(c.mode);
        Text("OpenThePackScreen");
        Text("OpenPack", 3);
        Step(kPackFrames);
        Text("Confirm");
        Step(2);
        EXPECT_EQ(c.screen, Text("PackScreen")) << int(c.mode);
        Run("ShopChecks", "Forget");
    }
}

// The notice goes with its text: a text left on after its frame would
// stay on screen once the notice's time is over.
TEST_F(Shop, ANoticeShowsAndHidesWithTheTextUnderIt)
{
    Text("MakeTheNotice");
    EXPECT_EQ("frame off, text off", Text("NoticeParts")) << "adopted hidden";
    Text("ShowANotice");
    EXPECT_EQ("frame on, text on", Text("NoticeParts"));
    Step(80);
    EXPECT_EQ("frame off, text off", Text("NoticeParts")) << "after its 2.5 s";
}

TEST_F(Shop, ASlowPurchaseIsCreditedOnceAfterThePlayerLeftTheScreen)
{
    StartStore(StoreMode::kSlow);
    Text("OpenThePackScreen");
    Text("OpenPack", 3);
    Step(kPackFrames);
    Text("Confirm");
    Step(2);
    Text("LeaveThePackScreen");
    m_StoreNow += 2.0;
    Step(3);
    EXPECT_EQ("coins 8000, overlay gone, dialog none, notice \"\"", Text("PackScreen"));
    Step(3);
    EXPECT_EQ("8000", Text("Coins"));
}

TEST_F(Shop, CreditsStopAtTheLargestBalance)
{
    Text("SetCoinsNearTheMaximum");
    Text("OpenThePackScreen");
    Text("OpenPack", 3);
    Step(kPackFrames);
    Text("Confirm");
    Step(2);
    EXPECT_EQ("2147483647", Text("Coins"));
}

TEST_F(Shop, TheRewardMessageShowsOnceWhenTheScreenOpens)
{
    Text("SetRewardFlag");
    Text("OpenThePackScreen");
    Step();
    EXPECT_EQ("coins 0, overlay off, dialog offer, notice \"\"", Text("PackScreen"));
    Run("ShopChecks", "Forget");
    Text("OpenThePackScreen");
    Step();
    EXPECT_EQ("coins 0, overlay off, dialog none, notice \"\"", Text("PackScreen"));
}

TEST_F(Shop, APurchaseStoppedAtAnyPointIsCreditedExactlyOnceAfterARestart)
{
    for (StoreAbortPoint point : {StoreAbortPoint::kAfterCharge, StoreAbortPoint::kBeforeSave, StoreAbortPoint::kAfterSave})
    {
        Text("SetCoins", 500);
        ASSERT_TRUE(GetStandardUserDefaults().Save());
        m_Store->SetAbortPoint(point);
        Text("OpenThePackScreen");
        Text("OpenPack", 3);
        Step(kPackFrames);
        Text("Confirm");
        Step(3);
        ASSERT_TRUE(m_Store->HasAborted()) << int(point);
        Restart();
        Step(3);
        EXPECT_EQ("8500", Text("Coins")) << int(point);
        EXPECT_TRUE(m_Store->GetUnfinished().empty()) << int(point);
        // The next case starts from nothing.
        Run("ShopChecks", "Forget");
        Run("Check", "DestroyMade");
        CloseStandardUserDefaults();
        DeleteFileOrDirectory(GetStandardUserDefaults().GetFilePath());
        StartStore(StoreMode::kSuccess);
    }
}

} // namespace
