using System;
using System.Globalization;
using System.Threading;
using KestromEngine;
using Kind = SpriteAnimClipKind;

namespace UIKitTests
{
    // The animation pump and the state sprites. Set-ups run before frames the
    // driver steps on the manual clock; the other checks call the pump's
    // pass themselves.
    public static class SpriteAnimChecks
    {
        static StateSprite s_First;
        static StateSprite s_Second;
        static int s_Done;

        // ---- The pump -----------------------------------------------------------

        // A long clip at 15 fps, its first frame shown by the play.
        public static string SetUpLongClip()
        {
            s_First = AnimKit.Sprite("Long", AnimKit.State("Run", 8));
            s_First.PlayAnimByIndex(0);
            Check check = new Check();
            check.Equal(0, AnimKit.Shown(s_First), "the play shows frame 0 at once");
            check.True(SpriteAnimPump.IsPumping(), "the first play starts the pump");
            check.True(s_First.IsAnimating(), "in the pump");
            return check.Failures();
        }

        // Three frames owed of a 0.25 s pass: only the third is shown, 0.05 s carried.
        public static string AQuarterSecondMovedThreeFrames()
        {
            Check check = new Check();
            check.Equal(3, s_First.CurrentClip().FrameIndex, "frame index");
            check.Equal(3, AnimKit.Shown(s_First), "frame shown");
            check.Near(0.05f, s_First.elapsedSinceFrame, 1e-4f, "seconds carried towards the next frame");
            return check.Failures();
        }

        public static string FrameShown()
        {
            return AnimKit.Shown(s_First).ToString(CultureInfo.InvariantCulture);
        }

        public static void StopTime()
        {
            Time.timeScale = 0f;
        }

        // A long gap costs a few of a clip's loops, whatever it owes: a day
        // into a play of years, plain and bouncing, still plays, and a step
        // of 3e38 s past its end ends it (it walked two billion frames in
        // 36 s and played on).
        public static string AGapPastAFinitePlayEndsIt()
        {
            Check check = new Check();
            foreach (bool bounce in new[] { false, true })
            {
                TextureAnimDef def = AnimKit.State("Years", 4, 1000f, int.MaxValue);
                def.bounce = bounce;
                StateSprite sprite = AnimKit.Sprite("Gap " + bounce, def);
                sprite.PlayAnimByIndex(0);
                check.True(sprite.AdvanceAnim(86400f), bounce + ": a day in, still playing");
                check.Equal(false, sprite.AdvanceAnim(3e38f), bounce + ": past its end, over");
                check.Equal(bounce ? 0 : 3, AnimKit.Shown(sprite), bounce + ": the play's last frame kept");
            }
            return check.Failures();
        }

        public static string NegativeStepsAddNothing()
        {
            Check check = new Check();
            StateSprite sprite = AnimKit.Sprite("Still", AnimKit.State("Run", 8));
            sprite.PlayAnimByIndex(0);
            float carried = sprite.elapsedSinceFrame;
            check.True(sprite.AdvanceAnim(-5f), "still animating");
            check.Equal(carried, sprite.elapsedSinceFrame, "nothing added");
            check.Equal(0, AnimKit.Shown(sprite), "frame shown");
            return check.Failures();
        }

        // A, B then C join; the pass walks C, B, A. B's one-pass clip ends
        // in the walk and leaves; A is still reached, and from the next pass
        // on the walk is C, A.
        public static string JoinOrderAndALeaverMidWalk()
        {
            Check check = new Check();
            RecordingStateSprite a = AnimKit.Sprite<RecordingStateSprite>("A", AnimKit.State("Run", 8));
            RecordingStateSprite b = AnimKit.Sprite<RecordingStateSprite>("B", AnimKit.State("Blink", 2));
            RecordingStateSprite c = AnimKit.Sprite<RecordingStateSprite>("C", AnimKit.State("Run", 8));
            a.PlayAnimByIndex(0);
            b.PlayAnimByIndex(0);
            c.PlayAnimByIndex(0);
            Callbacks.Take();
            SpriteAnimPump.AdvanceAll(1f / 15f);
            check.Equal("C B A ", Callbacks.Take(), "the last joined is advanced first");
            SpriteAnimPump.AdvanceAll(1f / 15f);
            check.Equal("C B A ", Callbacks.Take(), "B ends in this pass");
            check.Equal(false, b.IsAnimating(), "B left the pump");
            check.Equal(2, AnimKit.Shown(a), "A was advanced after B left");
            SpriteAnimPump.AdvanceAll(1f / 15f);
            check.Equal("C A ", Callbacks.Take(), "the walk without B");
            return check.Failures();
        }

        // Broken's handler throws when its clip ends; Steady plays for ever.
        public static string SetUpThrowingHandler()
        {
            s_First = AnimKit.Sprite("Steady", AnimKit.State("Run", 4, 15f, -1));
            s_Second = AnimKit.Sprite("Broken", AnimKit.State("Once", 2));
            s_First.PlayAnimByIndex(0);
            s_Second.SetDoneDelegate(sprite => { throw new InvalidOperationException("handler failed"); });
            s_Second.PlayAnimByIndex(0);
            return "";
        }

        public static string TheThrowerLeftAndTheOtherAnimates()
        {
            Check check = new Check();
            check.Equal(false, s_Second.IsAnimating(), "the failing sprite left the pump");
            check.True(s_Second.prevLink == null && s_Second.nextLink == null, "and the list");
            check.Equal(true, s_First.IsAnimating(), "the other still animates");
            return check.Failures();
        }

        public static string JoinPumpOutsidePlayMode()
        {
            Check check = new Check();
            s_First.JoinPump();
            check.Equal(false, s_First.IsAnimating(), "not joined");
            check.Equal(false, SpriteAnimPump.IsPumping(), "no pump");
            return check.Failures();
        }

        public static string SetUpIdle()
        {
            s_First = AnimKit.Sprite("Idle", AnimKit.State("Run", 8));
            return "";
        }

        public static string HideDisableAndDestroy()
        {
            Check check = new Check();
            StateSprite sprite = AnimKit.Sprite("Hiding", AnimKit.State("Run", 8));
            sprite.PlayAnimByIndex(0);
            sprite.Hide(true);
            check.Equal(false, sprite.IsAnimating(), "Hide(true) pauses");
            sprite.Hide(false);
            check.Equal(false, sprite.IsAnimating(), "Hide(false) does not restart");
            SpriteAnimPump.AdvanceAll(1f);
            check.Equal(0, AnimKit.Shown(sprite), "a paused sprite does not move");
            sprite.ResumeAnimPlayback();
            check.Equal(true, sprite.IsAnimating(), "resumed");

            sprite.gameObject.active = false;
            check.Equal(true, sprite.IsAnimating(), "disabled: still marked");
            SpriteAnimPump.AdvanceAll(1f / 15f);
            check.Equal(0, AnimKit.Shown(sprite), "a disabled sprite is out of the walk");
            sprite.gameObject.active = true;
            SpriteAnimPump.AdvanceAll(1f / 15f);
            check.Equal(1, AnimKit.Shown(sprite), "enabled again: back in the walk");

            StateSprite other = AnimKit.Sprite("Other", AnimKit.State("Run", 8));
            other.PlayAnimByIndex(0);
            KestromEngine.Object.DestroyImmediate(sprite.gameObject);
            SpriteAnimPump.AdvanceAll(1f / 15f);
            check.Equal(1, AnimKit.Shown(other), "the walk goes on past a destroyed sprite's place");
            return check.Failures();
        }

        // A 1 x 1 sprite at the origin playing the material's four-cell
        // strip at 8 fps for ever.
        public static string SetUpStrip(Material material)
        {
            GameObject owner = Check.Make("Strip", false);
            Check.Add<MeshRenderer>(owner).sharedMaterial = material;
            s_First = Check.Add<StateSprite>(owner);
            s_First.width = 1f;
            s_First.height = 1f;
            s_First.anchor = SpriteRoot.AnchorPosition.MiddleCenter;
            s_First.stateDefs = new[] { AnimKit.State("Cycle", 4, 8f, -1) };
            owner.active = true;
            s_First.PlayAnimByIndex(0);
            return "";
        }

        public static int DrawnObject()
        {
            return s_First.gameObject.GetInstanceID();
        }

        // ---- State sprites ---------------------------------------------------------

        public static string IndexAndNameErrors()
        {
            Check check = new Check();
            StateSprite sprite = AnimKit.Sprite("Pair", AnimKit.State("Idle", 4), AnimKit.State("Walk", 4));
            sprite.PlayAnimByIndex(1, 0);
            SpriteAnimClip walking = sprite.CurrentClip();
            AnimKit.CaptureErrors();
            sprite.PlayAnimByIndex(2, 0);
            sprite.PlayAnimReverseByIndex(-1);
            check.Equal(2, AnimKit.Errors.Count, "one index error each");
            check.True(AnimKit.Errors.Count == 2 && AnimKit.Errors[0].Contains("2") && AnimKit.Errors[1].Contains("-1"),
                       "the messages name the index");
            check.True(ReferenceEquals(walking, sprite.CurrentClip()) && sprite.IsAnimating(), "Walk plays on");

            AnimKit.Errors.Clear();
            check.Equal(0, sprite.GetStateIndex("idle"), "GetStateIndex ignores case");
            sprite.PlayAnimByName("idle");
            check.Equal(1, AnimKit.Errors.Count, "PlayAnimByName does not");
            check.True(AnimKit.Errors.Count == 1 && AnimKit.Errors[0].Contains("\"idle\""), "the message names it");
            check.Equal(-1, sprite.GetStateIndex("Run"), "no such state");
            check.True(sprite.FindClip("idle") == null, "FindClip matches exactly");

            CultureInfo culture = Thread.CurrentThread.CurrentCulture;
            Thread.CurrentThread.CurrentCulture = new CultureInfo("tr-TR");
            try
            {
                check.Equal(0, sprite.GetStateIndex("IDLE"), "case ignored the same in every culture");
            }
            finally
            {
                Thread.CurrentThread.CurrentCulture = culture;
            }
            check.Equal(1, AnimKit.Errors.Count, "lookups that find nothing do not log");

            GameObject asleep = Check.Make("Asleep", false);
            StateSprite unstarted = Check.Add<StateSprite>(asleep);
            unstarted.stateDefs = new[] { AnimKit.State("Idle", 2) };
            AnimKit.Errors.Clear();
            unstarted.PlayAnimByIndex(0);
            check.Equal(1, AnimKit.Errors.Count, "a play before start-up is the index error");
            check.True(unstarted.CurrentClip() == null && !unstarted.IsAnimating(), "and plays nothing");
            return check.Failures();
        }

        // Look-ups by name answer as a walk of the states would: the first
        // state of a name wins, and a name changed by a script, a state put
        // in another's place or a sequence added are seen at once.
        public static string StateNamesFollowEditsAndTheFirstWins()
        {
            Check check = new Check();
            StateSprite sprite = AnimKit.Sprite("Named", AnimKit.State("Idle", 2), AnimKit.State("Walk", 2),
                                                AnimKit.State("idle", 2));
            check.Equal(0, sprite.GetStateIndex("IDLE"), "the first of a name");
            sprite.clips[0].clipName = "Rest";
            check.Equal(2, sprite.GetStateIndex("idle"), "the other of the name once the first is renamed");
            check.Equal(0, sprite.GetStateIndex("rest"), "the new name");
            sprite.clips[1].clipName = "Rest";
            check.Equal(0, sprite.GetStateIndex("Rest"), "a later state renamed to an earlier name does not win");
            sprite.clips[2].clipName = "Run";
            check.Equal(-1, sprite.GetStateIndex("idle"), "a name no state has any more");
            check.Equal(2, sprite.GetStateIndex("run"), "a name no state had");
            SpriteAnimClip swapped = new SpriteAnimClip();
            swapped.clipName = "Jump";
            sprite.clips[2] = swapped;
            check.Equal(-1, sprite.GetStateIndex("Run"), "a state put in the found one's place");
            check.Equal(2, sprite.GetStateIndex("jump"), "the state put there");
            swapped.clipName = null;
            check.Equal(2, sprite.GetStateIndex(null), "a state without a name answers a null name");

            AnimatedSprite animated = AnimatedSpriteChecks.Sprite("Sequences", AnimatedSpriteChecks.Anim("A", 2, 15f, 0),
                                                                  AnimatedSpriteChecks.Anim("B", 2, 15f, 0));
            check.Equal(1, animated.GetStateIndex("b"), "a sequence by name");
            animated.AddSequence(AnimatedSpriteChecks.Anim("C", 2, 15f, 0));
            check.Equal(2, animated.GetStateIndex("c"), "an added sequence");
            animated.animations[0].clipName = "C";
            check.Equal(0, animated.GetStateIndex("c"), "a renamed sequence that now comes first");
            return check.Failures();
        }

        public static string AOneFrameStateThatStays()
        {
            Check check = new Check();
            StateSprite sprite = AnimKit.Sprite("Single", AnimKit.State("Still", 3), AnimKit.State("Stay", 1));
            int done = 0;
            sprite.SetDoneDelegate(s => ++done);
            sprite.PlayAnimByIndex(1);
            check.Equal(1, done, "onAnimDone once");
            check.Equal(0, AnimKit.Shown(sprite), "the frame is shown");
            check.Equal(false, sprite.IsAnimating(), "not in the pump");
            sprite.PlayClipReverse(sprite.clips[1]);
            check.Equal(2, done, "backward too, whatever the end action");
            return check.Failures();
        }

        public static string StartFrames()
        {
            Check check = new Check();
            StateSprite sprite = AnimKit.Sprite("Starts", AnimKit.State("Three", 3));
            sprite.PlayAnimByIndex(0, 2);
            check.Equal(2, AnimKit.Shown(sprite), "forward from frame 2");
            sprite.PlayAnimReverseByIndex(0, 0);
            check.Equal(0, AnimKit.Shown(sprite), "backward from frame 0");
            sprite.PlayAnimReverseByIndex(0);
            check.Equal(2, AnimKit.Shown(sprite), "backward from the last frame");
            SpriteAnimPump.AdvanceAll(1f / 15f);
            check.Equal(1, AnimKit.Shown(sprite), "then backward");
            sprite.JumpToFrame(0);
            check.Equal(0, AnimKit.Shown(sprite), "a jump shows the frame at once");
            return check.Failures();
        }

        public static string EnsurePlaying()
        {
            Check check = new Check();
            StateSprite sprite = AnimKit.Sprite("Ensured", AnimKit.State("Idle", 8), AnimKit.State("Walk", 8));
            sprite.PlayAnimByIndex(1);
            SpriteAnimPump.AdvanceAll(2f / 15f);
            sprite.EnsurePlaying(1);
            sprite.EnsurePlaying("Walk");
            sprite.EnsurePlaying(sprite.clips[1]);
            check.Equal(2, AnimKit.Shown(sprite), "a running clip keeps its place");
            sprite.PauseAnimPlayback();
            sprite.EnsurePlaying(1);
            check.Equal(0, AnimKit.Shown(sprite), "a paused one starts over");
            check.Equal(true, sprite.IsAnimating(), "and animates");
            sprite.EnsurePlaying("Idle");
            check.Equal(0, sprite.CurrentClipIndex, "another one plays");
            return check.Failures();
        }

        public static string Copies()
        {
            Check check = new Check();
            StateSprite started = AnimKit.Sprite("Started", AnimKit.State("Idle", 4), AnimKit.State("Walk", 4));
            started.PlayAnimByIndex(1);
            SpriteAnimPump.AdvanceAll(2f / 15f);
            StateSprite copy = AnimKit.Sprite("Copy", AnimKit.State("Other", 2));
            copy.Copy(started);
            check.Equal(2, copy.clips.Length, "the source's clips");
            check.True(!ReferenceEquals(copy.clips[1], started.clips[1]), "as clones");
            check.Equal(2, copy.clips[1].FrameIndex, "that keep their positions");

            // Not woken: the clips come from the definitions.
            GameObject asleep = Check.Make("Asleep", false);
            StateSprite unstarted = Check.Add<StateSprite>(asleep);
            unstarted.stateDefs = new[] { AnimKit.State("A", 1), AnimKit.State("B", 2), AnimKit.State("C", 3) };
            copy.Copy(unstarted);
            check.Equal(3, copy.clips.Length, "built from the unwoken source's states");
            check.True(copy.clips.Length == 3 && copy.clips[2].clipName == "C" && copy.clips[2].FrameCount == 3 &&
                           copy.clips[2].listIndex == 2, "clip 2 from state 2");

            // The source's list decides, not the copy's.
            unstarted.stateDefs = null;
            SpriteAnimClip[] before = copy.clips;
            copy.Copy(unstarted);
            check.True(ReferenceEquals(before, copy.clips), "a source without a list leaves the clips");
            StateSprite listless = AnimKit.Sprite("Listless");
            listless.stateDefs = null;
            unstarted.stateDefs = new[] { AnimKit.State("A", 1) };
            listless.Copy(unstarted);
            check.Equal(1, listless.clips.Length, "a copy without a list of its own still builds the source's");

            copy.CopyWithDefs(started);
            check.True(copy.stateDefs.Length == 2 && !ReferenceEquals(copy.stateDefs[1], started.stateDefs[1]) &&
                           copy.clips[1].FrameIndex == -1, "CopyWithDefs copies the states and builds fresh clips");
            return check.Failures();
        }

        // Each end action: whether the sprite still animates (a disabled or
        // destroyed one stays marked, as it left the pump through its own
        // disable or destroy step), the clip it keeps, hidden, active, the
        // frame shown. The handler hears of every end once.
        static readonly object[][] s_EndActions =
        {
            new object[] { Kind.KeepLastFrame, false, -1, false, true, 1 },
            new object[] { Kind.ShowStatic, false, -1, false, true, 1 },
            new object[] { Kind.StartDefault, true, 0, false, true, 0 },
            new object[] { Kind.HideSprite, false, -1, true, true, 1 },
            new object[] { Kind.DisableObject, true, 1, false, false, 1 },
            new object[] { Kind.DestroyObject, true, 1, false, true, 1 },
        };

        public static string EndActions()
        {
            Check check = new Check();
            foreach (object[] row in s_EndActions)
            {
                Kind kind = (Kind)row[0];
                StateSprite sprite = AnimKit.Sprite("End " + kind, AnimKit.State("Default", 4, 15f, -1),
                                                    AnimKit.State("Short", 2, 15f, 0, kind));
                s_Done = 0;
                sprite.SetDoneDelegate(s => ++s_Done);
                sprite.PlayAnimByIndex(1);
                check.True(sprite.AdvanceAnim(1f / 15f), kind + ": frame 1");
                check.Equal(false, sprite.AdvanceAnim(1f / 15f), kind + ": the clip is over");
                check.Equal(1, s_Done, kind + ": handler calls");
                check.Equal(row[1], sprite.IsAnimating(), kind + ": animating");
                SpriteAnimClip kept = sprite.CurrentClip();
                check.Equal(row[2], kept != null ? kept.listIndex : -1, kind + ": current clip");
                check.Equal(row[3], sprite.IsHidden(), kind + ": hidden");
                check.Equal(row[4], sprite.gameObject.active, kind + ": active");
                check.Equal(row[5], AnimKit.Shown(sprite), kind + ": frame shown");
                if (kept == null)
                    check.Equal(false, sprite.AdvanceAnim(1f), kind + ": a dropped clip steps no more");
            }
            return check.Failures();
        }

        public static string DestroyedSpritesAreGone()
        {
            Check check = new Check();
            foreach (StateSprite sprite in KestromEngine.Object.FindObjectsOfType(typeof(StateSprite)))
                check.True(!sprite.name.StartsWith("End DestroyObject", StringComparison.Ordinal), sprite.name + " was destroyed");
            return check.Failures();
        }
    }
}
