#include "Platform/UserDefaults/UserDefaultsStore.h"

#include "Runtime/Utilities/File.h"
#include "Tests/Common/LogCapture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

void WriteFile(const std::string& path, const std::string& contents)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << contents;
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::string Messages(const LogCapture& log)
{
    std::string text;
    for (const LogCapture::Entry& entry : log.Entries())
        text += entry.message + "\n";
    return text;
}

class UserDefaultsStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kestrom-userdefaults-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Folder = pattern;
        m_Path = m_Folder + "/prefs/UserDefaults.txt";
    }
    void TearDown() override
    {
        m_Store.reset();
        ASSERT_EQ(0, RemoveRecursive(m_Folder));
    }

    UserDefaultsStore& Open()
    {
        m_Store.reset();
        m_Store.reset(new UserDefaultsStore(m_Path));
        return *m_Store;
    }

    int32_t IntOf(const std::string& key)
    {
        UserDefaultsValue value;
        EXPECT_TRUE(m_Store->GetValue(key, value)) << key;
        EXPECT_EQ(kUserDefaultsInt, value.kind) << key;
        return value.intValue;
    }

    std::string m_Folder;
    std::string m_Path;
    std::unique_ptr<UserDefaultsStore> m_Store;
};

TEST_F(UserDefaultsStoreTest, EveryKindSurvivesASaveAndAReopen)
{
    UserDefaultsStore& store = Open();
    EXPECT_TRUE(store.SetInt("coins", -42));
    EXPECT_TRUE(store.SetFloat("volume", 0.7f));
    EXPECT_TRUE(store.SetString("player", "J\xC3\xBCrgen\tthe\nsecond"));
    ASSERT_TRUE(store.Save());

    UserDefaultsStore& reopened = Open();
    UserDefaultsValue value;
    ASSERT_TRUE(reopened.GetValue("coins", value));
    EXPECT_EQ(kUserDefaultsInt, value.kind);
    EXPECT_EQ(-42, value.intValue);
    ASSERT_TRUE(reopened.GetValue("volume", value));
    EXPECT_EQ(kUserDefaultsFloat, value.kind);
    EXPECT_EQ(0.7f, value.floatValue);
    ASSERT_TRUE(reopened.GetValue("player", value));
    EXPECT_EQ(kUserDefaultsString, value.kind);
    EXPECT_EQ("J\xC3\xBCrgen\tthe\nsecond", value.stringValue);
}

TEST_F(UserDefaultsStoreTest, ChangesAreVisibleAtOnceAndReplaceTheKind)
{
    UserDefaultsStore& store = Open();
    EXPECT_FALSE(store.HasKey("k"));
    store.SetFloat("k", 1.5f);
    EXPECT_TRUE(store.HasKey("k"));
    store.SetInt("k", 3);
    EXPECT_EQ(3, IntOf("k"));
    store.RemoveKey("k");
    EXPECT_FALSE(store.HasKey("k"));
    UserDefaultsValue value;
    EXPECT_FALSE(store.GetValue("k", value));
}

TEST_F(UserDefaultsStoreTest, ClosingSavesAndRemovalsPersist)
{
    Open().SetInt("kept", 1);
    m_Store->SetInt("removed", 2);
    m_Store.reset(); // closing the store saves it

    Open().RemoveKey("removed");
    m_Store.reset();

    UserDefaultsStore& store = Open();
    EXPECT_EQ(1, IntOf("kept"));
    EXPECT_FALSE(store.HasKey("removed"));
}

TEST_F(UserDefaultsStoreTest, SetterRefusesTextThatIsNotUTF8)
{
    UserDefaultsStore& store = Open();
    EXPECT_FALSE(store.SetInt("bad\xFFkey", 1));
    EXPECT_FALSE(store.SetFloat("\xC0\xAF", 1.0f));
    EXPECT_FALSE(store.SetString("key", "bad \xED\xA0\x80 value"));
    EXPECT_FALSE(store.HasKey("key"));
    EXPECT_FALSE(store.HasKey("bad\xFFkey"));
    ASSERT_TRUE(store.Save());
    EXPECT_FALSE(Exists(m_Path)); // nothing was stored, so nothing was written
}

TEST_F(UserDefaultsStoreTest, ACrashBeforeTheRenameLeavesTheOldStore)
{
    Open().SetInt("level", 3);
    ASSERT_TRUE(m_Store->Save());
    std::string savedBefore = ReadFile(m_Path);

    m_Store->SetInt("level", 4);
    m_Store->SetString("unsaved", "lost in the crash");
    bool hookRan = false;
    m_Store->SetBeforeReplaceHook(
        [&]()
        {
            hookRan = true;
            // The new contents are complete on the disk, beside the old store.
            EXPECT_NE(std::string::npos, ReadFile(m_Store->GetTemporaryFilePath()).find("lost in the crash"));
            return false;
        });
    EXPECT_FALSE(m_Store->Save());
    EXPECT_TRUE(hookRan);
    EXPECT_EQ(savedBefore, ReadFile(m_Path));

    // The process "dies" here: drop the store without letting it save again.
    m_Store->SetBeforeReplaceHook([]() { return false; });
    m_Store.reset();
    ASSERT_TRUE(Exists(m_Path + ".tmp"));

    UserDefaultsStore& restarted = Open();
    EXPECT_EQ(3, IntOf("level"));
    EXPECT_FALSE(restarted.HasKey("unsaved"));
    EXPECT_FALSE(Exists(m_Path + ".tmp")); // the leftover is cleared on start
}

TEST_F(UserDefaultsStoreTest, ADamagedFileIsKeptAsideAndTheGameStartsWithDefaults)
{
    ASSERT_EQ(0, mkdir((m_Folder + "/prefs").c_str(), 0700));
    const std::string damaged = "KestromUserDefaults 1\ni\tcoins\tmany\n";
    WriteFile(m_Path, damaged);

    LogCapture log;
    UserDefaultsStore& store = Open();
    EXPECT_FALSE(store.HasKey("coins"));
    EXPECT_TRUE(log.Contains("is damaged (malformed value of key 'coins'); it was kept as " + m_Path +
                             ".corrupt and the game starts with default preferences."))
        << Messages(log);
    EXPECT_EQ(1, log.CountOfType(LogType_Warning));
    EXPECT_FALSE(Exists(m_Path));
    EXPECT_EQ(damaged, ReadFile(m_Path + ".corrupt"));

    store.SetInt("coins", 5);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(5, IntOf("coins"));
    EXPECT_EQ(damaged, ReadFile(m_Path + ".corrupt"));
}

// Each damaged store is kept under its own name: the second never replaces the first.
TEST_F(UserDefaultsStoreTest, EveryDamagedStoreIsKeptUnderItsOwnName)
{
    ASSERT_EQ(0, mkdir((m_Folder + "/prefs").c_str(), 0700));
    const std::string first = "KestromUserDefaults 1\ni\tcoins\tmany\n";
    const std::string second = "KestromUserDefaults 1\ni\tgems\tlots\n";
    WriteFile(m_Path, first);
    Open();
    m_Store.reset();
    WriteFile(m_Path, second);
    LogCapture log;
    Open();
    EXPECT_TRUE(log.Contains("it was kept as " + m_Path + ".corrupt.1")) << Messages(log);
    EXPECT_EQ(first, ReadFile(m_Path + ".corrupt"));
    EXPECT_EQ(second, ReadFile(m_Path + ".corrupt.1"));
}

// A store that exists but gives an I/O error (reading the process's memory
// at address 0 does) may hold every preference: it is kept aside like a
// damaged one; when even that fails, saving over it is refused.
TEST_F(UserDefaultsStoreTest, AStoreThatCannotBeReadIsNeverSavedOver)
{
    ASSERT_EQ(0, mkdir((m_Folder + "/prefs").c_str(), 0700));
    ASSERT_EQ(0, symlink("/proc/self/mem", m_Path.c_str()));
    {
        LogCapture log;
        UserDefaultsStore& store = Open();
        EXPECT_TRUE(log.Contains("is damaged (it cannot be read: Input/output error); it was kept as " + m_Path +
                                 ".corrupt"))
            << Messages(log);
        store.SetInt("coins", 5);
        ASSERT_TRUE(store.Save());
        char target[64] = {};
        ASSERT_GT(readlink((m_Path + ".corrupt").c_str(), target, sizeof(target) - 1), 0);
        EXPECT_STREQ("/proc/self/mem", target);
    }

    // Every place to keep it aside is taken by a folder with contents.
    m_Store.reset();
    ASSERT_EQ(0, unlink((m_Path + ".corrupt").c_str()));
    for (int n = 0; n < 100; ++n)
    {
        const std::string taken = n == 0 ? m_Path + ".corrupt" : m_Path + ".corrupt." + std::to_string(n);
        ASSERT_EQ(0, mkdir(taken.c_str(), 0700));
        WriteFile(taken + "/inside", "x");
    }
    ASSERT_EQ(0, unlink(m_Path.c_str()));
    ASSERT_EQ(0, symlink("/proc/self/mem", m_Path.c_str()));
    LogCapture log;
    UserDefaultsStore& store = Open();
    EXPECT_TRUE(log.Contains("could not be kept aside")) << Messages(log);
    store.SetInt("coins", 6);
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(log.Contains("Refusing to save the user-defaults store over " + m_Path)) << Messages(log);
    char target[64] = {};
    ASSERT_GT(readlink(m_Path.c_str(), target, sizeof(target) - 1), 0);
    EXPECT_STREQ("/proc/self/mem", target);
}

TEST_F(UserDefaultsStoreTest, AFailedSaveIsReportedAndKeepsTheChanges)
{
    // The folder cannot be made where a file stands.
    WriteFile(m_Folder + "/prefs", "a file, not a folder");
    UserDefaultsStore& store = Open();
    store.SetInt("coins", 9);

    LogCapture log;
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(log.Contains("Failed to save the user-defaults store")) << Messages(log);
    EXPECT_EQ(9, IntOf("coins"));

    ASSERT_EQ(0, unlink((m_Folder + "/prefs").c_str()));
    EXPECT_TRUE(store.Save()); // still pending, so the next save writes it
    EXPECT_TRUE(Exists(m_Path));
}

// The frame end hands its save to the writer thread and goes on: while a
// write is held inside its replacement, the caller returns, the file still
// holds the old store, and a second hand-over waits as the newer write;
// the writes land in order, and a failed one is reported once taken, its
// changes kept for the next save.
TEST_F(UserDefaultsStoreTest, ABackgroundSaveNeverHoldsTheCallerAndWritesInOrder)
{
    Open().SetInt("coins", 1);
    ASSERT_TRUE(m_Store->Save());
    const std::string before = ReadFile(m_Path);

    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    int replacements = 0;
    m_Store->SetBeforeReplaceHook(
        [&]()
        {
            std::unique_lock<std::mutex> lock(gate);
            ++replacements;
            opened.wait(lock, [&] { return open; });
            return true;
        });
    std::string error;
    m_Store->SetInt("coins", 2);
    ASSERT_TRUE(m_Store->SaveInBackground(error)) << error;
    m_Store->SetInt("coins", 3);
    ASSERT_TRUE(m_Store->SaveInBackground(error)) << error;
    EXPECT_EQ(before, ReadFile(m_Path)) << "the caller returned before the write replaced the file";
    {
        std::lock_guard<std::mutex> lock(gate);
        open = true;
    }
    opened.notify_all();
    m_Store->WaitForBackgroundSave();
    EXPECT_EQ(UserDefaultsStore::BackgroundOutcome::kSaved, m_Store->TakeBackgroundOutcome(error));
    EXPECT_EQ(UserDefaultsStore::BackgroundOutcome::kNone, m_Store->TakeBackgroundOutcome(error));
    EXPECT_LE(replacements, 2);

    m_Store->SetBeforeReplaceHook([]() { return false; });
    m_Store->SetInt("coins", 4);
    ASSERT_TRUE(m_Store->SaveInBackground(error));
    m_Store->WaitForBackgroundSave();
    EXPECT_EQ(UserDefaultsStore::BackgroundOutcome::kFailed, m_Store->TakeBackgroundOutcome(error));
    m_Store.reset(); // its last save is abandoned too, as a killed process's
    Open();
    EXPECT_EQ(3, IntOf("coins")) << "the newest write that landed";

    m_Store->SetInt("coins", 5);
    ASSERT_TRUE(m_Store->SaveInBackground(error));
    m_Store->SetInt("coins", 6);
    EXPECT_TRUE(m_Store->Save()) << "a plain save after the writer's";
    Open();
    EXPECT_EQ(6, IntOf("coins"));
}

// Saves hand on only their changes: two threads setting, removing and
// saving (in the background and plainly) at once leave a file that holds
// every key's last value and none of the removed ones, and the keys set
// before the first of those saves.
TEST_F(UserDefaultsStoreTest, TheChangesOfEverySaveLandInTheOrderTheyWereTaken)
{
    UserDefaultsStore& store = Open();
    for (int i = 0; i < 100; ++i)
        store.SetInt("kept " + std::to_string(i), i);
    ASSERT_TRUE(store.Save());
    auto play = [&](const std::string& prefix) {
        std::string error;
        for (int round = 0; round < 100; ++round)
        {
            store.SetInt(prefix + std::to_string(round % 10), round);
            if (round % 7 == 3)
                store.RemoveKey(prefix + std::to_string((round + 5) % 10));
            if (round % 5 == 0)
                EXPECT_TRUE(store.Save());
            else
                EXPECT_TRUE(store.SaveInBackground(error)) << error;
        }
    };
    std::thread other([&] { play("b"); });
    play("a");
    other.join();
    ASSERT_TRUE(store.Save());
    std::vector<std::pair<std::string, bool>> expected;
    UserDefaultsValue value;
    for (const char* prefix : {"a", "b"})
        for (int k = 0; k < 10; ++k)
        {
            const std::string key = prefix + std::to_string(k);
            expected.emplace_back(key, store.GetValue(key, value));
        }
    std::map<std::string, int32_t> live;
    for (const auto& key : expected)
        if (key.second)
            live[key.first] = IntOf(key.first);
    Open();
    for (const auto& key : expected)
    {
        EXPECT_EQ(key.second, m_Store->HasKey(key.first)) << key.first;
        if (key.second)
            EXPECT_EQ(live[key.first], IntOf(key.first)) << key.first;
    }
    EXPECT_EQ(99, IntOf("kept 99"));
}

TEST_F(UserDefaultsStoreTest, TheStandardStoreLivesInTheChosenFolder)
{
    SetUserDefaultsFolder(m_Folder + "/standard");
    EXPECT_EQ(m_Folder + "/standard", GetUserDefaultsFolder());
    GetStandardUserDefaults().SetString("greeting", "hello");
    EXPECT_EQ(m_Folder + "/standard/UserDefaults.txt", GetStandardUserDefaults().GetFilePath());
    CloseStandardUserDefaults();
    EXPECT_TRUE(Exists(m_Folder + "/standard/UserDefaults.txt"));

    UserDefaultsValue value;
    ASSERT_TRUE(GetStandardUserDefaults().GetValue("greeting", value));
    EXPECT_EQ("hello", value.stringValue);
    CloseStandardUserDefaults();
    SetUserDefaultsFolder("");
}
} // namespace
