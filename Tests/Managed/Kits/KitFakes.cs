using System.Collections.Generic;
using NUnit.Framework;

namespace KestromUIKit.Tests
{
    // Installs fakes in the kits' engine table for the duration of a test:
    // messages are recorded, the clock and the random numbers are the test's,
    // play mode is on. Plain code that reached the engine itself would fail
    // outside the host.
    public abstract class KitFakes
    {
        protected readonly List<string> errors = new List<string>();
        protected readonly List<string> warnings = new List<string>();
        protected float realTime;
        protected bool playing = true;
        protected float randomDraw;

        [SetUp]
        public void InstallFakes()
        {
            errors.Clear();
            warnings.Clear();
            KitServices.LogError = message => errors.Add(message.ToString());
            KitServices.LogWarning = message => warnings.Add(message.ToString());
            KitServices.RealTime = () => realTime;
            KitServices.IsPlaying = () => playing;
            KitServices.RandomRange = (min, max) => min + (max - min) * randomDraw;
        }

        [TearDown]
        public void ExpectNoMessages()
        {
            KitServices.UseEngine();
            Assert.IsEmpty(errors, "errors logged");
            Assert.IsEmpty(warnings, "warnings logged");
        }
    }
}
