#pragma once
// The native bridge to the game service's matchmaking: it finds or accepts
// matches with or without the matchmaker's screen, keeps the current match
// and its connected players, carries script messages between the devices
// of a match as peer packets (Plugins/GameKitPacket.h), and runs the
// match's voice chats with the audio session set up for them. Answers are
// script messages to "GameCenterMultiplayerManager".
//
// A received packet is delivered only when it comes from a connected
// player of the current match, is a script-message packet in the strict
// form, and names an (object, method) pair of the settings' allow-list
// ("multiplayer" "allowedMessages" of "PlatformServices.json", empty by
// default): a peer must not reach any script method it likes. Anything else
// is dropped with a logged line.
//
// Threads: operations are asked on the main thread; the match, the
// matchmaker and the voice chats call back on the service's worker, which
// touches the current match and the connected players under a mutex and
// only queues messages. The voice chat map is the main thread's.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/GameService/GameServiceMatch.h"

class JsonValue;

struct MultiplayerSettings
{
    // (object name, method name) pairs a peer packet may address.
    std::vector<std::pair<std::string, std::string>> allowedMessages;
};
// The settings file's "multiplayer" object; false with a reason when it is
// of the wrong shape.
bool ReadMultiplayerSettings(const JsonValue& root, MultiplayerSettings& outSettings, std::string& outReason);
// The same; a bad member gives the empty allow-list with a logged line.
MultiplayerSettings MultiplayerSettingsOf(const JsonValue& root);
void SetMultiplayerSettings(const MultiplayerSettings& settings);

class GameCenterMultiplayer : public std::enable_shared_from_this<GameCenterMultiplayer>,
                              public GameServiceMatchDelegate,
                              public GameServiceMatchmakerScreenDelegate
{
public:
    // The one instance, made on first use (it installs the invitation
    // handler); null while the game service is unavailable.
    static GameCenterMultiplayer* SharedManager();
    static void DestroySharedManager();

    ~GameCenterMultiplayer() override;

    void ShowMatchmaker(int minPlayers, int maxPlayers, uint32_t playerGroup, uint32_t playerAttributes);
    void FindMatchProgrammatically(int minPlayers, int maxPlayers, uint32_t playerGroup, uint32_t playerAttributes);
    void CancelProgrammaticMatchRequest();
    void FindAllActivity();
    void FindAllActivityForPlayerGroup(int playerGroup);
    void AddPlayersToCurrentMatch();
    void ReceiveMatchBestScores();

    // Absent: the match took the data (or there is no match); else the error text.
    std::optional<std::string> SendDataToAllPeers(const std::vector<uint8_t>& archive, bool reliably);
    std::optional<std::string> SendData(const std::vector<uint8_t>& archive, const std::vector<std::string>& peers,
                                        bool reliably);
    void DisconnectFromMatch();

    bool IsVOIPAllowed() const;
    void EnableVoiceChat(bool enable);
    void AddAndStartVoiceChatChannel(const std::string& channel);
    void StartVoiceChat(bool start, const std::string& channel);
    void EnableMicrophone(bool enable, const std::string& channel);
    void SetVolume(float volume, const std::string& channel);
    void SetMute(bool mute, const std::string& playerId, const std::string& channel);
    void ReceiveUpdates(bool receive, const std::string& channel);
    void CloseAllOpenVoiceChats();
    void SetAudioCategory(AudioSessionCategory category);

    // For tests.
    std::vector<std::string> GetConnectedPeers() const;
    std::shared_ptr<GameServiceMatch> GetCurrentMatch() const;
    bool HasVoiceChatMap() const;

    // The service's callbacks.
    void MatchDidReceiveData(const std::vector<uint8_t>& data, const std::string& playerId) override;
    void MatchPlayerDidChangeState(const std::string& playerId, int state) override;
    void MatchDidFail(const std::string& error) override;
    void MatchConnectionWithPlayerFailed(const std::string& playerId, const std::string& error) override;
    void MatchmakerDidFindMatch(std::shared_ptr<GameServiceMatch> match) override;
    void MatchmakerWasCancelled() override;
    void MatchmakerDidFail(const std::string& error) override;

private:
    explicit GameCenterMultiplayer(GameService& service);
    void HandleInvite(const GameServiceInvite* accepted, const std::vector<std::string>* playersToInvite);
    void ShowScreen(const GameServiceMatchRequest& request);
    void SetCurrentMatch(std::shared_ptr<GameServiceMatch> match);
    std::shared_ptr<GameServiceVoiceChat> FindChat(const std::string& channel) const;

    struct Private;
    std::unique_ptr<Private> m_Private;
};
