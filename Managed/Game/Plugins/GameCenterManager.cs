using System;
using System.Collections.Generic;

// Receives the game service's answers, which the program sends as messages
// to the object named "GameCenterManager", and raises one static event per
// answer for game scripts: failures with the service's error text, list
// answers with their records (built even when nobody listens: a malformed
// answer raises there and the host logs it), the rest with no argument.
// Subscriptions belong to the class and outlive any manager object. Runs on
// the main thread, as the engine delivers the queued messages.
public class GameCenterManager : ServiceAnswerReceiver
{
    public static event Action<string> loadPlayerDataDidFailEvent;
    public static event Action<List<GameCenterPlayer>> loadPlayerDataDidLoadEvent;
    public static event Action playerDidAuthenticateEvent;
    public static event Action<string> playerAuthenticationFailedEvent;
    public static event Action playerDidLogOutEvent;
    public static event Action<string> loadCategoryTitlesDidFailEvent;
    public static event Action<List<GameCenterLeaderboard>> categoriesDidLoadEvent;
    public static event Action<string> reportScoreDidFailEvent;
    public static event Action reportScoreDidFinishEvent;
    public static event Action<string> retrieveScoresDidFailEvent;
    public static event Action<List<GameCenterScore>> retrieveScoresDidLoadEvent;
    public static event Action<string> retrieveScoresForPlayerIdDidFailEvent;
    public static event Action<List<GameCenterScore>> retrieveScoresForPlayerIdDidLoadEvent;
    public static event Action<string> reportAchievementDidFailEvent;
    public static event Action reportAchievementDidFinishEvent;
    public static event Action<string> loadAchievementsDidFailEvent;
    public static event Action<List<GameCenterAchievement>> achievementsDidLoadEvent;
    public static event Action<string> resetAchievementsDidFailEvent;
    public static event Action resetAchievementsDidFinishEvent;
    public static event Action<string> retrieveAchievementsMetaDataDidFailEvent;
    public static event Action<List<GameCenterAchievementMetadata>> achievementMetadataDidLoadEvent;

    public void loadPlayerDataDidFail(string error)
    {
        Raise(loadPlayerDataDidFailEvent, error);
    }

    public void loadPlayerDataDidLoad(string json)
    {
        Raise(loadPlayerDataDidLoadEvent, GameCenterPlayer.listFromJson(json));
    }

    public void playerDidAuthenticate(string ignored)
    {
        Raise(playerDidAuthenticateEvent);
    }

    public void playerAuthenticationFailed(string error)
    {
        Raise(playerAuthenticationFailedEvent, error);
    }

    public void playerDidLogOut(string ignored)
    {
        Raise(playerDidLogOutEvent);
    }

    public void loadCategoryTitlesDidFail(string error)
    {
        Raise(loadCategoryTitlesDidFailEvent, error);
    }

    public void categoriesDidLoad(string json)
    {
        Raise(categoriesDidLoadEvent, GameCenterLeaderboard.listFromJson(json));
    }

    public void reportScoreDidFail(string error)
    {
        Raise(reportScoreDidFailEvent, error);
    }

    public void reportScoreDidFinish(string ignored)
    {
        Raise(reportScoreDidFinishEvent);
    }

    public void retrieveScoresDidFail(string error)
    {
        Raise(retrieveScoresDidFailEvent, error);
    }

    public void retrieveScoresDidLoad(string json)
    {
        Raise(retrieveScoresDidLoadEvent, GameCenterScore.listFromJson(json));
    }

    public void retrieveScoresForPlayerIdDidFail(string error)
    {
        Raise(retrieveScoresForPlayerIdDidFailEvent, error);
    }

    public void retrieveScoresForPlayerIdDidLoad(string json)
    {
        Raise(retrieveScoresForPlayerIdDidLoadEvent, GameCenterScore.listFromJson(json));
    }

    public void reportAchievementDidFail(string error)
    {
        Raise(reportAchievementDidFailEvent, error);
    }

    public void reportAchievementDidFinish(string ignored)
    {
        Raise(reportAchievementDidFinishEvent);
    }

    public void loadAchievementsDidFail(string error)
    {
        Raise(loadAchievementsDidFailEvent, error);
    }

    public void achievementsDidLoad(string json)
    {
        Raise(achievementsDidLoadEvent, GameCenterAchievement.listFromJson(json));
    }

    public void resetAchievementsDidFail(string error)
    {
        Raise(resetAchievementsDidFailEvent, error);
    }

    public void resetAchievementsDidFinish(string ignored)
    {
        Raise(resetAchievementsDidFinishEvent);
    }

    public void retrieveAchievementsMetaDataDidFail(string error)
    {
        Raise(retrieveAchievementsMetaDataDidFailEvent, error);
    }

    public void achievementMetadataDidLoad(string json)
    {
        Raise(achievementMetadataDidLoadEvent, GameCenterAchievementMetadata.listFromJson(json));
    }
}
