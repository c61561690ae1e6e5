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
// and to show a pack: its icon pulses five frames first; a record replacing
// another slides that one out first.
const int kSlideFrames = 12;
const int kPackFrames = kSlideFrames + 5;
const int kReplaceFrames = 2 * kSlideFrames;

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

    // The shop's buy as a player makes it: item A 1's card, the dialog at
    // rest, the buy button.
    void BuyItemA1()
    {
        Text("PressCardA", 1);
        Step(kReplaceFrames);
        Text("Buy");
    }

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
    BuyItemA1();
    EXPECT_EQ("coins 249, owned False", Text("ItemA1"));
    Text("SetCoins", 250);
    BuyItemA1();
    EXPECT_EQ("coins 0, owned True", Text("ItemA1"));
    EXPECT_EQ("OwnedMark", Text("ItemMarkAtBalance", 0));
}

TEST_F(Shop, AFailedBuyChangesNothingAndOwningAllOfAReportsItsAchievement)
{
    Text("SetCoins", 300);
    Text("Buy");
    EXPECT_EQ("coins 300", Text("Holdings")) << "no offer";
    // Each offered through its card and shown at rest, then bought: the
    // fifth world beyond the balance, the first world owned from the start,
    // group 2 at its top level, and group 3's next level owned while the
    // dialog shows level 1 (bought behind its back).
    Text("OwnUpgradeLevel", 22);
    Text("OwnUpgradeLevel", 23);
    Text("OwnUpgradeLevel", 24);
    const struct
    {
        const char* card;
        int index;
        int ownedWhileShown;
        const char* why;
    } cases[] = {{"PressCardA", 4, 0, "too few coins"},
                 {"PressCardA", 0, 0, "owned"},
                 {"PressUpgradeCard", 2, 0, "the top level"},
                 {"PressUpgradeCard", 3, 32, "the next level owned while shown"}};
    for (const auto& c : cases)
    {
        Text(c.card, c.index);
        Step(kReplaceFrames);
        if (c.ownedWhileShown != 0)
            Text("OwnUpgradeLevel", c.ownedWhileShown);
        Text("Buy");
        EXPECT_EQ(c.ownedWhileShown != 0 ? "coins 300, 2.2, 2.3, 2.4, 3.2" : "coins 300, 2.2, 2.3, 2.4",
                  Text("Holdings"))
            << c.why;
    }
    EXPECT_EQ("", Text("OwningAllOfAReportsItsAchievement"));
}

// One purchase a press, its price once, for what the dialog shows: a card
// pressed while the dialog slides is shown next, and until it stands still
// a buy takes nothing; pressed with another card in one frame, the buy
// takes the record shown, once.
TEST_F(Shop, ABuyTakesOnlyTheRecordTheDialogShowsAtRestAndACardPressedWhileItSlidesIsShownNext)
{
    Text("SetCoins", 1000);
    Text("PressCardA", 1);
    Text("PressCardA", 2);
    EXPECT_EQ("world.2 shown world.1", Text("Offered")) << "the second card waits for the first to slide in";
    // Three slides of about nine frames each: in, out, in.
    for (int frame = 0; frame < 24; frame += 3)
    {
        Text("Buy");
        Step(3);
    }
    EXPECT_EQ("coins 1000", Text("Holdings")) << "a buy while the dialog moves";
    Step(kSlideFrames);
    EXPECT_EQ("world.2 shown world.2", Text("Offered"));
    Text("Buy");
    EXPECT_EQ("coins 500, world 2", Text("Holdings"));

    // The Ink Tank's card and the buy in one frame, either way round.
    Text("PressUpgradeCard", 0);
    Step(kReplaceFrames);
    Text("PressUpgradeCard", 2);
    Text("Buy");
    EXPECT_EQ("coins 500, world 2", Text("Holdings")) << "the card's press came first";
    Step(kReplaceFrames);
    Text("Buy");
    Text("PressUpgradeCard", 0);
    EXPECT_EQ("coins 150, world 2, 2.2", Text("Holdings")) << "the buy came first: the Ink Tank shown";
    Step(kReplaceFrames);
    EXPECT_EQ("upgrade.Launch.1 shown upgrade.Launch.1", Text("Offered")) << "the card pressed after it";
    Text("Buy");
    EXPECT_EQ("coins 150, world 2, 2.2", Text("Holdings")) << "the launcher's level 2 is beyond the balance";
}

TEST_F(Shop, ABuyWhoseSaveIsAbandonedKeepsCoinsAndOwnershipTogether)
{
    for (bool abandoned : {true, false})
    {
        Text("SetCoins", 300);
        ASSERT_TRUE(GetStandardUserDefaults().Save());
        BuyItemA1();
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
