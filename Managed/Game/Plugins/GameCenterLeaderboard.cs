using System.Collections;
using System.Collections.Generic;

// One leaderboard category.
public class GameCenterLeaderboard
{
    public string categoryId;
    public string title;

    public GameCenterLeaderboard(string categoryId, string title)
    {
        this.categoryId = categoryId;
        this.title = title;
    }

    // The answer is one object from titles to category identifiers; the
    // list follows the table's order, not the service's.
    public static List<GameCenterLeaderboard> listFromJson(string json)
    {
        List<GameCenterLeaderboard> leaderboards = new List<GameCenterLeaderboard>();
        Hashtable categories = (Hashtable)JsonCodec.Decode(json);
        foreach (DictionaryEntry entry in categories)
            leaderboards.Add(new GameCenterLeaderboard(entry.Value as string, (string)entry.Key));
        return leaderboards;
    }

    public override string ToString()
    {
        return string.Format("<Leaderboard> categoryId: {0}, title: {1}", categoryId, title);
    }
}
