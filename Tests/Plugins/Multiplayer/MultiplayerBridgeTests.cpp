// GameCenterMultiplayer end to end over the stand-in: matchmaking with and
// without the screen, invitations, peer packets in both directions, players
// joining and leaving, voice chats and the audio session. Answers are
// recorded by this program's KestromSendMessage, from whatever thread.

#include "Platform/App/ModalScreen.h"
#include "Platform/App/RunLoop.h"
#include "Platform/GameService/GameServiceMatch.h"
#include "Plugins/GameCenterManager.h"
#include "Plugins/GameCenterMultiplayer.h"
#include "Plugins/GameKitPacket.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Plugins/Bridges/BridgeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Drives the multiplayer bridge against a GameService made in this process and checks the messages
// scripts would get. A test acts on the bridge or on the match's remote side, lets the service and
// the run loops catch up, usually through Step, and compares the lines gathered since the last
// TakeMessages. KestromSendMessage appends those lines under s_SinkMutex, as they may come from
// any thread. The bridge, the manager, the hooks and the main run loop's clock belong to the whole
// process, so SetUp installs them for each test and TearDown undoes that in a fixed order.
std::mutex s_SinkMutex;
std::vector<std::string> s_Messages;

// Empties the list under the same lock it reads it with, so a message arriving meanwhile is
// neither lost nor returned twice. Each call gives only what came since the one before.
std::string TakeMessages()
{
    std::lock_guard<std::mutex> lock(s_SinkMutex);
    std::string lines;
    for (const std::string& message : s_Messages)
        lines += message + "\n";
    s_Messages.clear();
    return lines;
}

// The service's time never moves, unlike the run loops' m_Time. Work that waits for the service's
// clock therefore stays pending for the whole test.
class FixedClock : public GameServiceClock
{
public:
    double Now() override { return 1300000000.0; }
};

typedef char* (*SendToAllFunction)(const char*, const char*, const char*, int32_t);
typedef char* (*SendToPeersFunction)(const char*, const char*, const char*, const char*, int32_t);

// An entry's text result, freed as the runtime's marshaller would.
std::string Take(char* text)
{
    std::string copy = text != nullptr ? text : "(null)";
    std::free(text);
    return copy;
}

// Makes the bytes a peer would send: the three texts archived, with the packet type in front as
// four bytes, 0 0 0 1 for a script message.
std::vector<uint8_t> Packet(const std::string& object, const std::string& method, const std::string& parameter)
{
    return PrefixPacketData(ArchiveGameKitPacket({object, method, parameter}), kGameKitScriptMessagePacket);
}

} // namespace

// A null message is recorded as the empty text. The blank before it stays, which is why an
// expected line such as "matchmakerWasCancelled " ends in one.
extern "C" void KestromSendMessage(const char* objectName, const char* methodName, const char* message)
{
    std::lock_guard<std::mutex> lock(s_SinkMutex);
    s_Messages.push_back(std::string(objectName) + " " + methodName + " " + (message != nullptr ? message : ""));
}

class MultiplayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the folder's final name over the X's, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/kestrom-multiplayer-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Folder = pattern;
        // Both run loops read m_Time through a lambda, so timers fall due only when a test moves
        // the time and no test has to sleep.
        m_RunLoop.reset(new RunLoop([this] { return m_Time; }));
        GameCenterHooks hooks;
        // Pauses and resumes are kept as letters in one string, so a test can check their order as
        // well as their number.
        hooks.pausePlayer = [this](bool pause) { m_Pauses += pause ? "P" : "R"; };
        hooks.scheduleTimer = [this](double delay, std::function<void()> work)
        { m_RunLoop->ScheduleTimer(delay, std::move(work)); };
        // Asking for the shared manager is what creates the bridge, so signing in below is enough
        // to set it up. The hooks must be in place before that.
        hooks.multiplayerDidAuthenticate = [] { GameCenterMultiplayer::SharedManager(); };
        SetGameCenterHooks(hooks);
        GetMainRunLoop().SetClock([this] { return m_Time; });
        // The list of what peers may call: only the method "move" on the object "Board" is
        // delivered. The packet tests rely on every other pair being dropped.
        SetMultiplayerSettings({{{"Board", "move"}}});
        m_Service.reset(new GameService(GameServiceSettings(), m_Folder + "/GameService.json", m_Clock));
        SetGameService(m_Service.get());
        // Capturing has to start before the sign-in, or the line checked below would already have
        // gone by.
        LogCapture log;
        GameCenterManager::SharedManager()->AuthenticateLocalPlayer();
        Wait();
        EXPECT_TRUE(log.Contains("GameCenterMultiplayer invite handler setup")) << "sign-in makes the bridge";
        // Drops the messages of the sign-in, so that a test's first comparison sees only its own.
        TakeMessages();
    }

    // The bridge and the manager go first, while the service they work with still exists; only
    // then is the global pointer cleared and the service destroyed.
    void TearDown() override
    {
        GameCenterMultiplayer::DestroySharedManager();
        GameCenterManager::DestroySharedManager();
        SetGameService(nullptr);
        m_Service.reset();
        SetGameCenterHooks(GameCenterHooks());
        SetMultiplayerSettings(MultiplayerSettings());
        // Runs what is still due on the main run loop now, so that it does not turn up in the next
        // test.
        GetMainRunLoop().RunDue();
        // The clock set in SetUp captures this fixture, so it must be replaced before the fixture
        // is destroyed.
        GetMainRunLoop().SetClock(&RunLoopSystemClock);
        DeleteFileOrDirectory(m_Folder);
    }

    GameCenterMultiplayer& Multiplayer() { return *GameCenterMultiplayer::SharedManager(); }
    void Wait() { m_Service->WaitUntilIdle(); }
    // The main thread's turn: the run loops, then the service's answers.
    std::string Step()
    {
        // The first wait lets the service hand its work to the run loops. The time then moves by
        // one second, which makes timers of up to a second due, and the last wait covers requests
        // which that work made in turn.
        Wait();
        m_Time += 1.0;
        m_RunLoop->RunDue();
        GetMainRunLoop().RunDue();
        Wait();
        return TakeMessages();
    }
    void ChangeSettings(const std::function<void(GameServiceSettings&)>& change) { m_Service->ChangeSettings(change); }

    // A found match with these remote players connected.
    std::shared_ptr<GameServiceMatch> StartMatch(const std::vector<std::string>& players)
    {
        // The search is answered asynchronously, so the latest match can be asked for only after
        // the wait.
        Multiplayer().FindMatchProgrammatically(2, 4, 0, 0);
        Wait();
        std::shared_ptr<GameServiceMatch> match = m_Service->GetMatchmaker().GetLatestMatch();
        for (const std::string& player : players)
            match->RemotePlayerConnects(player);
        Wait();
        // Drops the answers to the search and the connections, so the caller starts with an empty
        // list. A test that wants to see players connect passes no players here and connects them
        // itself.
        TakeMessages();
        return match;
    }

    std::string m_Folder;
    FixedClock m_Clock;
    // Seconds as both run loops see them; only Step moves them on.
    double m_Time = 0.0;
    std::unique_ptr<RunLoop> m_RunLoop;
    std::unique_ptr<GameService> m_Service;
    // One letter for each call of the pause hook, P for pause and R for resume, oldest first.
    std::string m_Pauses;
};

TEST_F(MultiplayerTest, TheMatchmakerScreenPausesThePlayerAndAnswersAsItsOutcome)
{
    // The expected count is one below the minimum asked for, as the local player is already there:
    // a minimum of 3 gives 2 here, and in the tests below 4 gives 3 and 2 gives 1. A failing
    // screen sends no message at all.
    const struct
    {
        MatchmakerScreenOutcome outcome;
        const char* answer;
    } cases[] = {
        {MatchmakerScreenOutcome::kFindsMatch, "GameCenterMultiplayerManager matchmakerFoundMatchWithExpectedPlayerCount 2\n"},
        {MatchmakerScreenOutcome::kCancelled, "GameCenterMultiplayerManager matchmakerWasCancelled \n"},
        {MatchmakerScreenOutcome::kFails, ""},
    };
    for (const auto& c : cases)
    {
        ChangeSettings([&](GameServiceSettings& settings) { settings.matchmakerScreen = c.outcome; });
        m_Pauses.clear();
        Multiplayer().ShowMatchmaker(3, 4, 7, 0);
        // Asserted rather than expected, because the next lines dereference the screen.
        ASSERT_NE(nullptr, GetTopModalScreen());
        EXPECT_EQ("matchmaker (3 to 4 players)", GetTopModalScreen()->GetTitle());
        EXPECT_EQ("P", m_Pauses);
        // The outcome set above decides what Done does, so the same press stands for a found
        // match, a cancel and a failure.
        PressDoneOnTopModalScreen();
        EXPECT_EQ(c.answer, Step());
        EXPECT_EQ("PR", m_Pauses) << "every outcome takes the screen down";
    }
}

TEST_F(MultiplayerTest, AnInvitationPutsTheMatchmakerUpOnTheMainThread)
{
    GameServiceMatchmaker& matchmaker = m_Service->GetMatchmaker();
    LogCapture log;
    // With neither an invite nor players there is nothing to show: no message is sent and no
    // screen comes up.
    matchmaker.ReceiveInvite(nullptr, nullptr);
    EXPECT_EQ("", Step());
    EXPECT_EQ(nullptr, GetTopModalScreen());
    std::vector<std::string> players = {"G:5", "G:6"};
    // Players without an invite ask for a new match with them, and the title counts both as
    // invited.
    matchmaker.ReceiveInvite(nullptr, &players);
    // The service has finished with the invitation here, yet the screen is still missing, because
    // putting it up is queued for the main run loop, which Step runs.
    Wait();
    EXPECT_EQ(nullptr, GetTopModalScreen()) << "not on the service's thread";
    Step();
    ASSERT_NE(nullptr, GetTopModalScreen());
    EXPECT_EQ("matchmaker (2 to 4 players, 2 invited)", GetTopModalScreen()->GetTitle());
    EXPECT_TRUE(log.Contains("GameCenterMultiplayer received invite from: (null), with players: (G:5, G:6)"));
    // An invite without a player list takes the other path, so the title loses its "2 invited".
    GameServiceInvite invite{"G:7"};
    matchmaker.ReceiveInvite(&invite, nullptr);
    Step();
    EXPECT_EQ("matchmaker (2 to 4 players)", GetTopModalScreen()->GetTitle()) << "replaces the screen";
    PressDoneOnTopModalScreen();
    EXPECT_EQ("GameCenterMultiplayerManager matchmakerFoundMatchWithExpectedPlayerCount 1\n", Step());
    EXPECT_NE(nullptr, Multiplayer().GetCurrentMatch());
}

TEST_F(MultiplayerTest, SearchesAndActivityQueriesAnswerByTheirModes)
{
    const std::string kManager = "GameCenterMultiplayerManager ";
    Multiplayer().FindMatchProgrammatically(4, 4, 0, 0);
    EXPECT_EQ(kManager + "findMatchProgramaticallyFinishedWithExpectedPlayerCount 3\n", Step());
    // Both queries are sent before one Step, so the expected text also fixes that they are
    // answered in the order asked.
    Multiplayer().FindAllActivity();
    Multiplayer().FindAllActivityForPlayerGroup(3);
    EXPECT_EQ(kManager + "findAllActivityFinished 12\n" + kManager + "findAllActivityForPlayerGroupFinished 6\n", Step());

    // A mode stays set until it is changed again, so each block below sets the operations it needs
    // before making its requests.
    m_Service->SetMode(GameServiceOperation::kFindMatch, GameServiceMode::kFailure);
    m_Service->SetMode(GameServiceOperation::kQueryActivity, GameServiceMode::kFailure);
    Multiplayer().FindMatchProgrammatically(2, 4, 0, 0);
    Multiplayer().FindAllActivity();
    EXPECT_EQ(kManager + "findMatchProgramaticallyFailed The match request could not be completed.\n" + kManager +
                  "findAllActivityFailed The matchmaking activity could not be loaded.\n",
              Step());

    m_Service->SetMode(GameServiceOperation::kFindMatch, GameServiceMode::kMalformed);
    m_Service->SetMode(GameServiceOperation::kQueryActivity, GameServiceMode::kMalformed);
    Multiplayer().FindMatchProgrammatically(2, 4, 0, 0);
    Multiplayer().FindAllActivity();
    EXPECT_EQ(kManager + "findAllActivityFailed " + kGameCenterMalformedAnswer + "\n", Step())
        << "neither match nor error: nothing; a negative count: the malformed answer";

    Multiplayer().AddPlayersToCurrentMatch();
    EXPECT_EQ("", Step()) << "adding players answers only a failure";
    m_Service->SetMode(GameServiceOperation::kAddPlayers, GameServiceMode::kFailure);
    Multiplayer().AddPlayersToCurrentMatch();
    EXPECT_EQ(kManager + "addPlayersToCurrentMatchFailed Players could not be added to the match.\n", Step());

    // Step moves only the run loops' time while the service reads FixedClock, so the slow search
    // cannot finish, and cancelling it adds no message of its own.
    m_Service->SetMode(GameServiceOperation::kFindMatch, GameServiceMode::kSlow);
    Multiplayer().FindMatchProgrammatically(2, 4, 0, 0);
    Multiplayer().CancelProgrammaticMatchRequest();
    EXPECT_EQ("", Step()) << "a slow search waits for the service's clock";
}

TEST_F(MultiplayerTest, OnlyStrictPacketsFromConnectedPlayersToAllowedMethodsAreDelivered)
{
    std::shared_ptr<GameServiceMatch> match = StartMatch({"G:1"});
    // The valid packet the broken ones are copied from. Most rows below differ from it in one
    // respect, so a drop can be put down to that alone.
    std::vector<uint8_t> good = Packet("Board", "move", "e2e4");
    std::vector<uint8_t> typeTwo = good;
    // The type fills the first four bytes with its lowest byte last, so this turns 0 0 0 1 into
    // type 2.
    typeTwo[3] = 2;
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    // 0xC3 opens a two-byte UTF-8 sequence, and "(" cannot continue it.
    std::vector<uint8_t> badText = Packet("Board", "move", "\xC3(");
    // The length of 3 is needed: without it the string would end at the NUL and the packet would
    // hold a plain "a".
    std::vector<uint8_t> withNul = Packet("Board", "move", std::string("a\0b", 3));
    std::vector<uint8_t> oversized = Packet("Board", "move", std::string(kGameKitPacketTextLimit + 1, 'x'));
    std::vector<uint8_t> wrongClass = good;
    // This byte lies beyond the four-byte type, so the packet still counts as a script message and
    // fails only when the archive is read.
    wrongClass[8] = 'g';
    const struct
    {
        const char* name;
        std::vector<uint8_t> data;
        const char* from;
    } dropped[] = {
        {"3 bytes", {0, 0, 0}, "G:1"},
        {"type 2", typeTwo, "G:1"},
        {"truncated", truncated, "G:1"},
        {"trailing byte", trailing, "G:1"},
        {"bad UTF-8", badText, "G:1"},
        {"NUL in a text", withNul, "G:1"},
        {"oversized", oversized, "G:1"},
        {"other class", wrongClass, "G:1"},
        {"unknown sender", good, "G:9"},
        {"unlisted pair", Packet("Board", "Destroy", ""), "G:1"},
        {"unlisted object", Packet("Bank", "move", ""), "G:1"},
    };
    LogCapture log;
    for (const auto& c : dropped)
    {
        match->RemotePlayerSends(c.from, c.data);
        EXPECT_EQ("", Step()) << c.name;
    }
    // Of the eleven rows, the 3-byte packet and the one of type 2 are dropped silently, which
    // leaves 9 lines.
    EXPECT_EQ(9u, log.Size()) << "each dropped packet but the short and the foreign type says why";
    // The same bytes that were refused from G:9 are delivered from G:1, and the eleven drops
    // before them have not upset the match.
    match->RemotePlayerSends("G:1", good);
    EXPECT_EQ("Board move e2e4\n", Step());
    // The limit itself is allowed: 16384 bytes arrive, while the 16385 of the oversized row above
    // do not.
    std::vector<uint8_t> largest = Packet("Board", "move", std::string(kGameKitPacketTextLimit, 'y'));
    match->RemotePlayerSends("G:1", largest);
    EXPECT_EQ("Board move " + std::string(kGameKitPacketTextLimit, 'y') + "\n", Step());
}

TEST_F(MultiplayerTest, ASentPacketFedBackArrivesAndSendsAnswerTheirErrorText)
{
    // The entries are looked up by name and called through C signatures, as a script would reach
    // them. Each returns malloc'd text, which Take copies and frees.
    SendToAllFunction sendToAll = Entry<SendToAllFunction>("_gameCenterMultiplayerSendMessageToAllPeers");
    SendToPeersFunction sendToPeers = Entry<SendToPeersFunction>("_gameCenterMultiplayerSendMessageToPeers");
    EXPECT_EQ("", Take(sendToAll("Board", "move", "x", 1))) << "no match: nothing sent, the empty text";

    std::shared_ptr<GameServiceMatch> match = StartMatch({"G:1", "G:2"});
    // The flag is 257 here, not 1, and still counts as reliable, as the mode of sent[0] shows
    // below.
    EXPECT_EQ("", Take(sendToAll("Board", "move", "caf\xC3\xA9", 0x100 | 1)));
    // Null texts are no error: they are packed as empty ones, and the packet is sent.
    EXPECT_EQ("", Take(sendToPeers("G:1", nullptr, nullptr, nullptr, 0)));
    // One unknown player refuses the whole send, so G:1 gets nothing either; the count of sent
    // packets below would show it.
    EXPECT_EQ("A player the data was sent to is not in the match.",
              Take(sendToPeers("G:1,G:3", "Board", "move", "", 1)));
    EXPECT_EQ("A player the data was sent to is not in the match.", Take(sendToPeers("G:1, G:2", "Board", "move", "", 1)))
        << "a blank stays part of the identifier";
    std::string tooLong(kGameKitPacketTextLimit + 1, 'z');
    EXPECT_NE(std::string::npos, Take(sendToAll("Board", "move", tooLong.c_str(), 1)).find("at most 16384 bytes"));

    std::vector<GameServiceMatch::Sent> sent = match->TakeSent();
    // Five sends were tried on this match and three refused, for the unknown G:3, the blank before
    // G:2 and the overlong text, which leaves two.
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(GameServiceSendMode::kReliable, sent[0].mode);
    // An empty list of players stands for everyone in the match.
    EXPECT_TRUE(sent[0].playerIds.empty());
    EXPECT_EQ(GameServiceSendMode::kUnreliable, sent[1].mode);
    EXPECT_EQ(std::vector<std::string>{"G:1"}, sent[1].playerIds);
    EXPECT_EQ(std::vector<uint8_t>({0, 0, 0, 1}), std::vector<uint8_t>(sent[0].data.begin(), sent[0].data.begin() + 4));

    // The bytes the bridge sent are fed back as if from a peer, which ties the sending and the
    // receiving format together, the non-ASCII text included.
    match->RemotePlayerSends("G:2", sent[0].data);
    EXPECT_EQ("Board move caf\xC3\xA9\n", Step());
    match->RemotePlayerSends("G:1", sent[1].data);
    EXPECT_EQ("", Step()) << "the empty object and method are not listed";

    m_Service->SetMode(GameServiceOperation::kSendData, GameServiceMode::kFailure);
    EXPECT_EQ("The match could not send the data.", Take(sendToAll("Board", "move", "", 1)));
}

TEST_F(MultiplayerTest, PlayersComeAndGoAndLeavingTheMatchAnnouncesEveryoneLeft)
{
    // Starts without players because StartMatch discards messages, and this test wants to see the
    // connections announced.
    std::shared_ptr<GameServiceMatch> match = StartMatch({});
    for (const char* player : {"G:1", "G:2", "G:3", "G:4"})
        match->RemotePlayerConnects(player);
    match->RemotePlayerDisconnects("G:4");
    match->RemotePlayerDisconnects("G:4");
    EXPECT_EQ("GameCenterMultiplayerManager playerDidConnectToMatch G:1\n"
              "GameCenterMultiplayerManager playerDidConnectToMatch G:2\n"
              "GameCenterMultiplayerManager playerDidConnectToMatch G:3\n"
              "GameCenterMultiplayerManager playerDidConnectToMatch G:4\n"
              "GameCenterMultiplayerManager playerDidDisconnectFromMatch G:4\n"
              "GameCenterMultiplayerManager playerDidDisconnectFromMatch G:4\n",
              Step())
        << "the same player leaving twice is announced twice";
    EXPECT_EQ(std::vector<std::string>({"G:1", "G:2", "G:3"}), Multiplayer().GetConnectedPeers());

    match->Fail("The match broke.");
    // A broken match and a failed connection to one player both reach scripts as
    // findMatchProgramaticallyFailed, so only the text tells them apart.
    match->ConnectionWithPlayerFails("G:2", "G:2 is unreachable.");
    EXPECT_EQ("GameCenterMultiplayerManager findMatchProgramaticallyFailed The match broke.\n"
              "GameCenterMultiplayerManager findMatchProgramaticallyFailed G:2 is unreachable.\n",
              Step());

    // Voice chat has to be on before the channel is added: otherwise the bridge keeps no record of
    // "team" and could not stop it on leaving.
    Multiplayer().EnableVoiceChat(true);
    Multiplayer().AddAndStartVoiceChatChannel("team");
    Multiplayer().DisconnectFromMatch();
    // Read without a Step, so the announcements must be made before DisconnectFromMatch returns.
    // G:4 is missing because it had already left.
    EXPECT_EQ("GameCenterMultiplayerManager playerDidDisconnectFromMatch G:1\n"
              "GameCenterMultiplayerManager playerDidDisconnectFromMatch G:2\n"
              "GameCenterMultiplayerManager playerDidDisconnectFromMatch G:3\n",
              TakeMessages());
    EXPECT_TRUE(match->IsDisconnected());
    EXPECT_FALSE(match->FindVoiceChat("team")->IsStarted());
    EXPECT_EQ(nullptr, Multiplayer().GetCurrentMatch());
    EXPECT_TRUE(Multiplayer().GetConnectedPeers().empty());
    // The sender and the method would both be allowed; the packet is dropped because the bridge
    // has let go of this match.
    match->RemotePlayerSends("G:1", Packet("Board", "move", "late"));
    EXPECT_EQ("", Step());
}

TEST_F(MultiplayerTest, VoiceChatsRunOnTheMatchWithTheAudioSessionSetUpForThem)
{
    std::shared_ptr<GameServiceMatch> match = StartMatch({"G:1"});
    GameServiceAudioSession& session = m_Service->GetAudioSession();
    EXPECT_TRUE(Multiplayer().IsVOIPAllowed());
    Multiplayer().AddAndStartVoiceChatChannel("early");
    ASSERT_NE(nullptr, match->FindVoiceChat("early"));
    EXPECT_TRUE(match->FindVoiceChat("early")->IsStarted()) << "made and started, but kept in no map";
    Multiplayer().StartVoiceChat(false, "early");
    EXPECT_TRUE(match->FindVoiceChat("early")->IsStarted()) << "without the map the channel is not found";

    // Besides setting up the audio session, this creates the map in which channels added from now
    // on are kept.
    Multiplayer().EnableVoiceChat(true);
    EXPECT_EQ(AudioSessionCategory::kPlayAndRecord, session.GetCategory());
    EXPECT_TRUE(session.IsActive());
    EXPECT_EQ(1u, session.GetProperty(kAudioSessionOverrideCategoryDefaultToSpeaker));
    Multiplayer().AddAndStartVoiceChatChannel("team");
    std::shared_ptr<GameServiceVoiceChat> chat = match->FindVoiceChat("team");
    ASSERT_NE(nullptr, chat);
    EXPECT_TRUE(chat->IsStarted() && chat->IsActive());
    Multiplayer().EnableMicrophone(false, "team");
    Multiplayer().SetVolume(0.25f, "team");
    Multiplayer().SetMute(true, "G:1", "team");
    // A name that is not in the map is ignored: the volume read back below is still the 0.25 given
    // to "team".
    Multiplayer().SetVolume(0.75f, "nobody");
    EXPECT_FALSE(chat->IsActive());
    EXPECT_EQ(0.25f, chat->GetVolume());
    EXPECT_TRUE(chat->IsMuted("G:1"));

    Multiplayer().ReceiveUpdates(true, "team");
    // Five states bring just two messages, one for speaking and one for silent; the rest, 7
    // included, are passed over.
    for (int state : {0, 1, 2, 3, 7})
        chat->RemotePlayerStateChanged("G:1", state);
    EXPECT_EQ("GameCenterMultiplayerManager playerIsSpeaking G:1\nGameCenterMultiplayerManager playerIsSilent G:1\n",
              Step());
    Multiplayer().ReceiveUpdates(false, "team");
    chat->RemotePlayerStateChanged("G:1", 2);
    EXPECT_EQ("", Step());

    Multiplayer().CloseAllOpenVoiceChats();
    EXPECT_FALSE(chat->IsStarted());
    Multiplayer().StartVoiceChat(true, "team");
    EXPECT_TRUE(chat->IsStarted()) << "a closed chat stays in the map and restarts";
    // Unlike closing the chats, switching voice chat off also drops the map and puts the audio
    // session's category back.
    Multiplayer().EnableVoiceChat(false);
    EXPECT_FALSE(chat->IsStarted());
    EXPECT_FALSE(Multiplayer().HasVoiceChatMap());
    EXPECT_EQ(AudioSessionCategory::kSoloAmbient, session.GetCategory());

    ChangeSettings([](GameServiceSettings& settings) { settings.voiceChatAllowed = false; });
    EXPECT_EQ(0, Entry<int32_t (*)()>("_gameCenterMultiplayerIsVOIPAllowed")());
}

TEST_F(MultiplayerTest, AudioSessionFaultsAreLoggedAndVoiceChatGoesOn)
{
    const struct
    {
        AudioSessionFault fault;
        const char* line;
        // False means only that the session's state is not checked for this fault, not that it
        // must be inactive.
        bool active;
    } cases[] = {
        {AudioSessionFault::kCategory, "############# GameKit: error setting up audio session: The audio session could not be set up.", false},
        {AudioSessionFault::kSpeakerOverride, "error setting category override to speaker: 1886547824", true},
        {AudioSessionFault::kActivation, "############# GameKit: error setting up audio session: The audio session could not be set up.", false},
    };
    for (const auto& c : cases)
    {
        ChangeSettings([&](GameServiceSettings& settings) { settings.audioSessionFault = c.fault; });
        // A new capture for each fault, so a line logged in an earlier round cannot satisfy this
        // one; two of the cases expect the same text.
        LogCapture log;
        Multiplayer().EnableVoiceChat(true);
        EXPECT_TRUE(log.Contains(c.line)) << int(c.fault);
        if (c.active)
        {
            EXPECT_TRUE(m_Service->GetAudioSession().IsActive()) << "the override's failure stops nothing";
        }
        // The map is made even when the audio session could not be set up, so channels can still
        // be added and found.
        EXPECT_TRUE(Multiplayer().HasVoiceChatMap());
    }
}

TEST_F(MultiplayerTest, ThePacketsOfAMatchRaceItsPlayersAndTheMainThreadSafely)
{
    std::shared_ptr<GameServiceMatch> match = StartMatch({"G:1"});
    std::vector<uint8_t> packet = Packet("Board", "move", "m");
    // The lambda holds the match and the packet by reference, so the thread must be joined before
    // this test returns.
    std::thread peers(
        [&]
        {
            for (int i = 0; i < 200; ++i)
            {
                match->RemotePlayerSends("G:1", packet);
                // True for 0, 20, 40 and so on up to 180, so G:2 joins and leaves ten times while
                // the main thread reads the list of peers.
                if (i % 20 == 0)
                {
                    match->RemotePlayerConnects("G:2");
                    match->RemotePlayerDisconnects("G:2");
                }
            }
        });
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_EQ(std::nullopt, Multiplayer().SendDataToAllPeers(ArchiveGameKitPacket({"a", "b", "c"}), true));
        Multiplayer().GetConnectedPeers();
    }
    // The order matters for the count: once the thread has ended and the service is idle every
    // packet has been delivered, and leaving the match sooner would drop the late ones.
    peers.join();
    Wait();
    Multiplayer().DisconnectFromMatch();
    std::string messages = TakeMessages();
    size_t moves = 0;
    for (size_t at = messages.find("Board move m\n"); at != std::string::npos; at = messages.find("Board move m\n", at + 1))
        ++moves;
    // Exactly 200 each way: nothing is lost or doubled while both threads use the match.
    EXPECT_EQ(200u, moves);
    EXPECT_EQ(200u, match->TakeSent().size());
}
