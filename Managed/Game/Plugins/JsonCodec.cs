using System;
using System.Collections;
using System.Globalization;
using System.Text;

// The scripts' reader of the game service's JSON answers: objects become
// Hashtables, arrays ArrayLists, numbers doubles, and strings, booleans and
// null themselves. Lenient as the answers' readers expect: commas are
// optional, repeated or trailing ones skipped, a member name's first
// character is taken as its quote, and a malformed object or array becomes
// null in its place while the decode goes on (only a text that starts with
// no value at all fails, at position 0). \uXXXX escapes become their
// characters, so that the native writer's escaped aliases and titles read
// back as written. A number that does not parse raises the runtime's
// exception. Numbers are read and written in the invariant culture. Nesting
// deeper than MaxDepth fails the whole decode instead of exhausting the
// stack. Main thread only: the last text and error position are shared.
public class JsonCodec
{
    const string Whitespace = " \t\n\r";
    const string NumberCharacters = "0123456789+-.eE";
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
    // While decoding: where a value nested too deeply began, or -1.
    int m_TooDeepIndex = -1;

    // The value tree of the text; null for a null text or one that starts
    // with no value. Raises the runtime's exception for a number that does
    // not parse.
    public static object Decode(string json)
    {
        s_Instance.m_LastDecode = json;
        if (json == null)
            return null;
        char[] text = json.ToCharArray();
        int index = 0;
        bool success = true;
        s_Instance.m_TooDeepIndex = -1;
        object value = s_Instance.ParseValue(text, ref index, ref success, 0);
        if (s_Instance.m_TooDeepIndex != -1)
        {
            s_Instance.m_LastErrorIndex = s_Instance.m_TooDeepIndex;
            return null;
        }
        // A failing top-level value has taken nothing: it began at 0.
        s_Instance.m_LastErrorIndex = success ? -1 : 0;
        return value;
    }

    // The JSON text of the tree, or null when it holds a value JSON cannot say.
    public static string Encode(object value)
    {
        StringBuilder builder = new StringBuilder(2000);
        return s_Instance.SerializeValue(value, builder, 0) ? builder.ToString() : null;
    }

    // The JSON text of a Hashtable (an object) or an ArrayList (an array);
    // null for any other value, or a tree holding a value JSON cannot say.
    public static string EncodeTableOrList(object value)
    {
        StringBuilder builder = new StringBuilder(2000);
        bool written = false;
        if (value is Hashtable)
            written = s_Instance.SerializeObject((Hashtable)value, builder, 0);
        else if (value is ArrayList)
            written = s_Instance.SerializeArray((ArrayList)value, builder, 0);
        return written ? builder.ToString() : null;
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

    bool TooDeep { get { return m_TooDeepIndex != -1; } }

    object NestTooDeep(int start)
    {
        m_TooDeepIndex = start;
        return null;
    }

    // A value; one that starts with no value's token clears success and
    // takes nothing. Objects and arrays keep success flags of their own.
    object ParseValue(char[] json, ref int index, ref bool success, int depth)
    {
        EatWhitespace(json, ref index);
        switch (LookAhead(json, index))
        {
        case Token.String:
            return ParseString(json, ref index);
        case Token.Number:
            return ParseNumber(json, ref index);
        case Token.CurlyOpen:
            return depth < MaxDepth ? ParseObject(json, ref index, depth + 1) : NestTooDeep(index);
        case Token.SquaredOpen:
            return depth < MaxDepth ? ParseArray(json, ref index, depth + 1) : NestTooDeep(index);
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
            success = false;
            return null;
        }
    }

    // Null when malformed: the text ends first, a name is not a string or
    // lacks its colon, or a member's value fails.
    Hashtable ParseObject(char[] json, ref int index, int depth)
    {
        Hashtable table = new Hashtable();
        NextToken(json, ref index);
        bool success = true;
        while (true)
        {
            switch (LookAhead(json, index))
            {
            case Token.None:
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
                return null;
            object value = ParseValue(json, ref index, ref success, depth);
            if (!success || TooDeep)
                return null;
            table[name] = value;
        }
    }

    // Null when malformed: the text ends first or an element fails.
    ArrayList ParseArray(char[] json, ref int index, int depth)
    {
        ArrayList array = new ArrayList();
        NextToken(json, ref index);
        bool success = true;
        while (true)
        {
            switch (LookAhead(json, index))
            {
            case Token.None:
                return null;
            case Token.Comma:
                NextToken(json, ref index);
                continue;
            case Token.SquaredClose:
                NextToken(json, ref index);
                return array;
            }
            object value = ParseValue(json, ref index, ref success, depth);
            if (!success || TooDeep)
                return null;
            array.Add(value);
        }
    }

    // Takes one character as the opening quote, whatever it is. Escapes:
    // \" \\ \/ \b \f \n \r \t and \uXXXX (surrogate pairs arrive as two
    // units that join); any other escaped character is dropped. Null when
    // the text ends first, and (read to its closing quote, so that the rest
    // is read in step) when a \u escape's four characters are not hexadecimal.
    static string ParseString(char[] json, ref int index)
    {
        EatWhitespace(json, ref index);
        StringBuilder text = new StringBuilder();
        bool badEscape = false;
        index++;
        while (index < json.Length)
        {
            char c = json[index++];
            if (c == '"')
                return badEscape ? null : text.ToString();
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
            if (c == 'u')
            {
                if (json.Length - index < 4)
                    return null;
                int unit;
                if (int.TryParse(new string(json, index, 4), NumberStyles.AllowHexSpecifier,
                                 CultureInfo.InvariantCulture, out unit))
                    text.Append((char)unit);
                else
                    badEscape = true;
                index += 4;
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

    // The run of number characters as the runtime parses a double: one that
    // does not parse raises its FormatException (OverflowException past the
    // double's range) out of Decode.
    static object ParseNumber(char[] json, ref int index)
    {
        EatWhitespace(json, ref index);
        int end = index;
        while (end < json.Length && NumberCharacters.IndexOf(json[end]) != -1)
            end++;
        string text = new string(json, index, end - index);
        index = end;
        return double.Parse(text, NumberStyles.Float | NumberStyles.AllowThousands, CultureInfo.InvariantCulture);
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

    // The value at its depth in the tree (the top value's is 0).
    bool SerializeValue(object value, StringBuilder builder, int depth)
    {
        if (value == null)
        {
            builder.Append("null");
            return true;
        }
        if (value is Array)
            return SerializeArray(new ArrayList((ICollection)value), builder, depth);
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
            return SerializeObject((Hashtable)value, builder, depth);
        if (value is ArrayList)
            return SerializeArray((ArrayList)value, builder, depth);
        if (value is bool)
        {
            builder.Append((bool)value ? "true" : "false");
            return true;
        }
        if (value.GetType().IsPrimitive && value is IConvertible)
        {
            // JSON has no NaN or infinity: they are written as null.
            double number = Convert.ToDouble(value, CultureInfo.InvariantCulture);
            if (double.IsNaN(number) || double.IsInfinity(number))
                builder.Append("null");
            else
                builder.Append(number.ToString("R", CultureInfo.InvariantCulture));
            return true;
        }
        return false;
    }

    // An object or array at its depth: the decoder reads containers nested
    // up to MaxDepth deep, and the encoder writes no deeper.
    bool SerializeObject(Hashtable table, StringBuilder builder, int depth)
    {
        if (depth >= MaxDepth)
            return false;
        builder.Append('{');
        bool first = true;
        foreach (DictionaryEntry entry in table)
        {
            if (!first)
                builder.Append(", ");
            WriteString(entry.Key.ToString(), builder);
            builder.Append(':');
            if (!SerializeValue(entry.Value, builder, depth + 1))
                return false;
            first = false;
        }
        builder.Append('}');
        return true;
    }

    bool SerializeArray(ArrayList array, StringBuilder builder, int depth)
    {
        if (depth >= MaxDepth)
            return false;
        builder.Append('[');
        for (int i = 0; i < array.Count; ++i)
        {
            if (i > 0)
                builder.Append(", ");
            if (!SerializeValue(array[i], builder, depth + 1))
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
