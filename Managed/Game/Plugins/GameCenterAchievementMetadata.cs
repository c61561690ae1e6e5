using System.Collections;
using System.Collections.Generic;
using System.Globalization;

// The description of one achievement.
public class GameCenterAchievementMetadata
{
    public string identifier;
    public string achievedDescription;
    public string unachievedDescription;
    public bool hidden;
    public int maximumPoints;
    public string title;

    public GameCenterAchievementMetadata(Hashtable member)
    {
        identifier = GameCenterFields.Text(member, "identifier");
        achievedDescription = GameCenterFields.Text(member, "achievedDescription");
        unachievedDescription = GameCenterFields.Text(member, "unachievedDescription");
        hidden = GameCenterFields.Truth(member, "hidden");
        maximumPoints = GameCenterFields.Int32(member, "maximumPoints");
        title = GameCenterFields.Text(member, "title");
    }

    public static List<GameCenterAchievementMetadata> listFromJson(string json)
    {
        return GameCenterFields.ListOf(json, member => new GameCenterAchievementMetadata(member));
    }

    public override string ToString()
    {
        return string.Format(CultureInfo.InvariantCulture,
                             "<AchievementMetadata> identifier: {0}, hidden: {1}, maxPoints: {2}, title: {3}",
                             identifier, hidden, maximumPoints, title);
    }
}
