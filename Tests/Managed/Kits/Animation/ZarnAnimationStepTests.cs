using System.Collections.Generic;
using System.Globalization;
using KestromEngine;
using NUnit.Framework;

namespace KestromUIKit.Tests
{
    // The base timing on a kind of the test's own that records its calls:
    // delays, start callbacks, ends, ping-pong and restarting loops.
    [TestFixture]
    public class ZarnAnimationStepTests : KitFakes
    {
        sealed class RecordingAnimation : ZarnAnimation
        {
            public readonly List<string> calls = new List<string>();

            public RecordingAnimation(float delay, float duration, bool pingPong)
            {
                this.delay = delay;
                signedDuration = duration;
                this.pingPong = pingPong;
                interpolator = Linear;
                startDelegate = anim => calls.Add("start");
                completedDelegate = anim => calls.Add("end");
                ResetTiming();
                running = true;
            }

            public override object GetSubject() { return null; }
            public override void DoAnim() { calls.Add(timeElapsed.ToString("0.###", CultureInfo.InvariantCulture)); }
            public override void LoopReset() { calls.Add("reset"); }
            public override bool Start(GameObject subject, ZarnAnimationParams parms) { return false; }

            // The calls of frames of seconds each, frames separated by '|'.
            public string Frames(float seconds, int count)
            {
                List<string> frames = new List<string>();
                for (int i = 0; i < count; ++i)
                {
                    bool goesOn = Step(seconds);
                    frames.Add(string.Join(" ", calls.ToArray()) + (goesOn ? "" : " done"));
                    calls.Clear();
                }
                return string.Join("|", frames.ToArray()).Trim();
            }
        }

        [Test]
        public void ADelayCountsDownAndTheRunTakesThePartOfTheFramePastIt()
        {
            RecordingAnimation anim = new RecordingAnimation(0.5f, 2f, true);
            Assert.AreEqual("|start 0.1|0.4", anim.Frames(0.3f, 3));
        }

        // Its start callback would have been lost: a delay landing on zero, or
        // a negative one, starts the run once.
        [Test]
        public void ADelayLandingOnZeroOrANegativeOneStartsTheRunOnce()
        {
            RecordingAnimation landing = new RecordingAnimation(0.5f, 2f, true);
            Assert.AreEqual("|start 0|0.25|0.5", landing.Frames(0.25f, 4));
            RecordingAnimation negative = new RecordingAnimation(-1f, 2f, true);
            Assert.AreEqual(new[] { "start" }, negative.calls.ToArray(), "started by ResetTiming");
            negative.calls.Clear();
            Assert.AreEqual("0.25|0.5", negative.Frames(0.25f, 2));
        }

        [Test]
        public void AFiniteRunEndsOnceWithoutItsLastStepAndNeverPingPongs()
        {
            RecordingAnimation anim = new RecordingAnimation(0f, 2f, true);
            Assert.AreEqual(new[] { "start" }, anim.calls.ToArray());
            anim.calls.Clear();
            Assert.AreEqual("0.8|1.6|end done", anim.Frames(0.8f, 3));
            Assert.IsFalse(anim.running);
        }

        [Test]
        public void ANegativeDurationPingPongsForEver()
        {
            RecordingAnimation anim = new RecordingAnimation(0f, -2f, true);
            anim.calls.Clear();
            // Forwards to 2, back past 0 (a new run starts), forwards again.
            Assert.AreEqual("1.5|3|1.5|0|start -1.5|0|1.5", anim.Frames(1.5f, 7));
            string many = anim.Frames(0.7f, 200);
            StringAssert.DoesNotContain("end", many);
            StringAssert.DoesNotContain("done", many);
        }

        [Test]
        public void WithoutPingPongALoopRestartsEveryDurationThroughLoopReset()
        {
            RecordingAnimation anim = new RecordingAnimation(0f, -2f, false);
            anim.calls.Clear();
            Assert.AreEqual("1.5|start reset 1|start reset 0.5|start reset 0|1.5", anim.Frames(1.5f, 5));
        }

        [Test]
        public void AZeroDurationEndsAtItsFirstStep()
        {
            RecordingAnimation anim = new RecordingAnimation(0f, 0f, true);
            anim.calls.Clear();
            Assert.AreEqual("end done", anim.Frames(0.01f, 1));
        }

        [Test]
        public void ARepeatDelayIsWaitedBeforeEachRepetition()
        {
            RecordingAnimation anim = new RecordingAnimation(0.5f, -1f, false);
            anim.repeatDelay = true;
            // The repetition shows its start, then waits the delay before it runs.
            Assert.AreEqual("start 0|0.5|reset 0|start 0|0.5|reset 0", anim.Frames(0.5f, 6));
        }
    }
}
