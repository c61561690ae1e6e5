using KestromEngine;
using NUnit.Framework;

namespace KestromGame.Tests
{
    // A finger's track read on the faked game clock: the sums behind the
    // centroid, the mean position and the swipe, and their guards.
    [TestFixture]
    public class TouchTrackTests : GameFakes
    {
        static FakeTouch Record(float x, float y, int phase, float deltaX = 0.0f, float deltaTime = 0.0f)
        {
            return new FakeTouch(1, new Vector2(x, y), new Vector2(deltaX, 0.0f), deltaTime, 1, phase);
        }

        static void Near(Vector2 expected, Vector2 actual, string what)
        {
            Assert.AreEqual(expected.x, actual.x, 1e-4f, what + " x");
            Assert.AreEqual(expected.y, actual.y, 1e-4f, what + " y");
        }

        // The corners of a 10-unit square from (0, 0), a tenth of a second
        // apart, closed back to the start: the centroid is its middle, made
        // 4.995 by the sums' 0.333 for a third.
        TouchTrack TraceSquare()
        {
            gameTime = 2.0f;
            TouchTrack track = new TouchTrack(Record(0, 0, TouchInputManager.Began));
            float[,] corners = { { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } };
            for (int i = 0; i < corners.GetLength(0); ++i)
            {
                gameTime += 0.1f;
                track.Update(Record(corners[i, 0], corners[i, 1], TouchInputManager.Moved));
            }
            return track;
        }

        [Test]
        public void ASquaresCentroidIsItsMiddleByTheThirdItUses()
        {
            TouchTrack track = TraceSquare();
            Near(new Vector2(4.995f, 4.995f), track.GetCentroid(), "centroid");
            Assert.AreEqual(0.4f, track.GetDuration(), 1e-5f);
            Near(Vector2.zero, track.GetDisplacement(), "closed back to the start");
            Assert.AreEqual(0.0f, track.GetCurvature(), "no displacement, no curvature");
            Assert.AreEqual(0.5f, track.GetCentroidAlong(), "no displacement: halfway");
            // Each corner held for a tenth: (10 + 10 + 0 + 0, 0 + 10 + 10 + 0) / 4.
            Near(new Vector2(5.0f, 5.0f), track.GetAveragePosition(), "time-weighted mean");
        }

        [Test]
        public void AOneRecordTrackReadsItsStartEverywhere()
        {
            gameTime = 7.0f;
            TouchTrack track = new TouchTrack(Record(30, 40, TouchInputManager.Began));
            Assert.IsTrue(track.IsLive());
            Near(new Vector2(30, 40), track.GetCentroid(), "centroid of no area");
            Near(new Vector2(30, 40), track.GetAveragePosition(), "mean of no time");
            Near(Vector2.zero, track.GetSwipeVelocity(), "swipe of no time");
            Near(Vector2.zero, track.GetDisplacementIfMoved(), "displacement of no time");
            Assert.AreEqual(0.1f, track.GetClampedDuration(), 1e-6f);
        }

        // A quick flick divides by at least a tenth of a second; a straight
        // line sweeps no area; the mean lies along the line by time.
        [Test]
        public void ASwipeReadsItsSpeedAlongAStraightLine()
        {
            gameTime = 1.0f;
            TouchTrack track = new TouchTrack(Record(0, 0, TouchInputManager.Began));
            gameTime = 1.05f;
            track.Update(Record(20, 0, TouchInputManager.Moved, 20, 0.05f));
            Near(new Vector2(200, 0), track.GetSwipeVelocity(), "20 over the clamped 0.1 s");
            Near(new Vector2(400, 0), track.GetVelocity(), "the record's own delta over its time");
            Assert.AreEqual(0.0f, track.GetCurvature(), 1e-6f);
            Assert.AreEqual(1.0f, track.GetAverageAlong(), 1e-4f, "all the time at the end");
            gameTime = 1.1f;
            track.Update(Record(20, 0, TouchInputManager.Stationary, 0, 0.00001f));
            Near(Vector2.zero, track.GetVelocity(), "a record of almost no time has no velocity");
            Assert.AreEqual(1.0f, track.GetAverageAlong(), 1e-4f);
        }

        [Test]
        public void ATouchRecordNamesItsFingerAndPhase()
        {
            Assert.AreEqual(string.Format(GameNames.TouchRecordFormat, 1, 3),
                            Record(5, 5, TouchInputManager.Ended).ToString());
        }
    }
}
