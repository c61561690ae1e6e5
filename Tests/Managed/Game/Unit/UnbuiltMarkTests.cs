using System;
using System.Collections.Generic;
using System.Reflection;
using System.Text;
using System.Text.RegularExpressions;
using NUnit.Framework;

namespace KestromGame.Tests
{
    // The game's declarations that still wait for their behaviour, listed by
    // the piece of work that builds them. Work that is done carries no mark.
    [TestFixture]
    public class UnbuiltMarkTests
    {
        static readonly string[] s_Built = { "6.115", "6.160", "6.180", "6.182", "6.183", "6.184" };

        static SortedDictionary<string, List<string>> MarksByPart()
        {
            SortedDictionary<string, List<string>> marks = new SortedDictionary<string, List<string>>(StringComparer.Ordinal);
            const BindingFlags all = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance |
                                     BindingFlags.Static | BindingFlags.DeclaredOnly;
            foreach (Type type in typeof(GameEnvironment).Assembly.GetTypes())
            {
                List<MemberInfo> members = new List<MemberInfo> { type };
                members.AddRange(type.GetMembers(all));
                foreach (MemberInfo member in members)
                {
                    foreach (UnbuiltAttribute mark in member.GetCustomAttributes(typeof(UnbuiltAttribute), false))
                    {
                        if (!marks.ContainsKey(mark.part))
                            marks[mark.part] = new List<string>();
                        marks[mark.part].Add(member == type ? type.Name : type.Name + "." + member.Name);
                    }
                }
            }
            return marks;
        }

        [Test]
        public void ListsTheMarksAndBuiltWorkHasNone()
        {
            SortedDictionary<string, List<string>> marks = MarksByPart();
            StringBuilder listing = new StringBuilder();
            foreach (KeyValuePair<string, List<string>> part in marks)
                listing.Append(part.Key).Append(": ").Append(string.Join(", ", part.Value.ToArray())).Append('\n');
            Console.WriteLine("Unbuilt declarations:\n" + listing);

            foreach (string part in s_Built)
                Assert.IsFalse(marks.ContainsKey(part), part + " is built but marked: " + listing);
            foreach (string part in marks.Keys)
                Assert.That(Regex.IsMatch(part, @"^6\.1[0-8][0-9]$"), "a mark names no piece of work: " + part);
        }
    }
}
