// The store's entries over the stand-in: answers by mode to
// "CoinStoreSingleton", unfinished transactions that survive a restart and
// a stop at any point, finishing only after the preferences are saved, and
// bad texts, settings and files refused.

#include "Platform/App/RunLoop.h"
#include "Platform/Store/StoreService.h"
#include "Platform/UserDefaults/AtomicFile.h"
#include "Platform/UserDefaults/UserDefaultsStore.h"
#include "Plugins/Json/JsonReader.h"
#include "Plugins/Json/JsonValue.h"
#include "Plugins/StoreBridge.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Plugins/Bridges/BridgeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace
{

// Drives the store through entry points looked up by name in its table, then checks two things:
// the messages gathered in g_SentMessages and the transactions file as read back from disk. Buying
// only makes a request; the answer appears when Answers() runs the main run loop, whose clock is
// the fixture's m_Now. A restart is played by calling StartStore() again over the same file, so
// what the new store knows of earlier sales has to come from disk.
template <class Function> Function StoreEntry(const char* name)
{
    return EntryIn<Function>(GetStoreEntryPointTable(), kStoreEntryPointCount, name);
}

} // namespace

class StoreBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/kestrom-store-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Folder = pattern;
        SetUserDefaultsFolder(m_Folder);
        // The clock captures this fixture, so TearDown has to put the system clock back before the
        // fixture is destroyed.
        GetMainRunLoop().SetClock([this] { return m_Now; });
        StartStore();
        g_SentMessages.clear();
    }
    // The order matters: the global pointer is cleared before the service it points to is
    // destroyed, leftover run loop work is run while the fixture's clock is still set, and the
    // preferences are closed before their folder is deleted.
    void TearDown() override
    {
        SetStoreService(nullptr);
        m_Service.reset();
        GetMainRunLoop().RunDue();
        GetMainRunLoop().SetClock(&RunLoopSystemClock);
        CloseStandardUserDefaults();
        DeleteFileOrDirectory(m_Folder);
    }

    // A store on the folder's file, as the player makes one at launch.
    void StartStore(StoreMode mode = StoreMode::kSuccess)
    {
        // The old store is unhooked and destroyed before the new one is made. A single reset(new
        // ...) would build the second store while the first was still alive on the same file.
        SetStoreService(nullptr);
        m_Service.reset();
        StoreSettings settings;
        settings.mode = mode;
        m_Service.reset(new StoreService(settings, TransactionsPath()));
        SetStoreService(m_Service.get());
    }

    std::string TransactionsPath() const { return m_Folder + "/" + kStoreTransactionsFileName; }

    void Buy(const char* product) { StoreEntry<TextFunction>("_storeBuy")(product); }
    // True when the store dropped the transaction.
    bool Finish(const char* id) { return StoreEntry<int (*)(const char*)>("_storeFinish")(id) != 0; }
    void Redeliver() { StoreEntry<PlainFunction>("_storeRedeliver")(); }

    // The messages the run loop delivers now.
    std::vector<std::string> Answers()
    {
        // Clearing first means the result holds just what this one run delivered, so two calls in
        // a row never report the same message twice.
        g_SentMessages.clear();
        GetMainRunLoop().RunDue();
        return g_SentMessages;
    }

    // The identifiers of the file's unfinished transactions, space-separated.
    std::string UnfinishedOnDisk() const
    {
        // Gives "1 2" for two unfinished sales and an empty string for a readable file that lists
        // none. A missing or unreadable file gives words instead, so neither can pass for an empty
        // list. Each record must have an "id", because the pointer from Find is used unchecked.
        std::string text;
        if (!ReadWholeFile(TransactionsPath(), text))
            return "no file";
        JsonValue root;
        if (ObjectWithJSON(text, root) != JsonReadResult::kValue || root.Find("unfinished") == nullptr)
            return "bad file";
        std::string ids;
        for (const JsonValue& record : root.Find("unfinished")->GetElements())
            ids += (ids.empty() ? "" : " ") + record.Find("id")->GetString();
        return ids;
    }

    std::string m_Folder;
    std::unique_ptr<StoreService> m_Service;
    // Seconds as the run loop sees them. Time stands still until a test assigns a new value.
    double m_Now = 0.0;
};

TEST_F(StoreBridgeTest, EachModeAnswersOnTheRunLoopAndOnlyASaleIsCharged)
{
    struct Case
    {
        StoreMode mode;
        const char* answer;
        const char* unfinished;
    };
    const Case cases[] = {
        {StoreMode::kSuccess, "CoinStoreSingleton StorePurchased 1 pack.Chest", "1"},
        {StoreMode::kFailure, "CoinStoreSingleton StoreFailed pack.Chest", ""},
        {StoreMode::kCancel, "CoinStoreSingleton StoreCancelled pack.Chest", ""},
    };
    for (const Case& c : cases)
    {
        // Without this the next store would read the sale of the case before, and its first
        // identifier would not be 1.
        DeleteFileOrDirectory(TransactionsPath());
        StartStore(c.mode);
        LogCapture log;
        g_SentMessages.clear();
        Buy("pack.Chest");
        EXPECT_EQ(std::vector<std::string>{}, g_SentMessages) << "never inside the call";
        EXPECT_EQ(std::vector<std::string>{c.answer}, Answers());
        // The file is compared for the sale alone, since UnfinishedOnDisk() would give "no file"
        // and not an empty string where nothing was written. The count below covers all three
        // modes.
        EXPECT_EQ(c.unfinished, c.mode == StoreMode::kSuccess ? UnfinishedOnDisk() : std::string());
        EXPECT_EQ(c.mode == StoreMode::kSuccess ? 1u : 0u, m_Service->GetUnfinished().size());
    }
}

TEST_F(StoreBridgeTest, ASlowSaleIsChargedAtOnceAndAnsweredAfterTheDelay)
{
    StartStore(StoreMode::kSlow);
    Buy("pack.Bag");
    // Read before the run loop has run at all: the charge is already on disk while its answer is
    // still waiting.
    EXPECT_EQ("1", UnfinishedOnDisk());
    // The default delay is 2.0 s, so 1.9 is just too early, and exactly 2.0 already counts as due.
    m_Now = 1.9;
    EXPECT_EQ(std::vector<std::string>{}, Answers());
    m_Now = 2.0;
    EXPECT_EQ(std::vector<std::string>{"CoinStoreSingleton StorePurchased 1 pack.Bag"}, Answers());
}

TEST_F(StoreBridgeTest, FinishSavesThePreferencesBeforeTheTransactionIsDropped)
{
    Buy("pack.Chest");
    Buy("pack.Vault");
    Answers();
    GetStandardUserDefaults().SetInt("coins", 8000);
    bool preferencesOnDiskWhenDropped = false;
    // The hook runs just before the preferences file is replaced. Finding "1 2" on disk at that
    // moment proves that transaction 1 had not been dropped yet; returning true lets the save go
    // on.
    GetStandardUserDefaults().SetBeforeReplaceHook(
        [this, &preferencesOnDiskWhenDropped]
        {
            preferencesOnDiskWhenDropped = UnfinishedOnDisk() == "1 2";
            return true;
        });
    EXPECT_TRUE(Finish("1"));
    EXPECT_TRUE(preferencesOnDiskWhenDropped) << "the save comes first";
    EXPECT_EQ("2", UnfinishedOnDisk());

    // A save that fails keeps the transaction for the next start.
    GetStandardUserDefaults().SetInt("coins", 33000);
    // Returning false makes the save fail. This hook also takes the place of the one above, which
    // holds a reference to a local variable of this test.
    GetStandardUserDefaults().SetBeforeReplaceHook([] { return false; });
    {
        LogCapture log;
        EXPECT_FALSE(Finish("2")) << "the buyer keeps what marks it credited";
        EXPECT_TRUE(log.Contains("transaction 2 stays"));
        EXPECT_FALSE(Finish("7"));
        EXPECT_TRUE(log.Contains("transaction 7 is not unfinished"));
    }
    EXPECT_EQ("2", UnfinishedOnDisk());
}

TEST_F(StoreBridgeTest, ARestartedStoreRedeliversTheUnfinishedInOrderAndNeverReusesAnIdentifier)
{
    Buy("pack.Chest");
    Buy("pack.Pouch");
    Buy("pack.Bag");
    Answers();
    // Takes the middle sale out, leaving 1 and 3, so the redelivery has to keep both the order and
    // the gap.
    Finish("2");
    StartStore();
    Redeliver();
    EXPECT_EQ((std::vector<std::string>{"CoinStoreSingleton StorePurchased 1 pack.Chest",
                                        "CoinStoreSingleton StorePurchased 3 pack.Bag"}),
              Answers());
    // The new sale must be 4. Counting the two that are left and adding one would give 3, which
    // pack.Bag still holds.
    Buy("pack.Handful");
    EXPECT_EQ(std::vector<std::string>{"CoinStoreSingleton StorePurchased 4 pack.Handful"}, Answers());
}

TEST_F(StoreBridgeTest, AStopAtAnyPointLeavesTheChargeForTheNextStart)
{
    struct Case
    {
        StoreAbortPoint point;
        bool answered;
        bool preferencesSaved;
    };
    // The stops follow the life of a sale. After the charge, not even the purchase message comes;
    // before the save, the message came but the preferences did not reach the disk; after the
    // save, the preferences are on disk and the transaction is still listed.
    const Case cases[] = {
        {StoreAbortPoint::kAfterCharge, false, false},
        {StoreAbortPoint::kBeforeSave, true, false},
        {StoreAbortPoint::kAfterSave, true, true},
    };
    for (const Case& c : cases)
    {
        DeleteFileOrDirectory(TransactionsPath());
        // The preferences are closed before their file is deleted, so the next use starts without
        // the "credited" value of the previous case. The existence of that file is what later
        // shows whether a save happened.
        CloseStandardUserDefaults();
        DeleteFileOrDirectory(GetStandardUserDefaults().GetFilePath());
        StartStore();
        m_Service->SetAbortPoint(c.point);
        Buy("pack.Chest");
        EXPECT_EQ(c.answered, !Answers().empty()) << int(c.point);
        GetStandardUserDefaults().SetInt("credited", 1);
        EXPECT_FALSE(Finish("1"));
        EXPECT_TRUE(m_Service->HasAborted());
        Buy("pack.Vault");
        EXPECT_EQ(std::vector<std::string>{}, Answers()) << "a stopped store answers nothing";
        EXPECT_EQ(c.preferencesSaved, IsFileCreated(GetStandardUserDefaults().GetFilePath())) << int(c.point);

        // The new store has no abort point set. It redelivers the chest alone, which also shows
        // that the vault bought after the stop was never charged.
        StartStore();
        Redeliver();
        EXPECT_EQ(std::vector<std::string>{"CoinStoreSingleton StorePurchased 1 pack.Chest"}, Answers());
    }
}

TEST_F(StoreBridgeTest, BadTextsAreRefusedAndChargeNothing)
{
    const std::string overlong(65, 'a');
    // Null, empty, a space, a line break, a non-ASCII letter and 65 characters. The literal is
    // split after \xa4 because a hex escape takes in every hex digit that follows, and the c of
    // "ck" is one.
    const char* products[] = {nullptr, "", "pack Chest", "pack.Chest\n", "p\xc3\xa4" "ck", overlong.c_str()};
    LogCapture log;
    for (const char* product : products)
        Buy(product);
    EXPECT_FALSE(Finish(nullptr));
    EXPECT_EQ(std::vector<std::string>{}, Answers());
    EXPECT_EQ("no file", UnfinishedOnDisk());
    // Six refused products and one refused null identifier make seven errors.
    EXPECT_EQ(7, log.CountOfType(LogType_Error));
}

TEST_F(StoreBridgeTest, ADamagedFileIsSetAsideAndTheStoreStartsEmpty)
{
    // In turn: no JSON at all, a next number of 0, an identifier that is a number with no product
    // beside it, and an identifier with a space, the character that separates the fields of a
    // purchase message.
    const char* damaged[] = {"not json", "{\"next\":0,\"unfinished\":[]}", "{\"next\":3,\"unfinished\":[{\"id\":1}]}",
                             "{\"next\":3,\"unfinished\":[{\"id\":\"1 2\",\"product\":\"pack.Bag\"}]}"};
    for (const char* text : damaged)
    {
        {
            // The inner block closes the stream, so the text is fully written before StartStore()
            // reads the file.
            std::ofstream file(TransactionsPath(), std::ios::binary | std::ios::trunc);
            file << text;
        }
        LogCapture log;
        StartStore();
        EXPECT_TRUE(log.Contains("set aside")) << text;
        EXPECT_TRUE(m_Service->GetUnfinished().empty()) << text;
        EXPECT_TRUE(IsFileCreated(TransactionsPath() + ".corrupt")) << text;
        Redeliver();
        EXPECT_EQ(std::vector<std::string>{}, Answers()) << text;
    }
}

TEST_F(StoreBridgeTest, TheStoreMemberOfTheServicesFileSetsTheModeAndBadOnesKeepTheDefaults)
{
    struct Case
    {
        const char* text;
        bool good;
        StoreMode mode;
        double slowDelay;
    };
    const Case cases[] = {
        {"{}", true, StoreMode::kSuccess, 2.0},
        {"{\"store\":{\"mode\":\"failure\"}}", true, StoreMode::kFailure, 2.0},
        {"{\"store\":{\"mode\":\"cancel\"}}", true, StoreMode::kCancel, 2.0},
        {"{\"store\":{\"mode\":\"slow\",\"slowDelay\":5}}", true, StoreMode::kSlow, 5.0},
        {"{\"store\":{\"mode\":\"free\"}}", false, StoreMode::kSuccess, 2.0},
        {"{\"store\":{\"slowDelay\":-1}}", false, StoreMode::kSuccess, 2.0},
        {"{\"store\":[]}", false, StoreMode::kSuccess, 2.0},
    };
    for (const Case& c : cases)
    {
        JsonValue root;
        // Every text here is well-formed JSON, so a refusal further down is about the store member
        // and not about the syntax.
        ASSERT_EQ(JsonReadResult::kValue, ObjectWithJSON(c.text, root)) << c.text;
        StoreSettings settings;
        std::string reason;
        EXPECT_EQ(c.good, ReadStoreSettings(root, settings, reason)) << c.text;
        // Capturing starts after the direct call to ReadStoreSettings, so the warning counted
        // below comes from StoreSettingsOf alone. With a slowDelay of -1 that is one warning and a
        // delay still at 2.0.
        LogCapture log;
        StoreSettings used = StoreSettingsOf(root);
        EXPECT_EQ(c.mode, used.mode) << c.text;
        EXPECT_EQ(c.slowDelay, used.slowDelay) << c.text;
        EXPECT_EQ(c.good ? 0 : 1, log.CountOfType(LogType_Warning)) << c.text;
    }
}
