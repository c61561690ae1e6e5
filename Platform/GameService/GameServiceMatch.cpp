/*
 * Simulates multiplayer matchmaking in memory: searches, matches, voice chats and an audio
 * session. A successful search or matchmaker screen ends in MakeMatch, and the match then holds
 * its players, its chats and a record of what was sent. Each object guards its changing state with
 * its own mutex. Callbacks are posted through GameService, and the posted work copies the handler
 * or delegate out under the lock and calls it after unlocking, so a callback may call back into
 * the same object. Matches and chats must be owned by a shared_ptr, because their posts rely on
 * shared_from_this.
 */
#include "Platform/GameService/GameServiceMatch.h"

#include "Platform/App/ModalScreen.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>

namespace
{

const char kSearchFailed[] = "The match request could not be completed.";
const char kSearchCancelled[] = "The match request was cancelled.";
const char kBadRequest[] = "The match request is not valid.";
const char kNotConnected[] = "The match is not connected.";
const char kUnknownPlayer[] = "A player the data was sent to is not in the match.";
const char kSendRefused[] = "The match could not send the data.";
const char kAddPlayersFailed[] = "Players could not be added to the match.";
const char kActivityFailed[] = "The matchmaking activity could not be loaded.";
const char kAudioSessionError[] = "The audio session could not be set up.";
// The upper bound for maxPlayers. The count includes the local player, as GetExpectedPlayerCount
// shows by taking one off.
const int kMostPlayers = 4;

// Looks only at the two player counts. The range 2 to 4 passes, 3 to 5 fails on the upper bound,
// and 4 to 2 fails because the minimum exceeds the maximum. The callers run it when the answer or
// the screen resolves, not when the request is made.
bool IsValidRequest(const GameServiceMatchRequest& request)
{
    return request.minPlayers >= 2 && request.maxPlayers <= kMostPlayers && request.minPlayers <= request.maxPlayers;
}

} // namespace

// Voice chats ---------------------------------------------------------------------

GameServiceVoiceChat::GameServiceVoiceChat(GameService& service, std::string name)
    : m_Service(service), m_Name(std::move(name))
{
}

void GameServiceVoiceChat::Start()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Started = true;
}

// GameServiceMatch::Disconnect calls this while holding the match's mutex, so the lock order is
// match first, then chat. Code added here must not call into the match.
void GameServiceVoiceChat::Stop()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Started = false;
}

void GameServiceVoiceChat::SetActive(bool active)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Active = active;
}

// Clamps to the range 0 to 1: 1.5 is stored as 1 and -0.2 as 0. With this order of arguments a NaN
// also ends as 0, since std::max keeps its first argument when the comparison is false.
void GameServiceVoiceChat::SetVolume(float volume)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Volume = std::min(1.0f, std::max(0.0f, volume));
}

// The muted ids form a set, so muting twice still needs only one unmute, and unmuting an id that
// was not muted does nothing. The id is not checked against the match's players.
void GameServiceVoiceChat::SetMute(const std::string& playerId, bool mute)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (mute)
        m_Muted.insert(playerId);
    else
        m_Muted.erase(playerId);
}

void GameServiceVoiceChat::SetPlayerStateHandler(PlayerStateHandler handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Handler = std::move(handler);
}

bool GameServiceVoiceChat::IsStarted() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Started;
}

bool GameServiceVoiceChat::IsActive() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Active;
}

float GameServiceVoiceChat::GetVolume() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Volume;
}

bool GameServiceVoiceChat::IsMuted(const std::string& playerId) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Muted.count(playerId) != 0;
}

// Reports the state without storing it or checking its value, whether or not the chat is started
// or the player muted.
void GameServiceVoiceChat::RemotePlayerStateChanged(const std::string& playerId, int state)
{
    // The posted work holds a shared pointer, so the chat outlives it even if the match and the
    // caller let go first. shared_from_this throws when no shared_ptr owns the chat.
    std::shared_ptr<GameServiceVoiceChat> chat = shared_from_this();
    m_Service.Post(
                     [chat, playerId, state]
                     {
                         // The handler is fetched when the work runs, so one replaced or removed
                         // after the post is no longer used. It is called outside the lock because
                         // std::mutex is not recursive: a handler that called SetMute would
                         // otherwise deadlock.
                         PlayerStateHandler handler;
                         {
                             std::lock_guard<std::mutex> lock(chat->m_Mutex);
                             handler = chat->m_Handler;
                         }
                         if (handler)
                             handler(playerId, state);
                     });
}

// Matches -------------------------------------------------------------------------

GameServiceMatch::GameServiceMatch(GameService& service, const GameServiceMatchRequest& request)
    : m_Service(service), m_MinPlayers(request.minPlayers)
{
}

void GameServiceMatch::SetDelegate(std::weak_ptr<GameServiceMatchDelegate> delegate)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Delegate = std::move(delegate);
}

// One is taken off the minimum for the local player, who is not in m_Players. With a minimum of 4
// and one remote player connected, 4 - 1 - 1 gives 2. With a minimum of 2 and three connected the
// sum is -2, which the max turns into 0.
int GameServiceMatch::GetExpectedPlayerCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return std::max(0, m_MinPlayers - 1 - int(m_Players.size()));
}

std::vector<std::string> GameServiceMatch::GetPlayerIds() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Players;
}

// An empty id list stands for every player, so this also succeeds when nobody is connected yet.
GameServiceError GameServiceMatch::SendDataToAllPlayers(const std::vector<uint8_t>& data, GameServiceSendMode mode)
{
    return SendData(data, std::vector<std::string>(), mode);
}

// All or nothing: one unknown id refuses the whole send and records nothing. Passing an empty list
// skips the id check and so means everyone.
GameServiceError GameServiceMatch::SendData(const std::vector<uint8_t>& data,
                                            const std::vector<std::string>& playerIds, GameServiceSendMode mode)
{
    // Tested before the connection, so in failure mode a disconnected match answers with the
    // refusal and not with "not connected".
    if (m_Service.GetSettings().ModeOf(GameServiceOperation::kSendData) == GameServiceMode::kFailure)
        return GameServiceError(kSendRefused);
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Disconnected)
        return GameServiceError(kNotConnected);
    for (const std::string& playerId : playerIds)
    {
        if (std::find(m_Players.begin(), m_Players.end(), playerId) == m_Players.end())
            return GameServiceError(kUnknownPlayer);
    }
    // The id list is stored as given, so an entry with no ids does not tell who was connected at
    // the time. Entries pile up in sending order until TakeSent.
    m_Sent.push_back({data, playerIds, mode});
    return GameServiceError();
}

// Asking again for a name returns the same chat, with its volume and mutes kept. After a
// disconnect even an existing chat is refused here, though FindVoiceChat still returns it.
std::shared_ptr<GameServiceVoiceChat> GameServiceMatch::VoiceChatWithName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Disconnected)
        return nullptr;
    for (const std::shared_ptr<GameServiceVoiceChat>& chat : m_Chats)
    {
        // GetName takes no lock. That works because the name is set in the constructor and no
        // method changes it.
        if (chat->GetName() == name)
            return chat;
    }
    m_Chats.push_back(std::make_shared<GameServiceVoiceChat>(m_Service, name));
    return m_Chats.back();
}

// Final: no method sets m_Disconnected back. Players are dropped without a delegate call, and the
// chats are stopped but stay in the list. Data already recorded remains for TakeSent. A second
// call changes nothing more.
void GameServiceMatch::Disconnect()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Disconnected = true;
    m_Players.clear();
    for (const std::shared_ptr<GameServiceVoiceChat>& chat : m_Chats)
        chat->Stop();
}

bool GameServiceMatch::IsDisconnected() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Disconnected;
}

// The shared path of the match's delegate callbacks. Callers must have released m_Mutex if the
// post could run at once, since the posted work takes it again.
void GameServiceMatch::Tell(std::function<void(GameServiceMatchDelegate&)> call)
{
    std::shared_ptr<GameServiceMatch> match = shared_from_this();
    m_Service.Post(
                     [match, call]
                     {
                         // The weak delegate is resolved when the work runs, so the delegate set
                         // at that moment is told. The shared pointer then keeps it alive for the
                         // length of the call, which is made unlocked so that the delegate may
                         // send data or disconnect.
                         std::shared_ptr<GameServiceMatchDelegate> delegate;
                         {
                             std::lock_guard<std::mutex> lock(match->m_Mutex);
                             delegate = match->m_Delegate.lock();
                         }
                         if (delegate)
                             call(*delegate);
                     });
}

void GameServiceMatch::RemotePlayerConnects(const std::string& playerId)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Disconnected)
            return;
        // Added before the delegate is told, so a delegate that asks for the expected count inside
        // the callback finds this player counted. Connecting the same id twice stores it twice.
        m_Players.push_back(playerId);
    }
    Tell([playerId](GameServiceMatchDelegate& delegate)
         { delegate.MatchPlayerDidChangeState(playerId, kMatchPlayerStateConnected); });
}

void GameServiceMatch::RemotePlayerDisconnects(const std::string& playerId)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Disconnected)
            return;
        // Removes each copy of the id. An id that was not in the list changes nothing, yet the
        // delegate is still told of a disconnection.
        m_Players.erase(std::remove(m_Players.begin(), m_Players.end(), playerId), m_Players.end());
    }
    Tell([playerId](GameServiceMatchDelegate& delegate)
         { delegate.MatchPlayerDidChangeState(playerId, kMatchPlayerStateDisconnected); });
}

// Unlike the connect and disconnect calls, this consults neither m_Players nor m_Disconnected, so
// the delegate can get data after a disconnect.
void GameServiceMatch::RemotePlayerSends(const std::string& playerId, const std::vector<uint8_t>& data)
{
    Tell([playerId, data](GameServiceMatchDelegate& delegate) { delegate.MatchDidReceiveData(data, playerId); });
}

// Only reports the error. The match keeps its players and stays connected until Disconnect is
// called.
void GameServiceMatch::Fail(const std::string& error)
{
    Tell([error](GameServiceMatchDelegate& delegate) { delegate.MatchDidFail(error); });
}

void GameServiceMatch::ConnectionWithPlayerFails(const std::string& playerId, const std::string& error)
{
    Tell([playerId, error](GameServiceMatchDelegate& delegate)
         { delegate.MatchConnectionWithPlayerFailed(playerId, error); });
}

// Hands over the record and empties it in one step under the lock, so a send from another thread
// lands either in this batch or in the next, never in both.
std::vector<GameServiceMatch::Sent> GameServiceMatch::TakeSent()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<Sent> sent;
    sent.swap(m_Sent);
    return sent;
}

// Looks without creating, so a null answer means that no chat of this name was ever asked for
// successfully.
std::shared_ptr<GameServiceVoiceChat> GameServiceMatch::FindVoiceChat(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (const std::shared_ptr<GameServiceVoiceChat>& chat : m_Chats)
    {
        if (chat->GetName() == name)
            return chat;
    }
    return nullptr;
}

// The matchmaker ------------------------------------------------------------------

GameServiceMatchmaker::GameServiceMatchmaker(GameService& service) : m_Service(service)
{
}

void GameServiceMatchmaker::SetInviteHandler(InviteHandler handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_InviteHandler = std::move(handler);
}

// The matchmaker keeps only a weak pointer, so the match lives as long as the receiver of the
// returned pointer, or pending work, holds it.
std::shared_ptr<GameServiceMatch> GameServiceMatchmaker::MakeMatch(const GameServiceMatchRequest& request)
{
    std::shared_ptr<GameServiceMatch> match = std::make_shared<GameServiceMatch>(m_Service, request);
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Latest = match;
    return match;
}

// Each search takes a number, and its answer counts only while that number is still the latest. If
// search 1 is followed by search 2, m_Search is 2 when the first answer runs, so that one
// completes as cancelled. The completion gets either a match, an error, or in malformed mode
// neither.
void GameServiceMatchmaker::FindMatch(const GameServiceMatchRequest& request, MatchCompletion completion)
{
    unsigned search;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        search = ++m_Search;
    }
    GameServiceMatchmaker* matchmaker = this;
    m_Service.Answer(GameServiceOperation::kFindMatch,
                     [matchmaker, request, completion, search](GameServiceMode mode)
                     {
                         bool cancelled;
                         {
                             // The lock covers only the comparison. MakeMatch takes the same mutex
                             // further down, so holding it longer would deadlock.
                             std::lock_guard<std::mutex> lock(matchmaker->m_Mutex);
                             cancelled = matchmaker->m_Search != search;
                         }
                         // Cancellation is tested first, so a superseded search reports that even
                         // when it would have failed for another reason. Sign-in and the request
                         // are judged next, before the configured mode.
                         if (cancelled)
                             return completion(nullptr, GameServiceError(kSearchCancelled));
                         if (!matchmaker->m_Service.IsAuthenticated())
                             return completion(nullptr, GameServiceError("The local player is not signed in."));
                         if (!IsValidRequest(request))
                             return completion(nullptr, GameServiceError(kBadRequest));
                         if (mode == GameServiceMode::kFailure)
                             return completion(nullptr, GameServiceError(kSearchFailed));
                         // Neither a match nor an error: callers have to test the match pointer
                         // even when the error is absent.
                         if (mode == GameServiceMode::kMalformed)
                             return completion(nullptr, GameServiceError());
                         completion(matchmaker->MakeMatch(request), GameServiceError());
                     });
}

// Moves the number on without starting a search, so a pending one no longer matches. With none
// pending this has no effect on later searches, which take a fresh number.
void GameServiceMatchmaker::CancelSearch()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    ++m_Search;
}

void GameServiceMatchmaker::QueryActivity(const uint32_t* group, ActivityCompletion completion)
{
    // Only the presence of the group is noted. The pointer is not kept, since the answer may run
    // after the caller's variable is gone, and the group's value does not affect the count.
    bool forGroup = group != nullptr;
    GameService& service = m_Service;
    service.Answer(GameServiceOperation::kQueryActivity,
                   [&service, forGroup, completion](GameServiceMode mode)
                   {
                       if (mode == GameServiceMode::kFailure)
                           return completion(0, GameServiceError(kActivityFailed));
                       // A negative count with no error, so callers must check the range
                       // themselves.
                       if (mode == GameServiceMode::kMalformed)
                           return completion(-1, GameServiceError());
                       // Read when the answer runs. For a group the count is halved by
                       // whole-number division, so 7 becomes 3 and 1 becomes 0.
                       int count = service.GetSettings().activityCount;
                       // A group holds some of everyone looking.
                       completion(forGroup ? count / 2 : count, GameServiceError());
                   });
}

void GameServiceMatchmaker::AddPlayersToMatch(std::shared_ptr<GameServiceMatch> match,
                                              const GameServiceMatchRequest& request,
                                              GameService::Completion completion)
{
    m_Service.Answer(GameServiceOperation::kAddPlayers,
                     [match, request, completion](GameServiceMode mode)
                     {
                         // The match is tested for null before it is used, and its connection is
                         // judged at answer time, so a disconnect after asking also fails. Any
                         // mode but success, malformed included, gives the same error.
                         if (!match || match->IsDisconnected() || !IsValidRequest(request) ||
                             mode != GameServiceMode::kSuccess)
                             return completion(GameServiceError(kAddPlayersFailed));
                         completion(GameServiceError());
                     });
}

// Builds the screen but makes no match until its action runs. For 2 to 4 players and three
// invitations the title reads "matchmaker (2 to 4 players, 3 invited)".
std::shared_ptr<ModalScreen>
GameServiceMatchmaker::MakeScreen(const GameServiceMatchRequest& request,
                                  std::weak_ptr<GameServiceMatchmakerScreenDelegate> delegate)
{
    std::string title = FormatString("matchmaker (%d to %d players", request.minPlayers, request.maxPlayers);
    if (!request.playersToInvite.empty())
        title += FormatString(", %zu invited", request.playersToInvite.size());
    title += ")";
    GameServiceMatchmaker* matchmaker = this;
    return std::make_shared<ModalScreen>(
        title,
        [matchmaker, request, delegate]
        {
            // The screen does not keep its delegate alive. With the delegate gone the action ends
            // here, before any match is made or the latest one replaced.
            std::shared_ptr<GameServiceMatchmakerScreenDelegate> living = delegate.lock();
            if (!living)
                return;
            // The outcome is read when the action runs, so a setting changed while the screen is
            // up takes effect. Cancelling wins over an invalid request, which otherwise fails even
            // if the setting says a match is found.
            MatchmakerScreenOutcome outcome = matchmaker->m_Service.GetSettings().matchmakerScreen;
            if (outcome == MatchmakerScreenOutcome::kCancelled)
                living->MatchmakerWasCancelled();
            else if (outcome == MatchmakerScreenOutcome::kFails || !IsValidRequest(request))
                living->MatchmakerDidFail(kSearchFailed);
            else
                living->MatchmakerDidFindMatch(matchmaker->MakeMatch(request));
        });
}

void GameServiceMatchmaker::ReceiveInvite(const GameServiceInvite* accepted,
                                          const std::vector<std::string>* playersToInvite)
{
    // Both arguments are copied because the handler runs later, when the caller's objects may be
    // gone. An empty optional keeps an absent argument distinct from an empty list.
    std::optional<GameServiceInvite> invite;
    if (accepted != nullptr)
        invite = *accepted;
    std::optional<std::vector<std::string>> players;
    if (playersToInvite != nullptr)
        players = *playersToInvite;
    GameServiceMatchmaker* matchmaker = this;
    m_Service.Post(
                     [matchmaker, invite, players]
                     {
                         InviteHandler handler;
                         {
                             std::lock_guard<std::mutex> lock(matchmaker->m_Mutex);
                             handler = matchmaker->m_InviteHandler;
                         }
                         // The pointers lead into the copies held by this posted work. A handler
                         // that needs the values after it returns must copy them.
                         if (handler)
                             handler(invite ? &*invite : nullptr, players ? &*players : nullptr);
                     });
}

// Null before the first match and again once nobody holds the latest one.
std::shared_ptr<GameServiceMatch> GameServiceMatchmaker::GetLatestMatch() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Latest.lock();
}

// The audio session ---------------------------------------------------------------

bool GameServiceAudioSession::SetCategory(AudioSessionCategory category, std::string& outError)
{
    // The fault is tested before anything changes, so a failed call keeps the previous category.
    // outError is written only on failure.
    if (m_Service.GetSettings().audioSessionFault == AudioSessionFault::kCategory)
    {
        outError = kAudioSessionError;
        return false;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Category = category;
    return true;
}

// Only the speaker override can be set. Any other property, or the speaker fault, returns the
// error status and leaves the stored value as it was. The value itself is stored unchecked.
int32_t GameServiceAudioSession::SetProperty(uint32_t property, uint32_t value)
{
    // The session's "parameter error" status.
    const int32_t kParameterError = 1886547824;
    if (property != kAudioSessionOverrideCategoryDefaultToSpeaker ||
        m_Service.GetSettings().audioSessionFault == AudioSessionFault::kSpeakerOverride)
        return kParameterError;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_SpeakerOverride = value;
    return 0;
}

// Does not depend on the category or the override having been set first. The activation fault
// refuses deactivating as well as activating.
bool GameServiceAudioSession::SetActive(bool active, std::string& outError)
{
    if (m_Service.GetSettings().audioSessionFault == AudioSessionFault::kActivation)
    {
        outError = kAudioSessionError;
        return false;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Active = active;
    return true;
}

AudioSessionCategory GameServiceAudioSession::GetCategory() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Category;
}

bool GameServiceAudioSession::IsActive() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Active;
}

// An unsupported property reads as 0, the same as an override that was never set.
uint32_t GameServiceAudioSession::GetProperty(uint32_t property) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return property == kAudioSessionOverrideCategoryDefaultToSpeaker ? m_SpeakerOverride : 0;
}
