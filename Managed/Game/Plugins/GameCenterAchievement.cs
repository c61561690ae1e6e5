using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;

// The local player's progress on one achievement.
public class GameCenterAchievement
{
    public string identifier;
    public bool hidden;
    public bool completed;
    public float percentComplete;
    public DateTime lastReportedDate;

    public GameCenterAchievement(Hashtable member)
    {
        identifier = GameCenterFields.Text(member, "identifier");
        hidden = GameCenterFields.Truth(member, "hidden");
        completed = GameCenterFields.Truth(member, "completed");
        percentComplete = GameCenterFields.Single(member, "percentComplete");
        lastReportedDate = GameCenterFields.Date(member, "lastReportedDate");
    }

    public static List<GameCenterAchievement> listFromJson(string json)
    {
        return GameCenterFields.ListOf(json, member => new GameCenterAchievement(member));
    }

    public override string ToString()
    {
        return string.Format(CultureInfo.InvariantCulture,
                             "<Achievement> identifier: {0}, hidden: {1}, completed: {2}, percentComplete: {3}, lastReported: {4}",
                             identifier, hidden, completed, percentComplete, lastReportedDate);
    }
}
