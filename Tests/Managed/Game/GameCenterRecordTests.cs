using System;
using System.Collections.Generic;
using NUnit.Framework;

namespace GameScripts.Tests
{
    [TestFixture]
    public class GameCenterRecordTests
    {
        const string Score =
            "{\"category\":\"high\",\"formattedValue\":\"1,099,511,627,776 points\",\"value\":1099511627776," +
            "\"playerId\":\"G:1\",\"rank\":1,\"isFriend\":true,\"alias\":\"Z\\u00f6e\",\"date\":1.5}";

        [Test]
        public void RecordsReadEveryMember()
        {
            GameCenterScore score = GameCenterScore.listFromJson("[" + Score + "]")[0];
            Assert.AreEqual("high", score.category);
            Assert.AreEqual(1L << 40, score.value);
            Assert.AreEqual(1, score.rank);
            Assert.IsTrue(score.isFriend);
            Assert.AreEqual("Z\u00f6e", score.alias);
            Assert.AreEqual(new DateTime(1970, 1, 1, 0, 0, 1, 500, DateTimeKind.Utc), score.date);

            GameCenterAchievement achievement = GameCenterAchievement.listFromJson(
                "[{\"identifier\":\"a\",\"hidden\":false,\"completed\":false,\"percentComplete\":100,\"lastReportedDate\":0}]")[0];
            Assert.AreEqual(100.0f, achievement.percentComplete);
            Assert.IsFalse(achievement.completed);
            Assert.AreEqual(new DateTime(1970, 1, 1, 0, 0, 0, DateTimeKind.Utc), achievement.lastReportedDate);

            GameCenterAchievementMetadata metadata = GameCenterAchievementMetadata.listFromJson(
                "[{\"identifier\":\"a\",\"achievedDescription\":\"Done\",\"unachievedDescription\":null," +
                "\"hidden\":true,\"maximumPoints\":10,\"title\":7}]")[0];
            Assert.AreEqual("Done", metadata.achievedDescription);
            Assert.IsNull(metadata.unachievedDescription);
            Assert.AreEqual(10, metadata.maximumPoints);
            Assert.IsNull(metadata.title, "a text of another kind is no text");

            List<GameCenterPlayer> players = GameCenterPlayer.listFromJson(
                "[{\"playerId\":\"G:1\",\"isFriend\":true},{\"playerId\":\"G:2\",\"alias\":\"B\",\"isFriend\":false}]");
            Assert.AreEqual(2, players.Count);
            Assert.IsNull(players[0].alias);
            Assert.AreEqual("B", players[1].alias);
        }

        [Test]
        public void EmptyAnswersGiveEmptyListsAndCategoriesFollowTheTable()
        {
            Assert.AreEqual(0, GameCenterScore.listFromJson("[]").Count);
            Assert.AreEqual(0, GameCenterLeaderboard.listFromJson("{}").Count);
            List<GameCenterLeaderboard> boards = GameCenterLeaderboard.listFromJson("{\"High Scores\":\"high\",\"Odd\":5}");
            Assert.AreEqual(2, boards.Count);
            GameCenterLeaderboard high = boards[0].title == "High Scores" ? boards[0] : boards[1];
            GameCenterLeaderboard odd = boards[0].title == "Odd" ? boards[0] : boards[1];
            Assert.AreEqual("high", high.categoryId);
            Assert.IsNull(odd.categoryId);
        }

        static string WithMember(string member, string value)
        {
            return "[" + Score.Replace("\"" + member + "\":", "\"" + member + "\":" + value + ",\"was\":") + "]";
        }

        // answer, exception type
        static readonly object[][] s_Failures =
        {
            new object[] { "not json", typeof(NullReferenceException) },
            new object[] { "null", typeof(NullReferenceException) },
            new object[] { "{}", typeof(InvalidCastException) },
            new object[] { "[1]", typeof(InvalidCastException) },
            new object[] { "[null]", typeof(NullReferenceException) },
            new object[] { "[" + Score + ",{\"x\":]", typeof(NullReferenceException) },
            new object[] { "[" + Score.Replace("\"isFriend\":true,", "") + "]", typeof(NullReferenceException) },
            new object[] { WithMember("isFriend", "null"), typeof(NullReferenceException) },
            new object[] { WithMember("isFriend", "1"), typeof(InvalidCastException) },
            new object[] { "[" + Score.Replace("\"rank\":1,", "") + "]", typeof(NullReferenceException) },
            new object[] { WithMember("rank", "\"1\""), typeof(InvalidCastException) },
            new object[] { WithMember("rank", "1.5"), typeof(FormatException) },
            new object[] { WithMember("rank", "2147483648"), typeof(OverflowException) },
            new object[] { WithMember("value", "1e19"), typeof(OverflowException) },
            new object[] { WithMember("date", "true"), typeof(InvalidCastException) },
        };

        [Test]
        public void MalformedAnswersRaiseByKind()
        {
            foreach (object[] c in s_Failures)
            {
                string answer = (string)c[0];
                Exception thrown = null;
                try
                {
                    GameCenterScore.listFromJson(answer);
                }
                catch (Exception exception)
                {
                    thrown = exception;
                }
                Assert.IsNotNull(thrown, answer);
                Assert.AreEqual((Type)c[1], thrown.GetType(), answer);
            }
        }

        [Test]
        public void TextFormsShowTheirValuesInOrder()
        {
            GameCenterScore score = GameCenterScore.listFromJson("[" + Score + "]")[0];
            Assert.AreEqual("<Score> category: high, formattedValue: 1,099,511,627,776 points, date: 01/01/1970 00:00:01, rank: 1, alias: Z\u00f6e",
                            score.ToString());
            GameCenterAchievement achievement = GameCenterAchievement.listFromJson(
                "[{\"identifier\":\"a\",\"hidden\":false,\"completed\":true,\"percentComplete\":12.5,\"lastReportedDate\":0}]")[0];
            Assert.AreEqual("<Achievement> identifier: a, hidden: False, completed: True, percentComplete: 12.5, lastReported: 01/01/1970 00:00:00",
                            achievement.ToString());
            Assert.AreEqual("<Leaderboard> categoryId: high, title: High", new GameCenterLeaderboard("high", "High").ToString());
        }
    }
}
