using System;
using System.Collections.Generic;
using KestromEngine;

namespace UIKitTests
{
    // A transition of one sprite colour element over many sprites, started
    // again and again (each start stops the last run's animations and starts
    // one per sprite), against the baseline of the same colour written to
    // the same sprites in a plain loop. One transition per sprite count, so
    // the benchmark compares sizes side by side.
    public static class TransitionScaleBench
    {
        sealed class Subject
        {
            public ZarnTransition transition;
            public SpriteRoot[] sprites;
        }

        static readonly Dictionary<int, Subject> s_Subjects = new Dictionary<int, Subject>();

        public static string SetUp(int count)
        {
            Check check = new Check();
            Subject subject = new Subject();
            subject.transition = new ZarnTransition("Tint " + count);
            ZarnAnimationParams tint = subject.transition.AddElement(ZarnAnimation.ANIM_TYPE.SpriteColor);
            tint.mode = ZarnAnimation.KindB.To;
            tint.color = Color.red;
            tint.duration = 1f;
            subject.sprites = new SpriteRoot[count];
            for (int i = 0; i < count; ++i)
            {
                GameObject owner = Check.Make("Tinted " + i, true);
                StateSprite sprite = Check.Add<StateSprite>(owner);
                subject.sprites[i] = sprite;
                subject.transition.AddSubSubject(owner);
            }
            subject.transition.Start();
            check.Equal(count, ZarnAnimManager.Instance.Count, "one animation per sprite");
            subject.transition.StopRunningAnims();
            s_Subjects[count] = subject;
            return check.Failures();
        }

        public static void Starts(int count)
        {
            s_Subjects[count].transition.Start();
        }

        public static void PlainWrites(int count)
        {
            SpriteRoot[] sprites = s_Subjects[count].sprites;
            for (int i = 0; i < sprites.Length; ++i)
                sprites[i].SetColor(Color.red);
        }
    }
}
