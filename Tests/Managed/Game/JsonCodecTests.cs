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
            new object[] { "", "null", 0 },
            new object[] { "  ", "null", 2 },
            new object[] { "]", "null", 0 },
            new object[] { "[1,{]", "null", 3 },
            new object[] { "[1,[2,{\"a\":x}]]", "null", 11 },
            new object[] { "{\"a\":1", "null", 0 },
            new object[] { "{abc:1}", "null", 0 },
            new object[] { "1-2", "null", 0 },
            new object[] { "[0, 1e999999]", "null", 4 },
            new object[] { "\"open", "null", 0 },
            new object[] { "\"\\u12\"", "null", 0 },
            new object[] { "[\"\\uzzzz\"]", "null", 1 },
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
        public void ANullTextKeepsTheLastErrorPosition()
        {
            JsonCodec.Decode("[1,{]");
            Assert.IsNull(JsonCodec.Decode(null));
            Assert.AreEqual(3, JsonCodec.ErrorPosition());
            Assert.AreEqual("", JsonCodec.ErrorContext());
        }

        [Test]
        public void NestingPastTheLimitFailsWithoutExhaustingTheStack()
        {
            Assert.IsNull(JsonCodec.Decode(new string('[', 10000)));
            Assert.AreEqual(128, JsonCodec.ErrorPosition());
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
            JsonCodec.Decode("[1,2,3,4,5,6,x,7,8,9,10,11,12]");
            Assert.AreEqual(13, JsonCodec.ErrorPosition());
            Assert.AreEqual(",5,6,x,7,8,9,10,11,12", JsonCodec.ErrorContext());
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

        [Test]
        public void EncodeRefusesValuesJsonCannotSay()
        {
            Assert.IsNull(JsonCodec.Encode(new ArrayList { 1, new object() }));
            Assert.IsNull(JsonCodec.Encode(DateTime.Now));
            Assert.AreEqual("null", JsonCodec.Encode(null));
        }
    }
}
