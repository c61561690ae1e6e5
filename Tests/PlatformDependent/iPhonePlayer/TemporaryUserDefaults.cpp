/*
 * Creates the temporary preferences folder before the first test and removes it after the last,
 * through a global test environment registered during static initialisation.
 */
#include "Tests/PlatformDependent/iPhonePlayer/TemporaryUserDefaults.h"

#include "Platform/UserDefaults/UserDefaultsStore.h"
#include "Runtime/Utilities/File.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
std::string s_Folder;

class TemporaryUserDefaultsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/kestrom-prefs-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        s_Folder = pattern;
        SetUserDefaultsFolder(s_Folder);
    }
    void TearDown() override
    {
        // Closed first, so that the store writes nothing into a folder being removed.
        CloseStandardUserDefaults();
        SetUserDefaultsFolder("");
        ASSERT_EQ(0, RemoveRecursive(s_Folder));
    }
};

testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new TemporaryUserDefaultsEnvironment);
} // namespace

const std::string& GetTestUserDefaultsFolder()
{
    return s_Folder;
}

void KillAndRestartUserDefaults()
{
    // The hook refuses the write, so closing cannot save pending changes.
    GetStandardUserDefaults().SetBeforeReplaceHook([]() { return false; });
    CloseStandardUserDefaults();
}
