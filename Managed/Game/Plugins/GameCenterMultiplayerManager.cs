using System;
using System.Globalization;

// Receives the matchmaking answers, which the program sends as messages to
// the object named "GameCenterMultiplayerManager", and raises one static
// event per answer: counts as integers (a text that is no decimal 32-bit
// integer raises there, the host logs it and the event stays quiet), player
// identifiers and error texts unchanged, the cancel with no argument.
// Subscriptions belong to the class and outlive any manager object. Peer
// messages do not pass here: they go to the object their sender named.
public class GameCenterMultiplayerManager : ServiceAnswerReceiver
{
    public static event Action matchmakerWasCancelledEvent;
    public static event Action<int> matchmakerFoundMatchWithExpectedPlayerCountEvent;
    public static event Action<string> playerDidConnectToMatchEvent;
    public static event Action<string> playerDidDisconnectFromMatchEvent;
    public static event Action<string> playerIsSpeakingEvent;
    public static event Action<string> playerIsSilentEvent;
    public static event Action<string> findMatchProgramaticallyFailedEvent;
    public static event Action<int> findMatchProgramaticallyFinishedWithExpectedPlayerCountEvent;
    public static event Action<string> addPlayersToCurrentMatchFailedEvent;
    public static event Action<string> findAllActivityFailedEvent;
    public static event Action<int> findAllActivityFinishedEvent;
    public static event Action<string> findAllActivityForPlayerGroupFailedEvent;
    public static event Action<int> findAllActivityForPlayerGroupFinishedEvent;
    public static event Action<string> retrieveMatchesBestScoresDidFailEvent;

    static int Count(string text)
    {
        return int.Parse(text, NumberStyles.Integer, CultureInfo.InvariantCulture);
    }

    public void matchmakerWasCancelled(string ignored) { Raise(matchmakerWasCancelledEvent); }

    public void matchmakerFoundMatchWithExpectedPlayerCount(string count)
    {
        Raise(matchmakerFoundMatchWithExpectedPlayerCountEvent, Count(count));
    }

    public void playerDidConnectToMatch(string playerId) { Raise(playerDidConnectToMatchEvent, playerId); }
    public void playerDidDisconnectFromMatch(string playerId) { Raise(playerDidDisconnectFromMatchEvent, playerId); }
    public void playerIsSpeaking(string playerId) { Raise(playerIsSpeakingEvent, playerId); }
    public void playerIsSilent(string playerId) { Raise(playerIsSilentEvent, playerId); }
    public void findMatchProgramaticallyFailed(string error) { Raise(findMatchProgramaticallyFailedEvent, error); }

    public void findMatchProgramaticallyFinishedWithExpectedPlayerCount(string count)
    {
        Raise(findMatchProgramaticallyFinishedWithExpectedPlayerCountEvent, Count(count));
    }

    public void addPlayersToCurrentMatchFailed(string error) { Raise(addPlayersToCurrentMatchFailedEvent, error); }
    public void findAllActivityFailed(string error) { Raise(findAllActivityFailedEvent, error); }
    public void findAllActivityFinished(string count) { Raise(findAllActivityFinishedEvent, Count(count)); }

    public void findAllActivityForPlayerGroupFailed(string error)
    {
        Raise(findAllActivityForPlayerGroupFailedEvent, error);
    }

    public void findAllActivityForPlayerGroupFinished(string count)
    {
        Raise(findAllActivityForPlayerGroupFinishedEvent, Count(count));
    }

    public void retrieveMatchesBestScoresDidFail(string error) { Raise(retrieveMatchesBestScoresDidFailEvent, error); }
}
