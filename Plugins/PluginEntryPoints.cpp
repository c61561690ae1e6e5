/*
 * Turns flat C calls from the game's scripts into calls on the C++ bridges, and lists those calls
 * by name in one table. An entry that takes text first copies and checks it, so a bridge receives
 * a bounded std::string rather than the caller's pointer; flags are reduced to bool on the way.
 * Game service and multiplayer entries fetch their shared object anew on each call and do nothing,
 * or answer 0 or null, when there is none. Strings go back as malloc'ed copies. No state is kept
 * here between calls.
 */
#include "Plugins/PluginEntryPoints.h"

#include "Plugins/AdBridge.h"
#include "Plugins/AnalyticsBridge.h"
#include "Plugins/GameCenterManager.h"
#include "Plugins/GameCenterMultiplayer.h"
#include "Plugins/GameKitPacket.h"
#include "Plugins/SocialBridge.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace
{

// Reads an entry's text: null as "", refused (logged) past the limit or
// when it is not UTF-8.
bool ReadEntryText(const char* entry, const char* text, std::string& outText)
{
    // Null counts as success, so a caller cannot tell it from an empty text afterwards. Entries
    // that must keep the two apart go through ReadOptionalEntryText instead.
    if (text == nullptr)
    {
        outText.clear();
        return true;
    }
    // Looking one byte past the limit tells a text that just fits from one that is too long,
    // without scanning an endless one. With the limit at 4096, a text of 4096 bytes gives 4096 and
    // passes; one of 4097 or of a million bytes gives 4097 and is refused.
    size_t length = strnlen(text, kPluginEntryTextLimit + 1);
    if (length > kPluginEntryTextLimit)
    {
        ErrorString(
            FormatString("%s: a text of more than %zu bytes was refused.", entry, kPluginEntryTextLimit));
        return false;
    }
    // The check comes before the assignment, so a refused text leaves outText as it was. Callers
    // must look at the result and not at outText.
    if (!IsValidUTF8(text, length))
    {
        ErrorString(FormatString("%s: a text that is not UTF-8 was refused.", entry));
        return false;
    }
    outText.assign(text, length);
    return true;
}

// An entry's text that may be absent: null stays absent.
bool ReadOptionalEntryText(const char* entry, const char* text, std::optional<std::string>& outText)
{
    // Cleared first, so that a refusal also leaves the value absent and no earlier text shows
    // through.
    outText.reset();
    if (text == nullptr)
        return true;
    // Reads into a plain string first, because outText must become present only once the text has
    // passed. An empty text ends up present and empty, which differs from null.
    std::string read;
    if (!ReadEntryText(entry, text, read))
        return false;
    outText = std::move(read);
    return true;
}

// Gives the optional as a pointer, with null for absent. The pointer leads into the optional
// itself, so it holds only while that optional lives and is not reassigned.
const std::string* OptionalText(const std::optional<std::string>& text)
{
    return text ? &*text : nullptr;
}

// A flag argument: one byte; only its low 8 bits count.
bool FlagArgument(int32_t flag)
{
    // The higher bits are masked off before the test: 1 and 0x101 give true, while 0x100 gives
    // false although the whole number is not zero.
    return (flag & 0xFF) != 0;
}

// Copies a text for the script side, which releases it with free; memory from new would not match
// that. The extra byte takes the terminating zero. Returns null when the allocation fails, so a
// null answer from a text entry can also mean that.
char* HeapCopy(const std::string& text)
{
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// May return null, so the callers below test the result before using it.
GameCenterManager* Manager()
{
    return GameCenterManager::SharedManager();
}

// The game service (18) -------------------------------------------------------

int32_t IsGameCenterAvailableEntry()
{
    // Asks the class and not an instance, so this is the one game service entry that needs no
    // manager.
    return GameCenterManager::IsGameCenterAvailable() ? 1 : 0;
}

void AuthenticateLocalPlayerEntry()
{
    if (GameCenterManager* manager = Manager())
        manager->AuthenticateLocalPlayer();
}

// Answers 0 both for a player who is not authenticated and for a missing manager. The && binds
// tighter than the ?:, so the manager is not touched when it is null.
int32_t IsPlayerAuthenticatedEntry()
{
    GameCenterManager* manager = Manager();
    return manager != nullptr && manager->IsPlayerAuthenticated() ? 1 : 0;
}

// The manager fills the local string and reports whether it could. Only then is a copy made, so
// null means that there was no alias to give, and an alias that is reported but empty comes back
// as an allocated "".
char* PlayerAliasEntry()
{
    GameCenterManager* manager = Manager();
    std::string alias;
    return manager != nullptr && manager->GetPlayerAlias(alias) ? HeapCopy(alias) : nullptr;
}

char* PlayerIdentifierEntry()
{
    GameCenterManager* manager = Manager();
    std::string playerId;
    return manager != nullptr && manager->GetPlayerId(playerId) ? HeapCopy(playerId) : nullptr;
}

// A 0 also covers the case without a manager, so it does not by itself prove that the player is of
// age.
int32_t IsUnderageEntry()
{
    GameCenterManager* manager = Manager();
    return manager != nullptr && manager->IsUnderage() ? 1 : 0;
}

void RetrieveFriendsEntry()
{
    if (GameCenterManager* manager = Manager())
        manager->RetrieveFriends();
}

void LoadLeaderboardCategoryTitlesEntry()
{
    if (GameCenterManager* manager = Manager())
        manager->LoadLeaderboardCategoryTitles();
}

void ReportScoreEntry(int32_t score, const char* category)
{
    // The manager is tested before the text is read, so without one the entry stays silent even
    // for a text that would be refused. The other game service entries with a text keep the same
    // order.
    GameCenterManager* manager = Manager();
    std::string categoryText;
    if (manager != nullptr && ReadEntryText("_gameCenterReportScore", category, categoryText))
        manager->ReportScore(int64_t(score), categoryText);
}

void ShowLeaderboardWithTimeScopeEntry(int32_t timeScope)
{
    // Passes a null category, which is not the same as an empty one. The entry below hands over a
    // pointer to its text even when the script gave null, and that text is then "".
    if (GameCenterManager* manager = Manager())
        manager->ShowLeaderboard(timeScope, nullptr);
}

void ShowLeaderboardWithTimeScopeAndCategoryIdEntry(int32_t timeScope, const char* category)
{
    GameCenterManager* manager = Manager();
    std::string categoryText;
    if (manager != nullptr &&
        ReadEntryText("_gameCenterShowLeaderboardWithTimeScopeAndCategoryId", category, categoryText))
        manager->ShowLeaderboard(timeScope, &categoryText);
}

void RetrieveScoresEntry(int32_t friendsOnly, int32_t timeScope, int32_t rangeStart, int32_t rangeLength)
{
    // Only the friends flag is converted. The time scope and the range go on unchecked, so
    // whatever limits apply to them are up to the manager.
    if (GameCenterManager* manager = Manager())
        manager->RetrieveScores(FlagArgument(friendsOnly), timeScope, rangeStart, rangeLength);
}

void RetrieveScoresForPlayerIdEntry(const char* playerId)
{
    GameCenterManager* manager = Manager();
    std::string playerIdText;
    if (manager != nullptr && ReadEntryText("_gameCenterRetrieveScoresForPlayerId", playerId, playerIdText))
        manager->RetrieveScoresForPlayerId(playerIdText);
}

// The percentage is handed on as it came, without clamping to 0 to 100.
void ReportAchievementEntry(const char* identifier, float percentComplete)
{
    GameCenterManager* manager = Manager();
    std::string identifierText;
    if (manager != nullptr && ReadEntryText("_gameCenterReportAchievement", identifier, identifierText))
        manager->ReportAchievement(identifierText, percentComplete);
}

void GetAchievementsEntry()
{
    if (GameCenterManager* manager = Manager())
        manager->GetAchievements();
}

void ResetAchievementsEntry()
{
    if (GameCenterManager* manager = Manager())
        manager->ResetAchievements();
}

void ShowAchievementsEntry()
{
    if (GameCenterManager* manager = Manager())
        manager->ShowAchievements();
}

void RetrieveAchievementMetadataEntry()
{
    if (GameCenterManager* manager = Manager())
        manager->RetrieveAchievementMetadata();
}

// The social network (6) -----------------------------------------------------------

void FacebookLoginEntry(const char* appId, const char* apiKey)
{
    // Both texts must pass before the login starts; when the first is refused the second is not
    // read. Null for both arrives as two empty texts, which FacebookLogin takes as the request for
    // the configured credentials.
    std::string appIdText, apiKeyText;
    if (ReadEntryText("FacebookAPI_login", appId, appIdText) &&
        ReadEntryText("FacebookAPI_login", apiKey, apiKeyText))
        FacebookLogin(appIdText, apiKeyText);
}

void FacebookPublishEntry(const char* message, const char* description, const char* actionText,
                          const char* gameURL, const char* gameImageURL, const char* gameName)
{
    // The order here must match the parameter order of FacebookPublish, since the texts are passed
    // on by index. All six are strings, so the compiler would not notice two that were swapped.
    const char* texts[] = {message, description, actionText, gameURL, gameImageURL, gameName};
    std::string read[6];
    // All six texts are read before anything is posted, so a single refusal drops the whole post.
    // A text added to the array needs both sixes and the call below changed too.
    for (int i = 0; i < 6; ++i)
        if (!ReadEntryText("FacebookAPI_publish", texts[i], read[i]))
            return;
    FacebookPublish(read[0], read[1], read[2], read[3], read[4], read[5]);
}

void FacebookLogoutEntry()
{
    FacebookLogout();
}

void FacebookLikeEntry()
{
    FacebookLike();
}

// Scripts poll this flag, since the login answers through callbacks after the login entry has
// returned. It is 0 until then and also when no login was ever started.
int32_t FacebookDidLoginEntry()
{
    return FacebookDidLogin();
}

int32_t FacebookCanceledLoginEntry()
{
    return FacebookCanceledLogin();
}

// The ad network (2) -------------------------------------------------------------

// Each entry shows the orientation its name says, through the method of the
// other name.
void LaunchFaadLandscapeEntry()
{
    FaadLaunchPortrait();
}

void LaunchFaadProtraitEntry()
{
    FaadLaunchLandscape();
}

// Analytics and video offers (4) -------------------------------------------------

void LogFlurryUserIDEntry(const char* userId)
{
    std::string userIdText;
    if (ReadEntryText("LogFlurryUserID", userId, userIdText))
        LogAnalyticsUserId(userIdText);
}

void LogFlurryEventEntry(const char* eventName, int32_t when, const char* parameterNames,
                         const char* parameterValues)
{
    // These three keep null apart from "", and OptionalText passes that difference on to the
    // analytics bridge. The locals outlive the call, which keeps the pointers valid during it.
    std::optional<std::string> name, names, values;
    if (ReadOptionalEntryText("LogFlurryEvent", eventName, name) &&
        ReadOptionalEntryText("LogFlurryEvent", parameterNames, names) &&
        ReadOptionalEntryText("LogFlurryEvent", parameterValues, values))
        LogAnalyticsEvent(OptionalText(name), when, OptionalText(names), OptionalText(values));
}

void VerifyVideoAvailabilityEntry()
{
    VerifyVideoAvailability();
}

void LaunchFlurryClipsEntry(const char* hookName, const char* orientation, const char* rewardMessage)
{
    // Here null becomes "" for each of the three texts, unlike in the event entry above. The offer
    // starts only when all of them pass.
    std::string hook, orientationText, message;
    if (ReadEntryText("LaunchFlurryClips", hookName, hook) &&
        ReadEntryText("LaunchFlurryClips", orientation, orientationText) &&
        ReadEntryText("LaunchFlurryClips", rewardMessage, message))
        LaunchVideoOffer(hook, orientationText, message);
}

// Multiplayer (18) ------------------------------------------------------------------

GameCenterMultiplayer* Multiplayer()
{
    // May be null like Manager(), and is tested in the same way by its callers.
    return GameCenterMultiplayer::SharedManager();
}

void ShowMatchmakerWithMinMaxPlayersEntry(int32_t minPlayers, int32_t maxPlayers)
{
    // The two zeros stand for the player group and attributes, so this does the same as the filter
    // entry below called with 0 and 0.
    if (GameCenterMultiplayer* multiplayer = Multiplayer())
        multiplayer->ShowMatchmaker(minPlayers, maxPlayers, 0, 0);
}

void ShowMatchmakerWithFiltersEntry(int32_t minPlayers, int32_t maxPlayers, uint32_t playerGroup,
                                    uint32_t playerAttributes)
{
    if (GameCenterMultiplayer* multiplayer = Multiplayer())
        multiplayer->ShowMatchmaker(minPlayers, maxPlayers, playerGroup, playerAttributes);
}

// A packet's text: null read as "", at most the packet's limit; the send
// answers the refusal as its error text.
bool ReadPacketText(const char* text, std::string& outText, std::string& outError)
{
    // Copies at most one byte more than the limit. That extra byte lets the check see that the
    // text is too long; cutting at the limit itself would let the shortened text pass as a whole
    // one.
    outText = text != nullptr ? std::string(text, strnlen(text, kGameKitPacketTextLimit + 1)) : std::string();
    if (IsGameKitPacketText(outText))
        return true;
    outError = FormatString("The message was not sent: each of its texts must be UTF-8 of at most %zu bytes.",
                            kGameKitPacketTextLimit);
    return false;
}

// Packs the three texts; false with the error text the send answers.
bool PackPacket(const char* gameObject, const char* methodName, const char* parameter,
                std::vector<uint8_t>& outArchive, std::string& outError)
{
    // The texts are read in order and the first refusal ends the work, with outArchive untouched
    // and outError set. The archive is built only from a packet whose three texts have all passed.
    GameKitPacket packet;
    if (!ReadPacketText(gameObject, packet.gameObject, outError) ||
        !ReadPacketText(methodName, packet.methodName, outError) ||
        !ReadPacketText(parameter, packet.parameter, outError))
        return false;
    outArchive = ArchiveGameKitPacket(packet);
    return true;
}

// Turns a missing error into an allocated "", so the script can tell the answers apart: "" when
// the send reported no error, a message when it did, and null when there was no multiplayer object
// or no memory for the copy.
char* SendAnswer(const std::optional<std::string>& error)
{
    return HeapCopy(error.value_or(std::string()));
}

char* SendMessageToAllPeersEntry(const char* gameObject, const char* methodName, const char* parameter,
                                 int32_t reliably)
{
    GameCenterMultiplayer* multiplayer = Multiplayer();
    if (multiplayer == nullptr)
        return nullptr;
    std::vector<uint8_t> archive;
    std::string error;
    // A refused packet answers with its error text and does not reach the multiplayer object.
    if (!PackPacket(gameObject, methodName, parameter, archive, error))
        return HeapCopy(error);
    return SendAnswer(multiplayer->SendDataToAllPeers(archive, FlagArgument(reliably)));
}

char* SendMessageToPeersEntry(const char* playerIds, const char* gameObject, const char* methodName,
                              const char* parameter, int32_t reliably)
{
    GameCenterMultiplayer* multiplayer = Multiplayer();
    if (multiplayer == nullptr)
        return nullptr;
    std::vector<uint8_t> archive;
    std::string error, players;
    // The packet is checked before the player list, so when both are bad the script hears about
    // the packet.
    if (!PackPacket(gameObject, methodName, parameter, archive, error))
        return HeapCopy(error);
    // ReadEntryText only logs, so the text for the script is written out here. Its 4096 repeats
    // kPluginEntryTextLimit and has to be changed along with it.
    if (!ReadEntryText("_gameCenterMultiplayerSendMessageToPeers", playerIds, players))
        return HeapCopy("The message was not sent: the player list is not UTF-8 of at most 4096 bytes.");
    // The players come as one text with commas between the identifiers, so an identifier cannot
    // itself contain a comma.
    return SendAnswer(multiplayer->SendData(archive, SplitAtEvery(players, ','), FlagArgument(reliably)));
}

void DisconnectFromMatchEntry()
{
    if (GameCenterMultiplayer* multiplayer = Multiplayer())
        multiplayer->DisconnectFromMatch();
}

int32_t IsVOIPAllowedEntry()
{
    GameCenterMultiplayer* multiplayer = Multiplayer();
    return multiplayer != nullptr && multiplayer->IsVOIPAllowed() ? 1 : 0;
}

void EnableVoiceChatEntry(int32_t enable)
{
    if (GameCenterMultiplayer* multiplayer = Multiplayer())
        multiplayer->EnableVoiceChat(FlagArgument(enable));
}

void CloseAllOpenVoiceChatsEntry()
{
    if (GameCenterMultiplayer* multiplayer = Multiplayer())
        multiplayer->CloseAllOpenVoiceChats();
}

// The voice chat entries name their channel first.
template <class Action> void WithChannel(const char* entry, const char* channel, Action action)
{
    // Runs the action before returning, and only with a multiplayer object and a channel text that
    // passed. The references given to the action end with this call, so it must not store them. A
    // null channel reaches it as "".
    GameCenterMultiplayer* multiplayer = Multiplayer();
    std::string channelText;
    if (multiplayer != nullptr && ReadEntryText(entry, channel, channelText))
        action(*multiplayer, channelText);
}

void AddAndStartVoiceChatChannelEntry(const char* channel)
{
    WithChannel("_gameCenterMultiplayerAddAndStartVoiceChatChannel", channel,
                [](GameCenterMultiplayer& multiplayer, const std::string& name)
                { multiplayer.AddAndStartVoiceChatChannel(name); });
}

void StartVoiceChatEntry(const char* channel, int32_t start)
{
    // The script passes the channel first and the flag second, while the bridge takes them the
    // other way round. The microphone, volume and update entries swap them in the same way.
    WithChannel("_gameCenterMultiplayerStartVoiceChat", channel,
                [start](GameCenterMultiplayer& multiplayer, const std::string& name)
                { multiplayer.StartVoiceChat(FlagArgument(start), name); });
}

void EnableMicrophoneEntry(const char* channel, int32_t enable)
{
    WithChannel("_gameCenterMultiplayerEnableMicrophone", channel,
                [enable](GameCenterMultiplayer& multiplayer, const std::string& name)
                { multiplayer.EnableMicrophone(FlagArgument(enable), name); });
}

void SetVolumeEntry(const char* channel, float volume)
{
    // The volume is passed on without a range check.
    WithChannel("_gameCenterMultiplayerSetVolume", channel,
                [volume](GameCenterMultiplayer& multiplayer, const std::string& name)
                { multiplayer.SetVolume(volume, name); });
}

void SetMuteEntry(const char* channel, const char* playerId, int32_t mute)
{
    // The player is read before WithChannel runs, so a bad player text is logged even when there
    // is no multiplayer object. The lambda may hold the string by reference because WithChannel
    // calls it before this function returns.
    std::string player;
    if (!ReadEntryText("_gameCenterMultiplayerSetMute", playerId, player))
        return;
    WithChannel("_gameCenterMultiplayerSetMute", channel,
                [&player, mute](GameCenterMultiplayer& multiplayer, const std::string& name)
                { multiplayer.SetMute(FlagArgument(mute), player, name); });
}

void ReceiveUpdatesEntry(const char* channel, int32_t receive)
{
    WithChannel("_gameCenterMultiplayerReceiveUpdates", channel,
                [receive](GameCenterMultiplayer& multiplayer, const std::string& name)
                { multiplayer.ReceiveUpdates(FlagArgument(receive), name); });
}

void FindMatchProgrammaticallyWithMinMaxPlayersEntry(int32_t minPlayers, int32_t maxPlayers)
{
    // The zeros are again the player group and attributes, the same values the filter entry below
    // would pass for 0 and 0.
    if (GameCenterMultiplayer* multiplayer = Multiplayer())
        multiplayer->FindMatchProgrammatically(minPlayers, maxPlayers, 0, 0);
}

void FindMatchProgrammaticallyWithFiltersEntry(int32_t minPlayers, int32_t maxPlayers, uint32_t playerGroup,
                                               uint32_t playerAttributes)
{
    if (GameCenterMultiplayer* multiplayer = Multiplayer())
        multiplayer->FindMatchProgrammatically(minPlayers, maxPlayers, playerGroup, playerAttributes);
}

void CancelProgrammaticMatchRequestEntry()
{
    if (GameCenterMultiplayer* multiplayer = Multiplayer())
        multiplayer->CancelProgrammaticMatchRequest();
}

void FindAllActivityEntry()
{
    if (GameCenterMultiplayer* multiplayer = Multiplayer())
        multiplayer->FindAllActivity();
}

// Drops the function's type so that all entries fit one table. Whoever calls through the pointer
// must use exactly the entry's parameter and return types, as the compiler can no longer check
// them; changing an entry's signature means changing the script's declaration as well.
template <class Function> void* Address(Function function)
{
    return reinterpret_cast<void*>(function);
}

// The names are what the scripts import, so they must stay letter for letter, including their odd
// spellings. The C++ function names may change freely, since only their addresses are used.
const PluginEntryPoint kTable[] = {
    // Ad network (2).
    {"Launch_Faad_Landscape", Address(&LaunchFaadLandscapeEntry)},
    {"Launch_Faad_Protrait", Address(&LaunchFaadProtraitEntry)},
    // Social network (6).
    {"FacebookAPI_login", Address(&FacebookLoginEntry)},
    {"FacebookAPI_publish", Address(&FacebookPublishEntry)},
    {"FacebookAPI_logout", Address(&FacebookLogoutEntry)},
    {"FacebookAPI_like", Address(&FacebookLikeEntry)},
    {"FacebookAPI_didLogin", Address(&FacebookDidLoginEntry)},
    {"FacebookAPI_canceledLogin", Address(&FacebookCanceledLoginEntry)},
    // Analytics and video offers (4).
    {"LogFlurryUserID", Address(&LogFlurryUserIDEntry)},
    {"LogFlurryEvent", Address(&LogFlurryEventEntry)},
    {"VerifyVideoAvailability", Address(&VerifyVideoAvailabilityEntry)},
    {"LaunchFlurryClips", Address(&LaunchFlurryClipsEntry)},
    // Game service (18).
    {"_gameCenterIsGameCenterAvailable", Address(&IsGameCenterAvailableEntry)},
    {"_gameCenterAuthenticateLocalPlayer", Address(&AuthenticateLocalPlayerEntry)},
    {"_gameCenterIsPlayerAuthenticated", Address(&IsPlayerAuthenticatedEntry)},
    {"_gameCenterPlayerAlias", Address(&PlayerAliasEntry)},
    {"_gameCenterPlayerIdentifier", Address(&PlayerIdentifierEntry)},
    {"_gameCenterIsUnderage", Address(&IsUnderageEntry)},
    {"_gameCenterRetrieveFriends", Address(&RetrieveFriendsEntry)},
    {"_gameCenterLoadLeaderboardCategoryTitles", Address(&LoadLeaderboardCategoryTitlesEntry)},
    {"_gameCenterReportScore", Address(&ReportScoreEntry)},
    {"_gameCenterShowLeaderboardWithTimeScope", Address(&ShowLeaderboardWithTimeScopeEntry)},
    {"_gameCenterShowLeaderboardWithTimeScopeAndCategoryId",
     Address(&ShowLeaderboardWithTimeScopeAndCategoryIdEntry)},
    {"_gameCenterRetrieveScores", Address(&RetrieveScoresEntry)},
    {"_gameCenterRetrieveScoresForPlayerId", Address(&RetrieveScoresForPlayerIdEntry)},
    {"_gameCenterReportAchievement", Address(&ReportAchievementEntry)},
    {"_gameCenterGetAchievements", Address(&GetAchievementsEntry)},
    {"_gameCenterResetAchievements", Address(&ResetAchievementsEntry)},
    {"_gameCenterShowAchievements", Address(&ShowAchievementsEntry)},
    {"_gameCenterRetrieveAchievementMetadata", Address(&RetrieveAchievementMetadataEntry)},
    // Multiplayer (18).
    {"_gameCenterMultiplayerShowMatchmakerWithMinMaxPlayers", Address(&ShowMatchmakerWithMinMaxPlayersEntry)},
    {"_gameCenterMultiplayerShowMatchmakerWithFilters", Address(&ShowMatchmakerWithFiltersEntry)},
    {"_gameCenterMultiplayerSendMessageToAllPeers", Address(&SendMessageToAllPeersEntry)},
    {"_gameCenterMultiplayerSendMessageToPeers", Address(&SendMessageToPeersEntry)},
    {"_gameCenterMultiplayerDisconnectFromMatch", Address(&DisconnectFromMatchEntry)},
    {"_gameCenterMultiplayerIsVOIPAllowed", Address(&IsVOIPAllowedEntry)},
    {"_gameCenterMultiplayerEnableVoiceChat", Address(&EnableVoiceChatEntry)},
    {"_gameCenterMultiplayerCloseAllOpenVoiceChats", Address(&CloseAllOpenVoiceChatsEntry)},
    {"_gameCenterMultiplayerAddAndStartVoiceChatChannel", Address(&AddAndStartVoiceChatChannelEntry)},
    {"_gameCenterMultiplayerStartVoiceChat", Address(&StartVoiceChatEntry)},
    {"_gameCenterMultiplayerEnableMicrophone", Address(&EnableMicrophoneEntry)},
    {"_gameCenterMultiplayerSetVolume", Address(&SetVolumeEntry)},
    {"_gameCenterMultiplayerSetMute", Address(&SetMuteEntry)},
    {"_gameCenterMultiplayerReceiveUpdates", Address(&ReceiveUpdatesEntry)},
    {"_gameCenterMultiplayerFindMatchProgrammaticallyWithMinMaxPlayers",
     Address(&FindMatchProgrammaticallyWithMinMaxPlayersEntry)},
    {"_gameCenterMultiplayerFindMatchProgrammaticallyWithFilters",
     Address(&FindMatchProgrammaticallyWithFiltersEntry)},
    {"_gameCenterMultiplayerCancelProgrammaticMatchRequest", Address(&CancelProgrammaticMatchRequestEntry)},
    {"_gameCenterMultiplayerFindAllActivity", Address(&FindAllActivityEntry)},
};
// The array takes its size from its rows while readers go by the constant in the header. Without
// this check a row removed here would send them past the end. It counts rows only and does not
// notice a wrong name or a name paired with the wrong function.
static_assert(sizeof(kTable) / sizeof(kTable[0]) == kPluginEntryPointCount, "the table has 48 entry points");


} // namespace

// Returns the static array itself, so the pointer stays valid while the program runs and must not
// be freed. No row marks the end; kPluginEntryPointCount gives the length.
const PluginEntryPoint* GetPluginEntryPointTable()
{
    return kTable;
}
