using System;
using System.Text;
using KestromEngine;
using NUnit.Framework;

namespace KestromUIKit.Tests
{
    // Frame clips and multi-clips: the frames they hand out, their seeking,
    // grids, times and definitions. Each test frame carries its number in uvs.x.
    [TestFixture]
    public class SpriteAnimClipTests : KitFakes
    {
        static SPRITE_FRAME[] NumberedFrames(int first, int count)
        {
            SPRITE_FRAME[] frames = new SPRITE_FRAME[count];
            for (int i = 0; i < count; ++i)
            {
                frames[i] = new SPRITE_FRAME(0f);
                frames[i].uvs = new Rect(first + i, 0f, 1f, 1f);
            }
            return frames;
        }

        static SpriteAnimClip NumberedClip(int count, int extraLoops, bool bounce)
        {
            SpriteAnimClip clip = new SpriteAnimClip();
            clip.SetFrames(NumberedFrames(0, count));
            clip.extraLoops = extraLoops;
            clip.bounce = bounce;
            return clip;
        }

        // The frame numbers handed out until the clip answers false ("end"),
        // at most limit of them.
        delegate bool Step(ref SPRITE_FRAME frame);

        static string Play(Step step, int limit = 40)
        {
            StringBuilder shown = new StringBuilder();
            SPRITE_FRAME frame = new SPRITE_FRAME(0f);
            for (int i = 0; i < limit; ++i)
            {
                if (!step(ref frame))
                    return shown.Append("end").ToString();
                shown.Append((int)frame.uvs.x).Append(' ');
            }
            return shown.ToString();
        }

        [TestCase(3, 0, false, false, "0 1 2 end")]
        [TestCase(4, 0, true, false, "0 1 2 3 2 1 0 end")]
        [TestCase(4, 1, true, false, "0 1 2 3 2 1 0 1 2 3 2 1 0 end")]
        [TestCase(3, 1, false, true, "2 1 0 2 1 0 end")]
        [TestCase(3, 2, false, false, "0 1 2 0 1 2 0 1 2 end")]
        [TestCase(0, 0, false, false, "end")]
        [TestCase(1, 1, true, false, "0 0 0 0 end")]
        [TestCase(2, 0, true, false, "0 1 0 end")]
        public void FramesHandedOut(int count, int extraLoops, bool bounce, bool fromEnd, string expected)
        {
            SpriteAnimClip clip = NumberedClip(count, extraLoops, bounce);
            if (fromEnd)
                clip.RewindToEnd();
            Assert.AreEqual(expected, Play(clip.NextFrame));
            Assert.AreEqual(expected.Split(' ').Length - 1, clip.FramesInPlay(), "the frames a play counts");
        }

        // The frames handed out after the first cycle repeat with the cycle
        // the clip states: a sprite that skips whole cycles of a long gap
        // shows the frame it would have reached.
        static void ExpectRepeatsEvery(int cycle, Step step)
        {
            Assert.Greater(cycle, 0);
            string[] shown = Play(step, 5 * cycle).Split(new[] { ' ' }, StringSplitOptions.RemoveEmptyEntries);
            for (int k = cycle - 1; k < 4 * cycle; ++k)
                Assert.AreEqual(shown[k], shown[k + cycle], "frame " + k + " of a cycle of " + cycle);
        }

        [TestCase(1, false, false)]
        [TestCase(4, false, true)]
        [TestCase(1, true, false)]
        [TestCase(2, true, false)]
        [TestCase(5, true, false)]
        [TestCase(5, true, true)]
        public void AnEndlessClipRepeatsAfterItsCycle(int count, bool bounce, bool fromEnd)
        {
            SpriteAnimClip clip = NumberedClip(count, -1, bounce);
            if (fromEnd)
                clip.RewindToEnd();
            ExpectRepeatsEvery(clip.FramesPerCycle, clip.NextFrame);
        }

        [Test]
        public void AnEndlessSequenceRepeatsAfterEachSubClipsWholePlay()
        {
            MultiAnimClip multi = Multi(false, -1, Sub(0, 2), Sub(10, 3, 2), BouncingSub(20, 3, 1));
            Assert.AreEqual(2 + 9 + 9, multi.FramesPerCycle);
            ExpectRepeatsEvery(multi.FramesPerCycle, multi.NextFrame);
        }

        // Not reduced: a clip that ends, a bouncing sequence, one whose
        // sub-clip never ends.
        [Test]
        public void ClipsWithoutAKnownCycleStateNone()
        {
            Assert.AreEqual(0, NumberedClip(3, 2, false).FramesPerCycle);
            Assert.AreEqual(0, Multi(false, 3, Sub(0, 2)).FramesPerCycle);
            Assert.AreEqual(0, Multi(true, -1, Sub(0, 2)).FramesPerCycle);
            Assert.AreEqual(0, Multi(false, -1, Sub(0, 2), Sub(10, 3, -1)).FramesPerCycle);
        }

        // Clips of every kind that loops: finite, endless, bouncing, from
        // the end, and sequences of them, plain and bouncing.
        static readonly Func<IFrameClip>[] s_LoopingClips = {
            () => NumberedClip(3, 5, false),
            () => NumberedClip(4, 7, true),
            () => NumberedClip(1, 9, true),
            () => NumberedClip(2, 3, true),
            () => { SpriteAnimClip clip = NumberedClip(5, 6, true); clip.RewindToEnd(); return clip; },
            () => { SpriteAnimClip clip = NumberedClip(3, 4, false); clip.RewindToEnd(); return clip; },
            () => NumberedClip(4, -1, true),
            () => Multi(false, 4, Sub(0, 2), Sub(10, 3, 2), BouncingSub(20, 3, 1)),
            () => Multi(true, 3, Sub(0, 2), Sub(10, 3, 2), BouncingSub(20, 3, 1)),
            () => Multi(true, 5, Sub(0, 1)),
            () => Multi(true, 4, BouncingSub(0, 3, 2)),
            () => Multi(true, -1, Sub(0, 2), Sub(10, 1), Sub(20, 3, 1)),
            () => Multi(false, 3, Sub(0, 2), Sub(10, 0), Sub(20, 3, 1)),
            () => Multi(false, 2, Sub(0, 2), Sub(10, 3, 4), Sub(20, 2, -1)),
            () => { MultiAnimClip multi = Multi(false, 3, Sub(0, 2), Sub(10, 3, 1)); multi.ResetBackward(); return multi; },
            () => { MultiAnimClip multi = Multi(true, 2, Sub(0, 2), BouncingSub(10, 3, 1)); multi.ResetBackward(); return multi; },
        };

        // What a sprite shows after owing that many frames: the frame, or
        // "end", taken one by one or through the clip's skips.
        static string AfterOwing(IFrameClip clip, double owed, bool skipping)
        {
            SPRITE_FRAME frame = new SPRITE_FRAME(-1f);
            if (skipping)
            {
                SpriteBase.OwedFrames taken = SpriteBase.TakeOwedFrames(clip, owed, ref frame);
                return taken == SpriteBase.OwedFrames.ClipOver ? "end" : ((int)frame.uvs.x).ToString();
            }
            for (double i = 0; i < owed; ++i)
            {
                if (!clip.NextFrame(ref frame))
                    return "end";
            }
            return ((int)frame.uvs.x).ToString();
        }

        // Skipped loops land where walking does, and the clip goes on from
        // there as it would have: over every owed count up to past each
        // clip's end, in steps of any size.
        [Test]
        public void SkippingWholeLoopsLandsWhereWalkingDoes()
        {
            for (int c = 0; c < s_LoopingClips.Length; ++c)
            {
                for (int owed = 0; owed < 150; ++owed)
                {
                    IFrameClip walked = s_LoopingClips[c](), skipped = s_LoopingClips[c]();
                    string walkedShows = AfterOwing(walked, owed, false);
                    Assert.AreEqual(walkedShows, AfterOwing(skipped, owed, true), "clip " + c + " owing " + owed);
                    for (int next = 1; next < 40 && walkedShows != "end"; next += 7)
                    {
                        walkedShows = AfterOwing(walked, next, false);
                        Assert.AreEqual(walkedShows, AfterOwing(skipped, next, true),
                                        "clip " + c + " owing " + owed + " then " + next);
                    }
                }
            }
        }

        // Counts the frames a clip is asked for.
        sealed class CountingClip : IFrameClip
        {
            public readonly IFrameClip clip;
            public long asked;
            public CountingClip(IFrameClip clip) { this.clip = clip; }
            public bool NextFrame(ref SPRITE_FRAME f) { ++asked; return clip.NextFrame(ref f); }
            public SpriteAnimClipKind EndAction { get { return clip.EndAction; } }
            public double SkipLoops(double owed, bool stepStart) { return clip.SkipLoops(owed, stepStart); }
            public int Phase { get { return clip.Phase; } }
        }

        // A day of frames at 1,000 a second, and the most a float step can
        // owe, cost a few loops of each clip, not a frame each: finite and
        // bouncing plays whose loops outlast the gap, and sequences whose
        // sub-clips loop for long.
        [Test]
        public void ALongGapCostsAFewLoops()
        {
            Func<IFrameClip>[] longPlays = {
                () => NumberedClip(5, int.MaxValue, false),
                () => NumberedClip(5, int.MaxValue, true),
                () => NumberedClip(1, 2000000000, true),
                () => Multi(true, int.MaxValue, Sub(0, 2), BouncingSub(10, 3, 1000000)),
                () => Multi(false, int.MaxValue, Sub(0, 2, 1000000), Sub(10, 3, -1)),
                () => Multi(false, -1, Sub(0, 4, 2000000000), BouncingSub(10, 3, 2000000000)),
                () => Multi(true, 40, Sub(0, 1, 2000000000)),
            };
            foreach (double owed in new[] { 86400.0 * 1000.0, 3e38 * 1000.0 })
            {
                for (int c = 0; c < longPlays.Length; ++c)
                {
                    CountingClip counted = new CountingClip(longPlays[c]());
                    SPRITE_FRAME frame = new SPRITE_FRAME(0f);
                    SpriteBase.TakeOwedFrames(counted, owed, ref frame);
                    Assert.Less(counted.asked, 200, "clip " + c + " owing " + owed);
                }
            }
        }

        [Test]
        public void AFinishedClipStaysOnItsLastFrame()
        {
            SpriteAnimClip clip = NumberedClip(3, 0, false);
            Play(clip.NextFrame);
            Assert.AreEqual(2, clip.FrameIndex);
            SPRITE_FRAME frame = new SPRITE_FRAME(0f);
            Assert.IsFalse(clip.NextFrame(ref frame), "still over");
            Assert.AreEqual(2, clip.FrameIndex);
        }

        [TestCase(false)]
        [TestCase(true)]
        public void AnEndlessClipNeverEnds(bool bounce)
        {
            SpriteAnimClip clip = NumberedClip(3, -1, bounce);
            StringAssert.DoesNotContain("end", Play(clip.NextFrame, 200));
            Assert.AreEqual(-1f, clip.TotalSeconds);
            Assert.AreEqual(-1, clip.FramesShown);
        }

        [Test]
        public void IndexesSeeksAndTheFirstCurrentFrame()
        {
            SpriteAnimClip clip = NumberedClip(4, 0, false);
            Assert.AreEqual(0f, clip.CurrentFrame().uvs.x, "frame 0 before any step");
            clip.SetFrameIndex(2);
            foreach (int outside in new[] { -1, 4 })
            {
                clip.SetFrameIndex(outside);
                Assert.AreEqual(2, clip.FrameIndex, "index " + outside + " ignored");
            }
            clip.SeekInPass(1f);
            Assert.AreEqual(3, clip.FrameIndex, "SeekInPass(1) is the last frame");
            clip.SeekNormalized(-3f);
            Assert.AreEqual(0, clip.FrameIndex, "clamped to 0");
            clip.SeekNormalized(7f);
            Assert.AreEqual(3, clip.FrameIndex, "clamped to 1");
        }

        // Two bouncing passes over 0..4: the third quarter is the second
        // pass's way forward, its last eighth the way back.
        [Test]
        public void SeekingALoopingBouncingClipFindsPassAndDirection()
        {
            SpriteAnimClip clip = NumberedClip(5, 1, true);
            clip.SeekNormalized(0.625f);
            Assert.AreEqual(1, clip.loopsDone);
            Assert.AreEqual(2, clip.FrameIndex);
            Assert.AreEqual(1, clip.Direction);
            clip.SeekNormalized(0.875f);
            Assert.AreEqual(2, clip.FrameIndex);
            Assert.AreEqual(-1, clip.Direction);
        }

        [Test]
        public void TimesAndFrameCountsCountLoopsAndBounces()
        {
            SpriteAnimClip clip = NumberedClip(4, 1, true);
            clip.fps = 10f;
            clip.UpdatePassSeconds();
            Assert.AreEqual(0.4f, clip.PassSeconds, 1e-6f);
            Assert.AreEqual(1.6f, clip.TotalSeconds, 1e-6f);
            Assert.AreEqual(16, clip.FramesShown);
        }

        // Rows go down in texture space; the records the grid does not reach stay zero.
        [Test]
        public void GridRowsGoDown()
        {
            SpriteAnimClip clip = new SpriteAnimClip();
            SPRITE_FRAME[] frames = clip.BuildGrid(new Vector2(0f, 0.75f), new Vector2(0.25f, 0.25f), 2, 2, 5);
            Assert.AreSame(frames, clip.frameRecords);
            Rect[] expected = { new Rect(0f, 0.75f, 0.25f, 0.25f), new Rect(0.25f, 0.75f, 0.25f, 0.25f),
                                new Rect(0f, 0.5f, 0.25f, 0.25f), new Rect(0.25f, 0.5f, 0.25f, 0.25f),
                                new Rect(0f, 0f, 0f, 0f) };
            for (int i = 0; i < expected.Length; ++i)
                Assert.AreEqual(expected[i], frames[i].uvs, "frame " + i);
            Assert.AreEqual(Vector2.zero, frames[4].scaleFactor, "an unreached record is all zero");
            Assert.AreEqual(5f / 15f, clip.PassSeconds, 1e-6f);
        }

        [Test]
        public void AWrappedGridOfQuarterCellsHasFourPerRow()
        {
            SpriteAnimClip clip = new SpriteAnimClip();
            SPRITE_FRAME[] frames = clip.BuildWrappedGrid(new Vector2(0f, 0.75f), new Vector2(0.25f, 0.25f), 9, 9, 6);
            float[] xs = { 0f, 0.25f, 0.5f, 0.75f, 0f, 0.25f };
            float[] ys = { 0.75f, 0.75f, 0.75f, 0.75f, 0.5f, 0.5f };
            for (int i = 0; i < xs.Length; ++i)
                Assert.AreEqual(new Rect(xs[i], ys[i], 0.25f, 0.25f), frames[i].uvs, "frame " + i);
            Assert.AreEqual(0f, clip.PassSeconds, "the pass time is not recomputed");
        }

        [Test]
        public void ACloneKeepsItsPlaceButNotItsListIndex()
        {
            SpriteAnimClip clip = NumberedClip(3, 1, true);
            clip.listIndex = 4;
            clip.clipName = "Walk";
            SPRITE_FRAME frame = new SPRITE_FRAME(0f);
            clip.NextFrame(ref frame);
            clip.NextFrame(ref frame);
            SpriteAnimClip copy = clip.Clone();
            Assert.AreEqual("2 1 0 1 2 1 0 end", Play(copy.NextFrame));
            Assert.AreEqual(-1, copy.listIndex);
            Assert.AreEqual("Walk", copy.clipName);
            Assert.AreNotSame(clip.frameRecords, copy.frameRecords);
            Assert.AreEqual(1, clip.FrameIndex, "the original does not move");
        }

        [Test]
        public void ADefinitionBuildsItsClip()
        {
            TextureAnimDef def = new TextureAnimDef("Idle");
            def.frameKeys = new[] { "a", "b" };
            def.Allocate();
            def.frameInfos[1].uvs = new Rect(0.5f, 0f, 0.5f, 1f);
            def.extraLoops = 2;
            def.bounce = true;
            def.fps = 4f;
            def.endAction = SpriteAnimClipKind.HideSprite;
            SpriteAnimClip clip = new SpriteAnimClip();
            clip.BuildFromDef(def, 3);
            Assert.AreEqual("Idle", clip.clipName);
            Assert.AreEqual(3, clip.listIndex);
            Assert.AreEqual(2, clip.extraLoops);
            Assert.IsTrue(clip.bounce);
            Assert.AreEqual(SpriteAnimClipKind.HideSprite, clip.endAction);
            Assert.AreEqual(0.5f, clip.PassSeconds, 1e-6f);
            Assert.AreEqual(new Rect(0.5f, 0f, 0.5f, 1f), clip.FrameAt(1).uvs);
            Assert.AreEqual(new Vector2(0.5f, 0.5f), clip.FrameAt(0).scaleFactor);

            TextureAnimDef copy = new TextureAnimDef();
            copy.Copy(def);
            Assert.AreNotSame(def.frameInfos[1], copy.frameInfos[1]);
            Assert.AreEqual(def.frameInfos[1].uvs, copy.frameInfos[1].uvs);
            CollectionAssert.AreEqual(def.frameKeys, copy.frameKeys);
            Assert.AreNotSame(def.frameKeys, copy.frameKeys);
        }

        [Test]
        public void AMissingFrameEntryLogsAndLeavesTheRestEmpty()
        {
            TextureAnimDef def = new TextureAnimDef("Broken");
            def.frameInfos = new[] { new SpriteFrame(), null, new SpriteFrame() };
            SpriteAnimClip clip = new SpriteAnimClip();
            clip.BuildFromDef(def, 0);
            Assert.AreEqual(1, errors.Count);
            StringAssert.Contains("Broken", errors[0]);
            errors.Clear();
            Assert.AreEqual(3, clip.FrameCount);
            Assert.AreEqual(new Vector2(0.5f, 0.5f), clip.FrameAt(0).scaleFactor);
            Assert.AreEqual(Vector2.zero, clip.FrameAt(1).scaleFactor);
            Assert.AreEqual(Vector2.zero, clip.FrameAt(2).scaleFactor);
            Assert.AreEqual(3f / 15f, clip.PassSeconds, 1e-6f, "the pass time is still recomputed");
        }

        [Test]
        public void AnAbsentDefinitionChangesNothing()
        {
            SpriteAnimClip clip = NumberedClip(2, 0, false);
            clip.BuildFromDef(null, 1);
            TextureAnimDef def = new TextureAnimDef("Empty");
            def.frameInfos = null;
            clip.BuildFromDef(def, 1);
            Assert.AreEqual(2, clip.FrameCount);
            Assert.AreEqual(-1, clip.listIndex);
        }

        static GridAnimClip Sub(int first, int count, int extraLoops = 0)
        {
            GridAnimClip clip = new GridAnimClip();
            clip.SetFrames(NumberedFrames(first, count));
            clip.extraLoops = extraLoops;
            return clip;
        }

        static GridAnimClip BouncingSub(int first, int count, int extraLoops)
        {
            GridAnimClip clip = Sub(first, count, extraLoops);
            clip.bounce = true;
            return clip;
        }

        static MultiAnimClip Multi(bool bounce, int extraLoops, params GridAnimClip[] clips)
        {
            MultiAnimClip multi = new MultiAnimClip();
            foreach (GridAnimClip clip in clips)
                multi.AddClip(clip);
            multi.bounce = bounce;
            multi.extraLoops = extraLoops;
            multi.UpdateTotalSeconds();
            multi.ResetForward();
            return multi;
        }

        // A = 0 1, B = 10 11. Bouncing turns back into A, read from its end,
        // so B is not replayed backward; looping without bounce starts over.
        [TestCase(false, 0, "0 1 10 11 end")]
        [TestCase(false, 1, "0 1 10 11 0 1 10 11 end")]
        [TestCase(true, 0, "0 1 10 11 0 end")]
        public void MultiClipsPlayTheirSubClipsInTurn(bool bounce, int extraLoops, string expected)
        {
            MultiAnimClip multi = Multi(bounce, extraLoops, Sub(0, 2), Sub(10, 2));
            Assert.AreEqual(expected, Play(multi.NextFrame));
        }

        [Test]
        public void AMultiClipWithoutSubClipsIsOverAtOnce()
        {
            Assert.AreEqual("end", Play(new MultiAnimClip().NextFrame));
        }

        [Test]
        public void AMultiClipCountsItsFramesAndSeconds()
        {
            MultiAnimClip multi = Multi(true, 1, Sub(0, 2), Sub(10, 4));
            Assert.AreEqual(6, multi.GetTotalFrameCount());
            Assert.AreEqual(6f / 15f * 2f * 2f, multi.TotalSeconds, 1e-6f);
            multi.ResetBackward();
            Assert.AreEqual(5, multi.FramePosition);
            Assert.AreEqual(1, multi.clipIndex);
            Assert.AreEqual("13 12 11 10 end", Play(multi.NextFrame, 4) + "end");
        }

        // A sub-clip that plays for ever makes the whole sequence endless,
        // however the other sub-clips add up.
        [Test]
        public void AnEndlessSubClipMakesBothSumsEndless()
        {
            MultiAnimClip multi = Multi(false, 0, Sub(0, 2), Sub(10, 3, -1));
            Assert.AreEqual(-1f, multi.TotalSeconds);
            Assert.AreEqual(-1, multi.GetTotalFrameCount());
        }

        // A = 2 frames, B = 4 frames: 0.9 of the pass lies in B at its
        // third frame, frame 4 of the six.
        [Test]
        public void SeekingAMultiClipCountsTheFramesBefore()
        {
            MultiAnimClip multi = Multi(false, 0, Sub(0, 2), Sub(10, 4));
            multi.SeekNormalized(0.9f);
            Assert.AreEqual(1, multi.clipIndex);
            Assert.AreEqual(2, multi.CurrentClip().FrameIndex);
            Assert.AreEqual(4, multi.FramePosition);
        }

        [Test]
        public void AMultiClipCloneCopiesItsSubClips()
        {
            MultiAnimClip multi = Multi(true, 2, Sub(0, 2), Sub(10, 4));
            multi.clipName = "Run";
            multi.spareValue = 9;
            MultiAnimClip copy = multi.Clone();
            Assert.AreEqual("Run", copy.clipName);
            Assert.AreEqual(0, copy.spareValue, "not copied");
            Assert.AreNotSame(multi.clips[1], copy.clips[1]);
            Assert.IsInstanceOf<GridAnimClip>(copy.clips[1]);
            Assert.AreEqual(multi.TotalSeconds, copy.TotalSeconds);
        }
    }
}
