using System;
using System.Collections;
using System.Globalization;
using System.Text;

// The promotion's JSON reader and writer: objects become Hashtables,
// arrays ArrayLists, numbers doubles. A \u escape is kept in the text as a
// character entity rather than decoded. The last decode's error index is
// shared (main thread only).
//
// The campaign document comes from the network, so reading is bounded:
// values nested deeper than MaxDepth fail instead of exhausting the stack,
// and numbers are read in the invariant culture, a number too large for a
// double failing the decode.
public class GameJson
{
    // Containers nested deeper than this fail to decode and to encode.
    public const int MaxDepth = 64;

    const string Whitespace = " \t\n\r";
    const string NumberCharacters = "0123456789+-.eE";
    // A \u code stays in the text between these two.
    const string EntityStart = "&#x";
    const string EntityEnd = ";";
    const int SnippetBefore = 5;
    const int SnippetAfter = 15;
    const int EncodeCapacity = 2000;

    static readonly GameJson s_Instance = new GameJson();

    public int lastErrorIndex = -1;
    public string lastDecode;

    // The value of the text, or null when the text is null or does not
    // parse (GetLastErrorIndex then tells where reading stopped).
    public static object Decode(string json)
    {
        s_Instance.lastDecode = json;
        if (json == null)
        {
            s_Instance.lastErrorIndex = 0;
            return null;
        }
        Reader reader = new Reader(json);
        object value = reader.ReadValue(0);
        s_Instance.lastErrorIndex = reader.errorIndex;
        return reader.Failed ? null : value;
    }

    public static bool LastDecodeSucceeded()
    {
        return s_Instance.lastErrorIndex == -1;
    }

    public static int GetLastErrorIndex()
    {
        return s_Instance.lastErrorIndex;
    }

    // A few characters of the last decoded text around where it failed.
    public static string GetLastErrorSnippet()
    {
        string text = s_Instance.lastDecode;
        int index = s_Instance.lastErrorIndex;
        if (index == -1 || string.IsNullOrEmpty(text))
            return "";
        int start = Math.Max(0, Math.Min(index - SnippetBefore, text.Length - 1));
        int end = Math.Min(text.Length, index + SnippetAfter + 1);
        return text.Substring(start, end - start);
    }

    // The JSON text of the value, or null when it holds something JSON
    // cannot say (a type other than text, number, boolean, map or list, a
    // number that is not finite, a key that is not text) or nests deeper
    // than MaxDepth.
    public static string Encode(object value)
    {
        StringBuilder builder = new StringBuilder(EncodeCapacity);
        return WriteValue(value, builder, 0) ? builder.ToString() : null;
    }

    // ---- Reading ------------------------------------------------------------------------------

    // One decode's position and outcome over the text.
    sealed class Reader
    {
        readonly string m_Text;
        int m_Index;
        public int errorIndex = -1;

        public Reader(string text)
        {
            m_Text = text;
        }

        public bool Failed { get { return errorIndex != -1; } }

        object Fail(int index)
        {
            errorIndex = index;
            return null;
        }

        public object ReadValue(int depth)
        {
            SkipWhitespace();
            if (m_Index == m_Text.Length)
                return Fail(m_Index);
            char c = m_Text[m_Index];
            switch (c)
            {
            case '{':
                return depth < MaxDepth ? ReadObject(depth + 1) : Fail(m_Index);
            case '[':
                return depth < MaxDepth ? ReadArray(depth + 1) : Fail(m_Index);
            case '"':
                return ReadString();
            case 't':
                return ReadWord("true", true);
            case 'f':
                return ReadWord("false", false);
            case 'n':
                return ReadWord("null", null);
            }
            if (c == '-' || (c >= '0' && c <= '9'))
                return ReadNumber();
            return Fail(m_Index);
        }

        Hashtable ReadObject(int depth)
        {
            Hashtable members = new Hashtable();
            ++m_Index;
            while (true)
            {
                SkipWhitespace();
                if (m_Index == m_Text.Length)
                    return (Hashtable)Fail(m_Index);
                char c = m_Text[m_Index];
                if (c == ',')
                {
                    ++m_Index;
                    continue;
                }
                if (c == '}')
                {
                    ++m_Index;
                    return members;
                }
                if (c != '"')
                    return (Hashtable)Fail(m_Index);
                string key = ReadString();
                if (key == null)
                    return null;
                SkipWhitespace();
                if (m_Index == m_Text.Length || m_Text[m_Index] != ':')
                    return (Hashtable)Fail(m_Index);
                ++m_Index;
                object value = ReadValue(depth);
                if (Failed)
                    return null;
                members[key] = value;
            }
        }

        ArrayList ReadArray(int depth)
        {
            ArrayList values = new ArrayList();
            ++m_Index;
            while (true)
            {
                SkipWhitespace();
                if (m_Index == m_Text.Length)
                    return (ArrayList)Fail(m_Index);
                char c = m_Text[m_Index];
                if (c == ',')
                {
                    ++m_Index;
                    continue;
                }
                if (c == ']')
                {
                    ++m_Index;
                    return values;
                }
                object value = ReadValue(depth);
                if (Failed)
                    return null;
                values.Add(value);
            }
        }

        // From the opening quotation mark to the closing one; null when the
        // text ends first.
        string ReadString()
        {
            StringBuilder text = new StringBuilder();
            ++m_Index;
            while (m_Index < m_Text.Length)
            {
                char c = m_Text[m_Index++];
                if (c == '"')
                    return text.ToString();
                if (c != '\\')
                {
                    text.Append(c);
                    continue;
                }
                if (m_Index == m_Text.Length)
                    break;
                c = m_Text[m_Index++];
                char unescaped = JsonCodec.Unescape(c);
                if (unescaped != JsonCodec.NoEscape)
                {
                    text.Append(unescaped);
                }
                else if (c == 'u')
                {
                    if (m_Text.Length - m_Index < 4)
                        return (string)Fail(m_Text.Length);
                    text.Append(EntityStart).Append(m_Text, m_Index, 4).Append(EntityEnd);
                    m_Index += 4;
                }
            }
            return (string)Fail(m_Index);
        }

        object ReadWord(string word, object value)
        {
            if (m_Text.Length - m_Index < word.Length ||
                string.CompareOrdinal(m_Text, m_Index, word, 0, word.Length) != 0)
                return Fail(m_Index);
            m_Index += word.Length;
            return value;
        }

        object ReadNumber()
        {
            int start = m_Index;
            int end = start;
            while (end < m_Text.Length && NumberCharacters.IndexOf(m_Text[end]) != -1)
                ++end;
            double number;
            if (!double.TryParse(m_Text.Substring(start, end - start), NumberStyles.Float,
                                 CultureInfo.InvariantCulture, out number) ||
                double.IsInfinity(number) || double.IsNaN(number))
                return Fail(start);
            m_Index = end;
            return number;
        }

        void SkipWhitespace()
        {
            while (m_Index < m_Text.Length && Whitespace.IndexOf(m_Text[m_Index]) != -1)
                ++m_Index;
        }
    }

    // ---- Writing ------------------------------------------------------------------------------

    static bool WriteValue(object value, StringBuilder builder, int depth)
    {
        if (value == null)
        {
            builder.Append("null");
            return true;
        }
        string text = value as string;
        if (text != null)
        {
            JsonCodec.WriteString(text, builder);
            return true;
        }
        if (value is bool)
        {
            builder.Append((bool)value ? "true" : "false");
            return true;
        }
        IDictionary members = value as IDictionary;
        if (members != null)
            return depth < MaxDepth && WriteObject(members, builder, depth + 1);
        IList values = value as IList;
        if (values != null)
            return depth < MaxDepth && WriteArray(values, builder, depth + 1);
        if (IsNumber(value))
            return WriteNumber(Convert.ToDouble(value, CultureInfo.InvariantCulture), builder);
        return false;
    }

    static bool IsNumber(object value)
    {
        switch (Type.GetTypeCode(value.GetType()))
        {
        case TypeCode.SByte:
        case TypeCode.Byte:
        case TypeCode.Int16:
        case TypeCode.UInt16:
        case TypeCode.Int32:
        case TypeCode.UInt32:
        case TypeCode.Int64:
        case TypeCode.UInt64:
        case TypeCode.Single:
        case TypeCode.Double:
        case TypeCode.Decimal:
            return true;
        default:
            return false;
        }
    }

    static bool WriteObject(IDictionary members, StringBuilder builder, int depth)
    {
        builder.Append('{');
        bool first = true;
        foreach (DictionaryEntry member in members)
        {
            string key = member.Key as string;
            if (key == null)
                return false;
            if (!first)
                builder.Append(',');
            first = false;
            JsonCodec.WriteString(key, builder);
            builder.Append(':');
            if (!WriteValue(member.Value, builder, depth))
                return false;
        }
        builder.Append('}');
        return true;
    }

    static bool WriteArray(IList values, StringBuilder builder, int depth)
    {
        builder.Append('[');
        for (int i = 0; i < values.Count; ++i)
        {
            if (i > 0)
                builder.Append(',');
            if (!WriteValue(values[i], builder, depth))
                return false;
        }
        builder.Append(']');
        return true;
    }

    // The double's default (15-digit) form; a value whose short form would
    // read back as infinite (next to the largest double) is written in full.
    static bool WriteNumber(double number, StringBuilder builder)
    {
        if (double.IsInfinity(number) || double.IsNaN(number))
            return false;
        string text = number.ToString(CultureInfo.InvariantCulture);
        double back;
        if (!double.TryParse(text, NumberStyles.Float, CultureInfo.InvariantCulture, out back) ||
            double.IsInfinity(back))
            text = number.ToString("R", CultureInfo.InvariantCulture);
        builder.Append(text);
        return true;
    }

}

// Base64 text to bytes: blocks of four characters of the standard alphabet,
// "=" padding; characters past the last whole block are ignored. Text that
// is not Base64 (a character outside the alphabet, or "=" anywhere but as
// the last one or two characters of the last whole block) decodes to null,
// with a warning: the campaign body comes from the network.
public class Base64Decoder
{
    const string Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char Pad = '=';

    static readonly sbyte[] s_Values = MakeValues();

    public string input;
    public int length;
    public int padCount;
    public int blockCount;
    public int outputLength;

    public Base64Decoder(string text)
    {
        input = text ?? "";
        length = input.Length;
        blockCount = length / 4;
        outputLength = blockCount * 3;
        int end = blockCount * 4;
        if (blockCount > 0 && input[end - 1] == Pad)
            padCount = input[end - 2] == Pad ? 2 : 1;
    }

    // The bytes of the text, or null when it is not Base64.
    public byte[] Decode()
    {
        int invalid = FirstInvalidIndex();
        if (invalid != -1)
        {
            GameEnvironment.LogWarning("Not Base64: character " + invalid + " of " + length + " is out of place");
            return null;
        }
        byte[] bytes = new byte[outputLength - padCount];
        for (int block = 0; block < blockCount; ++block)
        {
            int at = block * 4;
            int a = ValueAt(at), b = ValueAt(at + 1), c = ValueAt(at + 2), d = ValueAt(at + 3);
            int o = block * 3;
            Put(bytes, o, (a << 2) + ((b & 0x30) >> 4));
            Put(bytes, o + 1, ((b & 0x0f) << 4) + ((c & 0x3c) >> 2));
            Put(bytes, o + 2, ((c & 0x03) << 6) + d);
        }
        return bytes;
    }

    // The index of the first character of the whole blocks that does not
    // belong where it stands, or -1.
    int FirstInvalidIndex()
    {
        int padStart = blockCount * 4 - padCount;
        for (int i = 0; i < blockCount * 4; ++i)
        {
            char c = input[i];
            bool valid = i < padStart ? c < 128 && s_Values[c] >= 0 : c == Pad;
            if (!valid)
                return i;
        }
        return -1;
    }

    // Padding reads as 0.
    int ValueAt(int index)
    {
        char c = input[index];
        return c == Pad ? 0 : s_Values[c];
    }

    static void Put(byte[] bytes, int index, int value)
    {
        if (index < bytes.Length)
            bytes[index] = (byte)value;
    }

    static sbyte[] MakeValues()
    {
        sbyte[] values = new sbyte[128];
        for (int i = 0; i < values.Length; ++i)
            values[i] = -1;
        for (int i = 0; i < Alphabet.Length; ++i)
            values[Alphabet[i]] = (sbyte)i;
        return values;
    }
}
