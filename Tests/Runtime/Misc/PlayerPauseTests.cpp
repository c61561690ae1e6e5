// The pause states, on a started core with one active game object whose
// script records the messages it receives: the rules of SetPlayerPause and
// exactly one "OnApplicationPause" per change that scripts are told about.

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

typedef std::vector<std::string> Lines;

// The rows compare whole lines, so this must match character for character what the listener's
// script writes to the journal.
const char* const kPauseMessage = "script:general OnApplicationPause";

// Hooks and the script share one journal, so the tests check the order of hook calls and messages
// as well as their presence.
void Record(const std::string& line)
{
    Journal().push_back(line);
}

// A manager-context slot needs only an object; the hooks say what it does.
class PauseSlotObject : public Object
{
public:
    PauseSlotObject() : Object(nullptr, CreateNormal) {}
    ~PauseSlotObject() override {}
};

// Kept outside the fixture because the settings hooks are lambdas without captures and cannot
// reach its members. It outlives a test, so SetUp puts it back to false.
bool s_RunInBackground = false;

class PlayerPauseTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        // The tests expect kPlayerRunning as the starting state, so a pause left by an earlier
        // test must not carry over.
        ResetPlayerLoopState();
        ResetPlayerLoopSeams();
        s_RunInBackground = false;
        PlayerLoopSeams& seams = GetPlayerLoopSeams();
        seams.audio.setPause = [](Object&, bool paused) { Record(std::string("audio pause ") + (paused ? "1" : "0")); };
        seams.time.markClockInterrupted = [](Object&) { Record("clock interrupted"); };
        seams.screen.setCursorInside = [](bool inside) { Record(std::string("cursor inside ") + (inside ? "1" : "0")); };
        seams.screen.allowCursorLock = [](bool allow) { Record(std::string("allow cursor lock ") + (allow ? "1" : "0")); };
        seams.settings.getRunInBackground = [](Object&) { return s_RunInBackground; };
        seams.settings.setRunInBackground = [](Object&, bool value) { s_RunInBackground = value; };
        for (const Slot& slot : Slots())
            SetManagerPtrInContext(slot.index, slot.manager);

        GameObject* listener = MakeGameObject("Listener");
        AddNew<TestScript>(*listener, "script");
        // Drops whatever making the listener wrote, so a test starts with an empty journal.
        Journal().clear();
    }

    void TearDown() override
    {
        // The context holds raw pointers to members of this fixture, so the slots are emptied
        // before those members are destroyed.
        for (const Slot& slot : Slots())
            SetManagerPtrInContext(slot.index, nullptr);
        ResetPlayerLoopSeams();
        ResetPlayerLoopState();
        GameObjectTest::TearDown();
    }

    struct Slot
    {
        int index;
        Object* manager;
    };
    std::vector<Slot> Slots()
    {
        return {{ManagerContext::kPlayerSettings, &m_PlayerSettings},
                {ManagerContext::kAudioManager, &m_AudioManager},
                {ManagerContext::kTimeManager, &m_TimeManager},
                {ManagerContext::kBuildSettings, &m_BuildSettings}};
    }

    PauseSlotObject m_PlayerSettings, m_AudioManager, m_TimeManager, m_BuildSettings;
};

// The rows run on one player and each starts from the state the row before it left, so their order
// is part of the test. Rows 1, 5 and 7 repeat the current state and expect an empty journal.
TEST_F(PlayerPauseTest, PauseChangesFollowTheirRules)
{
    struct PauseCase
    {
        PlayerPause request;
        PlayerPause stored;
        Lines journal;
    };
    // Row 2 enters this from a plain pause and still expects "audio pause 1", although row 0 has
    // already paused the audio. The script's message comes after all the hooks.
    const Lines deepPause = {"audio pause 1", "clock interrupted", "cursor inside 0", "allow cursor lock 0",
                             kPauseMessage};
    // Holds no cursor lines: a resume does not call the two cursor hooks that the deep pause
    // called.
    const Lines resume = {"audio pause 0", "clock interrupted", kPauseMessage};
    const PauseCase cases[] = {
        // A plain pause tells scripts nothing.
        {kPlayerPaused, kPlayerPaused, {"audio pause 1", "clock interrupted"}},
        {kPlayerPaused, kPlayerPaused, {}},
        {kPlayerDeepPause, kPlayerDeepPause, deepPause},
        // A deep pause is not weakened.
        {kPlayerPaused, kPlayerDeepPause, {}},
        {kPlayerRunning, kPlayerRunning, resume},
        {kPlayerRunning, kPlayerRunning, {}},
        {kPlayerDeepPause, kPlayerDeepPause, deepPause},
        {kPlayerDeepPause, kPlayerDeepPause, {}},
        {kPlayerRunning, kPlayerRunning, resume},
    };
    int row = 0;
    for (const PauseCase& testCase : cases)
    {
        // Cleared for each row, so an empty expected list means that this request alone did
        // nothing.
        Journal().clear();
        SetPlayerPause(testCase.request);
        EXPECT_EQ(testCase.stored, GetPlayerPause()) << "row " << row;
        EXPECT_EQ(testCase.journal, Journal()) << "row " << row;
        ++row;
    }
}

TEST_F(PlayerPauseTest, PauseBeforeTheEngineStartedChangesNothing)
{
    // Emptying this one slot is enough for both requests to be dropped, although the other three
    // managers are still in place.
    SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
    SetPlayerPause(kPlayerDeepPause);
    SetPlayerPause(kPlayerPaused);
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    EXPECT_TRUE(Journal().empty());
}

TEST_F(PlayerPauseTest, AnUnknownPauseStateIsRefused)
{
    LogCapture log;
    // The cast gets a value past the enum's type. Refusing it means one logged error, an unchanged
    // state and no hook or message.
    SetPlayerPause(static_cast<PlayerPause>(7));
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    EXPECT_EQ(1, log.CountOfType(LogType_Error));
    EXPECT_TRUE(Journal().empty());
}

TEST_F(PlayerPauseTest, TurningRunInBackgroundOnResumesThePlayer)
{
    SetPlayerPause(kPlayerDeepPause);
    Journal().clear();
    // The setting is already false, so this call must leave the deep pause alone. The journal is
    // not cleared afterwards, so the comparison below also proves that this call wrote nothing.
    SetRunInBackground(false);
    EXPECT_EQ(kPlayerDeepPause, GetPlayerPause());
    SetRunInBackground(true);
    EXPECT_TRUE(s_RunInBackground);
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    EXPECT_EQ((Lines{"audio pause 0", "clock interrupted", kPauseMessage}), Journal());

    // An unchanged value does nothing, not even resume.
    SetPlayerPause(kPlayerPaused);
    SetRunInBackground(true);
    EXPECT_EQ(kPlayerPaused, GetPlayerPause());
    // This time the value does change, but turning the setting off is no reason to resume, so the
    // plain pause stays.
    SetRunInBackground(false);
    EXPECT_FALSE(s_RunInBackground);
    EXPECT_EQ(kPlayerPaused, GetPlayerPause());
}

} // namespace
