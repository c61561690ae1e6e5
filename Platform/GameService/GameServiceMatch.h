#pragma once
// The stand-in game service's matchmaking: the matchmaker (a search with or
// without its screen, invitations, the activity query), a match whose remote
// players the test control drives (they connect, send, disconnect, fail),
// the match's voice chats and the device's audio session. Nothing goes to a
// network: what the local player sends is recorded on the match.
//
// As in the rest of the service, every answer and every callback of a match
// or a voice chat comes on the service's worker thread, never on the
// caller's; operations are asked on the main thread. A match keeps its
// delegate weakly, so a bridge that is gone hears nothing.

#include "Platform/GameService/GameService.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class ModalScreen;

struct GameServiceMatchRequest
{
    int minPlayers = 2;
    int maxPlayers = 4;
    uint32_t playerGroup = 0;
    uint32_t playerAttributes = 0;
    std::vector<std::string> playersToInvite;
};

// The player states a match reports; the voice chat's are its own.
enum
{
    kMatchPlayerStateUnknown = 0,
    kMatchPlayerStateConnected = 1,
    kMatchPlayerStateDisconnected = 2,
};
enum
{
    kVoiceChatPlayerConnected = 0,
    kVoiceChatPlayerDisconnected = 1,
    kVoiceChatPlayerSpeaking = 2,
    kVoiceChatPlayerSilent = 3,
};

enum class GameServiceSendMode
{
    kReliable = 0,
    kUnreliable = 1,
};

class GameServiceMatchDelegate
{
public:
    virtual ~GameServiceMatchDelegate() = default;
    virtual void MatchDidReceiveData(const std::vector<uint8_t>& data, const std::string& playerId) = 0;
    virtual void MatchPlayerDidChangeState(const std::string& playerId, int state) = 0;
    virtual void MatchDidFail(const std::string& error) = 0;
    virtual void MatchConnectionWithPlayerFailed(const std::string& playerId, const std::string& error) = 0;
};

class GameServiceVoiceChat : public std::enable_shared_from_this<GameServiceVoiceChat>
{
public:
    typedef std::function<void(const std::string& playerId, int state)> PlayerStateHandler;

    GameServiceVoiceChat(GameService& service, std::string name);

    const std::string& GetName() const { return m_Name; }
    void Start();
    void Stop();
    void SetActive(bool active);
    void SetVolume(float volume);
    void SetMute(const std::string& playerId, bool mute);
    // Null removes it. Called on the worker.
    void SetPlayerStateHandler(PlayerStateHandler handler);

    // What the chat was told.
    bool IsStarted() const;
    bool IsActive() const;
    float GetVolume() const;
    bool IsMuted(const std::string& playerId) const;

    // Test control: a remote player's voice state changes (reported on the worker).
    void RemotePlayerStateChanged(const std::string& playerId, int state);

private:
    GameService& m_Service;
    std::string m_Name;
    mutable std::mutex m_Mutex;
    bool m_Started = false;
    bool m_Active = false;
    float m_Volume = 1.0f;
    std::set<std::string> m_Muted;
    PlayerStateHandler m_Handler;
};

class GameServiceMatch : public std::enable_shared_from_this<GameServiceMatch>
{
public:
    struct Sent
    {
        std::vector<uint8_t> data;
        std::vector<std::string> playerIds; // empty: to every player
        GameServiceSendMode mode;
    };

    GameServiceMatch(GameService& service, const GameServiceMatchRequest& request);

    void SetDelegate(std::weak_ptr<GameServiceMatchDelegate> delegate);
    // Players still expected to connect before the match is full enough.
    int GetExpectedPlayerCount() const;
    // The remote players connected now.
    std::vector<std::string> GetPlayerIds() const;

    // Absent error: the match took the data. Fails when disconnected, when a
    // named player is not in the match, or in the send operation's failure mode.
    GameServiceError SendDataToAllPlayers(const std::vector<uint8_t>& data, GameServiceSendMode mode);
    GameServiceError SendData(const std::vector<uint8_t>& data, const std::vector<std::string>& playerIds,
                              GameServiceSendMode mode);
    // The match's chat of that name, made on first ask; null after a disconnect.
    std::shared_ptr<GameServiceVoiceChat> VoiceChatWithName(const std::string& name);
    void Disconnect();
    bool IsDisconnected() const;

    // Test control (callbacks come on the worker) ---------------------------
    void RemotePlayerConnects(const std::string& playerId);
    void RemotePlayerDisconnects(const std::string& playerId);
    // Bytes as a peer's device sends them, from any player id (a stranger too).
    void RemotePlayerSends(const std::string& playerId, const std::vector<uint8_t>& data);
    void Fail(const std::string& error);
    void ConnectionWithPlayerFails(const std::string& playerId, const std::string& error);
    std::vector<Sent> TakeSent();
    std::shared_ptr<GameServiceVoiceChat> FindVoiceChat(const std::string& name) const;

private:
    // Runs on the worker with the delegate, when it still lives.
    void Tell(std::function<void(GameServiceMatchDelegate&)> call);

    GameService& m_Service;
    int m_MinPlayers;
    mutable std::mutex m_Mutex;
    std::weak_ptr<GameServiceMatchDelegate> m_Delegate;
    std::vector<std::string> m_Players;
    std::vector<Sent> m_Sent;
    std::vector<std::shared_ptr<GameServiceVoiceChat>> m_Chats;
    bool m_Disconnected = false;
};

class GameServiceMatchmakerScreenDelegate
{
public:
    virtual ~GameServiceMatchmakerScreenDelegate() = default;
    virtual void MatchmakerDidFindMatch(std::shared_ptr<GameServiceMatch> match) = 0;
    virtual void MatchmakerWasCancelled() = 0;
    virtual void MatchmakerDidFail(const std::string& error) = 0;
};

// An invitation the local player accepted.
struct GameServiceInvite
{
    std::string inviter;
};

class GameServiceMatchmaker
{
public:
    typedef std::function<void(std::shared_ptr<GameServiceMatch> match, const GameServiceError& error)>
        MatchCompletion;
    typedef std::function<void(int count, const GameServiceError& error)> ActivityCompletion;
    // Either may be absent; called on the worker.
    typedef std::function<void(const GameServiceInvite* accepted, const std::vector<std::string>* playersToInvite)>
        InviteHandler;

    explicit GameServiceMatchmaker(GameService& service);

    void SetInviteHandler(InviteHandler handler);
    // A search without a screen; a new search replaces a pending one, which
    // then answers as cancelled.
    void FindMatch(const GameServiceMatchRequest& request, MatchCompletion completion);
    void CancelSearch();
    // group absent: all groups.
    void QueryActivity(const uint32_t* group, ActivityCompletion completion);
    // Asks for more players for the match; answers only the error.
    void AddPlayersToMatch(std::shared_ptr<GameServiceMatch> match, const GameServiceMatchRequest& request,
                           GameService::Completion completion);
    // The matchmaker's screen for a request or an accepted invitation; its
    // "done" resolves it as the settings say (on the main run loop).
    std::shared_ptr<ModalScreen> MakeScreen(const GameServiceMatchRequest& request,
                                            std::weak_ptr<GameServiceMatchmakerScreenDelegate> delegate);

    // Test control: an invitation arrives (handler on the worker).
    void ReceiveInvite(const GameServiceInvite* accepted, const std::vector<std::string>* playersToInvite);
    // The match of the latest search or screen.
    std::shared_ptr<GameServiceMatch> GetLatestMatch() const;

private:
    std::shared_ptr<GameServiceMatch> MakeMatch(const GameServiceMatchRequest& request);

    GameService& m_Service;
    mutable std::mutex m_Mutex;
    InviteHandler m_InviteHandler;
    unsigned m_Search = 0; // one more per search or cancel
    std::weak_ptr<GameServiceMatch> m_Latest;
};

enum class AudioSessionCategory
{
    kSoloAmbient,
    kPlayAndRecord,
};

// The four-character codes of the speaker override property and its value.
const uint32_t kAudioSessionOverrideCategoryDefaultToSpeaker = 1668509803; // 'cspk'
const uint32_t kAudioSessionSpeakerValue = 1936747378;                     // 'spkr'

// The device's audio session; which step fails is a setting.
class GameServiceAudioSession
{
public:
    explicit GameServiceAudioSession(GameService& service) : m_Service(service) {}

    bool SetCategory(AudioSessionCategory category, std::string& outError);
    // A status; above 0 is an error.
    int32_t SetProperty(uint32_t property, uint32_t value);
    bool SetActive(bool active, std::string& outError);

    AudioSessionCategory GetCategory() const;
    bool IsActive() const;
    uint32_t GetProperty(uint32_t property) const;

private:
    GameService& m_Service;
    mutable std::mutex m_Mutex;
    AudioSessionCategory m_Category = AudioSessionCategory::kSoloAmbient;
    bool m_Active = false;
    uint32_t m_SpeakerOverride = 0;
};
