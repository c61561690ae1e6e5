using System;
using NUnit.Framework;

namespace KestromGame.Tests
{
    // The date a scripted play pins for the game (the player passes it in
    // the environment; the game's clock reads it once).
    [TestFixture]
    public class GameEnvironmentTests : GameFakes
    {
        [Test]
        public void APinnedDateStandsStill()
        {
            Func<DateTime> clock = GameEnvironment.DateClock("2026-03-01T23:59:30");
            DateTime first = clock();
            Assert.AreEqual(new DateTime(2026, 3, 1, 23, 59, 30), first);
            Assert.AreEqual(DateTimeKind.Local, first.Kind);
            Assert.AreEqual(first, clock());
        }

        [Test]
        public void WithoutAPinnedDateTheWallClockRuns()
        {
            foreach (string pinned in new[] { null, "" })
            {
                DateTime before = DateTime.Now;
                DateTime read = GameEnvironment.DateClock(pinned)();
                Assert.That(read >= before && read <= DateTime.Now, "the wall clock for '" + pinned + "'");
            }
        }

        [Test]
        public void AMalformedPinnedDateIsReportedAndTheWallClockStandsIn()
        {
            DateTime before = DateTime.Now;
            Assert.That(GameEnvironment.DateClock("2026-02-30T00:00:00")() >= before);
            Assert.That(TakeErrors(), Has.Length.EqualTo(1).And.Some.Contains("2026-02-30T00:00:00"));
        }
    }
}
