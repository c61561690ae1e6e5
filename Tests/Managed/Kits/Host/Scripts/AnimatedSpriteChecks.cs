using KestromEngine;
using Kind = SpriteAnimClipKind;

namespace UIKitTests
{
    // The animated sprite over multi-clips. Frame k of every animation shows
    // cell k of a strip of quarter-width cells (AnimKit.Shown reads it back).
    public static class AnimatedSpriteChecks
    {
        static AnimatedSprite s_Sprite;
        static int s_Done;

        // One sub-clip of the given frames, one pass; the sequence loops extraLoops more times.
        public static MultiAnimClip Anim(string name, int frames, float fps, int extraLoops = 0,
                                         Kind endAction = Kind.KeepLastFrame)
        {
            SPRITE_FRAME[] cells = new SPRITE_FRAME[frames];
            for (int k = 0; k < frames; ++k)
            {
                cells[k] = new SPRITE_FRAME(0f);
                cells[k].uvs = new Rect(0.25f * k, 0f, 0.25f, 1f);
            }
            GridAnimClip clip = new GridAnimClip();
            clip.SetFrames(cells);
            MultiAnimClip anim = new MultiAnimClip();
            anim.clipName = name;
            anim.fps = fps;
            anim.extraLoops = extraLoops;
            anim.endAction = endAction;
            anim.AddClip(clip);
            return anim;
        }

        public static AnimatedSprite Sprite(string name, params MultiAnimClip[] animations)
        {
            return Check.Sprite<AnimatedSprite>(name, 1f, 1f, s =>
            {
                s.anchor = SpriteRoot.AnchorPosition.MiddleCenter;
                s.animations = animations;
            });
        }

        // Eight frames at 10 fps, playing: frame 0 shown at once.
        public static string SetUpTenFps()
        {
            Check check = new Check();
            s_Sprite = Sprite("Ten", Anim("Run", 8, 10f, -1));
            s_Sprite.PlaySequence(0);
            check.Equal(0, AnimKit.Shown(s_Sprite), "the first frame at once");
            check.Equal(true, s_Sprite.IsAnimating(), "in the pump");
            check.Equal(0f, s_Sprite.elapsedSinceFrame, "nothing carried");
            return check.Failures();
        }

        // A quarter second at 10 fps: two frames, 0.05 s carried.
        public static string TwoFramesAndTheRestKept()
        {
            Check check = new Check();
            check.Equal(2, AnimKit.Shown(s_Sprite), "frame shown");
            check.Near(0.05f, s_Sprite.elapsedSinceFrame, 1e-4f, "seconds carried");
            check.True(s_Sprite.AdvanceAnim(-1f), "a negative step still animates");
            check.Near(0.05f, s_Sprite.elapsedSinceFrame, 1e-4f, "and adds nothing");
            check.Equal(2, AnimKit.Shown(s_Sprite), "nor moves a frame");
            return check.Failures();
        }

        // end action, handler calls, animating, current animation index (-1
        // none), hidden, active, frame shown (-1: the zero still image).
        static readonly object[][] s_EndActions =
        {
            new object[] { Kind.KeepLastFrame, 1, false, -1, false, true, 1 },
            new object[] { Kind.ShowStatic, 1, false, -1, false, true, -1 },
            new object[] { Kind.StartDefault, 1, true, 0, false, true, 0 },
            new object[] { Kind.HideSprite, 1, false, -1, true, true, 1 },
            new object[] { Kind.DisableObject, 1, true, 1, false, false, 1 },
            new object[] { Kind.DestroyObject, 1, true, 1, false, true, 1 },
            new object[] { (Kind)9, 1, true, 1, false, true, 1 },
        };

        // DestroyObject tells the handler once, before the object goes.
        public static string EndActions()
        {
            Check check = new Check();
            foreach (object[] row in s_EndActions)
            {
                Kind kind = (Kind)row[0];
                AnimatedSprite sprite = Sprite("End " + kind, Anim("Default", 4, 15f, -1), Anim("Short", 2, 15f, 0, kind));
                s_Done = 0;
                sprite.SetDoneDelegate(s => ++s_Done);
                sprite.PlaySequence(1);
                check.True(sprite.AdvanceAnim(1f / 15f), kind + ": frame 1");
                check.Equal(false, sprite.AdvanceAnim(1f / 15f), kind + ": over");
                check.Equal(row[1], s_Done, kind + ": handler calls");
                check.Equal(row[2], sprite.IsAnimating(), kind + ": animating");
                MultiAnimClip kept = sprite.GetCurrentSequence();
                check.Equal(row[3], kept != null ? kept.spareValue : -1, kind + ": current animation");
                check.Equal(row[4], sprite.IsHidden(), kind + ": hidden");
                check.Equal(row[5], sprite.gameObject.active, kind + ": active");
                check.Equal(row[6], AnimKit.Shown(sprite), kind + ": frame shown");
            }
            return check.Failures();
        }

        public static string DestroyedSpriteIsGone()
        {
            Check check = new Check();
            foreach (AnimatedSprite sprite in Object.FindObjectsOfType(typeof(AnimatedSprite)))
                check.True(sprite.name != "End DestroyObject", "the destroying sprite is gone");
            return check.Failures();
        }

        // One frame that stays: done at once, shown, not pumped; a framerate
        // of 0 is stored as 0.0001.
        public static string OneFrameThatStaysAndAZeroRate()
        {
            Check check = new Check();
            MultiAnimClip still = Anim("Still", 1, 0f);
            AnimatedSprite sprite = Sprite("Single", still);
            int done = 0;
            sprite.SetDoneDelegate(s => ++done);
            sprite.PlaySequence(0);
            check.Equal(1, done, "one completion");
            check.Equal(0, AnimKit.Shown(sprite), "the frame is shown");
            check.Equal(false, sprite.IsAnimating(), "not in the pump");
            check.Equal(0.0001f, still.fps, "the stored rate");
            check.Near(10000f, sprite.secondsPerFrame, 1e-2f, "one frame every 10,000 s");

            // One frame shown for ever counts as more than one: it animates.
            MultiAnimClip endless = Anim("Endless", 1, 10f);
            endless.clips[0].extraLoops = -1;
            endless.UpdateTotalSeconds();
            AnimatedSprite looping = Sprite("Looping", endless);
            looping.SetDoneDelegate(s => ++done);
            looping.PlaySequence(0);
            check.Equal(true, looping.IsAnimating(), "an endless frame joins the pump");
            check.Equal(1, done, "and is not done");
            return check.Failures();
        }

        // A stored frame rate past what any screen shows is taken one frame
        // at a time no more: a looping clip of 8e9 frames a second plays at
        // the most, and SetFramerate is held to the same bounds.
        public static string AHostileFrameRatePlaysAtTheMost()
        {
            Check check = new Check();
            MultiAnimClip fast = Anim("Fast", 8, 8e9f, -1);
            AnimatedSprite sprite = Sprite("Fast", fast);
            sprite.PlaySequence(0);
            check.Equal(SpriteBase.kMostFramesPerSecond, fast.fps, "the stored rate");
            for (int step = 0; step < 4; ++step)
                check.True(sprite.AdvanceAnim(0.25f), "a quarter second of the looping clip");
            check.Equal(true, sprite.IsAnimating(), "still playing");
            sprite.SetFramerate(float.PositiveInfinity);
            check.Near(1f / SpriteBase.kMostFramesPerSecond, sprite.secondsPerFrame, 1e-7f, "SetFramerate's bound");
            sprite.SetFramerate(float.NaN);
            check.Near(10000f, sprite.secondsPerFrame, 1e-2f, "not a number plays at the least");
            check.True(sprite.AdvanceAnim(0.25f), "and steps");
            return check.Failures();
        }

        // A looping clip after the application slept (steps of 1e7 s, more
        // frames than an int counts, and of three days): it shows the frame
        // it would have reached, carries only what is left of a frame, and
        // the next short step moves on by its own frames. 512 frames a
        // second make every step an exact number of frames; seven frames
        // make the cycle show.
        public static string ALongGapPlaysOnFromWhereTheLoopWouldBe()
        {
            Check check = new Check();
            AnimatedSprite sprite = Sprite("Sleeper", Anim("Loop", 7, 512f, -1));
            sprite.PlaySequence(0);
            float[] steps = { 1e7f, 3f / 512f, 259200f, 1f / 512f };
            int[] shown = { 3, 6, 3, 4 }; // 5.12e9 and 132,710,400 frames are 3 and 4 past a cycle
            for (int i = 0; i < steps.Length; ++i)
            {
                check.True(sprite.AdvanceAnim(steps[i]), "still playing after step " + i);
                check.Equal(shown[i], AnimKit.Shown(sprite), "frame after step " + i);
                check.Equal(0f, sprite.elapsedSinceFrame, "nothing left over after step " + i);
            }
            return check.Failures();
        }

        // Names: GetStateIndex ignores case, the plays by name do not; bad
        // indexes, negative ones included, log and change nothing.
        public static string NamesAndIndexes()
        {
            Check check = new Check();
            AnimatedSprite sprite = Sprite("Walker", Anim("Idle", 4, 15f, -1), Anim("Walk", 4, 15f, -1));
            sprite.PlaySequence("Walk");
            MultiAnimClip walking = sprite.GetCurrentSequence();
            AnimKit.CaptureErrors();
            check.Equal(1, sprite.GetStateIndex("walk"), "GetStateIndex ignores case");
            sprite.PlaySequence("walk");
            check.True(sprite.GetSequence("walk") == null, "GetSequence matches exactly");
            check.True(AnimKit.Errors.Count == 1 && AnimKit.Errors[0].Contains("\"walk\""), "the name error names it");
            AnimKit.Errors.Clear();
            sprite.PlaySequence(2);
            sprite.PlaySequenceReversed(-1);
            sprite.RunSequence(-1);
            sprite.SetState(5);
            check.Equal(4, AnimKit.Errors.Count, "one index error each");
            check.True(AnimKit.Errors.Count == 4 && AnimKit.Errors[0].Contains("2") && AnimKit.Errors[2].Contains("-1"),
                       "the messages name the index");
            check.True(ReferenceEquals(walking, sprite.GetCurrentSequence()) && sprite.IsAnimating(), "Walk plays on");
            return check.Failures();
        }

        // RunSequence keeps a running animation's position; PlaySequence restarts it.
        public static string RunKeepsPlayRestarts()
        {
            Check check = new Check();
            AnimatedSprite sprite = Sprite("Runner", Anim("Idle", 4, 10f, -1), Anim("Walk", 4, 10f, -1));
            sprite.RunSequence(1);
            sprite.AdvanceAnim(0.25f);
            check.Equal(2, AnimKit.Shown(sprite), "two frames on");
            sprite.RunSequence(1);
            sprite.RunSequence("Walk");
            sprite.RunSequence(sprite.GetSequence("Walk"));
            check.Equal(2, AnimKit.Shown(sprite), "running: kept");
            sprite.PauseAnimPlayback();
            sprite.RunSequence(1);
            check.Equal(0, AnimKit.Shown(sprite), "paused: started again");
            sprite.AdvanceAnim(0.25f);
            sprite.PlaySequence(1);
            check.Equal(0, AnimKit.Shown(sprite), "PlaySequence restarts");
            check.Equal(1, sprite.currentClipIndex, "the index of the animation played");
            sprite.StopAnimPlayback();
            check.Equal(false, sprite.IsAnimating(), "stopped");
            check.Equal(-1, AnimKit.Shown(sprite), "the still image");
            return check.Failures();
        }

        // A destroyed sprite plays nothing forwards but still backwards.
        public static string ReversedPlaysOnADestroyedSprite()
        {
            Check check = new Check();
            AnimatedSprite sprite = Sprite("Gone", Anim("Idle", 3, 10f, -1));
            sprite.destroyed = true;
            sprite.PlaySequence(0);
            check.True(sprite.GetCurrentSequence() == null, "forward: nothing");
            sprite.PlaySequenceReversed(0);
            check.True(sprite.GetCurrentSequence() != null, "backward: started");
            check.Equal(2, AnimKit.Shown(sprite), "from its last frame");
            sprite.destroyed = false;
            return check.Failures();
        }

        // Copies take the image and clones of the animations, indexed anew;
        // AddSequence appends and indexes.
        public static string CopiesAndAddedSequences()
        {
            Check check = new Check();
            AnimatedSprite source = Sprite("Source", Anim("A", 2, 10f), Anim("B", 3, 10f));
            source.imageCorner = new Vector2(1f, 2f);
            AnimatedSprite copy = Sprite("Copy");
            copy.Copy(source);
            check.Equal(2, copy.animations.Length, "two animations");
            check.True(copy.animations[1] != source.animations[1], "cloned");
            check.Equal(1, copy.animations[1].spareValue, "indexed");
            check.Equal(new Vector2(1f, 2f), copy.imageCorner, "the image");
            copy.AddSequence(Anim("C", 1, 10f));
            check.Equal(2, copy.GetStateIndex("c"), "appended");
            check.Equal(2, copy.animations[2].spareValue, "and indexed");
            return check.Failures();
        }

        // ---- A batched sprite of grid cells, on Mesa -------------------------------------

        // A batch over the strip material and an animated sprite in it whose
        // one animation cuts the strip's four 16-pixel cells, measured in
        // pixels. The manager wakes after the sprite, which so learns the
        // texture size only from the entry it gets then.
        public static string SetUpBatchedStrip(Material strip)
        {
            SpriteBatchManager manager = Check.Batch("Batch", strip, m => m.growBy = 1, false);
            GridAnimClip cells = new GridAnimClip();
            cells.pixelStart = new Vector2(0f, 63f);
            cells.pixelCellSize = new Vector2(16f, 64f);
            cells.columns = 4;
            cells.rows = 1;
            cells.cellCount = 4;
            MultiAnimClip cycle = new MultiAnimClip();
            cycle.clipName = "Cycle";
            cycle.fps = 8f;
            cycle.extraLoops = -1;
            cycle.AddClip(cells);
            s_Sprite = Check.Managed<AnimatedSprite>("Batched Cycle", manager, 1f, s =>
            {
                s.animations = new[] { cycle };
                s.autoPlay = true;
            });
            Check check = new Check();
            check.Equal(0f, cycle.CurrentClip().FrameAt(1).uvs.x, "before the texture size: zero cells");
            manager.gameObject.active = true;
            s_Manager = manager;
            return check.Failures();
        }

        static SpriteBatchManager s_Manager;

        public static int DrawnObject()
        {
            return s_Manager.gameObject.GetInstanceID();
        }
    }
}
