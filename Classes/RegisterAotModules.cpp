#include "Classes/RegisterAotModules.h"

#include "Runtime/Mono/MonoRuntimeAdditions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>
#include <utility>

bool g_MonoAotOnly = false;
bool g_ScriptDirectCalls = true;
bool g_StartMotionUpdates = true;

namespace
{

// In registration order: ad network, social network, analytics and video
// offers, game service, multiplayer.
const char* const kPluginEntryPoints[] = {
    "Launch_Faad_Landscape",
    "Launch_Faad_Protrait",
    "FacebookAPI_login",
    "FacebookAPI_publish",
    "FacebookAPI_logout",
    "FacebookAPI_like",
    "FacebookAPI_didLogin",
    "FacebookAPI_canceledLogin",
    "LogFlurryUserID",
    "LogFlurryEvent",
    "VerifyVideoAvailability",
    "LaunchFlurryClips",
    "_gameCenterIsGameCenterAvailable",
    "_gameCenterAuthenticateLocalPlayer",
    "_gameCenterIsPlayerAuthenticated",
    "_gameCenterPlayerAlias",
    "_gameCenterPlayerIdentifier",
    "_gameCenterIsUnderage",
    "_gameCenterRetrieveFriends",
    "_gameCenterLoadLeaderboardCategoryTitles",
    "_gameCenterReportScore",
    "_gameCenterShowLeaderboardWithTimeScope",
    "_gameCenterShowLeaderboardWithTimeScopeAndCategoryId",
    "_gameCenterRetrieveScores",
    "_gameCenterRetrieveScoresForPlayerId",
    "_gameCenterReportAchievement",
    "_gameCenterGetAchievements",
    "_gameCenterResetAchievements",
    "_gameCenterShowAchievements",
    "_gameCenterRetrieveAchievementMetadata",
    "_gameCenterMultiplayerShowMatchmakerWithMinMaxPlayers",
    "_gameCenterMultiplayerShowMatchmakerWithFilters",
    "_gameCenterMultiplayerSendMessageToAllPeers",
    "_gameCenterMultiplayerSendMessageToPeers",
    "_gameCenterMultiplayerDisconnectFromMatch",
    "_gameCenterMultiplayerIsVOIPAllowed",
    "_gameCenterMultiplayerEnableVoiceChat",
    "_gameCenterMultiplayerCloseAllOpenVoiceChats",
    "_gameCenterMultiplayerAddAndStartVoiceChatChannel",
    "_gameCenterMultiplayerStartVoiceChat",
    "_gameCenterMultiplayerEnableMicrophone",
    "_gameCenterMultiplayerSetVolume",
    "_gameCenterMultiplayerSetMute",
    "_gameCenterMultiplayerReceiveUpdates",
    "_gameCenterMultiplayerFindMatchProgrammaticallyWithMinMaxPlayers",
    "_gameCenterMultiplayerFindMatchProgrammaticallyWithFilters",
    "_gameCenterMultiplayerCancelProgrammaticMatchRequest",
    "_gameCenterMultiplayerFindAllActivity"};
const size_t kPluginEntryPointCount = sizeof(kPluginEntryPoints) / sizeof(kPluginEntryPoints[0]);

// Each entry point is a plain function of its own; the bindings call them
// with their own arguments, which a stub ignores.
template <size_t Index>
intptr_t MissingServiceEntryPoint()
{
    WarningString(FormatString("%s: the game-service bridges are not part of this player", kPluginEntryPoints[Index]));
    return 0;
}

template <size_t... Indices>
void RegisterEntryPointStubs(std::index_sequence<Indices...>)
{
    (mono_dl_register_symbol(kPluginEntryPoints[Indices], reinterpret_cast<void*>(&MissingServiceEntryPoint<Indices>)),
     ...);
}

} // namespace

void RegisterAotModules()
{
    g_MonoAotOnly = false;
    g_ScriptDirectCalls = true;
    g_StartMotionUpdates = false;
    static_assert(kPluginEntryPointCount == 48, "the plug-in entry point table has 48 names");
    RegisterEntryPointStubs(std::make_index_sequence<kPluginEntryPointCount>());
}

size_t GetPluginEntryPointCount()
{
    return kPluginEntryPointCount;
}

const char* GetPluginEntryPointName(size_t index)
{
    return index < kPluginEntryPointCount ? kPluginEntryPoints[index] : nullptr;
}
