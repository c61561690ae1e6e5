using System;
using System.Collections;
using System.Globalization;
using System.Text;

// The scripts' reader of the game service's JSON answers: objects become
// Hashtables, arrays ArrayLists, numbers doubles, and strings, booleans and
// null themselves. Lenient where the answers need it (commas are optional,
// repeated or trailing ones skipped, a member name's first character is taken
// as its quote), strict where a lenient reading would lose data: any malformed
// value fails the whole decode, with ErrorPosition where that value began.
// Numbers are read and written in the invariant culture. Main thread only:
// the last text and error position are shared.
public class JsonCodec
{
    const string Whitespace = " \t\n\r";
    const string NumberCharacters = "0123456789+-.eE";
    // Deeper answers fail instead of exhausting the stack.
    const int MaxDepth = 128;

    enum Token
    {
        None = 0,
        CurlyOpen = 1,
        CurlyClose = 2,
        SquaredOpen = 3,
        SquaredClose = 4,
        Colon = 5,
        Comma = 6,
        String = 7,
        Number = 8,
        True = 9,
        False = 10,
        Null = 11
    }

    static readonly JsonCodec s_Instance = new JsonCodec();

    string m_LastDecode = "";
    int m_LastErrorIndex = -1;
    // While decoding: where the innermost failing value began, or -1.
    int m_FailIndex = -1;

    // The value tree of the text; null for a null text or when the text does not decode.
    public static object Decode(string json)
    {
        s_Instance.m_LastDecode = json;
        if (json == null)
            return null;
        char[] text = json.ToCharArray();
        int index = 0;
        s_Instance.m_FailIndex = -1;
        object value = s_Instance.ParseValue(text, ref index, 0);
        s_Instance.m_LastErrorIndex = s_Instance.m_FailIndex;
        return s_Instance.m_FailIndex == -1 ? value : null;
    }

    // The JSON text of the tree, or null when it holds a value JSON cannot say.
    public static string Encode(object value)
    {
        StringBuilder builder = new StringBuilder(2000);
        return s_Instance.SerializeValue(value, builder, 0) ? builder.ToString() : null;
    }

    public static bool DecodeSucceeded() { return s_Instance.m_LastErrorIndex == -1; }

    public static int ErrorPosition() { return s_Instance.m_LastErrorIndex; }

    // Up to 5 characters before the error position and 15 after it.
    public static string ErrorContext()
    {
        int index = s_Instance.m_LastErrorIndex;
        string text = s_Instance.m_LastDecode;
        if (index == -1 || text == null)
            return "";
        int start = Math.Max(0, index - 5);
        int end = Math.Min(index + 15, text.Length - 1);
        return end < start ? "" : text.Substring(start, end - start + 1);
    }

    // ---- Decoding -------------------------------------------------------------------------

    object Fail(int valueStart)
    {
        if (m_FailIndex == -1)
            m_FailIndex = valueStart;
        return null;
    }

    bool Failed { get { return m_FailIndex != -1; } }

    object ParseValue(char[] json, ref int index, int depth)
    {
        EatWhitespace(json, ref index);
        int start = index;
        switch (LookAhead(json, index))
        {
        case Token.String:
            string text = ParseString(json, ref index);
            return text != null ? text : Fail(start);
        case Token.Number:
            return ParseNumber(json, ref index);
        case Token.CurlyOpen:
            return depth < MaxDepth ? ParseObject(json, ref index, depth + 1) : Fail(start);
        case Token.SquaredOpen:
            return depth < MaxDepth ? ParseArray(json, ref index, depth + 1) : Fail(start);
        case Token.True:
            NextToken(json, ref index);
            return true;
        case Token.False:
            NextToken(json, ref index);
            return false;
        case Token.Null:
            NextToken(json, ref index);
            return null;
        default:
            return Fail(start);
        }
    }

    Hashtable ParseObject(char[] json, ref int index, int depth)
    {
        int start = index;
        Hashtable table = new Hashtable();
        NextToken(json, ref index);
        while (true)
        {
            switch (LookAhead(json, index))
            {
            case Token.None:
                Fail(start);
                return null;
            case Token.Comma:
                NextToken(json, ref index);
                continue;
            case Token.CurlyClose:
                NextToken(json, ref index);
                return table;
            }
            string name = ParseString(json, ref index);
            if (name == null || NextToken(json, ref index) != Token.Colon)
            {
                Fail(start);
                return null;
            }
            object value = ParseValue(json, ref index, depth);
            if (Failed)
                return null;
            table[name] = value;
        }
    }

    ArrayList ParseArray(char[] json, ref int index, int depth)
    {
        int start = index;
        ArrayList array = new ArrayList();
        NextToken(json, ref index);
        while (true)
        {
            Token next = LookAhead(json, index);
            if (next == Token.None && AtEnd(json, index))
            {
                Fail(start);
                return null;
            }
            switch (next)
            {
            case Token.Comma:
                NextToken(json, ref index);
                continue;
            case Token.SquaredClose:
                NextToken(json, ref index);
                return array;
            }
            object value = ParseValue(json, ref index, depth);
            if (Failed)
                return null;
            array.Add(value);
        }
    }

    // Takes one character as the opening quote, whatever it is. Escapes:
    // \" \\ \/ \b \f \n \r \t and \uXXXX (surrogate pairs arrive as two
    // units that join); any other escaped character is dropped. Null when
    // the text ends first or an escape is malformed.
    static string ParseString(char[] json, ref int index)
    {
        EatWhitespace(json, ref index);
        StringBuilder text = new StringBuilder();
        index++;
        while (index < json.Length)
        {
            char c = json[index++];
            if (c == '"')
                return text.ToString();
            if (c != '\\')
            {
                text.Append(c);
                continue;
            }
            if (index == json.Length)
                break;
            c = json[index++];
            char unescaped = Unescape(c);
            if (unescaped != NoEscape)
            {
                text.Append(unescaped);
                continue;
            }
            switch (c)
            {
            case 'u':
                int unit;
                if (json.Length - index < 4 ||
                    !int.TryParse(new string(json, index, 4), NumberStyles.AllowHexSpecifier,
                                  CultureInfo.InvariantCulture, out unit))
                    return null;
                text.Append((char)unit);
                index += 4;
                break;
            }
        }
        return null;
    }

    // What a backslash and c stand for: c for \" \\ \/, the control
    // character for \b \f \n \r \t, else NoEscape (\u and unknown escapes).
    public const char NoEscape = '\0';

    public static char Unescape(char c)
    {
        switch (c)
        {
        case '"':
        case '\\':
        case '/':
            return c;
        case 'b': return '\b';
        case 'f': return '\f';
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        default: return NoEscape;
        }
    }

    object ParseNumber(char[] json, ref int index)
    {
        EatWhitespace(json, ref index);
        int start = index;
        int end = index;
        while (end < json.Length && NumberCharacters.IndexOf(json[end]) != -1)
            end++;
        double number;
        if (!double.TryParse(new string(json, start, end - start), NumberStyles.Float, CultureInfo.InvariantCulture,
                             out number) || double.IsInfinity(number))
            return Fail(start);
        index = end;
        return number;
    }

    static bool AtEnd(char[] json, int index)
    {
        EatWhitespace(json, ref index);
        return index == json.Length;
    }

    static void EatWhitespace(char[] json, ref int index)
    {
        while (index < json.Length && Whitespace.IndexOf(json[index]) != -1)
            index++;
    }

    static Token LookAhead(char[] json, int index)
    {
        return NextToken(json, ref index);
    }

    static Token NextToken(char[] json, ref int index)
    {
        EatWhitespace(json, ref index);
        if (index == json.Length)
            return Token.None;
        char c = json[index++];
        switch (c)
        {
        case '{': return Token.CurlyOpen;
        case '}': return Token.CurlyClose;
        case '[': return Token.SquaredOpen;
        case ']': return Token.SquaredClose;
        case ':': return Token.Colon;
        case ',': return Token.Comma;
        case '"': return Token.String;
        case '-': return Token.Number;
        }
        if (c >= '0' && c <= '9')
            return Token.Number;
        index--;
        if (Matches(json, index, "false"))
        {
            index += 5;
            return Token.False;
        }
        if (Matches(json, index, "true"))
        {
            index += 4;
            return Token.True;
        }
        if (Matches(json, index, "null"))
        {
            index += 4;
            return Token.Null;
        }
        return Token.None;
    }

    static bool Matches(char[] json, int index, string word)
    {
        if (json.Length - index < word.Length)
            return false;
        for (int i = 0; i < word.Length; ++i)
        {
            if (json[index + i] != word[i])
                return false;
        }
        return true;
    }

    // ---- Encoding -------------------------------------------------------------------------

    bool SerializeValue(object value, StringBuilder builder, int depth)
    {
        if (depth > MaxDepth)
            return false;
        if (value == null)
        {
            builder.Append("null");
            return true;
        }
        if (value is Array)
            return SerializeArray(new ArrayList((ICollection)value), builder, depth + 1);
        if (value is string)
        {
            WriteString((string)value, builder);
            return true;
        }
        if (value is char)
        {
            WriteString(Convert.ToString((char)value), builder);
            return true;
        }
        if (value is Hashtable)
            return SerializeObject((Hashtable)value, builder, depth + 1);
        if (value is ArrayList)
            return SerializeArray((ArrayList)value, builder, depth + 1);
        if (value is bool)
        {
            builder.Append((bool)value ? "true" : "false");
            return true;
        }
        if (value.GetType().IsPrimitive && value is IConvertible)
        {
            builder.Append(Convert.ToDouble(value, CultureInfo.InvariantCulture).ToString("R", CultureInfo.InvariantCulture));
            return true;
        }
        return false;
    }

    bool SerializeObject(Hashtable table, StringBuilder builder, int depth)
    {
        builder.Append('{');
        bool first = true;
        foreach (DictionaryEntry entry in table)
        {
            if (!first)
                builder.Append(", ");
            WriteString(entry.Key.ToString(), builder);
            builder.Append(':');
            if (!SerializeValue(entry.Value, builder, depth))
                return false;
            first = false;
        }
        builder.Append('}');
        return true;
    }

    bool SerializeArray(ArrayList array, StringBuilder builder, int depth)
    {
        builder.Append('[');
        for (int i = 0; i < array.Count; ++i)
        {
            if (i > 0)
                builder.Append(", ");
            if (!SerializeValue(array[i], builder, depth))
                return false;
        }
        builder.Append(']');
        return true;
    }

    // The text quoted: the short escapes where JSON has them, the printable
    // ASCII characters as they are, every other character as \u and four
    // lower-case hexadecimal digits.
    public static void WriteString(string text, StringBuilder builder)
    {
        builder.Append('"');
        foreach (char c in text)
        {
            switch (c)
            {
            case '"': builder.Append("\\\""); break;
            case '\\': builder.Append("\\\\"); break;
            case '\b': builder.Append("\\b"); break;
            case '\f': builder.Append("\\f"); break;
            case '\n': builder.Append("\\n"); break;
            case '\r': builder.Append("\\r"); break;
            case '\t': builder.Append("\\t"); break;
            default:
                if (c >= ' ' && c <= '~')
                    builder.Append(c);
                else
                    builder.Append("\\u").Append(((int)c).ToString("x4", CultureInfo.InvariantCulture));
                break;
            }
        }
        builder.Append('"');
    }
}
