using NUnit.Framework;

namespace KestromGame.Tests
{
    // The results' two rules: the coin bonus and the distance's tier.
    [TestFixture]
    public class ResultsRuleTests
    {
        [TestCase(1000, 50, 30, 7, 38, TestName = "figures of 31 earn them plus the hits")]
        [TestCase(1000, 40, 20, 7, 35, TestName = "figures of 28")]
        [TestCase(600, 20, 10, 3, 3, TestName = "figures of 16 earn the hits alone")]
        [TestCase(1300, 0, 0, 0, 26, TestName = "a distance of 1300 alone passes the floor")]
        [TestCase(1299, 0, 0, 0, 0, TestName = "1299 truncates to 25, not past the floor")]
        [TestCase(1250, 9, 4, 2, 2, TestName = "every figure's division truncates")]
        public void CoinBonus(int distance, int height, int speed, int hits, int earned)
        {
            Assert.AreEqual(earned, ResultsPanel.CoinBonus(distance, height, speed, hits));
        }

        [TestCase(25000.01f, 0)]
        [TestCase(25000.0f, 1)]
        [TestCase(10000.0f, 2)]
        [TestCase(5000.5f, 2)]
        [TestCase(2501.0f, 3)]
        [TestCase(1000.0f, 5)]
        [TestCase(500.5f, 5)]
        [TestCase(500.0f, 6)]
        [TestCase(-3.0f, 6)]
        [TestCase(float.NaN, 6)]
        [TestCase(float.PositiveInfinity, 0)]
        public void ATierIsTheFirstThresholdTheScoreExceeds(float score, int tier)
        {
            Assert.AreEqual(tier, TierBadge.Tier(score));
        }
    }
}
