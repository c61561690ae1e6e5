using System;
using KestromEngine;

namespace UIKitTests
{
    // The kit's animation manager and kinds in the engine: passes are run
    // through StepRunning, or by frames of the manager's own coroutine.
    public static class ZarnAnimChecks
    {
        static GameObject s_Subject;
        static ZarnAnimation s_Kept;

        static ZarnAnimManager Manager { get { return ZarnAnimManager.Instance; } }

        static GameObject Subject(string name)
        {
            GameObject made = Check.Make(name, true);
            return made;
        }

        static AnimCompleteHandler Record(string name)
        {
            return anim => Callbacks.Add(name);
        }

        static PositionAnimation Move(GameObject subject, float x, float duration, string name)
        {
            return PositionAnimation.Do(subject, ZarnAnimation.KindB.To, new Vector3(x, 0f, 0f),
                                        ZarnAnimation.Linear, duration, 0f, null, Record(name));
        }

        // ---- Manager ----------------------------------------------------------------------

        public static string AFinishedObjectIsItsKindsNextOne()
        {
            Check check = new Check();
            GameObject subject = Subject("Mover");
            PositionAnimation first = Move(subject, 1f, 0.2f, "end");
            check.Equal(1, Manager.Count, "running");
            ZarnAnimManager.StepRunning(0.3f);
            check.Equal("end ", Callbacks.Take(), "the completion callback");
            check.Equal(0, Manager.Count, "nothing left running");
            check.Near(new Vector3(1f, 0f, 0f), subject.transform.localPosition, "ended on its target");
            check.True(ReferenceEquals(first, Manager.GetAnimation(ZarnAnimation.ANIM_TYPE.Position)),
                       "the finished object is handed out again");
            check.True(!ReferenceEquals(first, Manager.GetAnimation(ZarnAnimation.ANIM_TYPE.Position)),
                       "and then a new one");
            check.True(Manager.GetAnimation((ZarnAnimation.ANIM_TYPE)17) == null, "no object for an unknown kind");
            return check.Failures();
        }

        // The head finishing once cost the animation behind it that frame's step.
        public static string WhenTheHeadFinishesTheRestStepInTheSamePass()
        {
            Check check = new Check();
            GameObject a = Subject("A"), b = Subject("B"), c = Subject("C");
            Move(a, 10f, 1f, "a");
            Move(b, 10f, 1f, "b");
            Move(c, 10f, 0.1f, "c");
            ZarnAnimManager.StepRunning(0.2f);
            check.Equal("c ", Callbacks.Take(), "the head ended");
            check.Near(new Vector3(2f, 0f, 0f), b.transform.localPosition, "the new head stepped");
            check.Near(new Vector3(2f, 0f, 0f), a.transform.localPosition, "the tail stepped");
            ZarnAnimManager.StepRunning(0.2f);
            check.Near(new Vector3(4f, 0f, 0f), b.transform.localPosition, "and steps on");
            return check.Failures();
        }

        public static string StoppingBySubjectWithAndWithoutTheEnd()
        {
            Check check = new Check();
            GameObject stopped = Subject("Stopped"), ended = Subject("Ended"), other = Subject("Other");
            Move(stopped, 4f, 1f, "stopped");
            ScaleAnimation.Do(stopped, ZarnAnimation.KindB.To, new Vector3(3f, 3f, 3f), ZarnAnimation.Linear, 1f, 0f,
                              null, Record("scaled"));
            Move(ended, 4f, 1f, "ended");
            Move(other, 4f, 1f, "other");
            ZarnAnimManager.StepRunning(0.5f);
            Manager.StopAnims(Subject("Idle"));
            check.Equal(4, Manager.Count, "a subject without animations stops nothing");
            Manager.StopAnims(stopped);
            check.Equal("scaled stopped ", Callbacks.Take(), "both of the subject's callbacks, once");
            check.Near(new Vector3(2f, 0f, 0f), stopped.transform.localPosition, "stopped where it was");
            check.Near(new Vector3(2f, 2f, 2f), stopped.transform.localScale, "its scale too");
            Manager.EndAnims(ended);
            check.Equal("ended ", Callbacks.Take(), "ended with its callback");
            check.Near(new Vector3(4f, 0f, 0f), ended.transform.localPosition, "at its final value");
            check.Equal(1, Manager.Count, "the other runs on");
            ZarnAnimManager.StepRunning(0.25f);
            check.Near(new Vector3(2f, 0f, 0f), stopped.transform.localPosition, "a stopped one moves no more");
            check.Near(new Vector3(3f, 0f, 0f), other.transform.localPosition, "the other moves");
            return check.Failures();
        }

        // Stopping by subject finds an animation under the subject it runs on
        // now, after its own completion callback restarted it on another.
        public static string ARestartOnAnotherSubjectStopsWithThatSubject()
        {
            Check check = new Check();
            GameObject first = Subject("First"), second = Subject("Second");
            PositionAnimation.Do(first, ZarnAnimation.KindB.To, new Vector3(1f, 0f, 0f), ZarnAnimation.Linear, 0.5f, 0f,
                                 null, anim => ((PositionAnimation)anim).Start(
                                     second, ZarnAnimation.KindB.To, new Vector3(4f, 0f, 0f), ZarnAnimation.Linear,
                                     1f, 0f, null, Record("second")));
            ZarnAnimManager.StepRunning(0.6f);
            check.Equal(1, Manager.Count, "restarted in its place");
            Manager.StopAnims(first);
            check.Equal(1, Manager.Count, "the first subject has none left");
            Manager.StopAnims(second);
            check.Equal("second ", Callbacks.Take(), "stopped with its new subject, its callback once");
            check.Equal(0, Manager.Count, "none left");
            return check.Failures();
        }

        public static string StartTwoForALevelLoad()
        {
            s_Subject = Subject("Loaded");
            Move(s_Subject, 4f, 1f, "moved");
            PositionCrashAnimation.Do(Subject("Crashed"), new Vector3(1f, 0f, 0f), 1f, 0f, null, Record("crashed"));
            ZarnAnimManager.StepRunning(0.25f);
            return "";
        }

        public static string TheLevelLoadDroppedThemSilently()
        {
            Check check = new Check();
            check.Equal(0, Manager.Count, "nothing running");
            check.Equal("", Callbacks.Take(), "no callbacks");
            ZarnAnimManager.StepRunning(0.25f);
            check.Near(new Vector3(1f, 0f, 0f), s_Subject.transform.localPosition, "left where it was");
            return check.Failures();
        }

        // A throwing completion once ended the pump's coroutine for good.
        public static string StartAThrowingCompletionBetweenTwo()
        {
            Move(Subject("Before"), 10f, 1f, "before");
            PositionAnimation.Do(Subject("Broken"), ZarnAnimation.KindB.To, new Vector3(1f, 0f, 0f),
                                 ZarnAnimation.Linear, 0.1f, 0f, null, anim => { throw new InvalidOperationException("broken"); });
            s_Subject = Subject("After");
            Move(s_Subject, 10f, 1f, "after");
            return "";
        }

        public static float SubjectX()
        {
            return s_Subject.transform.localPosition.x;
        }

        public static int Running()
        {
            return Manager.Count;
        }

        // ---- Kinds --------------------------------------------------------------------------

        public static string APositionByLoopGainsAUnitPerRepetitionOrRepeatsIt()
        {
            Check check = new Check();
            GameObject going = Subject("Going"), repeating = Subject("Repeating");
            foreach (GameObject subject in new[] { going, repeating })
            {
                PositionAnimation anim = PositionAnimation.Do(subject, ZarnAnimation.KindB.By, new Vector3(1f, 0f, 0f),
                                                              ZarnAnimation.Linear, -1f, 0f, null, null);
                anim.pingPong = false;
                anim.restartOnRepeat = subject == repeating;
            }
            for (int pass = 0; pass < 5; ++pass)
                ZarnAnimManager.StepRunning(0.5f);
            check.Near(new Vector3(2.5f, 0f, 0f), going.transform.localPosition, "two units and a half");
            check.Near(new Vector3(0.5f, 0f, 0f), repeating.transform.localPosition, "the same unit again");
            check.Equal(2, Manager.Count, "endless");
            return check.Failures();
        }

        public static string AScaleByIsAFactor()
        {
            Check check = new Check();
            GameObject subject = Subject("Grown");
            subject.transform.localScale = new Vector3(2f, 2f, 2f);
            ScaleAnimation.Do(subject, ZarnAnimation.KindB.By, new Vector3(2f, 1f, 1f), ZarnAnimation.QuadInOut, 0.5f,
                              0f, null, null);
            ZarnAnimManager.StepRunning(0.25f);
            check.Near(new Vector3(3f, 2f, 2f), subject.transform.localScale, "half way");
            ZarnAnimManager.StepRunning(0.5f);
            check.Near(new Vector3(4f, 2f, 2f), subject.transform.localScale, "ended");
            return check.Failures();
        }

        // A To replaces the running one where it is; a By first sends it to its end.
        public static string ANewSpriteColorReplacesTheRunningOne()
        {
            Check check = new Check();
            TestSprite sprite = Check.Sprite("Tinted", 1f, 1f, null);
            AnimCompleteHandler seen = anim => Callbacks.Add(Check.Text(((SpriteColorAnimation)anim).subject.color.g));
            SpriteColorAnimation.Do(sprite, ZarnAnimation.KindB.To, Color.red, ZarnAnimation.Linear, 1f, 0f, null, seen);
            ZarnAnimManager.StepRunning(0.5f);
            SpriteColorAnimation.Do(sprite, ZarnAnimation.KindB.To, Color.blue, ZarnAnimation.Linear, 1f, 0f, null, seen);
            check.Equal("0.5 ", Callbacks.Take(), "stopped half way, its callback once");
            check.Equal(1, Manager.Count, "one colour animation on the sprite");
            SpriteColorAnimation.Do(sprite, ZarnAnimation.KindB.By, new Color(0f, 0.25f, 0f, 0f), ZarnAnimation.Linear,
                                    1f, 0f, null, null);
            check.Equal("0 ", Callbacks.Take(), "the To one jumped to blue first");
            check.Equal(1, Manager.Count, "still one");
            ZarnAnimManager.StepRunning(1f);
            check.Equal(new Color(0f, 0.25f, 1f, 1f), sprite.color, "the By one from blue");
            return check.Failures();
        }

        // Random.Range seeded by the host draws x.
        public static string ACrashDrawsItsNegativeAmounts()
        {
            Check check = new Check();
            GameObject subject = Subject("Crashed");
            subject.transform.localPosition = new Vector3(5f, 0f, 0f);
            PositionCrashAnimation anim = PositionCrashAnimation.Do(subject, new Vector3(-3f, 0f, 2f), 1f, 0f, null, null);
            check.True(anim.magnitude.x >= 1f && anim.magnitude.x <= 3f, "x between 1 and 3: " + anim.magnitude.x);
            check.Equal(0f, anim.magnitude.y, "y kept");
            check.Equal(2f, anim.magnitude.z, "z kept");
            ZarnAnimManager.StepRunning(0.05f);
            float swing = ZarnAnimation.Punch(anim.magnitude.z, 0.05f);
            check.Near(new Vector3(5f + ZarnAnimation.Punch(anim.magnitude.x, 0.05f), 0f, swing),
                       subject.transform.localPosition, "the punch curve around the origin");
            ZarnAnimManager.StepRunning(1f);
            check.Near(new Vector3(5f, 0f, 0f), subject.transform.localPosition, "back on the origin");
            return check.Failures();
        }

        public static string FromToShowsItsStartAtOnceUnlessDelayed()
        {
            Check check = new Check();
            GameObject now = Subject("Now"), later = Subject("Later");
            PositionAnimation.Do(now, ZarnAnimation.KindB.FromTo, new Vector3(5f, 0f, 0f), new Vector3(6f, 0f, 0f),
                                 ZarnAnimation.Linear, 1f, 0f, null, null);
            PositionAnimation.Do(later, ZarnAnimation.KindB.FromTo, new Vector3(5f, 0f, 0f), new Vector3(6f, 0f, 0f),
                                 ZarnAnimation.Linear, 1f, 0.5f, null, null);
            check.Near(new Vector3(5f, 0f, 0f), now.transform.localPosition, "at once");
            check.Near(Vector3.zero, later.transform.localPosition, "not yet");
            ZarnAnimManager.StepRunning(0.25f);
            check.Near(Vector3.zero, later.transform.localPosition, "still in its delay");
            ZarnAnimManager.StepRunning(0.5f);
            check.Near(new Vector3(5.25f, 0f, 0f), later.transform.localPosition, "moving from its start");
            return check.Failures();
        }

        // ---- Kinds on components the subject may lack ---------------------------------------

        public static string AMissingComponentFailsAndIsRecycled()
        {
            Check check = new Check();
            GameObject bare = Subject("Bare");
            ZarnAnimationParams parms = new ZarnAnimationParams(null);
            foreach (ZarnAnimation.ANIM_TYPE kind in new[] { ZarnAnimation.ANIM_TYPE.SpriteColor,
                         ZarnAnimation.ANIM_TYPE.TextColor, ZarnAnimation.ANIM_TYPE.MaterialColor,
                         ZarnAnimation.ANIM_TYPE.AudioVolume, ZarnAnimation.ANIM_TYPE.AnimationBlend })
            {
                ZarnAnimation anim = Manager.GetAnimation(kind);
                check.True(!anim.Start(bare, parms), kind + " fails without its component");
                Manager.ReturnAnimation(anim);
                check.True(ReferenceEquals(anim, Manager.GetAnimation(kind)), kind + " recycled");
            }
            check.True(AnimationBlendAnimation.Do(bare, "Slide", 0f, 0f, 0f, null, null) == null,
                       "a blend without an Animation answers null");
            check.Equal(0, Manager.Count, "nothing runs");
            ZarnAnimation freed = Manager.GetAnimation(ZarnAnimation.ANIM_TYPE.AnimationBlend);
            check.True(freed is AnimationBlendAnimation && !freed.running, "and its object went back to the pool");
            return check.Failures();
        }

        public static string TextColorReachesTheText()
        {
            Check check = new Check();
            GameObject owner = Subject("Label");
            SpriteText text = Check.Add<SpriteText>(owner);
            ZarnAnimationParams parms = new ZarnAnimationParams(null);
            parms.color = new Color(0f, 1f, 0f, 1f);
            parms.duration = 0.5f;
            ZarnAnimation anim = Manager.GetAnimation(ZarnAnimation.ANIM_TYPE.TextColor);
            check.True(anim.Start(owner, parms), "started");
            check.True(ReferenceEquals(text, anim.GetSubject()), "the text is the subject");
            ZarnAnimManager.StepRunning(0.25f);
            check.Near(0.5f, text.color.r, 1e-5f, "half way");
            ZarnAnimManager.StepRunning(0.5f);
            check.Equal(new Color(0f, 1f, 0f, 1f), text.color, "ended");
            TextColorAnimation.Do(text, ZarnAnimation.KindB.To, Color.white, ZarnAnimation.Linear, 1f, 0f, null,
                                  Record("stopped"));
            PositionAnimation.Do(owner, ZarnAnimation.KindB.To, Vector3.one, ZarnAnimation.Linear, 1f, 0f, null,
                                 Record("moved"));
            KestromEngine.Object.DestroyImmediate(owner);
            check.Equal(0, Manager.Count, "a destroyed text stops the animations of its object and of itself");
            check.Equal("moved stopped ", Callbacks.Take(), "each stopped once");
            return check.Failures();
        }

        public static string StartAudioVolume(GameObject owner)
        {
            Check check = new Check();
            AudioSource source = (AudioSource)owner.GetComponent(typeof(AudioSource));
            source.volume = 1f;
            ZarnAnimationParams parms = new ZarnAnimationParams(null);
            parms.mode = ZarnAnimation.KindB.FromTo;
            parms.floatVal = 0.5f;
            parms.floatVal2 = 0f;
            parms.duration = 1f;
            ZarnAnimation anim = Manager.GetAnimation(ZarnAnimation.ANIM_TYPE.AudioVolume);
            check.True(anim.Start(owner, parms), "started");
            check.Near(0.5f, source.volume, 1e-5f, "from its start at once");
            ZarnAnimManager.StepRunning(0.5f);
            check.Near(0.25f, source.volume, 1e-5f, "half way");
            ZarnAnimManager.StepRunning(1f);
            check.Near(0f, source.volume, 1e-5f, "ended");
            return check.Failures();
        }

        public static string StartBlend(GameObject owner)
        {
            Check check = new Check();
            s_Kept = AnimationBlendAnimation.Do(owner, "Slide", 0f, 0f, 0f, null, Record("blended"));
            check.True(s_Kept != null, "started");
            ZarnAnimManager.StepRunning(0.1f);
            Animation player = (Animation)owner.GetComponent(typeof(Animation));
            check.True(player.IsPlaying("Slide"), "fade 0 and weight 0 play the clip");
            ZarnAnimManager.StepRunning(0.1f);
            check.Equal(1, Manager.Count, "runs while the clip plays");
            return check.Failures();
        }

        public static string TheBlendEndedWithItsClip()
        {
            Check check = new Check();
            ZarnAnimManager.StepRunning(0.1f);
            check.Equal("blended ", Callbacks.Take(), "its callback");
            check.Equal(0, Manager.Count, "ended");
            return check.Failures();
        }
    }
}
