// The scripts' side of matchmaking: GameCenterMultiplayerManager turns the
// queued answers into its static events, and the binding's twins reach the
// multiplayer bridge through the program's entries.

#include "Tests/Plugins/GameServiceBridgeTest.h"

#include "Plugins/GameCenterMultiplayer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Scripting/ScriptMessageQueue.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

#include <gtest/gtest.h>

namespace
{

// Checks both directions between the scripts and the multiplayer bridge. Answers enter through
// KestromSendMessage, sent by hand with Send or by the real bridge, and Heard has them delivered
// before it asks the managed MultiplayerEvents class what its listeners noted. The last test goes
// the other way and starts in managed code, which needs a running service and a signed-in player.
std::string InvokeMultiplayer(const char* className, const char* method)
{
    MonoObject* result = ScriptingTestRuntime::Get().InvokeTestMethod(className, method, nullptr);
    return result != nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(result)) : std::string();
}

void Send(const char* method, const char* text)
{
    KestromSendMessage("GameCenterMultiplayerManager", method, text);
}

} // namespace

class MultiplayerScriptTest : public GameServiceBridgeTest
{
protected:
    void SetUp() override
    {
        GameServiceBridgeTest::SetUp();
        // The object starts with a name other than the manager's, so the first test can show that
        // the script renames it; messages are addressed by that name.
        m_ManagerObject = MakeGameObject("New Game Object");
        std::string error;
        m_Manager = AddComponent(*m_ManagerObject, ClassID(MonoBehaviour),
                                 MakeFirstPassScript("GameCenterMultiplayerManager"), &error);
        ASSERT_NE(m_Manager, nullptr) << error;
        InvokeMultiplayer("MultiplayerEvents", "Listen");
    }

    void TearDown() override
    {
        // The events are static and outlive the objects of one test, so listeners left on them
        // would also hear the next one.
        InvokeMultiplayer("MultiplayerEvents", "StopListening");
        GameServiceBridgeTest::TearDown();
    }

    std::string Heard()
    {
        // Sent messages wait in a queue, so they must be delivered first; Take alone would return
        // what was heard earlier.
        Answers();
        return InvokeMultiplayer("MultiplayerEvents", "Take");
    }

    GameObject* m_ManagerObject = nullptr;
    Component* m_Manager = nullptr;
};

TEST_F(MultiplayerScriptTest, TheManagerTakesItsNameAndTurnsAnswersIntoEvents)
{
    EXPECT_STREQ(m_ManagerObject->GetName(), "GameCenterMultiplayerManager");
    // Listed here, the manager is kept when another level is loaded.
    EXPECT_EQ(GetPlayerLevelState().dontDestroyOnLoad.count(m_Manager->GetInstanceID()), 1u);

    Send("findAllActivityFinished", "3");
    Send("matchmakerWasCancelled", "ignored");
    Send("playerIsSpeaking", "G:1");
    Send("findAllActivityFailed", "The matchmaking activity could not be loaded.");
    EXPECT_EQ(Heard(), "activity 3\ncancelled\nspeaking G:1\n"
                       "activity failed: The matchmaking activity could not be loaded.");
}

TEST_F(MultiplayerScriptTest, ACountThatIsNoDecimalIntegerRaisesNothingAndIsLogged)
{
    // Three of these are no integers, and 2147483648 is one more than a 32-bit int holds, hence
    // the two kinds of exception accepted below.
    const char* bad[] = {"", "3.0", "2147483648", "three"};
    for (const char* text : bad)
    {
        LogCapture log;
        Send("findAllActivityFinished", text);
        EXPECT_EQ(Heard(), "") << text;
        EXPECT_EQ(log.Size(), 1u) << text;
        EXPECT_TRUE(log.Contains("FormatException") || log.Contains("OverflowException")) << text;
    }
    // Only the form is checked, not the range: a negative count is passed on as it is.
    Send("findAllActivityFinished", "-2");
    EXPECT_EQ(Heard(), "activity -2");
}

TEST_F(MultiplayerScriptTest, TheTwinsReachTheBridgeAndItsAnswersComeBackAsEvents)
{
    StartService(DefaultSettings());
    // Signing in comes first, and its answers are taken here so that they do not mix with those of
    // the twins.
    Manager().AuthenticateLocalPlayer();
    Answers();
    InvokeMultiplayer("MultiplayerTwins", "FindMatch");
    InvokeMultiplayer("MultiplayerTwins", "FindAllActivity");
    EXPECT_EQ(Heard(), "found 1\nactivity 12");
    ASSERT_NE(nullptr, GameCenterMultiplayer::SharedManager());
    EXPECT_NE(nullptr, GameCenterMultiplayer::SharedManager()->GetCurrentMatch());
}
