using System.Collections;
using System.Collections.Generic;
using System.Globalization;

// A player of the service.
public class GameCenterPlayer
{
    public string playerId;
    public string alias;
    public bool isFriend;

    public GameCenterPlayer(Hashtable member)
    {
        playerId = GameCenterFields.Text(member, "playerId");
        alias = GameCenterFields.Text(member, "alias");
        isFriend = GameCenterFields.Truth(member, "isFriend");
    }

    public static List<GameCenterPlayer> listFromJson(string json)
    {
        return GameCenterFields.ListOf(json, member => new GameCenterPlayer(member));
    }

    public override string ToString()
    {
        return string.Format(CultureInfo.InvariantCulture, "<Player> playerId: {0}, alias: {1}, isFriend: {2}",
                             playerId, alias, isFriend);
    }
}
