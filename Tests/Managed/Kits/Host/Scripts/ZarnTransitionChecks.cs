using KestromEngine;

namespace UIKitTests
{
    // Transitions in the engine: their end delegates, restarts, extra
    // subjects, copies between lists and stale nodes after a level load.
    public static class ZarnTransitionChecks
    {
        static ZarnTransition s_Transition;
        static GameObject s_Subject;

        static ZarnAnimManager Manager { get { return ZarnAnimManager.Instance; } }

        // A transition on a new object, its end delegate recorded as "end".
        static ZarnTransition Transition(string name)
        {
            ZarnTransition transition = new ZarnTransition(name);
            transition.MainSubject = Check.Make(name, true);
            transition.AddEndDelegate(t => Callbacks.Add("end"));
            return transition;
        }

        static ZarnAnimationParams Element(ZarnTransition transition, ZarnAnimation.ANIM_TYPE kind, float duration,
                                           Vector3 vec)
        {
            ZarnAnimationParams parms = transition.AddElement(kind);
            parms.duration = duration;
            parms.vec = vec;
            return parms;
        }

        public static string EndlessElementsEndOnlyWhenStopped()
        {
            Check check = new Check();
            ZarnTransition transition = Transition("Endless");
            Element(transition, ZarnAnimation.ANIM_TYPE.Position, -1f, new Vector3(1f, 0f, 0f)).mode =
                ZarnAnimation.KindB.By;
            Element(transition, ZarnAnimation.ANIM_TYPE.PositionShake, -0.5f, new Vector3(1f, 1f, 0f)).vec2 =
                new Vector3(2f, 2f, 2f);
            transition.Start();
            for (int pass = 0; pass < 10; ++pass)
                ZarnAnimManager.StepRunning(0.3f);
            check.Equal("", Callbacks.Take(), "not over while looping");
            check.Equal(2, transition.runningNodes.Count, "two running");
            transition.StopRunningAnims();
            check.Equal("end ", Callbacks.Take(), "ended once when stopped");
            check.Equal(0, Manager.Count, "both stopped");
            check.Equal(2, transition.idleNodes.Count, "their nodes idle");
            return check.Failures();
        }

        // A restart once did nothing; it now stops the running set, ends it once, and starts again.
        public static string ARestartEndsTheCutRunOnce()
        {
            Check check = new Check();
            ZarnTransition transition = Transition("Restarted");
            Element(transition, ZarnAnimation.ANIM_TYPE.Position, 1f, new Vector3(4f, 0f, 0f));
            transition.Start();
            ZarnAnimManager.StepRunning(0.5f);
            transition.Start();
            check.Equal("end ", Callbacks.Take(), "the cut run ended once");
            check.Near(new Vector3(2f, 0f, 0f), transition.MainSubject.transform.localPosition, "a To stops where it is");
            check.Equal(1, Manager.Count, "running again");
            ZarnAnimManager.StepRunning(0.5f);
            check.Near(new Vector3(3f, 0f, 0f), transition.MainSubject.transform.localPosition, "from where it was");
            ZarnAnimManager.StepRunning(0.6f);
            check.Equal("end ", Callbacks.Take(), "the new run ended once");
            return check.Failures();
        }

        public static string TwoFiniteElementsEndOnceAtTheLonger()
        {
            Check check = new Check();
            ZarnTransition transition = Transition("Two");
            Element(transition, ZarnAnimation.ANIM_TYPE.Position, 0.5f, new Vector3(1f, 0f, 0f));
            Element(transition, ZarnAnimation.ANIM_TYPE.Scale, 1f, new Vector3(2f, 2f, 2f));
            transition.Start();
            ZarnAnimManager.StepRunning(0.6f);
            check.Equal("", Callbacks.Take(), "the shorter alone ends nothing");
            ZarnAnimManager.StepRunning(0.5f);
            check.Equal("end ", Callbacks.Take(), "the longer ends the transition");
            ZarnAnimManager.StepRunning(0.5f);
            check.Equal("", Callbacks.Take(), "once");
            return check.Failures();
        }

        public static string ColourKindsRunOnEveryExtraSubject()
        {
            Check check = new Check();
            TestSprite main = Check.Sprite("Main", 1f, 1f, null);
            TestSprite first = Check.Sprite("First", 1f, 1f, null);
            TestSprite second = Check.Sprite("Second", 1f, 1f, null);
            ZarnTransition transition = new ZarnTransition("Tint");
            transition.MainSubject = main.gameObject;
            transition.AddSubSubject(first.gameObject);
            transition.AddSubSubject(second.gameObject);
            transition.AddSubSubject(Check.Make("Plain", true));
            ZarnAnimationParams tint = transition.AddElement(ZarnAnimation.ANIM_TYPE.SpriteColor);
            tint.color = Color.red;
            tint.duration = 0.5f;
            Element(transition, ZarnAnimation.ANIM_TYPE.Position, 0.5f, Vector3.one);
            transition.Start();
            check.Equal(4, Manager.Count, "three tints and one move; no tint without a sprite");
            transition.RemoveSubSubject(second.gameObject);
            transition.StopRunningAnims();
            transition.Start();
            check.Equal(3, Manager.Count, "the removed extra subject is left out");
            ZarnAnimManager.StepRunning(1f);
            check.Equal(Color.red, first.color, "an extra subject tinted");
            check.Near(Vector3.one, main.transform.localPosition, "the main subject moved");
            check.Near(Vector3.zero, first.transform.localPosition, "moves are the main subject's only");
            return check.Failures();
        }

        public static string WithoutSubjectsNothingStartsAndWithoutComponentsItEndsAtOnce()
        {
            Check check = new Check();
            ZarnTransition empty = new ZarnTransition("Empty");
            empty.AddEndDelegate(t => Callbacks.Add("empty"));
            empty.AddElement();
            empty.Start();
            check.Equal("", Callbacks.Take(), "no subject: nothing at all");
            ZarnTransition lacking = Transition("Lacking");
            Element(lacking, ZarnAnimation.ANIM_TYPE.SpriteColor, 1f, Vector3.zero);
            lacking.animationTypes = new[] { ZarnAnimation.ANIM_TYPE.SpriteColor, (ZarnAnimation.ANIM_TYPE)40 };
            lacking.animParams = new[] { lacking.animParams[0], new ZarnAnimationParams(lacking) };
            lacking.Start();
            check.Equal("end ", Callbacks.Take(), "nothing could start: ended at once");
            check.Equal(0, Manager.Count, "nothing runs");
            return check.Failures();
        }

        public static string CopiesBetweenTransitionsAndLists()
        {
            Check check = new Check();
            ZarnTransitionList list = new ZarnTransitionList(new[] {
                new ZarnTransition("Normal"), new ZarnTransition("Over"), new ZarnTransition("Active") });
            list.list[0].AddElement(ZarnAnimation.ANIM_TYPE.Scale).duration = 2f;
            list.list[2].customized = true;
            list.CopyToOthers(0);
            check.Equal(1, list.list[1].animationTypes.Length, "the second copied");
            check.Equal(0, list.list[2].animationTypes.Length, "the customized one kept");
            check.True(ReferenceEquals(list.list[1], list.list[1].animParams[0].owner), "copies are owned by their transition");
            check.Equal(2f, list.list[1].animParams[0].duration, "with the parameters");
            list.ForceCopyToOthers(0);
            check.Equal(1, list.list[2].animationTypes.Length, "forced over the customized one");
            check.True(!list.list[2].customized, "no longer customized");
            check.Equal("0 - Scale", list.list[2].GetElementNames()[0], "the element's name");

            list.list[1].customized = true;
            ZarnTransitionList plain = new ZarnTransitionList();
            list.CloneTo(plain);
            check.Equal("Normal Over Active", string.Join(" ", plain.GetNames()), "as many, the same names");
            check.True(!plain.list[1].customized, "customized false");
            check.Equal(ZarnAnimation.ANIM_TYPE.Scale, plain.list[2].animationTypes[0], "elements copied");
            check.True(!ReferenceEquals(list.list[0].animParams[0], plain.list[0].animParams[0]), "as copies");
            ZarnTransitionList flagged = new ZarnTransitionList();
            list.CloneTo(flagged, true);
            check.True(flagged.list[1].customized && !flagged.list[2].customized, "customized where the source had it");

            ZarnTransition named = new ZarnTransition("Named");
            named.AddElement();
            named.AddElement(ZarnAnimation.ANIM_TYPE.SpriteColor);
            named.animParams[1].owner = list.list[0];
            check.Equal("0 - Position|1 - SpriteColor", string.Join("|", named.GetElementNames()), "names");
            check.True(ReferenceEquals(named, named.animParams[1].owner), "the names reclaim their parameters");
            named.customized = false;
            named.SetElementType(0, ZarnAnimation.ANIM_TYPE.Position);
            named.SetElementType(5, ZarnAnimation.ANIM_TYPE.Scale);
            check.True(!named.customized, "an unchanged kind, an index beyond the end");
            named.RemoveElement(0);
            check.True(named.customized && named.animationTypes.Length == 1, "removed");
            return check.Failures();
        }

        public static string StartBeforeALevelLoad()
        {
            s_Transition = Transition("Old");
            Element(s_Transition, ZarnAnimation.ANIM_TYPE.Position, 1f, new Vector3(4f, 0f, 0f));
            s_Transition.Start();
            ZarnAnimManager.StepRunning(0.25f);
            return "";
        }

        // The old transition's node names an animation the manager handed to
        // another owner; it once stopped that owner's animation.
        public static string AStaleNodeLeavesTheNewOwnersAnimationAlone()
        {
            Check check = new Check();
            check.Equal(0, Manager.Count, "dropped by the level load");
            check.Equal("", Callbacks.Take(), "without callbacks");
            s_Subject = Check.Make("New", true);
            PositionAnimation.Do(s_Subject, ZarnAnimation.KindB.To, new Vector3(8f, 0f, 0f), ZarnAnimation.Linear, 1f, 0f,
                                 null, anim => Callbacks.Add("new"));
            s_Transition.StopRunningAnims();
            check.Equal("end ", Callbacks.Take(), "the old transition ends, the new animation stays");
            check.Equal(1, Manager.Count, "still running");
            ZarnAnimManager.StepRunning(0.5f);
            check.Near(new Vector3(4f, 0f, 0f), s_Subject.transform.localPosition, "and moving");
            s_Transition.Start();
            Callbacks.Take();
            check.Equal(2, Manager.Count, "the old transition runs anew beside it");
            return check.Failures();
        }
    }
}
