using System;
using System.Collections.Generic;
using KestromEngine;

namespace UIKitTests
{
    // A state sprite of many states asked for each state's index by name (in
    // another case, as controls ask), against the baseline of the same names
    // looked up in a plain dictionary keyed as the kit compares state names
    // (ignoring case in every culture). One sprite per state
    // count, so the benchmark compares sizes side by side.
    public static class StateLookupBench
    {
        sealed class Subject
        {
            public StateSprite sprite;
            public string[] asked;
            public Dictionary<string, int> plain;
        }

        static readonly Dictionary<int, Subject> s_Subjects = new Dictionary<int, Subject>();

        public static string SetUp(int count)
        {
            Check check = new Check();
            Subject subject = new Subject();
            TextureAnimDef[] states = new TextureAnimDef[count];
            subject.asked = new string[count];
            subject.plain = new Dictionary<string, int>(count, StateNameIndex.NameComparer.Instance);
            for (int i = 0; i < count; ++i)
            {
                states[i] = AnimKit.State("State " + i, 1);
                subject.asked[i] = "STATE " + (count - 1 - i);
                subject.plain.Add(states[i].defName, i);
            }
            GameObject owner = Check.Make("Looked up " + count, false);
            subject.sprite = Check.Add<StateSprite>(owner);
            subject.sprite.width = 1f;
            subject.sprite.height = 1f;
            subject.sprite.stateDefs = states;
            owner.active = true;
            for (int i = 0; i < count; ++i)
                check.Equal(count - 1 - i, subject.sprite.GetStateIndex(subject.asked[i]), subject.asked[i]);
            s_Subjects[count] = subject;
            return check.Failures();
        }

        // Every state once, by name.
        public static int Lookups(int count)
        {
            Subject subject = s_Subjects[count];
            int sum = 0;
            for (int i = 0; i < subject.asked.Length; ++i)
                sum += subject.sprite.GetStateIndex(subject.asked[i]);
            return sum;
        }

        public static int PlainLookups(int count)
        {
            Subject subject = s_Subjects[count];
            int sum = 0;
            for (int i = 0; i < subject.asked.Length; ++i)
            {
                int index;
                sum += subject.plain.TryGetValue(subject.asked[i], out index) ? index : -1;
            }
            return sum;
        }
    }
}
