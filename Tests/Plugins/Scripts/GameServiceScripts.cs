// The game-service bridge as scripts meet it: every plug-in entry point
// declared as the bindings declare them, and a receiver of the answers.

using System;
using System.Collections.Generic;
using System.Globalization;
using System.Runtime.InteropServices;
using System.Threading;
using KestromEngine;

namespace ScriptingTests
{
    // The answers of the game-service manager, in arrival order.
    public static class GameCenterAnswers
    {
        static readonly List<string> s_Answers = new List<string>();

        public static void Add(string method, string text) { s_Answers.Add(method + " " + text); }

        // The answers since the last Take, one a line.
        public static string Take()
        {
            string answers = string.Join("\n", s_Answers.ToArray());
            s_Answers.Clear();
            return answers;
        }
    }

    public class GameCenterRecorder : MonoBehaviour
    {
        void playerDidAuthenticate(string text) { GameCenterAnswers.Add("playerDidAuthenticate", text); }
        void playerDidLogOut(string text) { GameCenterAnswers.Add("playerDidLogOut", text); }
        void playerAuthenticationFailed(string text) { GameCenterAnswers.Add("playerAuthenticationFailed", text); }
        void loadAchievementsDidFail(string text) { GameCenterAnswers.Add("loadAchievementsDidFail", text); }
        void achievementsDidLoad(string text) { GameCenterAnswers.Add("achievementsDidLoad", text); }
        void reportAchievementDidFinish(string text) { GameCenterAnswers.Add("reportAchievementDidFinish", text); }
        void reportAchievementDidFail(string text) { GameCenterAnswers.Add("reportAchievementDidFail", text); }
        void resetAchievementsDidFinish(string text) { GameCenterAnswers.Add("resetAchievementsDidFinish", text); }
        void resetAchievementsDidFail(string text) { GameCenterAnswers.Add("resetAchievementsDidFail", text); }
        void achievementMetadataDidLoad(string text) { GameCenterAnswers.Add("achievementMetadataDidLoad", text); }
        void retrieveAchievementsMetaDataDidFail(string text) { GameCenterAnswers.Add("retrieveAchievementsMetaDataDidFail", text); }
        void reportScoreDidFinish(string text) { GameCenterAnswers.Add("reportScoreDidFinish", text); }
        void reportScoreDidFail(string text) { GameCenterAnswers.Add("reportScoreDidFail", text); }
        void retrieveScoresDidLoad(string text) { GameCenterAnswers.Add("retrieveScoresDidLoad", text); }
        void retrieveScoresDidFail(string text) { GameCenterAnswers.Add("retrieveScoresDidFail", text); }
        void retrieveScoresForPlayerIdDidLoad(string text) { GameCenterAnswers.Add("retrieveScoresForPlayerIdDidLoad", text); }
        void retrieveScoresForPlayerIdDidFail(string text) { GameCenterAnswers.Add("retrieveScoresForPlayerIdDidFail", text); }
        void categoriesDidLoad(string text) { GameCenterAnswers.Add("categoriesDidLoad", text); }
        void loadCategoryTitlesDidFail(string text) { GameCenterAnswers.Add("loadCategoryTitlesDidFail", text); }
        void loadPlayerDataDidLoad(string text) { GameCenterAnswers.Add("loadPlayerDataDidLoad", text); }
        void loadPlayerDataDidFail(string text) { GameCenterAnswers.Add("loadPlayerDataDidFail", text); }
    }

    // All 48 entry points, under their registered names.
    public static class PluginCalls
    {
        const string Program = "__Internal";

        [DllImport(Program)] static extern void Launch_Faad_Landscape();
        [DllImport(Program)] static extern void Launch_Faad_Protrait();
        [DllImport(Program)] static extern void FacebookAPI_login(string appId, string apiKey);
        [DllImport(Program)] static extern void FacebookAPI_publish(string message, string description, string actionText, string gameURL, string gameImageURL, string gameName);
        [DllImport(Program)] static extern void FacebookAPI_logout();
        [DllImport(Program)] static extern void FacebookAPI_like();
        [DllImport(Program)] static extern int FacebookAPI_didLogin();
        [DllImport(Program)] static extern int FacebookAPI_canceledLogin();
        [DllImport(Program)] static extern void LogFlurryUserID(string userId);
        [DllImport(Program)] static extern void LogFlurryEvent(string eventName, int when, string paramNames, string paramValues);
        [DllImport(Program)] static extern void VerifyVideoAvailability();
        [DllImport(Program)] static extern void LaunchFlurryClips(string hookName, string orientation, string rewardMessage);

        [DllImport(Program)] static extern bool _gameCenterIsGameCenterAvailable();
        [DllImport(Program)] static extern void _gameCenterAuthenticateLocalPlayer();
        [DllImport(Program)] static extern bool _gameCenterIsPlayerAuthenticated();
        [DllImport(Program)] static extern string _gameCenterPlayerAlias();
        [DllImport(Program)] static extern string _gameCenterPlayerIdentifier();
        [DllImport(Program)] static extern bool _gameCenterIsUnderage();
        [DllImport(Program)] static extern void _gameCenterRetrieveFriends();
        [DllImport(Program)] static extern void _gameCenterLoadLeaderboardCategoryTitles();
        [DllImport(Program)] static extern void _gameCenterReportScore(int score, string category);
        [DllImport(Program)] static extern void _gameCenterShowLeaderboardWithTimeScope(int timeScope);
        [DllImport(Program)] static extern void _gameCenterShowLeaderboardWithTimeScopeAndCategoryId(int timeScope, string category);
        [DllImport(Program)] static extern void _gameCenterRetrieveScores([MarshalAs(UnmanagedType.U1)] bool friendsOnly, int timeScope, int rangeStart, int rangeLength);
        [DllImport(Program)] static extern void _gameCenterRetrieveScoresForPlayerId(string playerId);
        [DllImport(Program)] static extern void _gameCenterReportAchievement(string identifier, float percentComplete);
        [DllImport(Program)] static extern void _gameCenterGetAchievements();
        [DllImport(Program)] static extern void _gameCenterResetAchievements();
        [DllImport(Program)] static extern void _gameCenterShowAchievements();
        [DllImport(Program)] static extern void _gameCenterRetrieveAchievementMetadata();

        [DllImport(Program)] static extern void _gameCenterMultiplayerShowMatchmakerWithMinMaxPlayers(int minPlayers, int maxPlayers);
        [DllImport(Program)] static extern void _gameCenterMultiplayerShowMatchmakerWithFilters(int minPlayers, int maxPlayers, uint playerGroup, uint playerAttributes);
        [DllImport(Program)] static extern string _gameCenterMultiplayerSendMessageToAllPeers(string gameObject, string methodName, string parameter, [MarshalAs(UnmanagedType.U1)] bool reliably);
        [DllImport(Program)] static extern string _gameCenterMultiplayerSendMessageToPeers(string playerIds, string gameObject, string methodName, string parameter, [MarshalAs(UnmanagedType.U1)] bool reliably);
        [DllImport(Program)] static extern void _gameCenterMultiplayerDisconnectFromMatch();
        [DllImport(Program)] static extern bool _gameCenterMultiplayerIsVOIPAllowed();
        [DllImport(Program)] static extern void _gameCenterMultiplayerEnableVoiceChat([MarshalAs(UnmanagedType.U1)] bool enable);
        [DllImport(Program)] static extern void _gameCenterMultiplayerCloseAllOpenVoiceChats();
        [DllImport(Program)] static extern void _gameCenterMultiplayerAddAndStartVoiceChatChannel(string channelName);
        [DllImport(Program)] static extern void _gameCenterMultiplayerStartVoiceChat(string channelName, [MarshalAs(UnmanagedType.U1)] bool start);
        [DllImport(Program)] static extern void _gameCenterMultiplayerEnableMicrophone(string channelName, [MarshalAs(UnmanagedType.U1)] bool enable);
        [DllImport(Program)] static extern void _gameCenterMultiplayerSetVolume(string channelName, float volume);
        [DllImport(Program)] static extern void _gameCenterMultiplayerSetMute(string channelName, string playerId, [MarshalAs(UnmanagedType.U1)] bool mute);
        [DllImport(Program)] static extern void _gameCenterMultiplayerReceiveUpdates(string channelName, [MarshalAs(UnmanagedType.U1)] bool receive);
        [DllImport(Program)] static extern void _gameCenterMultiplayerFindMatchProgrammaticallyWithMinMaxPlayers(int minPlayers, int maxPlayers);
        [DllImport(Program)] static extern void _gameCenterMultiplayerFindMatchProgrammaticallyWithFilters(int minPlayers, int maxPlayers, uint playerGroup, uint playerAttributes);
        [DllImport(Program)] static extern void _gameCenterMultiplayerCancelProgrammaticMatchRequest();
        [DllImport(Program)] static extern void _gameCenterMultiplayerFindAllActivity();

        static string Show(string text) { return text == null ? "null" : "\"" + text + "\""; }

        // The answers of the game-service queries, as one line.
        public static string AskGameService()
        {
            return "available " + _gameCenterIsGameCenterAvailable() + ", authenticated " + _gameCenterIsPlayerAuthenticated() +
                   ", alias " + Show(_gameCenterPlayerAlias()) + ", id " + Show(_gameCenterPlayerIdentifier()) +
                   ", underage " + _gameCenterIsUnderage();
        }

        // Calls every entry point once; the answers of those that answer.
        public static string CallEach()
        {
            Launch_Faad_Landscape();
            Launch_Faad_Protrait();
            FacebookAPI_login("app", "key");
            FacebookAPI_publish("m", "d", "a", "u", "i", "n");
            FacebookAPI_logout();
            FacebookAPI_like();
            int didLogin = FacebookAPI_didLogin();
            int canceledLogin = FacebookAPI_canceledLogin();
            LogFlurryUserID("user");
            LogFlurryEvent("event", 0, null, null);
            VerifyVideoAvailability();
            LaunchFlurryClips("hook", "portrait", "reward");

            string answers = AskGameService();
            _gameCenterAuthenticateLocalPlayer();
            _gameCenterRetrieveFriends();
            _gameCenterLoadLeaderboardCategoryTitles();
            _gameCenterReportScore(-5, null);
            _gameCenterShowLeaderboardWithTimeScope(2);
            _gameCenterShowLeaderboardWithTimeScopeAndCategoryId(2, "highscores");
            _gameCenterRetrieveScores(true, 2, 1, 10);
            _gameCenterRetrieveScoresForPlayerId("G:1");
            _gameCenterReportAchievement("first_flight", 50.0f);
            _gameCenterGetAchievements();
            _gameCenterResetAchievements();
            _gameCenterShowAchievements();
            _gameCenterRetrieveAchievementMetadata();

            _gameCenterMultiplayerShowMatchmakerWithMinMaxPlayers(2, 4);
            _gameCenterMultiplayerShowMatchmakerWithFilters(2, 4, 1u, 0xFFFFFFFFu);
            string all = _gameCenterMultiplayerSendMessageToAllPeers("o", "m", "p", true);
            string some = _gameCenterMultiplayerSendMessageToPeers("a,b", "o", "m", "p", false);
            _gameCenterMultiplayerDisconnectFromMatch();
            bool voip = _gameCenterMultiplayerIsVOIPAllowed();
            _gameCenterMultiplayerEnableVoiceChat(true);
            _gameCenterMultiplayerCloseAllOpenVoiceChats();
            _gameCenterMultiplayerAddAndStartVoiceChatChannel("c");
            _gameCenterMultiplayerStartVoiceChat("c", true);
            _gameCenterMultiplayerEnableMicrophone("c", false);
            _gameCenterMultiplayerSetVolume("c", 0.5f);
            _gameCenterMultiplayerSetMute("c", "p", true);
            _gameCenterMultiplayerReceiveUpdates("c", true);
            _gameCenterMultiplayerFindMatchProgrammaticallyWithMinMaxPlayers(2, 4);
            _gameCenterMultiplayerFindMatchProgrammaticallyWithFilters(2, 4, 0u, 0u);
            _gameCenterMultiplayerCancelProgrammaticMatchRequest();
            _gameCenterMultiplayerFindAllActivity();

            return answers + "; social " + didLogin + " " + canceledLogin + "; send " + Show(all) + " " + Show(some) +
                   "; voip " + voip;
        }

        public static void ReportAchievement(string identifier, float percent) { _gameCenterReportAchievement(identifier, percent); }
        public static void ReportScore(int score, string category) { _gameCenterReportScore(score, category); }
    }

    // What GameCenterManager's events raise, one a line, marked when not on
    // the thread that started listening.
    public static class GameCenterEvents
    {
        static readonly List<string> s_Heard = new List<string>();
        static int s_MainThread;

        public static void Listen()
        {
            s_Heard.Clear();
            s_MainThread = Thread.CurrentThread.ManagedThreadId;
            GameCenterManager.playerDidAuthenticateEvent += OnAuthenticated;
            GameCenterManager.achievementsDidLoadEvent += OnAchievements;
            GameCenterManager.categoriesDidLoadEvent += OnCategories;
            GameCenterManager.reportScoreDidFinishEvent += OnScoreReported;
            GameCenterManager.reportScoreDidFailEvent += OnScoreFailed;
            GameCenterManager.retrieveScoresDidLoadEvent += OnScores;
            GameCenterManager.loadPlayerDataDidLoadEvent += OnPlayers;
        }

        public static void StopListening()
        {
            GameCenterManager.playerDidAuthenticateEvent -= OnAuthenticated;
            GameCenterManager.achievementsDidLoadEvent -= OnAchievements;
            GameCenterManager.categoriesDidLoadEvent -= OnCategories;
            GameCenterManager.reportScoreDidFinishEvent -= OnScoreReported;
            GameCenterManager.reportScoreDidFailEvent -= OnScoreFailed;
            GameCenterManager.retrieveScoresDidLoadEvent -= OnScores;
            GameCenterManager.loadPlayerDataDidLoadEvent -= OnPlayers;
        }

        public static string Take()
        {
            string heard = string.Join("\n", s_Heard.ToArray());
            s_Heard.Clear();
            return heard;
        }

        static void Add(string line)
        {
            s_Heard.Add((Thread.CurrentThread.ManagedThreadId == s_MainThread ? "" : "[off the main thread] ") + line);
        }

        static string Show(string text) { return text == null ? "null" : text; }

        static void OnAuthenticated() { Add("authenticated"); }
        static void OnScoreReported() { Add("score reported"); }
        static void OnScoreFailed(string error) { Add("score failed: " + error); }

        static void OnAchievements(List<GameCenterAchievement> achievements)
        {
            Add("achievements " + achievements.Count);
            foreach (GameCenterAchievement a in achievements)
                Add(string.Format(CultureInfo.InvariantCulture, "  {0} {1} {2} {3} {4}", Show(a.identifier), a.hidden,
                                  a.completed, a.percentComplete, a.lastReportedDate.Ticks));
        }

        static void OnCategories(List<GameCenterLeaderboard> boards)
        {
            Add("categories " + boards.Count);
        }

        static void OnScores(List<GameCenterScore> scores)
        {
            Add("scores " + scores.Count);
            foreach (GameCenterScore c in scores)
                Add(string.Format(CultureInfo.InvariantCulture, "  {0} {1} {2} {3} {4} {5} {6} {7}", Show(c.category),
                                  Show(c.formattedValue), c.value, Show(c.playerId), c.rank, c.isFriend,
                                  Show(c.alias), c.date.Ticks));
        }

        static void OnPlayers(List<GameCenterPlayer> players)
        {
            Add("players " + players.Count);
            foreach (GameCenterPlayer p in players)
                Add("  " + Show(p.playerId) + " " + Show(p.alias) + " " + p.isFriend);
        }
    }

    // GameCenterBinding's twins as the game calls them.
    public static class GameCenterTwins
    {
        static string Show(string text) { return text == null ? "null" : "\"" + text + "\""; }

        // The five queries' answers, as one line.
        public static string Ask()
        {
            return "available " + GameCenterBinding.isGameCenterAvailable() + ", authenticated " +
                   GameCenterBinding.isPlayerAuthenticated() + ", alias " + Show(GameCenterBinding.playerAlias()) +
                   ", id " + Show(GameCenterBinding.playerIdentifier()) + ", underage " + GameCenterBinding.isUnderage();
        }

        public static void SignIn() { GameCenterBinding.authenticateLocalPlayer(); }
        public static void ReportScore(int score, string category) { GameCenterBinding.reportScore(score, category); }
        public static void ReportAchievement(string identifier, float percent) { GameCenterBinding.reportAchievement(identifier, percent); }
        public static void RetrieveAllTimeScores() { GameCenterBinding.retrieveScores(false, 2, 1, 10); }

        // Every twin that only sends, with edge arguments.
        public static void SendEach()
        {
            GameCenterBinding.authenticateLocalPlayer();
            GameCenterBinding.retrieveFriends();
            GameCenterBinding.loadLeaderboardCategoryTitles();
            GameCenterBinding.reportScore(-5, null);
            GameCenterBinding.showLeaderboardWithTimeScope(2);
            GameCenterBinding.showLeaderboardWithTimeScopeAndCategoryId(1, "caf\u00e9");
            GameCenterBinding.retrieveScores(true, 0, 1, 25);
            GameCenterBinding.retrieveScoresForPlayerId("G:\u00e9");
            GameCenterBinding.reportAchievement("over", 150f);
            GameCenterBinding.reportAchievement("under", -1f);
            GameCenterBinding.getAchievements();
            GameCenterBinding.resetAchievements();
            GameCenterBinding.showAchievements();
            GameCenterBinding.retrieveAchievementMetadata();
        }
    }

    // GameCenterMultiplayerBinding's twins as scripts call them.
    public static class MultiplayerTwins
    {
        static string Show(string text) { return text == null ? "null" : "\"" + text + "\""; }

        public static string SendEach()
        {
            string two = GameCenterMultiplayerBinding.sendMessageToPeers(new string[] { "A", "B" }, "Board", "move", "x", true);
            string one = GameCenterMultiplayerBinding.sendMessageToPeers(new string[] { "A" }, "Board", "move", "x", false);
            string none = GameCenterMultiplayerBinding.sendMessageToPeers(new string[0], null, "m", "p", true);
            string all = GameCenterMultiplayerBinding.sendMessageToAllPeers("Board", "move", "y", false);
            GameCenterMultiplayerBinding.showMatchmakerWithFilters(2, 4, 1u, 0xFFFFFFFFu);
            GameCenterMultiplayerBinding.setVolume("team", 0.5f);
            return Show(two) + " " + Show(one) + " " + Show(none) + " " + Show(all) + ", voip " +
                   GameCenterMultiplayerBinding.isVOIPAllowed();
        }

        public static string SendToNoPlayers()
        {
            try
            {
                return Show(GameCenterMultiplayerBinding.sendMessageToPeers(null, "Board", "move", "x", true));
            }
            catch (ArgumentNullException)
            {
                return "ArgumentNullException";
            }
        }

        public static void FindMatch() { GameCenterMultiplayerBinding.findMatchProgrammaticallyWithMinMaxPlayers(2, 4); }
        public static void FindAllActivity() { GameCenterMultiplayerBinding.findAllActivity(); }
    }

    // What GameCenterMultiplayerManager's events raise, one a line.
    public static class MultiplayerEvents
    {
        static readonly List<string> s_Heard = new List<string>();

        public static void Listen()
        {
            s_Heard.Clear();
            GameCenterMultiplayerManager.matchmakerWasCancelledEvent += OnCancelled;
            GameCenterMultiplayerManager.findAllActivityFinishedEvent += OnActivity;
            GameCenterMultiplayerManager.findMatchProgramaticallyFinishedWithExpectedPlayerCountEvent += OnFound;
            GameCenterMultiplayerManager.playerIsSpeakingEvent += OnSpeaking;
            GameCenterMultiplayerManager.findAllActivityFailedEvent += OnActivityFailed;
        }

        public static void StopListening()
        {
            GameCenterMultiplayerManager.matchmakerWasCancelledEvent -= OnCancelled;
            GameCenterMultiplayerManager.findAllActivityFinishedEvent -= OnActivity;
            GameCenterMultiplayerManager.findMatchProgramaticallyFinishedWithExpectedPlayerCountEvent -= OnFound;
            GameCenterMultiplayerManager.playerIsSpeakingEvent -= OnSpeaking;
            GameCenterMultiplayerManager.findAllActivityFailedEvent -= OnActivityFailed;
        }

        public static string Take()
        {
            string heard = string.Join("\n", s_Heard.ToArray());
            s_Heard.Clear();
            return heard;
        }

        static void OnCancelled() { s_Heard.Add("cancelled"); }
        static void OnActivity(int count) { s_Heard.Add("activity " + count); }
        static void OnFound(int count) { s_Heard.Add("found " + count); }
        static void OnSpeaking(string playerId) { s_Heard.Add("speaking " + playerId); }
        static void OnActivityFailed(string error) { s_Heard.Add("activity failed: " + error); }
    }
}
