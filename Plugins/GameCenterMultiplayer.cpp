/*
 * Runs peer-to-peer matches for scripts: finds players through the service's matchmaker, exchanges
 * script messages with peers, and controls voice chat and its audio session. One shared instance
 * acts as delegate for both the matchmaker screen and the match, so a found match arrives in a
 * callback, becomes the current match under the instance's mutex, and is then announced to the
 * script. Later sends and voice calls start from that stored match. Incoming packets become script
 * messages only after the sender, the format and the allowed list have been checked, so the
 * settings must be installed before any peer message gets through.
 */
#include "Plugins/GameCenterMultiplayer.h"

#include "Platform/App/ModalScreen.h"
#include "Plugins/GameCenterManager.h"
#include "Plugins/GameKitPacket.h"
#include "Plugins/Json/JsonValue.h"
#include "Runtime/Scripting/ScriptMessageQueue.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace
{

// The script object that gets this bridge's own messages. Packets from peers name their own object
// instead and are held to the allowed list.
const char kReceiver[] = "GameCenterMultiplayerManager";
// Players the matchmaker fills a match with, when asked for more.
const int kAddedMinPlayers = 2;
const int kAddedMaxPlayers = 4;

// Guards s_AllowedMessages, which is replaced by SetMultiplayerSettings and read for each incoming
// packet.
std::mutex s_SettingsMutex;
// Pairs of object and method that peers may call. Empty until settings are installed, and an empty
// set refuses every packet.
std::set<std::pair<std::string, std::string>> s_AllowedMessages;

// Guards the creation and removal of s_Shared, not the instance's own state, which has a mutex in
// Private.
std::mutex s_SharedMutex;
std::shared_ptr<GameCenterMultiplayer> s_Shared;

void Send(const char* method, const std::string& text)
{
    KestromSendMessage(kReceiver, method, text.c_str());
}

// An error text of the service, checked like every answer.
void SendFailure(const char* method, const std::string& error)
{
    // A bad error text is replaced rather than dropped, so the script still learns that the
    // operation failed. SendPlayer differs: without a usable identifier its message would mean
    // nothing, so none is sent.
    Send(method, IsGoodServiceText(error) ? error : std::string(kGameCenterMalformedAnswer));
}

// A player identifier of the service, dropped (logged) when it breaks the rules.
bool SendPlayer(const char* method, const std::string& playerId)
{
    // The result tells whether the message was sent. Callers here ignore it, and their own
    // bookkeeping of peers does not depend on it.
    if (!IsGoodServiceText(playerId))
    {
        ErrorString(FormatString("GameCenterMultiplayer: a player identifier that is not UTF-8 of up to 1 KiB was "
                                 "dropped (%s).",
                                 method));
        return false;
    }
    Send(method, playerId);
    return true;
}

// Both names must match one pair exactly. With only ("Lobby", "OnChat") allowed, ("Lobby",
// "OnKick") is refused even though the object is known.
bool IsAllowedMessage(const std::string& object, const std::string& method)
{
    std::lock_guard<std::mutex> lock(s_SettingsMutex);
    return s_AllowedMessages.count(std::make_pair(object, method)) != 0;
}

GameServiceMatchRequest Request(int minPlayers, int maxPlayers, uint32_t playerGroup, uint32_t playerAttributes)
{
    GameServiceMatchRequest request;
    request.minPlayers = minPlayers;
    request.maxPlayers = maxPlayers;
    request.playerGroup = playerGroup;
    request.playerAttributes = playerAttributes;
    return request;
}

// Takes a pointer so that an absent list and an empty one look different in the log: null gives
// "(null)", no players gives "()", and "a" with "b" gives "(a, b)".
std::string JoinForLog(const std::vector<std::string>* texts)
{
    if (texts == nullptr)
        return "(null)";
    std::string joined = "(";
    for (size_t i = 0; i < texts->size(); ++i)
        joined += (i != 0 ? ", " : "") + (*texts)[i];
    return joined + ")";
}

} // namespace

// Settings ------------------------------------------------------------------------

bool ReadMultiplayerSettings(const JsonValue& root, MultiplayerSettings& outSettings, std::string& outReason)
{
    // Cleared first, so that whatever the caller passed in cannot survive a missing or faulty
    // section. A missing "multiplayer" or "allowedMessages" is valid and leaves the list empty.
    outSettings = MultiplayerSettings();
    const JsonValue* multiplayer = root.Find("multiplayer");
    if (multiplayer == nullptr)
        return true;
    // Find is called only once the value is known to be an object; any other kind leaves allowed
    // null and is rejected by the check that follows.
    const JsonValue* allowed =
        multiplayer->GetKind() == JsonValue::kObject ? multiplayer->Find("allowedMessages") : nullptr;
    if (multiplayer->GetKind() != JsonValue::kObject || (allowed != nullptr && allowed->GetKind() != JsonValue::kArray))
    {
        outReason = "\"multiplayer\" must be an object whose \"allowedMessages\" is a list";
        return false;
    }
    if (allowed == nullptr)
        return true;
    for (const JsonValue& entry : allowed->GetElements())
    {
        // An entry that is not an object yields two null pointers, so the one condition below
        // covers wrong entries, absent names, names that are not strings and empty names.
        const JsonValue* object = entry.GetKind() == JsonValue::kObject ? entry.Find("object") : nullptr;
        const JsonValue* method = entry.GetKind() == JsonValue::kObject ? entry.Find("method") : nullptr;
        if (object == nullptr || method == nullptr || object->GetKind() != JsonValue::kString ||
            method->GetKind() != JsonValue::kString || object->GetString().empty() || method->GetString().empty())
        {
            outReason = "each of \"allowedMessages\" must name an \"object\" and a \"method\"";
            // One bad entry voids the whole list: if the third of three entries lacks its method,
            // the two already added are discarded too. A partly read list is never returned.
            outSettings = MultiplayerSettings();
            return false;
        }
        outSettings.allowedMessages.emplace_back(object->GetString(), method->GetString());
    }
    return true;
}

// Turns a faulty section into a warning and empty settings instead of an error. This relies on
// ReadMultiplayerSettings leaving its output empty whenever it returns false.
MultiplayerSettings MultiplayerSettingsOf(const JsonValue& root)
{
    MultiplayerSettings settings;
    std::string reason;
    if (!ReadMultiplayerSettings(root, settings, reason))
        WarningString(FormatString("PlatformServices.json \"multiplayer\" is not valid (%s); no peer message is "
                                   "delivered.",
                                   reason.c_str()));
    return settings;
}

// Replaces the whole set, so pairs from earlier settings stop being allowed. Duplicate pairs in
// the list collapse into one.
void SetMultiplayerSettings(const MultiplayerSettings& settings)
{
    std::lock_guard<std::mutex> lock(s_SettingsMutex);
    s_AllowedMessages =
        std::set<std::pair<std::string, std::string>>(settings.allowedMessages.begin(), settings.allowedMessages.end());
}

// The instance --------------------------------------------------------------------

struct GameCenterMultiplayer::Private
{
    explicit Private(GameService& service) : service(service) {}

    // Held by reference and not owned: the service must outlive the instance.
    GameService& service;
    // Touched by the service's callbacks and the main thread.
    mutable std::mutex mutex;
    // This field and connectedPeers are read and written under mutex. The mutex is not recursive,
    // so code holding it must not call GetCurrentMatch, GetConnectedPeers or anything else that
    // locks it.
    std::shared_ptr<GameServiceMatch> currentMatch;
    // Identifiers of the players reported as connected. MatchDidReceiveData accepts packets only
    // from players listed here.
    std::vector<std::string> connectedPeers;
    // Main thread only; absent until voice chat is enabled.
    std::unique_ptr<std::map<std::string, std::shared_ptr<GameServiceVoiceChat>>> voiceChats;
};

GameCenterMultiplayer::GameCenterMultiplayer(GameService& service) : m_Private(new Private(service))
{
}

GameCenterMultiplayer::~GameCenterMultiplayer() = default;

// Makes the instance on first use and returns null while the service is unavailable, without
// remembering that, so a later call tries again. The lock is held through creation so two threads
// cannot make two instances. The returned pointer does not own the instance and is not to be kept
// past DestroySharedManager.
GameCenterMultiplayer* GameCenterMultiplayer::SharedManager()
{
    std::lock_guard<std::mutex> lock(s_SharedMutex);
    if (s_Shared)
        return s_Shared.get();
    if (!GameCenterManager::IsGameCenterAvailable())
        return nullptr;
    GameService& service = *GetGameService();
    // The instance has to be owned by a shared_ptr, because weak_from_this gives the service its
    // delegate and callback references.
    s_Shared.reset(new GameCenterMultiplayer(service));
    LogString("GameCenterMultiplayer invite handler setup");
    // The handler stays with the service, so it holds only a weak reference. A strong one would
    // keep the instance alive after DestroySharedManager let go of it.
    std::weak_ptr<GameCenterMultiplayer> manager = s_Shared;
    service.GetMatchmaker().SetInviteHandler(
        [manager](const GameServiceInvite* accepted, const std::vector<std::string>* playersToInvite)
        {
            if (std::shared_ptr<GameCenterMultiplayer> living = manager.lock())
                living->HandleInvite(accepted, playersToInvite);
        });
    return s_Shared.get();
}

void GameCenterMultiplayer::DestroySharedManager()
{
    std::shared_ptr<GameCenterMultiplayer> manager;
    {
        std::lock_guard<std::mutex> lock(s_SharedMutex);
        // Taken out under the lock, but the handler is removed and the instance released after
        // unlocking, so neither step runs with s_SharedMutex held. A second call finds nothing and
        // does nothing. A callback that has already locked its weak reference keeps the instance
        // alive until it returns.
        manager.swap(s_Shared);
    }
    if (manager)
        manager->m_Private->service.GetMatchmaker().SetInviteHandler(nullptr);
}

// Matchmaking ---------------------------------------------------------------------

void GameCenterMultiplayer::HandleInvite(const GameServiceInvite* accepted,
                                         const std::vector<std::string>* playersToInvite)
{
    // Logged before the check for two null arguments, so an empty invitation still leaves a trace.
    LogString(FormatString("GameCenterMultiplayer received invite from: %s, with players: %s",
                           accepted != nullptr ? accepted->inviter.c_str() : "(null)",
                           JoinForLog(playersToInvite).c_str()));
    GameServiceMatchRequest request;
    if (accepted == nullptr && playersToInvite == nullptr)
        return;
    if (accepted == nullptr)
        request.playersToInvite = *playersToInvite;
    // The screen goes up on the main thread.
    std::weak_ptr<GameCenterMultiplayer> manager = weak_from_this();
    // The request is captured by value, because the work runs later and must not depend on the
    // pointers passed to this call. The weak reference turns it into a no-op if the instance is
    // gone by then.
    PerformOnMainThread(
        [manager, request]
        {
            if (std::shared_ptr<GameCenterMultiplayer> living = manager.lock())
                living->ShowScreen(request);
        });
}

// Puts the matchmaker's screen up through the game centre manager's wrapper, which also pauses the
// player. Must run on the main thread; HandleInvite gets there through PerformOnMainThread.
// Without a manager no screen is shown.
void GameCenterMultiplayer::ShowScreen(const GameServiceMatchRequest& request)
{
    GameCenterManager* wrapper = GameCenterManager::SharedManager();
    if (wrapper == nullptr)
        return;
    // The screen reports back through this delegate, to the Matchmaker callbacks below, and does
    // not keep the instance alive.
    std::weak_ptr<GameServiceMatchmakerScreenDelegate> delegate = weak_from_this();
    wrapper->ShowViewControllerModallyInWrapper(m_Private->service.GetMatchmaker().MakeScreen(request, delegate));
}

void GameCenterMultiplayer::ShowMatchmaker(int minPlayers, int maxPlayers, uint32_t playerGroup,
                                           uint32_t playerAttributes)
{
    ShowScreen(Request(minPlayers, maxPlayers, playerGroup, playerAttributes));
}

// Makes a match the current one; match must not be null.
void GameCenterMultiplayer::SetCurrentMatch(std::shared_ptr<GameServiceMatch> match)
{
    // Set before the lock is taken: a delegate callback that arrived during this call would need
    // the same mutex in MatchPlayerDidChangeState. It also has to come before the move below,
    // which empties the pointer.
    match->SetDelegate(weak_from_this());
    std::lock_guard<std::mutex> lock(m_Private->mutex);
    m_Private->currentMatch = std::move(match);
}

void GameCenterMultiplayer::MatchmakerDidFindMatch(std::shared_ptr<GameServiceMatch> match)
{
    if (GameCenterManager* wrapper = GameCenterManager::SharedManager())
        wrapper->DismissWrappedController();
    // Read before the move, which leaves match empty. The message goes out last, so a script
    // reacting to it already finds the match in place.
    int expected = match->GetExpectedPlayerCount();
    SetCurrentMatch(std::move(match));
    Send("matchmakerFoundMatchWithExpectedPlayerCount", FormatString("%i", expected));
}

void GameCenterMultiplayer::MatchmakerWasCancelled()
{
    if (GameCenterManager* wrapper = GameCenterManager::SharedManager())
        wrapper->DismissWrappedController();
    Send("matchmakerWasCancelled", "");
}

void GameCenterMultiplayer::MatchmakerDidFail(const std::string&)
{
    if (GameCenterManager* wrapper = GameCenterManager::SharedManager())
        wrapper->DismissWrappedController();
}

// Searches without a screen; the answer comes in the completion, which reports either the failure
// or the expected player count. An error is handled first and needs no living instance, while a
// match arriving after the instance is gone is dropped without a message.
void GameCenterMultiplayer::FindMatchProgrammatically(int minPlayers, int maxPlayers, uint32_t playerGroup,
                                                      uint32_t playerAttributes)
{
    std::weak_ptr<GameCenterMultiplayer> manager = weak_from_this();
    m_Private->service.GetMatchmaker().FindMatch(
        Request(minPlayers, maxPlayers, playerGroup, playerAttributes),
        [manager](std::shared_ptr<GameServiceMatch> match, const GameServiceError& error)
        {
            if (error)
                return SendFailure("findMatchProgramaticallyFailed", *error);
            std::shared_ptr<GameCenterMultiplayer> living = manager.lock();
            if (!match || !living)
                return;
            int expected = match->GetExpectedPlayerCount();
            // As in MatchmakerDidFindMatch, the count is read before the move and the match is
            // stored before the script is told.
            living->SetCurrentMatch(std::move(match));
            Send("findMatchProgramaticallyFinishedWithExpectedPlayerCount", FormatString("%i", expected));
        });
}

void GameCenterMultiplayer::CancelProgrammaticMatchRequest()
{
    m_Private->service.GetMatchmaker().CancelSearch();
}

namespace
{

// The activity answer; a count below 0 is a broken answer.
GameServiceMatchmaker::ActivityCompletion ActivityAnswer(const char* finished, const char* failed)
{
    // The two method names are captured as bare pointers and used when the answer arrives, so
    // callers must pass strings that live that long, such as literals.
    return [finished, failed](int count, const GameServiceError& error)
    {
        if (error)
            return SendFailure(failed, *error);
        // Zero is a valid answer and is sent as "0"; -1, for example, gives the failure message
        // instead.
        if (count < 0)
            return Send(failed, kGameCenterMalformedAnswer);
        Send(finished, FormatString("%i", count));
    };
}

} // namespace

void GameCenterMultiplayer::FindAllActivity()
{
    m_Private->service.GetMatchmaker().QueryActivity(nullptr,
                                                     ActivityAnswer("findAllActivityFinished", "findAllActivityFailed"));
}

void GameCenterMultiplayer::FindAllActivityForPlayerGroup(int playerGroup)
{
    // The script's int is converted to the service's unsigned group, so a negative number wraps:
    // -1 becomes 4294967295.
    uint32_t group = uint32_t(playerGroup);
    m_Private->service.GetMatchmaker().QueryActivity(
        &group, ActivityAnswer("findAllActivityForPlayerGroupFinished", "findAllActivityForPlayerGroupFailed"));
}

// Asks for a match of 2 to 4 players. Only a failure produces a script message here; players who
// join are announced by MatchPlayerDidChangeState.
void GameCenterMultiplayer::AddPlayersToCurrentMatch()
{
    GameServiceMatchRequest request;
    request.minPlayers = kAddedMinPlayers;
    request.maxPlayers = kAddedMaxPlayers;
    m_Private->service.GetMatchmaker().AddPlayersToMatch(GetCurrentMatch(), request,
                                                         [](const GameServiceError& error)
                                                         {
                                                             if (error)
                                                                 SendFailure("addPlayersToCurrentMatchFailed", *error);
                                                         });
}

void GameCenterMultiplayer::ReceiveMatchBestScores()
{
    std::shared_ptr<GameServiceMatch> match = GetCurrentMatch();
    if (!match)
        return;
    GameServiceScoreQuery query;
    query.playerIds = match->GetPlayerIds();
    if (query.playerIds.empty())
        return;
    m_Private->service.LoadScores(query,
                                  [](const std::vector<GameServiceScore>*, const GameServiceError& error)
                                  {
                                      if (error)
                                          SendFailure("retrieveMatchesBestScoresDidFail", *error);
                                  });
}

// The match -----------------------------------------------------------------------

std::optional<std::string> GameCenterMultiplayer::SendDataToAllPeers(const std::vector<uint8_t>& archive,
                                                                     bool reliably)
{
    // The local shared_ptr keeps the match alive during the send even if another thread replaces
    // the current one. Without a match nothing is sent and the result is nullopt.
    std::shared_ptr<GameServiceMatch> match = GetCurrentMatch();
    if (!match)
        return std::nullopt;
    return match->SendDataToAllPlayers(PrefixPacketData(archive, kGameKitScriptMessagePacket),
                                       reliably ? GameServiceSendMode::kReliable : GameServiceSendMode::kUnreliable);
}

std::optional<std::string> GameCenterMultiplayer::SendData(const std::vector<uint8_t>& archive,
                                                           const std::vector<std::string>& peers, bool reliably)
{
    std::shared_ptr<GameServiceMatch> match = GetCurrentMatch();
    if (!match)
        return std::nullopt;
    // Uses the same packet type that MatchDidReceiveData demands, so both ends must agree on
    // kGameKitScriptMessagePacket.
    return match->SendData(PrefixPacketData(archive, kGameKitScriptMessagePacket), peers,
                           reliably ? GameServiceSendMode::kReliable : GameServiceSendMode::kUnreliable);
}

// Turns a peer's packet into a script message after four checks in order: the type, the sender,
// the archive and the allowed list. The first that fails drops the packet, and no script message
// is sent for it.
void GameCenterMultiplayer::MatchDidReceiveData(const std::vector<uint8_t>& data, const std::string& playerId)
{
    // The type takes four bytes, so anything shorter cannot be read. Exactly four bytes pass here
    // with an empty archive, which is left to UnarchiveGameKitPacket to judge.
    if (data.size() < 4)
        return;
    // The type is stored most significant byte first: the bytes 0, 0, 1, 2 give 258. Each byte is
    // widened before shifting so the top one does not shift into the sign bit of an int.
    uint32_t type = uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | uint32_t(data[3]);
    if (type != kGameKitScriptMessagePacket)
        return;
    bool fromPeer;
    {
        // Locked only for the lookup, so unpacking and sending run without the mutex.
        std::lock_guard<std::mutex> lock(m_Private->mutex);
        const std::vector<std::string>& peers = m_Private->connectedPeers;
        fromPeer = std::find(peers.begin(), peers.end(), playerId) != peers.end();
    }
    if (!fromPeer)
    {
        WarningString("GameCenterMultiplayer: a packet from a player not connected to the match was dropped.");
        return;
    }
    GameKitPacket packet;
    std::string reason;
    if (!UnarchiveGameKitPacket(data.data() + 4, data.size() - 4, packet, reason))
    {
        ErrorString(FormatString("GameCenterMultiplayer: a packet was dropped: %s.", reason.c_str()));
        return;
    }
    // The object and method were chosen by the other player, so being connected is not enough: the
    // pair must also be one that the settings allow.
    if (!IsAllowedMessage(packet.gameObject, packet.methodName))
    {
        WarningString(FormatString("GameCenterMultiplayer: a packet for %s.%s was dropped: that message is not "
                                   "in the allowed list.",
                                   packet.gameObject.c_str(), packet.methodName.c_str()));
        return;
    }
    KestromSendMessage(packet.gameObject.c_str(), packet.methodName.c_str(), packet.parameter.c_str());
}

// Keeps connectedPeers in step with the match and tells the script. The list is changed first and
// the lock released before the message, so a script asking for the peers sees the new state.
// States other than connected and disconnected are ignored.
void GameCenterMultiplayer::MatchPlayerDidChangeState(const std::string& playerId, int state)
{
    if (state == kMatchPlayerStateConnected)
    {
        LogString(FormatString("############# didChangeState: Connected - playerId: %s", playerId.c_str()));
        {
            std::lock_guard<std::mutex> lock(m_Private->mutex);
            m_Private->connectedPeers.push_back(playerId);
        }
        SendPlayer("playerDidConnectToMatch", playerId);
    }
    else if (state == kMatchPlayerStateDisconnected)
    {
        LogString(FormatString("############# didChangeState: Disonnected - playerId: %s", playerId.c_str()));
        {
            std::lock_guard<std::mutex> lock(m_Private->mutex);
            std::vector<std::string>& peers = m_Private->connectedPeers;
            // Removes every copy of the identifier, since connecting appends without looking for
            // an existing entry.
            peers.erase(std::remove(peers.begin(), peers.end(), playerId), peers.end());
        }
        SendPlayer("playerDidDisconnectFromMatch", playerId);
    }
}

// Failures of a running match use the same script message as a failed search, so a script cannot
// tell them apart by the method name. Neither the current match nor the peer list is changed here.
void GameCenterMultiplayer::MatchDidFail(const std::string& error)
{
    SendFailure("findMatchProgramaticallyFailed", error);
}

void GameCenterMultiplayer::MatchConnectionWithPlayerFailed(const std::string&, const std::string& error)
{
    SendFailure("findMatchProgramaticallyFailed", error);
}

// Leaves the current match, and does nothing when there is none. Each player the match lists is
// removed from the peers and announced as disconnected first, then the voice chats are stopped,
// and only then is the match itself disconnected.
void GameCenterMultiplayer::DisconnectFromMatch()
{
    std::shared_ptr<GameServiceMatch> match = GetCurrentMatch();
    if (!match)
        return;
    for (const std::string& playerId : match->GetPlayerIds())
    {
        {
            std::lock_guard<std::mutex> lock(m_Private->mutex);
            std::vector<std::string>& peers = m_Private->connectedPeers;
            peers.erase(std::remove(peers.begin(), peers.end(), playerId), peers.end());
        }
        SendPlayer("playerDidDisconnectFromMatch", playerId);
    }
    CloseAllOpenVoiceChats();
    match->Disconnect();
    // Locked only after Disconnect, so a state callback made during that call can still take the
    // mutex.
    std::lock_guard<std::mutex> lock(m_Private->mutex);
    // A new match may have been stored from a service callback in the meantime; only the one
    // disconnected here is cleared.
    if (m_Private->currentMatch == match)
        m_Private->currentMatch.reset();
}

// Returns a copy, so the caller can walk it without the lock while callbacks change the original.
std::vector<std::string> GameCenterMultiplayer::GetConnectedPeers() const
{
    std::lock_guard<std::mutex> lock(m_Private->mutex);
    return m_Private->connectedPeers;
}

// The returned shared_ptr keeps the match alive for the caller, but it may stop being the current
// one at any moment. Callers fetch it once and work with that copy.
std::shared_ptr<GameServiceMatch> GameCenterMultiplayer::GetCurrentMatch() const
{
    std::lock_guard<std::mutex> lock(m_Private->mutex);
    return m_Private->currentMatch;
}

// Voice chat ----------------------------------------------------------------------

bool GameCenterMultiplayer::IsVOIPAllowed() const
{
    return m_Private->service.IsVoiceChatAllowed();
}

// Tells whether voice chat is enabled: the map exists, perhaps empty, from EnableVoiceChat(true)
// until EnableVoiceChat(false).
bool GameCenterMultiplayer::HasVoiceChatMap() const
{
    return m_Private->voiceChats != nullptr;
}

// Switches the audio session's category and starts over with the channels. Open chats are stopped
// before the map is replaced, because afterwards they could no longer be reached through it.
// Enabling twice therefore also stops all stored chats and leaves an empty map.
void GameCenterMultiplayer::EnableVoiceChat(bool enable)
{
    SetAudioCategory(enable ? AudioSessionCategory::kPlayAndRecord : AudioSessionCategory::kSoloAmbient);
    CloseAllOpenVoiceChats();
    if (enable)
        m_Private->voiceChats.reset(new std::map<std::string, std::shared_ptr<GameServiceVoiceChat>>());
    else
        m_Private->voiceChats.reset();
}

// Returns null both when voice chat is not enabled and when the channel is unknown, so the channel
// operations below quietly do nothing in either case. Main thread only, as the map has no lock.
std::shared_ptr<GameServiceVoiceChat> GameCenterMultiplayer::FindChat(const std::string& channel) const
{
    if (!m_Private->voiceChats)
        return nullptr;
    auto found = m_Private->voiceChats->find(channel);
    return found != m_Private->voiceChats->end() ? found->second : nullptr;
}

// Needs a current match, which supplies the chat for the name; without a match or a chat nothing
// happens. The chat is started and its microphone switched on at once, with no call to
// StartVoiceChat or EnableMicrophone.
void GameCenterMultiplayer::AddAndStartVoiceChatChannel(const std::string& channel)
{
    std::shared_ptr<GameServiceMatch> match = GetCurrentMatch();
    std::shared_ptr<GameServiceVoiceChat> chat = match ? match->VoiceChatWithName(channel) : nullptr;
    if (!chat)
        return;
    if (m_Private->voiceChats)
        (*m_Private->voiceChats)[channel] = chat;
    chat->Start();
    chat->SetActive(true);
}

// Works only on a channel already stored by AddAndStartVoiceChatChannel. Stopping leaves it in the
// map, so the same name can be started again.
void GameCenterMultiplayer::StartVoiceChat(bool start, const std::string& channel)
{
    if (std::shared_ptr<GameServiceVoiceChat> chat = FindChat(channel))
    {
        if (start)
            chat->Start();
        else
            chat->Stop();
    }
}

void GameCenterMultiplayer::EnableMicrophone(bool enable, const std::string& channel)
{
    if (std::shared_ptr<GameServiceVoiceChat> chat = FindChat(channel))
        chat->SetActive(enable);
}

void GameCenterMultiplayer::SetVolume(float volume, const std::string& channel)
{
    if (std::shared_ptr<GameServiceVoiceChat> chat = FindChat(channel))
        chat->SetVolume(volume);
}

void GameCenterMultiplayer::SetMute(bool mute, const std::string& playerId, const std::string& channel)
{
    if (std::shared_ptr<GameServiceVoiceChat> chat = FindChat(channel))
        chat->SetMute(playerId, mute);
}

// Turns the speaking and silent messages for a channel on or off; a null handler ends them.
void GameCenterMultiplayer::ReceiveUpdates(bool receive, const std::string& channel)
{
    std::shared_ptr<GameServiceVoiceChat> chat = FindChat(channel);
    if (!chat)
        return;
    if (!receive)
    {
        chat->SetPlayerStateHandler(nullptr);
        return;
    }
    chat->SetPlayerStateHandler(
        [](const std::string& playerId, int state)
        {
            if (state == kVoiceChatPlayerSpeaking)
                SendPlayer("playerIsSpeaking", playerId);
            else if (state == kVoiceChatPlayerSilent)
                SendPlayer("playerIsSilent", playerId);
        });
}

// Stops the chats but keeps them in the map, so FindChat still returns them. EnableVoiceChat is
// what drops the entries.
void GameCenterMultiplayer::CloseAllOpenVoiceChats()
{
    if (!m_Private->voiceChats)
        return;
    for (auto& entry : *m_Private->voiceChats)
        entry.second->Stop();
}

// Sets the category, then routes the output to the speaker, then activates the session. Success
// returns from inside; a refused category or a failed activation falls through to the log line at
// the end, which prints the error text. The caller is not told of a failure.
void GameCenterMultiplayer::SetAudioCategory(AudioSessionCategory category)
{
    GameServiceAudioSession& session = m_Private->service.GetAudioSession();
    std::string error;
    if (session.SetCategory(category, error))
    {
        int32_t status =
            session.SetProperty(kAudioSessionOverrideCategoryDefaultToSpeaker, kAudioSessionSpeakerValue);
        // A failed speaker override is only logged, and the session is still activated.
        if (status > 0)
            LogString(FormatString("error setting category override to speaker: %i", status));
        if (session.SetActive(true, error))
        {
            session.SetProperty(kAudioSessionOverrideCategoryDefaultToSpeaker, 1);
            return;
        }
    }
    LogString(FormatString("############# GameKit: error setting up audio session: %s", error.c_str()));
}
