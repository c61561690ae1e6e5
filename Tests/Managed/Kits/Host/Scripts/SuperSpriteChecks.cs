using System.Text;
using KestromEngine;

namespace UIKitTests
{
    // Sequences over several state sprites, stepped by the pump's pass.
    public static class SuperSpriteChecks
    {
        static SuperSprite s_Super;
        static int s_SequencesDone;

        static SuperSpriteElement Element(string spriteName, int frames)
        {
            SuperSpriteElement element = new SuperSpriteElement();
            element.stateSprite = AnimKit.Sprite<RecordingStateSprite>(spriteName, AnimKit.State("Clip", frames));
            element.animName = "Clip";
            return element;
        }

        static SuperSpriteAnim Sequence(string name, int extraLoops, bool bounce, params SuperSpriteElement[] elements)
        {
            SuperSpriteAnim sequence = new SuperSpriteAnim();
            sequence.sequenceName = name;
            sequence.extraLoops = extraLoops;
            sequence.bounce = bounce;
            sequence.elements = elements;
            return sequence;
        }

        // A woken SuperSprite over the sequences, counting their ends.
        static SuperSprite Super(params SuperSpriteAnim[] sequences)
        {
            GameObject owner = Check.Make("Super", true);
            SuperSprite super = Check.Add<SuperSprite>(owner);
            super.superAnims = sequences;
            super.InitSequences();
            s_SequencesDone = 0;
            super.SetDoneDelegate(s => ++s_SequencesDone);
            return super;
        }

        // "sprite:frame" of the shown element after each pass, until the
        // sequence ends ("done") or limit passes.
        static string Steps(SuperSprite super, int limit)
        {
            StringBuilder steps = new StringBuilder();
            for (int i = 0; i < limit; ++i)
            {
                SpriteAnimPump.AdvanceAll(1f / 15f);
                if (!super.IsPlaying())
                    break;
                StateSpriteBase shown = super.CurrentSprite();
                steps.Append(shown.name).Append(':').Append(AnimKit.Shown(shown)).Append(' ');
            }
            return steps.Append(super.IsPlaying() ? "playing" : "done").ToString();
        }

        // Each element hidden at start-up; during play exactly one shows.
        static int Shown(SuperSpriteAnim sequence)
        {
            int shown = 0;
            foreach (SuperSpriteElement element in sequence.elements)
                shown += element.stateSprite.IsHidden() ? 0 : 1;
            return shown;
        }

        public static string BouncingOverThreeElements()
        {
            Check check = new Check();
            SuperSpriteAnim sequence = Sequence("ABC", 0, true, Element("A", 3), Element("B", 3), Element("C", 3));
            s_Super = Super(sequence);
            check.Equal(0, Shown(sequence), "all hidden at start-up");
            s_Super.PlaySequence(0);
            check.Equal("A:0", "A:" + AnimKit.Shown(s_Super.CurrentSprite()), "A's first frame at once");
            check.Equal(1, Shown(sequence), "one shown");
            check.Equal("A:1 A:2 B:0 B:1 B:2 C:0 C:1 C:2 C:1 C:0 B:2 B:1 B:0 A:2 A:1 A:0 done", Steps(s_Super, 30),
                        "A, B, C, C backward from its second-to-last frame, B and A backward");
            check.Equal(1, s_SequencesDone, "the end is told once");
            check.Equal(false, sequence.IsRunning(), "the sequence stopped");
            return check.Failures();
        }

        // Between the passes the one element is hidden and shown again in one step.
        public static string OneElementPlaysTwice()
        {
            Check check = new Check();
            SuperSpriteAnim sequence = Sequence("Twice", 1, false, Element("Solo", 3));
            s_Super = Super(sequence);
            s_Super.PlaySequence("Twice");
            Callbacks.Take();
            string steps = Steps(s_Super, 20);
            check.Equal("Solo:1 Solo:2 Solo:0 Solo:1 Solo:2 done", steps, "two passes");
            check.Equal("Solo Solo Solo Solo:hide Solo:show Solo Solo Solo Solo ", Callbacks.Take(),
                        "hidden and shown again in the step that ends the first pass");
            check.Equal(1, s_SequencesDone, "told once");
            return check.Failures();
        }

        public static string AnEndlessSequenceNeverEnds()
        {
            Check check = new Check();
            s_Super = Super(Sequence("Ever", -1, true, Element("E1", 2), Element("E2", 3)));
            s_Super.PlaySequence(0);
            check.True(Steps(s_Super, 100).EndsWith("playing", System.StringComparison.Ordinal), "still playing");
            check.Equal(0, s_SequencesDone, "never told");
            return check.Failures();
        }

        public static string PlayOutsideTheListDoesNothing()
        {
            Check check = new Check();
            AnimKit.CaptureErrors();
            s_Super = Super(Sequence("Only", 0, false, Element("O", 2)));
            s_Super.PlaySequence(1);
            s_Super.PlaySequence(-1);
            s_Super.PlaySequence("Other");
            s_Super.EnsureSequence(1);
            check.True(s_Super.CurrentAnim() == null && !s_Super.IsPlaying(), "nothing plays");
            check.Equal(0, AnimKit.Errors.Count, "nothing logged");
            check.True(s_Super.GetSequence(1) == null && s_Super.GetSequence("Only") != null, "lookups");
            return check.Failures();
        }

        // A sequence with no elements, a default outside the list and a clip
        // the sprite lacks: one error each, nothing plays.
        public static string CallerErrorsLogOnceAndPlayNothing()
        {
            Check check = new Check();
            AnimKit.CaptureErrors();
            SuperSpriteElement missing = Element("Lacking", 2);
            missing.animName = "Absent";
            SuperSpriteAnim empty = Sequence("Empty", 0, false, new SuperSpriteElement(), new SuperSpriteElement());
            SuperSpriteAnim lacking = Sequence("Lacking", 0, false, missing);
            s_Super = Super(empty, lacking);
            check.Equal(1, AnimKit.Errors.Count, "the missing clip at start-up");
            check.Equal(0, empty.elements.Length, "elements without a sprite are dropped");
            s_Super.PlaySequence(0);
            check.Equal(2, AnimKit.Errors.Count, "the empty sequence");
            s_Super.PlaySequence(1);
            check.Equal(false, missing.stateSprite.IsAnimating(), "the element without its clip plays nothing");
            check.Equal(2, AnimKit.Errors.Count, "and logs no more");
            SuperSprite defaulted = Super();
            defaulted.defaultAnim = 5;
            defaulted.playOnStart = true;
            defaulted.InitSequences();
            check.Equal(3, AnimKit.Errors.Count, "the default outside the list");
            return check.Failures();
        }

        public static string HideAndShowPauseAndResume()
        {
            Check check = new Check();
            s_Super = Super(Sequence("Long", -1, false, Element("H", 4)));
            s_Super.PlaySequence(0);
            StateSpriteBase sprite = s_Super.CurrentSprite();
            s_Super.Hide(true);
            check.True(sprite.IsHidden() && s_Super.IsHidden(), "hidden");
            check.Equal(false, sprite.IsAnimating(), "paused");
            check.Equal(true, s_Super.IsPlaying(), "still playing");
            s_Super.Hide(false);
            check.True(!sprite.IsHidden() && !s_Super.IsHidden(), "shown");
            check.Equal(true, sprite.IsAnimating(), "resumed");
            check.Equal(true, s_Super.IsPlaying(), "still playing after");
            s_Super.PauseSequence();
            check.True(!sprite.IsAnimating() && !s_Super.IsPlaying(), "PauseSequence");
            check.True(s_Super.UnpauseSequence() && sprite.IsAnimating(), "UnpauseSequence");
            s_Super.StopSequence();
            check.True(!sprite.IsAnimating() && sprite.onAnimDone == null, "StopSequence unhooks");
            return check.Failures();
        }

        // The second sequence's element goes too, though only the first ended.
        public static string SetUpDestroyAtEnd()
        {
            SuperSpriteAnim ending = Sequence("Ending", 0, false, Element("D1", 2));
            ending.endAction = SuperSpriteKind.DestroyObject;
            s_Super = Super(ending, Sequence("Other", 0, false, Element("D2", 2)));
            s_Super.PlaySequence(0);
            SpriteAnimPump.AdvanceAll(1f / 15f);
            SpriteAnimPump.AdvanceAll(1f / 15f);
            return s_SequencesDone == 1 ? "" : "the sequence did not end";
        }

        public static string EverythingDestroyed()
        {
            Check check = new Check();
            check.True(s_Super == null, "the SuperSprite's object is gone");
            check.Equal(0, KestromEngine.Object.FindObjectsOfType(typeof(RecordingStateSprite)).Length,
                        "both element sprites are gone");
            return check.Failures();
        }

        public static string ActivationInsteadOfHiding()
        {
            Check check = new Check();
            foreach (bool children in new[] { false, true })
            {
                SuperSpriteElement element = Element("Parent " + children, 2);
                GameObject child = Check.Make("Child " + children, true);
                child.transform.parent = element.stateSprite.transform;
                SuperSpriteAnim sequence = Sequence("Active", 0, false, element);
                sequence.useActive = true;
                sequence.activateChildren = children;
                Super(sequence);
                string what = children ? "with children: " : "alone: ";
                check.Equal(false, element.stateSprite.gameObject.active, what + "the element object is inactive");
                check.Equal(!children, child.active, what + "the child's own flag");
                check.Equal(false, element.stateSprite.IsHidden(), what + "the sprite is not hidden");
                sequence.ShowElement(element.stateSprite, false);
                check.True(element.stateSprite.gameObject.active && child.active, what + "shown again");
            }
            return check.Failures();
        }
    }
}
