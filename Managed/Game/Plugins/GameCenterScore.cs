using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;

// One leaderboard entry. The value keeps the service's 64-bit scores (exact
// to 2^53, as JSON numbers are doubles).
public class GameCenterScore
{
    public string category;
    public string formattedValue;
    public long value;
    public string playerId;
    public int rank;
    public bool isFriend;
    public string alias;
    public DateTime date;

    public GameCenterScore(Hashtable member)
    {
        category = GameCenterFields.Text(member, "category");
        formattedValue = GameCenterFields.Text(member, "formattedValue");
        value = GameCenterFields.WholeNumber(member, "value");
        playerId = GameCenterFields.Text(member, "playerId");
        rank = GameCenterFields.Int32(member, "rank");
        isFriend = GameCenterFields.Truth(member, "isFriend");
        alias = GameCenterFields.Text(member, "alias");
        date = GameCenterFields.Date(member, "date");
    }

    public static List<GameCenterScore> listFromJson(string json)
    {
        return GameCenterFields.ListOf(json, member => new GameCenterScore(member));
    }

    public override string ToString()
    {
        return string.Format(CultureInfo.InvariantCulture,
                             "<Score> category: {0}, formattedValue: {1}, date: {2}, rank: {3}, alias: {4}",
                             category, formattedValue, date, rank, alias);
    }
}
