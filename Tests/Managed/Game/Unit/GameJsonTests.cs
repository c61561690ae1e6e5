using System;
using System.Collections;
using System.Globalization;
using System.Text;
using NUnit.Framework;

namespace KestromGame.Tests
{
    // The promotion's codecs: the JSON reader's leniency and its limits, the
    // writer's text forms, and Base64 with its alphabet and padding rules.
    // The suite also runs under a comma-decimal culture.
    [TestFixture]
    public class GameJsonTests : GameFakes
    {
        // The decoded tree in one line: lists [..], maps {k=v,..} (keys sorted), texts quoted.
        static string Show(object value)
        {
            if (value == null)
                return "null";
            if (value is string)
                return "\"" + value + "\"";
            if (value is double)
                return ((double)value).ToString("R", CultureInfo.InvariantCulture);
            if (value is bool)
                return (bool)value ? "true" : "false";
            ArrayList list = value as ArrayList;
            if (list != null)
            {
                StringBuilder shown = new StringBuilder("[");
                foreach (object element in list)
                    shown.Append(shown.Length > 1 ? "," : "").Append(Show(element));
                return shown.Append("]").ToString();
            }
            Hashtable map = (Hashtable)value;
            ArrayList keys = new ArrayList(map.Keys);
            keys.Sort(StringComparer.Ordinal);
            StringBuilder table = new StringBuilder("{");
            foreach (string key in keys)
                table.Append(table.Length > 1 ? "," : "").Append(key).Append("=").Append(Show(map[key]));
            return table.Append("}").ToString();
        }

        static string Nested(int depth)
        {
            return new string('[', depth) + new string(']', depth);
        }

        [TestCase("[1,,2,3]", "[1,2,3]", TestName = "Repeated commas are skipped")]
        [TestCase("{,\"a\":1,,\"b\":[true,false,null],}", "{a=1,b=[true,false,null]}", TestName = "Commas anywhere in an object")]
        [TestCase(" 1.5 ", "1.5", TestName = "A number in the invariant culture")]
        [TestCase("-2.5e3", "-2500", TestName = "A signed exponent")]
        [TestCase("\"a\\tb\\n\\\"\\\\\\/\"", "\"a\tb\n\"\\/\"", TestName = "Backslash escapes")]
        [TestCase("\"\\u00c8t\\u00E9\"", "\"&#x00c8;t&#x00E9;\"", TestName = "A \\u code stays as an entity")]
        [TestCase("\"a\\qb\"", "\"ab\"", TestName = "An unknown escape is dropped")]
        [TestCase("{\"k\":1,\"k\":2}", "{k=2}", TestName = "A later duplicate member wins")]
        [TestCase("[true] rest", "[true]", TestName = "Text after the value is left unread")]
        public void DecodesLeniently(string json, string expected)
        {
            Assert.AreEqual(expected, Show(GameJson.Decode(json)));
            Assert.IsTrue(GameJson.LastDecodeSucceeded());
            Assert.AreEqual(-1, GameJson.GetLastErrorIndex());
            Assert.AreEqual("", GameJson.GetLastErrorSnippet());
        }

        [TestCase("{\"key\" 1}", 7, TestName = "No colon fails past the key")]
        [TestCase("{\"a\":1,2}", 7, TestName = "A member that is no text")]
        [TestCase("\"open", 5, TestName = "An unterminated text")]
        [TestCase("\"\\u00c", 6, TestName = "A cut \\u code")]
        [TestCase("tru", 0, TestName = "A cut word")]
        [TestCase("[1,nul]", 3, TestName = "A cut word in a list")]
        [TestCase("[1,2", 4, TestName = "An unterminated list")]
        [TestCase("1e400", 0, TestName = "A number past the double's range")]
        [TestCase("[1,-]", 3, TestName = "A lone minus")]
        [TestCase("1,5", -1, TestName = "A comma is no decimal sign (reads 1)")]
        [TestCase("", 0, TestName = "Empty text")]
        [TestCase("@", 0, TestName = "No value")]
        public void FailsWhereReadingStopped(string json, int index)
        {
            object value = GameJson.Decode(json);
            Assert.AreEqual(index, GameJson.GetLastErrorIndex());
            Assert.AreEqual(index == -1, GameJson.LastDecodeSucceeded());
            if (index != -1)
                Assert.IsNull(value);
        }

        [Test]
        public void NullTextDecodesToNullAsAFailure()
        {
            Assert.IsNull(GameJson.Decode(null));
            Assert.IsFalse(GameJson.LastDecodeSucceeded());
            Assert.AreEqual("", GameJson.GetLastErrorSnippet());
        }

        [Test]
        public void NestingPastTheLimitFailsAtTheFirstBracketTooDeep()
        {
            Assert.IsNotNull(GameJson.Decode(Nested(GameJson.MaxDepth)));
            Assert.IsTrue(GameJson.LastDecodeSucceeded());
            string inObject = "{\"a\":" + Nested(GameJson.MaxDepth) + "}";
            foreach (object[] tooDeep in new[] { new object[] { Nested(GameJson.MaxDepth + 1), GameJson.MaxDepth },
                                                 new object[] { new string('[', 10000), GameJson.MaxDepth },
                                                 new object[] { inObject, 5 + GameJson.MaxDepth - 1 } })
            {
                Assert.IsNull(GameJson.Decode((string)tooDeep[0]));
                Assert.AreEqual(tooDeep[1], GameJson.GetLastErrorIndex());
            }
        }

        [Test]
        public void TheSnippetIsClampedToTheText()
        {
            GameJson.Decode("[1,2,3,4,5,6,7,8,9,10,11,12,13,14,@,15,16,17,18,19,20,21,22,23]");
            Assert.AreEqual(34, GameJson.GetLastErrorIndex());
            Assert.AreEqual("3,14,@,15,16,17,18,19", GameJson.GetLastErrorSnippet());
            GameJson.Decode("@ab");
            Assert.AreEqual("@ab", GameJson.GetLastErrorSnippet(), "from the start");
            GameJson.Decode("[1,2,3,4,5,6");
            Assert.AreEqual("4,5,6", GameJson.GetLastErrorSnippet(), "to the end");
        }

        static Hashtable Map(params object[] pairs)
        {
            Hashtable map = new Hashtable();
            for (int i = 0; i < pairs.Length; i += 2)
                map[pairs[i]] = pairs[i + 1];
            return map;
        }

        public static readonly object[] Encodings =
        {
            new object[] { "a\tb", "\"a\\tb\"" },
            new object[] { "q\"\\/\b\f\n\r", "\"q\\\"\\\\/\\b\\f\\n\\r\"" },
            new object[] { "\u00c8\u0001~", "\"\\u00c8\\u0001~\"" },
            new object[] { 1.5, "1.5" },
            new object[] { 1.5f, "1.5" },
            new object[] { 7, "7" },
            new object[] { -3L, "-3" },
            new object[] { 2.25m, "2.25" },
            new object[] { 0.1 + 0.2, "0.3" },
            new object[] { double.MaxValue, "1.7976931348623157E+308" },
            new object[] { 1e300, "1E+300" },
            new object[] { true, "true" },
            new object[] { null, "null" },
            new object[] { new ArrayList { 1, "x", false, null }, "[1,\"x\",false,null]" },
            new object[] { new int[] { 4, 5 }, "[4,5]" },
            new object[] { Map("k", new ArrayList { Map() }), "{\"k\":[{}]}" },
        };

        [TestCaseSource("Encodings")]
        public void EncodesTextsNumbersAndContainers(object value, string expected)
        {
            Assert.AreEqual(expected, GameJson.Encode(value));
        }

        public static readonly object[] Unwritable =
        {
            new object[] { DateTime.MinValue },
            new object[] { new ArrayList { 1, new object() } },
            new object[] { Map("a", 1, 2, "b") },
            new object[] { double.NaN },
            new object[] { new ArrayList { double.PositiveInfinity } },
            new object[] { 'c' },
        };

        [TestCaseSource("Unwritable")]
        public void AnUnwritableValueFailsTheWholeEncode(object value)
        {
            Assert.IsNull(GameJson.Encode(value));
        }

        [Test]
        public void EncodingStopsAtTheDepthLimitAndOnACycle()
        {
            ArrayList deep = new ArrayList();
            ArrayList inner = deep;
            for (int i = 1; i < GameJson.MaxDepth; ++i)
            {
                ArrayList next = new ArrayList();
                inner.Add(next);
                inner = next;
            }
            Assert.AreEqual(Nested(GameJson.MaxDepth), GameJson.Encode(deep));
            inner.Add(new ArrayList());
            Assert.IsNull(GameJson.Encode(deep));
            ArrayList cycle = new ArrayList();
            cycle.Add(cycle);
            Assert.IsNull(GameJson.Encode(cycle));
        }

        [Test]
        public void ADecodedDocumentEncodesAndDecodesAgainAlike()
        {
            const string json = "{\"id\":\"c-1\",\"n\":[0.1,-2,1e-7,123456789012345],\"t\":\"\\u00c8\\t\",\"o\":{}}";
            object first = GameJson.Decode(json);
            object second = GameJson.Decode(GameJson.Encode(first));
            Assert.AreEqual(Show(first), Show(second));
        }

        [TestCase("QUJD", "414243", TestName = "Four characters give three bytes")]
        [TestCase("QUI=", "4142", TestName = "One padding sign gives two")]
        [TestCase("QQ==", "41", TestName = "Two give one")]
        [TestCase("", "", TestName = "Empty text")]
        [TestCase("=", "", TestName = "A lone padding sign is a partial block")]
        [TestCase("QUJDQQ", "414243", TestName = "A trailing partial block is ignored")]
        [TestCase("QQ==QQ", "41", TestName = "Padding counts in the last whole block")]
        [TestCase("+/+/", "FBFFBF", TestName = "The alphabet's last two")]
        public void Base64Decodes(string text, string hex)
        {
            byte[] bytes = new Base64Decoder(text).Decode();
            Assert.IsNotNull(bytes);
            Assert.AreEqual(hex, BitConverter.ToString(bytes).Replace("-", ""));
        }

        [TestCase("QU@D", 2)]
        [TestCase("QU=D", 2)]
        [TestCase("Q===", 1)]
        [TestCase("QQ==QUJD", 2)]
        [TestCase("QUJD\nQUJD", 4)]
        [TestCase("QUJ\u00c4", 3)]
        public void Base64RefusesWhatIsNotBase64(string text, int index)
        {
            Assert.IsNull(new Base64Decoder(text).Decode());
            string[] warnings = TakeErrors();
            Assert.AreEqual(1, warnings.Length);
            StringAssert.Contains("character " + index + " ", warnings[0]);
        }
    }
}
