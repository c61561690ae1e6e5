using KestromEngine;

// Logs every matchmaking event while enabled, one line each.
public class GameCenterMultiplayerEventListener : MonoBehaviour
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
        GameCenterMultiplayerManager.matchmakerWasCancelledEvent += matchmakerWasCancelledHandler;
        GameCenterMultiplayerManager.matchmakerFoundMatchWithExpectedPlayerCountEvent += matchmakerFoundMatchHandler;
        GameCenterMultiplayerManager.playerDidConnectToMatchEvent += playerDidConnectToMatchHandler;
        GameCenterMultiplayerManager.playerDidDisconnectFromMatchEvent += playerDidDisconnectFromMatchHandler;
        GameCenterMultiplayerManager.playerIsSpeakingEvent += playerIsSpeakingHandler;
        GameCenterMultiplayerManager.playerIsSilentEvent += playerIsSilentHandler;
        GameCenterMultiplayerManager.findMatchProgramaticallyFailedEvent += findMatchProgramaticallyFailedHandler;
        GameCenterMultiplayerManager.findMatchProgramaticallyFinishedWithExpectedPlayerCountEvent += findMatchProgramaticallyFinishedHandler;
        GameCenterMultiplayerManager.addPlayersToCurrentMatchFailedEvent += addPlayersToCurrentMatchFailedHandler;
        GameCenterMultiplayerManager.findAllActivityFailedEvent += findAllActivityFailedHandler;
        GameCenterMultiplayerManager.findAllActivityFinishedEvent += findAllActivityFinishedHandler;
        GameCenterMultiplayerManager.findAllActivityForPlayerGroupFailedEvent += findAllActivityForPlayerGroupFailedHandler;
        GameCenterMultiplayerManager.findAllActivityForPlayerGroupFinishedEvent += findAllActivityForPlayerGroupFinishedHandler;
        GameCenterMultiplayerManager.retrieveMatchesBestScoresDidFailEvent += retrieveMatchesBestScoresDidFailHandler;
    }

    public void Unsubscribe()
    {
        GameCenterMultiplayerManager.matchmakerWasCancelledEvent -= matchmakerWasCancelledHandler;
        GameCenterMultiplayerManager.matchmakerFoundMatchWithExpectedPlayerCountEvent -= matchmakerFoundMatchHandler;
        GameCenterMultiplayerManager.playerDidConnectToMatchEvent -= playerDidConnectToMatchHandler;
        GameCenterMultiplayerManager.playerDidDisconnectFromMatchEvent -= playerDidDisconnectFromMatchHandler;
        GameCenterMultiplayerManager.playerIsSpeakingEvent -= playerIsSpeakingHandler;
        GameCenterMultiplayerManager.playerIsSilentEvent -= playerIsSilentHandler;
        GameCenterMultiplayerManager.findMatchProgramaticallyFailedEvent -= findMatchProgramaticallyFailedHandler;
        GameCenterMultiplayerManager.findMatchProgramaticallyFinishedWithExpectedPlayerCountEvent -= findMatchProgramaticallyFinishedHandler;
        GameCenterMultiplayerManager.addPlayersToCurrentMatchFailedEvent -= addPlayersToCurrentMatchFailedHandler;
        GameCenterMultiplayerManager.findAllActivityFailedEvent -= findAllActivityFailedHandler;
        GameCenterMultiplayerManager.findAllActivityFinishedEvent -= findAllActivityFinishedHandler;
        GameCenterMultiplayerManager.findAllActivityForPlayerGroupFailedEvent -= findAllActivityForPlayerGroupFailedHandler;
        GameCenterMultiplayerManager.findAllActivityForPlayerGroupFinishedEvent -= findAllActivityForPlayerGroupFinishedHandler;
        GameCenterMultiplayerManager.retrieveMatchesBestScoresDidFailEvent -= retrieveMatchesBestScoresDidFailHandler;
    }

    void matchmakerWasCancelledHandler() { Debug.Log("matchmakerWasCancelled"); }
    void matchmakerFoundMatchHandler(int count) { Debug.Log("matchmakerFoundMatchWithExpectedPlayerCount: " + count); }
    void playerDidConnectToMatchHandler(string playerId) { Debug.Log("playerDidConnectToMatch: " + playerId); }
    void playerDidDisconnectFromMatchHandler(string playerId) { Debug.Log("playerDidDisconnectFromMatch: " + playerId); }
    void playerIsSpeakingHandler(string playerId) { Debug.Log("playerIsSpeaking: " + playerId); }
    void playerIsSilentHandler(string playerId) { Debug.Log("playerIsSilent: " + playerId); }
    void findMatchProgramaticallyFailedHandler(string error) { Debug.Log("findMatchProgramaticallyFailed: " + error); }

    void findMatchProgramaticallyFinishedHandler(int count)
    {
        Debug.Log("findMatchProgramaticallyFinishedWithExpectedPlayerCount: " + count);
    }

    void addPlayersToCurrentMatchFailedHandler(string error) { Debug.Log("addPlayersToCurrentMatchFailed: " + error); }
    void findAllActivityFailedHandler(string error) { Debug.Log("findAllActivityFailed: " + error); }
    void findAllActivityFinishedHandler(int count) { Debug.Log("findAllActivityFinished: " + count); }
    void findAllActivityForPlayerGroupFailedHandler(string error) { Debug.Log("findAllActivityForPlayerGroupFailed: " + error); }
    void findAllActivityForPlayerGroupFinishedHandler(int count) { Debug.Log("findAllActivityForPlayerGroupFinished: " + count); }
    void retrieveMatchesBestScoresDidFailHandler(string error) { Debug.Log("retrieveMatchesBestScoresDidFail: " + error); }
}
