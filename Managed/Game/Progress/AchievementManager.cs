using System;
using KestromEngine;

// The game's one door to leaderboards and achievements: reports go to the
// game service while the player is signed in, and are otherwise kept in
// player preferences under their identifier (the best value wins) until the
// service signs the player in.
public class AchievementManager : SingleInstanceBehaviour<AchievementManager>
{
    // The identifiers are the service's and, for kept reports, the preference keys.
    public static string[] LeaderboardIds = { "leaderboard.0", "leaderboard.1" };
    public static string[] AchievementIds = {
        "achievement.0", "achievement.1", "achievement.2", "achievement.3", "achievement.4",
        "achievement.5", "achievement.6", "achievement.7", "achievement.8",
    };

    // Made once, so that the sign-in event never holds two handlers.
    public static Action flushHandler;

    // Each guarded achievement reports once per run of the program.
    public bool reported0;
    public bool reported1;
    public bool reported5;
    public bool reported7;
    public bool reported8;

    [Unbuilt("6.116")]
    public override void Init() { }

    [Unbuilt("6.116")]
    void Start() { }

    [Unbuilt("6.116")]
    public void ReportScoreBoard0(int score) { }

    [Unbuilt("6.116")]
    public void ReportScoreBoard1(int score) { }

    [Unbuilt("6.116")]
    public void ReportScore(int score, string boardId) { }

    [Unbuilt("6.116")]
    public void UnlockAchievement(string id) { }

    [Unbuilt("6.116")]
    public void ReportAchievement(string id, float percent) { }

    [Unbuilt("6.116")]
    public void KeepScore(string key, int score) { }

    [Unbuilt("6.116")]
    public void KeepAchievement(string key, float percent) { }

    [Unbuilt("6.116")]
    public bool IsSignedIn() { return false; }

    [Unbuilt("6.116")]
    public void SignInIfNeeded() { }

    [Unbuilt("6.116")]
    public void ShowLeaderboards() { }

    [Unbuilt("6.116")]
    public void ShowAchievements() { }

    [Unbuilt("6.116")]
    public static void FlushKeptReports() { }

    [Unbuilt("6.116")]
    public void UnlockAchievement0() { }

    [Unbuilt("6.116")]
    public void UnlockAchievement1() { }

    [Unbuilt("6.116")]
    public void UnlockAchievement5() { }

    [Unbuilt("6.116")]
    public void UnlockAchievement7() { }

    [Unbuilt("6.116")]
    public void UnlockAchievement8() { }

    [Unbuilt("6.116")]
    public void CheckAllItemsA() { }

    [Unbuilt("6.116")]
    public void CheckAllItemsB() { }

    [Unbuilt("6.116")]
    public void CheckAllUpgradesMaxed() { }

    [Unbuilt("6.116")]
    public void CheckCollectionComplete() { }
}
