using System.Collections.Generic;
using NUnit.Framework;

namespace KestromGame.Tests
{
    // Queues, timers, picks and the value tools of the game's scripts.
    [TestFixture]
    public class ScriptToolTests : GameFakes
    {
        [Test]
        public void ARingBufferWrapsAndIndexesFromTheOldestItem()
        {
            RingBuffer buffer = new RingBuffer(3);
            buffer.Enqueue("a");
            buffer.Enqueue("b");
            buffer.Enqueue("c");
            Assert.IsTrue(buffer.IsFull);
            Assert.AreEqual("a", buffer.Dequeue());
            buffer.Enqueue("d");
            Assert.AreEqual("b", buffer.Get(0));
            Assert.AreEqual("d", buffer.Get(2));
            Assert.AreEqual(1, buffer.tail);
            Assert.AreEqual(3, buffer.Count);
        }

        [Test]
        public void ARingBufferRefusesWhatItCannotDoWithOneErrorEach()
        {
            RingBuffer buffer = new RingBuffer(2);
            Assert.IsNull(buffer.Dequeue());
            Assert.AreEqual(0, buffer.count);
            Assert.AreEqual(1, TakeErrors().Length, "empty dequeue");

            Assert.IsNull(buffer.Peek());
            buffer.Enqueue("a");
            Assert.IsNull(buffer.Get(1));
            buffer.Set(1, "x");
            buffer.Swap(0, 1);
            buffer.Enqueue("b");
            buffer.Enqueue("c");
            Assert.AreEqual(5, TakeErrors().Length, "peek, get, set, swap, full");
            Assert.AreEqual(new object[] { "a", "b" }, new[] { buffer.Get(0), buffer.Get(1) });

            buffer.Clear();
            Assert.IsTrue(buffer.IsEmpty);
            Assert.AreEqual(new object[] { null, null }, buffer.items);
        }

        sealed class Entry
        {
            public readonly int key;
            public readonly string label;
            public Entry(int key, string label) { this.key = key; this.label = label; }
        }

        [Test]
        public void ASortedQueueKeepsOrderAndEqualItemsTheirArrival()
        {
            SortedQueue queue = new SortedQueue(5, (a, b) => ((Entry)a).key < ((Entry)b).key);
            foreach (Entry entry in new[] { new Entry(5, "5"), new Entry(3, "3"), new Entry(4, "first 4") })
                queue.Insert(entry);
            Assert.AreEqual("3", ((Entry)queue.Peek()).label);
            queue.Insert(new Entry(4, "second 4"));
            List<string> order = new List<string>();
            while (!queue.IsEmpty)
                order.Add(((Entry)queue.Dequeue()).label);
            Assert.AreEqual(new[] { "3", "first 4", "second 4", "5" }, order.ToArray());
        }

        [TestCase(9, 0)]
        [TestCase(10, 1)]
        [TestCase(14, 1)]
        [TestCase(15, 2)]
        public void AWeightedPickerTakesTheFirstBandAboveTheDraw(int draw, int picked)
        {
            WeightedPicker picker = new WeightedPicker(3);
            picker.Add(10);
            picker.Add(5);
            picker.Add(1);
            Assert.AreEqual(new[] { 10, 15, 16 }, picker.cumulative);
            randomInts.Enqueue(draw);
            Assert.AreEqual(picked, picker.Pick());
        }

        [Test]
        public void AnEmptyPickerLogsAndPicksZero()
        {
            Assert.AreEqual(0, new WeightedPicker(4).Pick());
            Assert.AreEqual(1, TakeErrors().Length);
        }

        [TestCase(2, 0, 0)]
        [TestCase(2, 1, 1)]
        [TestCase(2, 7, 2)]
        [TestCase(2, 31, 2)]
        [TestCase(5, 31, 5)]
        [TestCase(5, 15, 4)]
        public void RandomLevelCountsTheLowOneBitsUpToTheCap(int maxLevel, int draw, int level)
        {
            randomInts.Enqueue(draw);
            Assert.AreEqual(level, ScriptTools.RandomLevel(maxLevel));
        }

        [Test]
        public void TimersExpireOnlyAfterTheirEndAndReportProgress()
        {
            gameTime = 10.0f;
            realTime = 50.0f;
            RunTimer game = new RunTimer(1.0f);
            RealtimeTimer real = new RealtimeTimer(1.0f);
            gameTime = 10.5f;
            realTime = 50.5f;
            Assert.AreEqual(0.5f, game.Progress);
            Assert.AreEqual(0.5f, real.Progress);
            gameTime = 11.0f;
            realTime = 51.0f;
            Assert.IsFalse(game.IsExpired, "at the end");
            Assert.IsFalse(real.IsExpired, "at the end");
            gameTime = 11.01f;
            realTime = 51.01f;
            Assert.IsTrue(game.IsExpired, "after the end");
            Assert.IsTrue(real.IsExpired, "after the end");
            Assert.AreEqual(1.0f, game.Progress);
        }

        [TestCase(0.0f)]
        [TestCase(-1.0f)]
        public void ATimerWithoutLengthIsOverFromItsStart(float duration)
        {
            gameTime = 3.0f;
            RunTimer timer = new RunTimer(duration);
            Assert.IsTrue(timer.IsExpired);
            Assert.AreEqual(1.0f, timer.Progress);
            realTime = 3.0f;
            Assert.AreEqual(1.0f, new RealtimeTimer(duration).Progress);
        }

        [Test]
        public void AnOptionalValueClearsToTheZeroOfItsType()
        {
            OptionalValue<int> power = new OptionalValue<int>();
            power.Set(3);
            Assert.IsTrue(power.HasValue);
            Assert.AreEqual(3, power.Value);
            power.Clear();
            Assert.IsFalse(power.HasValue);
            Assert.AreEqual(0, power.Value);
        }

        [TestCase(-10.0f, new[] { -0.375f, 0.875f })]
        [TestCase(0.0f, new[] { 0.0f, 1.3671875f })]
        public void ValueSpreadPushesCloseValuesApartWithinTheBounds(float minValue, float[] spread)
        {
            float[] values = { 0.0f, 0.5f };
            ScriptTools.ValueSpread(values, 1.0f, minValue, 10.0f);
            Assert.AreEqual(spread, values);
        }

        [Test]
        public void EqualValuesBothStayWherePushingThemDoesNothing()
        {
            float[] values = { 2.0f, 2.0f };
            ScriptTools.ValueSpread(values, 1.0f, 0.0f, 10.0f);
            Assert.AreEqual(new[] { 2.0f, 2.0f }, values);
        }

        [Test]
        public void LogValuesWritesOneLineInTheInvariantForm()
        {
            ScriptTools.LogValues("spread", new[] { 1.5f, -2.0f, 0.25f });
            Assert.AreEqual(new[] { "spread: [1.5; -2; 0.25; ]" }, logs.ToArray());
        }
    }
}
