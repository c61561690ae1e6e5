using System.Collections.Generic;
using KestromEngine;

// Logs every game-service event while enabled: one line per event, and for
// list events a header line then one line per record, in order.
public class GameCenterEventListener : MonoBehaviour
{
    void OnEnable()
    {
        Subscribe();
    }

    void OnDisable()
    {
        Unsubscribe();
    }

    public void Subscribe()
    {
        GameCenterManager.loadPlayerDataDidFailEvent += loadPlayerDataDidFailHandler;
        GameCenterManager.loadPlayerDataDidLoadEvent += loadPlayerDataDidLoadHandler;
        GameCenterManager.playerDidAuthenticateEvent += playerDidAuthenticateHandler;
        GameCenterManager.playerAuthenticationFailedEvent += playerAuthenticationFailedHandler;
        GameCenterManager.playerDidLogOutEvent += playerDidLogOutHandler;
        GameCenterManager.loadCategoryTitlesDidFailEvent += loadCategoryTitlesDidFailHandler;
        GameCenterManager.categoriesDidLoadEvent += categoriesDidLoadHandler;
        GameCenterManager.reportScoreDidFailEvent += reportScoreDidFailHandler;
        GameCenterManager.reportScoreDidFinishEvent += reportScoreDidFinishHandler;
        GameCenterManager.retrieveScoresDidFailEvent += retrieveScoresDidFailHandler;
        GameCenterManager.retrieveScoresDidLoadEvent += retrieveScoresDidLoadHandler;
        GameCenterManager.retrieveScoresForPlayerIdDidFailEvent += retrieveScoresForPlayerIdDidFailHandler;
        GameCenterManager.retrieveScoresForPlayerIdDidLoadEvent += retrieveScoresForPlayerIdDidLoadHandler;
        GameCenterManager.reportAchievementDidFailEvent += reportAchievementDidFailHandler;
        GameCenterManager.reportAchievementDidFinishEvent += reportAchievementDidFinishHandler;
        GameCenterManager.loadAchievementsDidFailEvent += loadAchievementsDidFailHandler;
        GameCenterManager.achievementsDidLoadEvent += achievementsDidLoadHandler;
        GameCenterManager.resetAchievementsDidFailEvent += resetAchievementsDidFailHandler;
        GameCenterManager.resetAchievementsDidFinishEvent += resetAchievementsDidFinishHandler;
        GameCenterManager.retrieveAchievementsMetaDataDidFailEvent += retrieveAchievementsMetaDataDidFailHandler;
        GameCenterManager.achievementMetadataDidLoadEvent += achievementMetadataDidLoadHandler;
    }

    public void Unsubscribe()
    {
        GameCenterManager.loadPlayerDataDidFailEvent -= loadPlayerDataDidFailHandler;
        GameCenterManager.loadPlayerDataDidLoadEvent -= loadPlayerDataDidLoadHandler;
        GameCenterManager.playerDidAuthenticateEvent -= playerDidAuthenticateHandler;
        GameCenterManager.playerAuthenticationFailedEvent -= playerAuthenticationFailedHandler;
        GameCenterManager.playerDidLogOutEvent -= playerDidLogOutHandler;
        GameCenterManager.loadCategoryTitlesDidFailEvent -= loadCategoryTitlesDidFailHandler;
        GameCenterManager.categoriesDidLoadEvent -= categoriesDidLoadHandler;
        GameCenterManager.reportScoreDidFailEvent -= reportScoreDidFailHandler;
        GameCenterManager.reportScoreDidFinishEvent -= reportScoreDidFinishHandler;
        GameCenterManager.retrieveScoresDidFailEvent -= retrieveScoresDidFailHandler;
        GameCenterManager.retrieveScoresDidLoadEvent -= retrieveScoresDidLoadHandler;
        GameCenterManager.retrieveScoresForPlayerIdDidFailEvent -= retrieveScoresForPlayerIdDidFailHandler;
        GameCenterManager.retrieveScoresForPlayerIdDidLoadEvent -= retrieveScoresForPlayerIdDidLoadHandler;
        GameCenterManager.reportAchievementDidFailEvent -= reportAchievementDidFailHandler;
        GameCenterManager.reportAchievementDidFinishEvent -= reportAchievementDidFinishHandler;
        GameCenterManager.loadAchievementsDidFailEvent -= loadAchievementsDidFailHandler;
        GameCenterManager.achievementsDidLoadEvent -= achievementsDidLoadHandler;
        GameCenterManager.resetAchievementsDidFailEvent -= resetAchievementsDidFailHandler;
        GameCenterManager.resetAchievementsDidFinishEvent -= resetAchievementsDidFinishHandler;
        GameCenterManager.retrieveAchievementsMetaDataDidFailEvent -= retrieveAchievementsMetaDataDidFailHandler;
        GameCenterManager.achievementMetadataDidLoadEvent -= achievementMetadataDidLoadHandler;
    }

    static void LogRecords<T>(string eventName, List<T> records)
    {
        Debug.Log(eventName + ": " + records.Count + " records");
        foreach (T record in records)
            Debug.Log(record);
    }

    void loadPlayerDataDidFailHandler(string error)
    {
        Debug.Log("loadPlayerDataDidFail: " + error);
    }

    void loadPlayerDataDidLoadHandler(List<GameCenterPlayer> list)
    {
        LogRecords("loadPlayerDataDidLoad", list);
    }

    void playerDidAuthenticateHandler()
    {
        Debug.Log("playerDidAuthenticate");
    }

    void playerAuthenticationFailedHandler(string error)
    {
        Debug.Log("playerAuthenticationFailed: " + error);
    }

    void playerDidLogOutHandler()
    {
        Debug.Log("playerDidLogOut");
    }

    void loadCategoryTitlesDidFailHandler(string error)
    {
        Debug.Log("loadCategoryTitlesDidFail: " + error);
    }

    void categoriesDidLoadHandler(List<GameCenterLeaderboard> list)
    {
        LogRecords("categoriesDidLoad", list);
    }

    void reportScoreDidFailHandler(string error)
    {
        Debug.Log("reportScoreDidFail: " + error);
    }

    void reportScoreDidFinishHandler()
    {
        Debug.Log("reportScoreDidFinish");
    }

    void retrieveScoresDidFailHandler(string error)
    {
        Debug.Log("retrieveScoresDidFail: " + error);
    }

    void retrieveScoresDidLoadHandler(List<GameCenterScore> list)
    {
        LogRecords("retrieveScoresDidLoad", list);
    }

    void retrieveScoresForPlayerIdDidFailHandler(string error)
    {
        Debug.Log("retrieveScoresForPlayerIdDidFail: " + error);
    }

    void retrieveScoresForPlayerIdDidLoadHandler(List<GameCenterScore> list)
    {
        LogRecords("retrieveScoresForPlayerIdDidLoad", list);
    }

    void reportAchievementDidFailHandler(string error)
    {
        Debug.Log("reportAchievementDidFail: " + error);
    }

    void reportAchievementDidFinishHandler()
    {
        Debug.Log("reportAchievementDidFinish");
    }

    void loadAchievementsDidFailHandler(string error)
    {
        Debug.Log("loadAchievementsDidFail: " + error);
    }

    void achievementsDidLoadHandler(List<GameCenterAchievement> list)
    {
        LogRecords("achievementsDidLoad", list);
    }

    void resetAchievementsDidFailHandler(string error)
    {
        Debug.Log("resetAchievementsDidFail: " + error);
    }

    void resetAchievementsDidFinishHandler()
    {
        Debug.Log("resetAchievementsDidFinish");
    }

    void retrieveAchievementsMetaDataDidFailHandler(string error)
    {
        Debug.Log("retrieveAchievementsMetaDataDidFail: " + error);
    }

    void achievementMetadataDidLoadHandler(List<GameCenterAchievementMetadata> list)
    {
        LogRecords("achievementMetadataDidLoad", list);
    }
}
