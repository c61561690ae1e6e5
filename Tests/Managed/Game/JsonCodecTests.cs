using System;
using System.Collections;
using System.Text;
using NUnit.Framework;

namespace GameScripts.Tests
{
    [TestFixture]
    public class JsonCodecTests
    {
        // The decoded tree in one line: lists [..], tables {k=v,..} (keys sorted), texts quoted.
        static string Show(object value)
        {
            if (value == null)
                return "null";
            if (value is string)
                return "\"" + value + "\"";
            if (value is double)
                return ((double)value).ToString("R", System.Globalization.CultureInfo.InvariantCulture);
            if (value is ArrayList)
            {
                StringBuilder list = new StringBuilder("[");
                foreach (object element in (ArrayList)value)
                    list.Append(list.Length > 1 ? "," : "").Append(Show(element));
                return list.Append("]").ToString();
            }
            if (value is Hashtable)
            {
                ArrayList keys = new ArrayList(((Hashtable)value).Keys);
                keys.Sort(StringComparer.Ordinal);
                StringBuilder table = new StringBuilder("{");
                foreach (string key in keys)
                    table.Append(table.Length > 1 ? "," : "").Append(key).Append("=").Append(Show(((Hashtable)value)[key]));
                return table.Append("}").ToString();
            }
            return value.ToString();
        }

        // text, decoded tree, error position (-1: success)
        static readonly object[][] s_Cases =
        {
            new object[] { "12.5", "12.5", -1 },
            new object[] { " -3e2 ", "-300", -1 },
            new object[] { "[1 2 3]", "[1,2,3]", -1 },
            new object[] { "[1,,2,]", "[1,2]", -1 },
            new object[] { "{\"a\":1,\"a\":[true,false,null]}", "{a=[True,False,null]}", -1 },
            new object[] { "{1b\":2}", "{b=2}", -1 },
            new object[] { "\"caf\\u00e9 \\ud83d\\ude00\"", "\"caf\u00e9 \ud83d\ude00\"", -1 },
            new object[] { "\"a\\xb\\/\\t\"", "\"ab/\t\"", -1 },
            new object[] { "[1] trailing", "[1]", -1 },
            // Only a text that starts with no value fails, always at 0.
            new object[] { "", "null", 0 },
            new object[] { "  ", "null", 0 },
            new object[] { "]", "null", 0 },
            // A malformed object or array is null in its place; the decode goes on.
            new object[] { "[{\"a\":1,\"b\"},2]", "[null,2]", -1 },
            new object[] { "{\"a\":{\"b\"} \"c\":3}", "{a=null,c=3}", -1 },
            new object[] { "[1,{]", "null", -1 },
            new object[] { "[1,[2,{\"a\":x}]]", "null", -1 },
            new object[] { "{\"a\":1", "null", -1 },
            new object[] { "{abc:1}", "null", -1 },
            // A string the text ends in, or whose \u escape is cut or not
            // hexadecimal, is null.
            new object[] { "\"open", "null", -1 },
            new object[] { "\"\\u12\"", "null", -1 },
            new object[] { "[\"\\uzzzz\"]", "[null]", -1 },
        };

        [Test]
        public void DecodingTable()
        {
            foreach (object[] c in s_Cases)
            {
                string text = (string)c[0];
                object value = JsonCodec.Decode(text);
                Assert.AreEqual((string)c[1], Show(value), text);
                Assert.AreEqual((int)c[2], JsonCodec.ErrorPosition(), text);
                Assert.AreEqual((int)c[2] == -1, JsonCodec.DecodeSucceeded(), text);
            }
        }

        [Test]
        public void ANumberThatDoesNotParseRaisesAndKeepsTheLastErrorPosition()
        {
            JsonCodec.Decode("]");
            Assert.Throws<FormatException>(() => JsonCodec.Decode("1-2"));
            Assert.Throws<FormatException>(() => JsonCodec.Decode("[1, -]"));
            Assert.Throws<FormatException>(() => JsonCodec.Decode("{\"a\":1.2.3}"));
            Assert.Throws<OverflowException>(() => JsonCodec.Decode("[0, 1e999999]"));
            Assert.AreEqual(0, JsonCodec.ErrorPosition());
            Assert.AreEqual("[0, 1e999999]", JsonCodec.ErrorContext());
        }

        [Test]
        public void ANullTextKeepsTheLastErrorPosition()
        {
            JsonCodec.Decode("]");
            Assert.IsNull(JsonCodec.Decode(null));
            Assert.AreEqual(0, JsonCodec.ErrorPosition());
            Assert.AreEqual("", JsonCodec.ErrorContext());
        }

        [Test]
        public void NestingPastTheLimitFailsWithoutExhaustingTheStack()
        {
            string tooDeep = new string('[', 10000);
            Assert.IsNull(JsonCodec.Decode(tooDeep));
            Assert.AreEqual(128, JsonCodec.ErrorPosition());
            Assert.AreEqual(tooDeep.Substring(123, 21), JsonCodec.ErrorContext());
            StringBuilder members = new StringBuilder("[1, ");
            for (int i = 0; i < 200; ++i)
                members.Append("{\"a\":");
            Assert.IsNull(JsonCodec.Decode(members.ToString()));
            Assert.AreEqual(4 + 127 * 5, JsonCodec.ErrorPosition());
            string deepest = new string('[', 128) + new string(']', 128);
            Assert.IsNotNull(JsonCodec.Decode(deepest));
            Assert.IsTrue(JsonCodec.DecodeSucceeded());
        }

        [Test]
        public void ErrorContextShowsFiveCharactersBeforeAndFifteenAfter()
        {
            JsonCodec.Decode("");
            Assert.AreEqual("", JsonCodec.ErrorContext());
            JsonCodec.Decode("]abc");
            Assert.AreEqual("]abc", JsonCodec.ErrorContext());
            JsonCodec.Decode("]123456789012345678");
            Assert.AreEqual("]123456789012345", JsonCodec.ErrorContext());
            JsonCodec.Decode("[1]");
            Assert.AreEqual("", JsonCodec.ErrorContext());
        }

        [Test]
        public void EncodeWritesJsonThatDecodesToTheSameTree()
        {
            Hashtable table = new Hashtable();
            table["text"] = "q\"b\\s/\b\f\n\r\t\u00e9\u0001";
            table["numbers"] = new ArrayList { 12.5, -3, 0.1, 1e300, (byte)7 };
            table["flags"] = new object[] { true, false, null };
            table["letter"] = 'x';
            string json = JsonCodec.Encode(table);
            StringAssert.Contains("\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u00e9\\u0001\"", json);
            StringAssert.Contains("[12.5, -3, 0.1, 1E+300, 7]", json);

            Hashtable back = (Hashtable)JsonCodec.Decode(json);
            Assert.AreEqual(table["text"], back["text"]);
            Assert.AreEqual("[12.5,-3,0.1,1E+300,7]", Show(back["numbers"]));
            Assert.AreEqual("[True,False,null]", Show(back["flags"]));
            Assert.AreEqual("x", back["letter"]);
        }

        // value, text of the table-or-list encoder (null: refused)
        static object[][] TableOrListCases()
        {
            Hashtable member = new Hashtable();
            member["a"] = 1;
            Hashtable nested = new Hashtable();
            nested["t"] = new ArrayList { new Hashtable(), "x\u00e9" };
            Hashtable withDate = new Hashtable();
            withDate["d"] = DateTime.Now;
            return new object[][]
            {
                new object[] { new Hashtable(), "{}" },
                new object[] { new ArrayList(), "[]" },
                new object[] { member, "{\"a\":1}" },
                new object[] { new ArrayList { 1, "x", true, null, 'c' }, "[1, \"x\", true, null, \"c\"]" },
                new object[] { new ArrayList { new object[] { 1.5, 2 } }, "[[1.5, 2]]" },
                new object[] { nested, "{\"t\":[{}, \"x\\u00e9\"]}" },
                // Anything but a table or a list at the top is refused...
                new object[] { null, null },
                new object[] { "text", null },
                new object[] { 12.5, null },
                new object[] { true, null },
                new object[] { 'c', null },
                new object[] { new object[] { 1 }, null },
                // ...and so is a tree holding a value JSON cannot say.
                new object[] { new ArrayList { new object() }, null },
                new object[] { withDate, null },
            };
        }

        [Test]
        public void TheTableOrListEncoderWritesOnlyTablesAndLists()
        {
            foreach (object[] c in TableOrListCases())
                Assert.AreEqual((string)c[1], JsonCodec.EncodeTableOrList(c[0]), Show(c[0]));
        }

        [Test]
        public void TheTableOrListEncoderRefusesATreeThatHoldsItself()
        {
            ArrayList loop = new ArrayList();
            loop.Add(loop);
            Assert.IsNull(JsonCodec.EncodeTableOrList(loop));
            Assert.IsNull(JsonCodec.Encode(loop));
        }

        [Test]
        public void NumbersJsonCannotSayAreWrittenAsNull()
        {
            Assert.AreEqual("null", JsonCodec.Encode(double.NaN));
            Assert.AreEqual("null", JsonCodec.Encode(float.PositiveInfinity));
            Assert.AreEqual("[1.5, null, null]",
                            JsonCodec.Encode(new ArrayList { 1.5, double.NegativeInfinity, float.NaN }));
            Assert.AreEqual("{\"a\":null}", JsonCodec.EncodeTableOrList(new Hashtable { { "a", double.NaN } }));
        }

        // depth arrays, one inside the other.
        static ArrayList NestedLists(int depth)
        {
            ArrayList top = new ArrayList();
            for (int i = 1; i < depth; ++i)
                top = new ArrayList { top };
            return top;
        }

        [Test]
        public void TheEncodersNestAsDeepAsTheDecoderReadsAndNoDeeper()
        {
            string deepest = JsonCodec.Encode(NestedLists(128));
            Assert.IsNotNull(deepest);
            Assert.IsNotNull(JsonCodec.Decode(deepest));
            Assert.IsTrue(JsonCodec.DecodeSucceeded());
            Assert.AreEqual(deepest, JsonCodec.EncodeTableOrList(NestedLists(128)));
            Assert.IsNull(JsonCodec.Encode(NestedLists(129)));
            Assert.IsNull(JsonCodec.EncodeTableOrList(NestedLists(129)));
            Assert.IsNull(JsonCodec.Decode("[" + deepest + "]"));
        }

        [Test]
        public void EncodeRefusesValuesJsonCannotSay()
        {
            Assert.IsNull(JsonCodec.Encode(new ArrayList { 1, new object() }));
            Assert.IsNull(JsonCodec.Encode(DateTime.Now));
            Assert.AreEqual("null", JsonCodec.Encode(null));
        }
    }
}
