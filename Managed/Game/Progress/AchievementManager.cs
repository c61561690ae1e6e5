using System;
using System.Collections.Generic;
using KestromEngine;

// The game's one door to leaderboards and achievements: reports go to the
// game service while the player is signed in, and are otherwise kept in
// player preferences under their identifier (the best value wins) until the
// service signs the player in.
public class AchievementManager : SingleInstanceBehaviour<AchievementManager>
{
    // The identifiers are the service's and, for kept reports, the preference keys.
    public static string[] LeaderboardIds = GameNames.LeaderboardIds;
    public static string[] AchievementIds = GameNames.AchievementIds;

    // Made once, so that the sign-in event never holds two handlers.
    public static Action flushHandler;

    // Each guarded achievement reports once per run of the program.
    public bool reported0;
    public bool reported1;
    public bool reported5;
    public bool reported7;
    public bool reported8;

    public const float Complete = 100.0f;
    // The platform screen's time scope: all time.
    public const int AllTimeScope = 2;
    public const int TopUpgradeLevel = 4;

    // The service's answers need their receiver: made once, it survives
    // level loads (a manager made after a load finds the one there is).
    public override void Init()
    {
        if (GameObject.Find(GameNames.ServiceReceiver) != null)
            return;
        GameObject receiver = new GameObject(GameNames.ServiceReceiver);
        receiver.AddComponent(typeof(GameCenterManager));
        DontDestroyOnLoad(receiver);
    }

    void Start()
    {
        if (flushHandler == null)
            flushHandler = FlushKeptReports;
        // Removed first: one handler on the event, whatever the managers started.
        GameCenterManager.playerDidAuthenticateEvent -= flushHandler;
        GameCenterManager.playerDidAuthenticateEvent += flushHandler;
    }

    public void ReportScoreBoard0(int score)
    {
        ReportScore(score, LeaderboardIds[0]);
    }

    public void ReportScoreBoard1(int score)
    {
        ReportScore(score, LeaderboardIds[1]);
    }

    public void ReportScore(int score, string boardId)
    {
        if (IsSignedIn())
            GameCenterBinding.reportScore(score, boardId);
        else
            KeepScore(boardId, score);
    }

    public void UnlockAchievement(string id)
    {
        ReportAchievement(id, Complete);
    }

    public void ReportAchievement(string id, float percent)
    {
        if (IsSignedIn())
            GameCenterBinding.reportAchievement(id, percent);
        else
            KeepAchievement(id, percent);
    }

    public void KeepScore(string key, int score)
    {
        if (PlayerPrefs.HasKey(key))
            score = Math.Max(SavedValues.ReadInt(key, score), score);
        PlayerPrefs.SetInt(key, score);
    }

    public void KeepAchievement(string key, float percent)
    {
        if (PlayerPrefs.HasKey(key))
            percent = Math.Max(SavedValues.ReadFloat(key, percent), percent);
        PlayerPrefs.SetFloat(key, percent);
    }

    public bool IsSignedIn()
    {
        return GameCenterBinding.isGameCenterAvailable() && GameCenterBinding.isPlayerAuthenticated();
    }

    public void SignInIfNeeded()
    {
        if (GameCenterBinding.isGameCenterAvailable() && !GameCenterBinding.isPlayerAuthenticated())
            GameCenterBinding.authenticateLocalPlayer();
    }

    public void ShowLeaderboards()
    {
        if (IsSignedIn())
            GameCenterBinding.showLeaderboardWithTimeScope(AllTimeScope);
        else
            SignInIfNeeded();
    }

    public void ShowAchievements()
    {
        if (IsSignedIn())
            GameCenterBinding.showAchievements();
        else
            SignInIfNeeded();
    }

    // Runs from the sign-in event only. Each kept report leaves the store
    // before it is sent: one the service then refuses is not kept again.
    public static void FlushKeptReports()
    {
        foreach (string id in LeaderboardIds)
        {
            if (!PlayerPrefs.HasKey(id))
                continue;
            int score = SavedValues.ReadInt(id, 0);
            PlayerPrefs.DeleteKey(id);
            GameCenterBinding.reportScore(score, id);
        }
        foreach (string id in AchievementIds)
        {
            if (!PlayerPrefs.HasKey(id))
                continue;
            float percent = SavedValues.ReadFloat(id, 0.0f);
            PlayerPrefs.DeleteKey(id);
            GameCenterBinding.reportAchievement(id, percent);
        }
    }

    public void UnlockAchievement0()
    {
        UnlockOnce(ref reported0, 0);
    }

    public void UnlockAchievement1()
    {
        UnlockOnce(ref reported1, 1);
    }

    public void UnlockAchievement5()
    {
        UnlockOnce(ref reported5, 5);
    }

    public void UnlockAchievement7()
    {
        UnlockOnce(ref reported7, 7);
    }

    public void UnlockAchievement8()
    {
        UnlockOnce(ref reported8, 8);
    }

    void UnlockOnce(ref bool reported, int achievement)
    {
        if (reported)
            return;
        UnlockAchievement(AchievementIds[achievement]);
        reported = true;
    }

    // The checks report on every call that finds them true: the service and
    // the kept maximum make a repeat harmless.
    public void CheckAllItemsA()
    {
        if (AllOwned(GameTables.ItemsA))
            UnlockAchievement(AchievementIds[2]);
    }

    public void CheckAllItemsB()
    {
        if (AllOwned(GameTables.ItemsB))
            UnlockAchievement(AchievementIds[3]);
    }

    public void CheckAllUpgradesMaxed()
    {
        if (AllUpgradesMaxed())
            UnlockAchievement(AchievementIds[4]);
    }

    public void CheckCollectionComplete()
    {
        if (AllOwned(GameTables.ItemsA) && AllOwned(GameTables.ItemsB) && AllUpgradesMaxed())
            UnlockAchievement(AchievementIds[6]);
    }

    static bool AllOwned(CatalogItemRecord[] items)
    {
        foreach (CatalogItemRecord item in items)
        {
            if (!item.IsOwned())
                return false;
        }
        return true;
    }

    static bool AllUpgradesMaxed()
    {
        HashSet<int> groups = new HashSet<int>();
        foreach (UpgradeLevelRecord upgrade in GameTables.Upgrades)
            groups.Add(upgrade.group);
        foreach (int group in groups)
        {
            if (ShopCatalog.Instance.CurrentLevel(group) != TopUpgradeLevel)
                return false;
        }
        return true;
    }
}
