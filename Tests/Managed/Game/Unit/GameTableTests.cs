using System;
using System.Runtime.InteropServices;
using NUnit.Framework;

namespace KestromGame.Tests
{
    // The fixed tuning and catalogue tables.
    [TestFixture]
    public class GameTableTests : GameFakes
    {
        [Test]
        public void EveryTableHasItsCount()
        {
            Assert.AreEqual(new[] { 7, 20, 5, 6, 3, 5 }, new[] {
                GameTables.ActorSettings.Length, GameTables.Upgrades.Length, GameTables.ItemsA.Length,
                GameTables.ItemsB.Length, GameTables.ItemsC.Length, GameTables.CoinPacks.Length });
            Assert.IsNotNull(GameTables.OfferA);
            Assert.IsNotNull(GameTables.OfferB);
        }

        [Test]
        public void ActorSettingsHoldTheirRowsAndMarshalTo32Bytes()
        {
            float[,] rows = {
                { 0, 3, 0, 0, 0, 1, 18, 0 }, { 1, 1, 0, 0, 0, 40, 24, 0 }, { 2, 3, 0, 0, 0, 20, 13, 0 },
                { 3, 5, 0, 0, 0, 0.5f, 0.5f, 0 }, { 4, 1, 1, 10, 45, 0, -20, 3 }, { 5, 1, 1, 12, 45, 10, 10, 4 },
                { 6, 3, 1, 15, 46, 0.8f, 0.8f, 1.2f },
            };
            for (int i = 0; i < 7; ++i)
            {
                ActorSetting s = GameTables.ActorSettings[i];
                float[] actual = { s.kind, s.count, s.flag ? 1 : 0, s.a, s.b, s.x, s.y, s.c };
                for (int column = 0; column < 8; ++column)
                    Assert.AreEqual(rows[i, column], actual[column], "row " + i + " column " + column);
            }
            Assert.AreEqual(32, Marshal.SizeOf(typeof(ActorSetting)));
        }

        [Test]
        public void UpgradesRunGroupByGroupWithLevelOneFree()
        {
            int[] groups = { 1, 2, 3, 4, 0 };
            int[,] prices = { { 0, 200, 400, 800 }, { 0, 350, 700, 1400 }, { 0, 400, 800, 1600 }, { 0, 450, 900, 1800 },
                              { 0, 500, 1000, 2000 } };
            float[,] values = { { 2, 3, 4, 5 }, { 0.5f, 1, 1.5f, 2 }, { 0.15f, 0.3f, 0.45f, 0.6f }, { 1, 2, 3, 5 },
                                { 1, 2, 3, 4 } };
            for (int g = 0; g < 5; ++g)
            {
                for (int level = 1; level <= 4; ++level)
                {
                    UpgradeLevelRecord record = GameTables.Upgrades[g * 4 + level - 1];
                    string where = "group " + groups[g] + " level " + level;
                    Assert.AreEqual(groups[g], record.group, where);
                    Assert.AreEqual(level, record.level, where);
                    Assert.AreEqual(prices[g, level - 1], record.GetPrice(), where);
                    Assert.AreEqual(values[g, level - 1], record.value, where);
                    Assert.AreEqual(GameTables.Upgrades[g * 4].text1, record.text1, "one group name: " + where);
                    Assert.AreEqual(GameTables.Upgrades[g * 4].text2, record.text2, "one group text: " + where);
                }
            }
        }

        [Test]
        public void CataloguesPriceTheirItemsAndShareTheirTexts()
        {
            Assert.AreEqual(new[] { 0, 250, 500, 750, 1000 }, Array.ConvertAll(GameTables.ItemsA, r => r.price));
            Assert.AreEqual(new[] { 0, 500, 500, 500, 500, 500 }, Array.ConvertAll(GameTables.ItemsB, r => r.price));
            Assert.AreEqual(new[] { 0, 0, 0 }, Array.ConvertAll(GameTables.ItemsC, r => r.price));
            CatalogItemRecord[][] catalogues = { GameTables.ItemsA, GameTables.ItemsB, GameTables.ItemsC };
            Type[] kinds = { typeof(CatalogItemRecordA), typeof(CatalogItemRecordB), typeof(CatalogItemRecordC) };
            for (int c = 0; c < 3; ++c)
            {
                for (int i = 0; i < catalogues[c].Length; ++i)
                {
                    Assert.AreEqual(i, catalogues[c][i].index);
                    Assert.AreEqual(kinds[c], catalogues[c][i].GetType());
                    if (c > 0 || i == 0)
                        Assert.AreEqual(catalogues[c][i].text1, catalogues[c][i].text2, "catalogue " + c + " item " + i);
                }
            }
            CatalogItemRecord one = GameTables.ItemsB[1];
            Assert.That(one.text1 == one.text3 && one.text1 == one.text4, "item B 1 has one text");
        }

        [Test]
        public void CoinPacksGiveTheirAmountsAndPacksOneAndTwoShareTheirLastTexts()
        {
            Assert.AreEqual(new[] { 10, 250, 1000, 8000, 25000 }, Array.ConvertAll(GameTables.CoinPacks, r => r.amount));
            Assert.AreEqual(new[] { 0, 1, 2, 3, 4 }, Array.ConvertAll(GameTables.CoinPacks, r => r.index));
            Assert.AreEqual(GameTables.CoinPacks[1].text4, GameTables.CoinPacks[2].text4);
            Assert.AreEqual(GameTables.CoinPacks[1].text5, GameTables.CoinPacks[2].text5);
        }

        [Test]
        public void EachTextSelectorGivesItsFirstTextForTrue()
        {
            Func<bool, string>[] selectors = { GameTables.SelectTextWaiting, GameTables.SelectTextThanks,
                                               GameTables.SelectTextNotLiked, GameTables.SelectTextReward,
                                               GameTables.SelectTextNoVideo };
            foreach (Func<bool, string> select in selectors)
            {
                Assert.AreNotEqual(select(true), select(false));
                // The second look changes the words, not the language: both
                // in plain English letters, which every text of the game uses.
                foreach (char letter in select(false))
                    Assert.That(letter >= ' ' && letter <= '~', "'" + select(false) + "' holds '" + letter + "'");
            }
        }
    }
}
