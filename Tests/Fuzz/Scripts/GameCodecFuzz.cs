using System;
using System.Collections;
using System.Globalization;
using System.Text;

namespace CodecFuzz
{
    // One fuzz input through the promotion's codecs, as the campaign body
    // meets them: the bytes as Base64 text, the bytes and the decoded bytes
    // as JSON text, and both as a campaign record. Nothing may throw; a
    // decoded value must encode, and decode again to itself (texts with the
    // encoder's \u codes as entities, numbers to 15 digits); Base64 that
    // decodes must agree with the class library's decoder. The answer is
    // empty, or what went wrong.
    public static class CodecChecks
    {
        static readonly Encoding s_Text = new UTF8Encoding(false, false);
        static bool s_Quiet;

        static void Quiet()
        {
            if (s_Quiet)
                return;
            s_Quiet = true;
            // Millions of refusals would only fill the log.
            GameEnvironment.Log = message => { };
            GameEnvironment.LogWarning = message => { };
            GameEnvironment.LogError = message => { };
        }

        public static string TestOneInput(byte[] input)
        {
            Quiet();
            string text = s_Text.GetString(input);
            string failure = CheckJson(text);
            byte[] decoded = CheckBase64(text, ref failure);
            if (decoded != null && failure == null)
                failure = CheckJson(s_Text.GetString(decoded));
            // The campaign record, as the body and as its document: any
            // exception escapes to the harness as a finding.
            PromoRecord.FromCampaignBody(input);
            PromoRecord.FromDocument(input);
            if (decoded != null)
                PromoRecord.FromDocument(decoded);
            return failure ?? "";
        }

        static byte[] CheckBase64(string text, ref string failure)
        {
            Base64Decoder decoder = new Base64Decoder(text);
            byte[] bytes = decoder.Decode();
            if (bytes == null)
                return null;
            byte[] expected;
            try
            {
                expected = Convert.FromBase64String(text.Substring(0, decoder.blockCount * 4));
            }
            catch (FormatException)
            {
                failure = failure ?? "Base64 the class library refuses decoded: " + Quote(text);
                return bytes;
            }
            if (!SameBytes(expected, bytes))
                failure = failure ?? "Base64 decoded otherwise than the class library: " + Quote(text);
            return bytes;
        }

        static bool SameBytes(byte[] a, byte[] b)
        {
            if (a.Length != b.Length)
                return false;
            for (int i = 0; i < a.Length; ++i)
            {
                if (a[i] != b[i])
                    return false;
            }
            return true;
        }

        static string CheckJson(string text)
        {
            object value = GameJson.Decode(text);
            GameJson.GetLastErrorSnippet();
            if (!GameJson.LastDecodeSucceeded())
                return value == null ? null : "a failed decode gave a value: " + Quote(text);
            object again;
            string failure = RoundTrip(value, out again);
            // What came back is in the encoder's own forms: it survives a second time as it is.
            object twice;
            return failure ?? RoundTrip(again, out twice);
        }

        // Encodes and decodes the value; null when what came back is the
        // value as the encoder and decoder normalise it, else what differed.
        static string RoundTrip(object value, out object again)
        {
            again = null;
            string encoded = GameJson.Encode(value);
            if (encoded == null)
                return "a decoded value did not encode";
            again = GameJson.Decode(encoded);
            if (!GameJson.LastDecodeSucceeded())
                return "an encoded value did not decode: " + Quote(encoded);
            string difference = Difference(Normalized(value), again, "");
            return difference == null ? null
                                      : "the value changed through encode and decode at " + difference + ": " +
                                            Quote(encoded);
        }

        // The value as the encoder writes it and the decoder reads it back:
        // texts with every character the encoder writes as \u in entity form.
        static object Normalized(object value)
        {
            string text = value as string;
            if (text != null)
                return NormalizedText(text);
            ArrayList list = value as ArrayList;
            if (list != null)
            {
                ArrayList normalized = new ArrayList();
                foreach (object element in list)
                    normalized.Add(Normalized(element));
                return normalized;
            }
            Hashtable map = value as Hashtable;
            if (map != null)
            {
                // In the map's own order, later keys replacing earlier ones, as the encoded text reads.
                Hashtable normalized = new Hashtable();
                foreach (DictionaryEntry member in map)
                    normalized[NormalizedText((string)member.Key)] = Normalized(member.Value);
                return normalized;
            }
            return value;
        }

        static string NormalizedText(string text)
        {
            StringBuilder normalized = new StringBuilder();
            foreach (char c in text)
            {
                if ((c >= ' ' && c <= '~') || "\b\f\n\r\t".IndexOf(c) != -1)
                    normalized.Append(c);
                else
                    normalized.Append("&#x").Append(((int)c).ToString("x4", CultureInfo.InvariantCulture)).Append(';');
            }
            return normalized.ToString();
        }

        // Null when alike; else the path to the first difference.
        static string Difference(object expected, object actual, string path)
        {
            if (expected == null || actual == null)
                return expected == actual ? null : path + " (null)";
            if (expected.GetType() != actual.GetType())
                return path + " (" + expected.GetType().Name + " became " + actual.GetType().Name + ")";
            if (expected is double)
                return Digits((double)expected) == Digits((double)actual) ? null : path + " (" + Digits((double)expected) + " became " + Digits((double)actual) + ")";
            ArrayList list = expected as ArrayList;
            if (list != null)
            {
                ArrayList other = (ArrayList)actual;
                if (list.Count != other.Count)
                    return path + " (length)";
                for (int i = 0; i < list.Count; ++i)
                {
                    string inner = Difference(list[i], other[i], path + "[" + i + "]");
                    if (inner != null)
                        return inner;
                }
                return null;
            }
            Hashtable map = expected as Hashtable;
            if (map != null)
            {
                Hashtable other = (Hashtable)actual;
                if (map.Count != other.Count)
                    return path + " (member count)";
                foreach (DictionaryEntry member in map)
                {
                    if (!other.ContainsKey(member.Key))
                        return path + "." + member.Key + " (missing)";
                    string inner = Difference(member.Value, other[member.Key], path + "." + member.Key);
                    if (inner != null)
                        return inner;
                }
                return null;
            }
            return expected.Equals(actual) ? null : path;
        }

        static string Digits(double number)
        {
            return number.ToString("G15", CultureInfo.InvariantCulture);
        }

        static string Quote(string text)
        {
            const int Shown = 200;
            string shown = text.Length > Shown ? text.Substring(0, Shown) + "..." : text;
            StringBuilder quoted = new StringBuilder("\"");
            foreach (char c in shown)
            {
                if (c >= ' ' && c <= '~')
                    quoted.Append(c);
                else
                    quoted.Append("\\u").Append(((int)c).ToString("x4", CultureInfo.InvariantCulture));
            }
            return quoted.Append('"').ToString();
        }
    }
}
