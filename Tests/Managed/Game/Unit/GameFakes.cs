using System;
using System.Collections.Generic;
using NUnit.Framework;

namespace KestromGame.Tests
{
    // Installs fakes in the game's environment for the duration of a test:
    // lines are recorded by kind, the clocks, the random integers and the date
    // are the test's. A test that expects errors takes them; any left over fail it.
    public abstract class GameFakes
    {
        protected readonly List<string> logs = new List<string>();
        protected readonly List<string> errors = new List<string>();
        protected float gameTime;
        protected float realTime;
        // Drawn in order by RandomInt; each must lie in the asked range.
        protected readonly Queue<int> randomInts = new Queue<int>();

        [SetUp]
        public void InstallFakes()
        {
            logs.Clear();
            errors.Clear();
            randomInts.Clear();
            GameEnvironment.Log = message => logs.Add(message.ToString());
            GameEnvironment.LogWarning = message => errors.Add("warning: " + message);
            GameEnvironment.LogError = message => errors.Add(message.ToString());
            GameEnvironment.GameTime = () => gameTime;
            GameEnvironment.RealTime = () => realTime;
            GameEnvironment.RandomInt = DrawInt;
            GameEnvironment.RandomFloat = (min, max) => { throw new InvalidOperationException("no float draw expected"); };
            GameEnvironment.Now = () => new DateTime(2026, 3, 1, 12, 0, 0, DateTimeKind.Local);
            GameEnvironment.FrameCount = () => 0;
        }

        [TearDown]
        public void ExpectNoErrors()
        {
            GameEnvironment.UseEngine();
            Assert.IsEmpty(errors, "errors logged");
        }

        // The errors so far, cleared.
        protected string[] TakeErrors()
        {
            string[] taken = errors.ToArray();
            errors.Clear();
            return taken;
        }

        int DrawInt(int min, int max)
        {
            Assert.IsNotEmpty(randomInts, "an unexpected random draw");
            int drawn = randomInts.Dequeue();
            Assert.That(drawn >= min && drawn < max, "draw " + drawn + " outside " + min + ".." + (max - 1));
            return drawn;
        }
    }
}
