using System.Runtime.InteropServices;
using KestromEngine;

// The game service from scripts: each entry point of the program and the
// twin that scripts call. In the editor (platform 0) the twins call nothing
// and give the editor's answers; everywhere else they pass their arguments
// through unchanged. Answers come later, as messages to GameCenterManager.
public static class GameCenterBinding
{
    const string Program = "__Internal";
    const int EditorPlatform = 0;

    static bool InEditor { get { return (int)Application.platform == EditorPlatform; } }

    [DllImport(Program)] static extern bool _gameCenterIsGameCenterAvailable();

    public static bool isGameCenterAvailable()
    {
        return !InEditor && _gameCenterIsGameCenterAvailable();
    }

    [DllImport(Program)] static extern void _gameCenterAuthenticateLocalPlayer();

    public static void authenticateLocalPlayer()
    {
        if (!InEditor)
            _gameCenterAuthenticateLocalPlayer();
    }

    [DllImport(Program)] static extern bool _gameCenterIsPlayerAuthenticated();

    public static bool isPlayerAuthenticated()
    {
        return !InEditor && _gameCenterIsPlayerAuthenticated();
    }

    [DllImport(Program)] static extern string _gameCenterPlayerAlias();

    // Null on the device until a player signs in.
    public static string playerAlias()
    {
        return InEditor ? "" : _gameCenterPlayerAlias();
    }

    [DllImport(Program)] static extern string _gameCenterPlayerIdentifier();

    public static string playerIdentifier()
    {
        return InEditor ? "" : _gameCenterPlayerIdentifier();
    }

    [DllImport(Program)] static extern bool _gameCenterIsUnderage();

    public static bool isUnderage()
    {
        return !InEditor && _gameCenterIsUnderage();
    }

    [DllImport(Program)] static extern void _gameCenterRetrieveFriends();

    public static void retrieveFriends()
    {
        if (!InEditor)
            _gameCenterRetrieveFriends();
    }

    [DllImport(Program)] static extern void _gameCenterLoadLeaderboardCategoryTitles();

    public static void loadLeaderboardCategoryTitles()
    {
        if (!InEditor)
            _gameCenterLoadLeaderboardCategoryTitles();
    }

    [DllImport(Program)] static extern void _gameCenterReportScore(int score, string category);

    public static void reportScore(int score, string category)
    {
        if (!InEditor)
            _gameCenterReportScore(score, category);
    }

    [DllImport(Program)] static extern void _gameCenterShowLeaderboardWithTimeScope(int timeScope);

    // Time scope: 0 today, 1 this week, 2 all time.
    public static void showLeaderboardWithTimeScope(int timeScope)
    {
        if (!InEditor)
            _gameCenterShowLeaderboardWithTimeScope(timeScope);
    }

    [DllImport(Program)] static extern void _gameCenterShowLeaderboardWithTimeScopeAndCategoryId(int timeScope, string category);

    public static void showLeaderboardWithTimeScopeAndCategoryId(int timeScope, string category)
    {
        if (!InEditor)
            _gameCenterShowLeaderboardWithTimeScopeAndCategoryId(timeScope, category);
    }

    [DllImport(Program)]
    static extern void _gameCenterRetrieveScores([MarshalAs(UnmanagedType.U1)] bool friendsOnly, int timeScope,
                                                 int rangeStart, int rangeLength);

    public static void retrieveScores(bool friendsOnly, int timeScope, int rangeStart, int rangeLength)
    {
        if (!InEditor)
            _gameCenterRetrieveScores(friendsOnly, timeScope, rangeStart, rangeLength);
    }

    [DllImport(Program)] static extern void _gameCenterRetrieveScoresForPlayerId(string playerId);

    public static void retrieveScoresForPlayerId(string playerId)
    {
        if (!InEditor)
            _gameCenterRetrieveScoresForPlayerId(playerId);
    }

    [DllImport(Program)] static extern void _gameCenterReportAchievement(string identifier, float percentComplete);

    public static void reportAchievement(string identifier, float percentComplete)
    {
        if (!InEditor)
            _gameCenterReportAchievement(identifier, percentComplete);
    }

    [DllImport(Program)] static extern void _gameCenterGetAchievements();

    public static void getAchievements()
    {
        if (!InEditor)
            _gameCenterGetAchievements();
    }

    [DllImport(Program)] static extern void _gameCenterResetAchievements();

    public static void resetAchievements()
    {
        if (!InEditor)
            _gameCenterResetAchievements();
    }

    [DllImport(Program)] static extern void _gameCenterShowAchievements();

    public static void showAchievements()
    {
        if (!InEditor)
            _gameCenterShowAchievements();
    }

    [DllImport(Program)] static extern void _gameCenterRetrieveAchievementMetadata();

    public static void retrieveAchievementMetadata()
    {
        if (!InEditor)
            _gameCenterRetrieveAchievementMetadata();
    }
}
