/*
 * Reads a JSON value from UTF-8 text by recursive descent, accepting some forms that strict JSON
 * refuses. The three entry points call Read, which takes the first token, checks that it is of the
 * wanted kind and hands an opening bracket to ReadContainer. From there ReadArray and ReadObject
 * pull tokens from NextToken, and ReadElement recurses for nested containers. One cursor moves
 * forward through the text, and the first failure recorded is the one reported. The caller's value
 * is written only on success.
 */
#include "Plugins/Json/JsonReader.h"

#include "Runtime/Utilities/Word.h"

#include <charconv>
#include <cmath>
#include <unordered_map>

namespace
{

// The codes of the reader's checks, which its failures name.
enum ReaderCheck
{
    kCheckHexDigit = 309,
    kCheckMinusDigit = 348,
    kCheckExponentDigit = 379,
    kCheckTrueSpelling = 405,
    kCheckTrueEnd = 408,
    kCheckFalseSpelling = 417,
    kCheckFalseEnd = 420,
    kCheckNullSpelling = 429,
    kCheckNullEnd = 432,
    kCheckTokenStart = 441,
    kCheckArrayValue = 473,
    kCheckObjectValue = 525,
};

// The order matters: the value tokens run without a gap from kTokenNumber to kTokenNull, and
// ReadElement and Read test them as a range. The failure code is negative so that it stays outside
// that range.
enum Token
{
    kTokenEnd = 0,
    kTokenColon = 1,
    kTokenComma = 2,
    kTokenArrayStart = 3,
    kTokenArrayEnd = 4,
    kTokenObjectStart = 5,
    kTokenObjectEnd = 6,
    kTokenNumber = 7,
    kTokenString = 8,
    kTokenTrue = 9,
    kTokenFalse = 10,
    kTokenNull = 11,
    kTokenFailed = -1,
};

const size_t kChunkUnits = 4096;
const uint32_t kReplacementCharacter = 0xFFFD;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetterOrDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int HexDigitValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Collects a string's UTF-16 units in fixed chunks and appends each full
// chunk to the result as UTF-8. A surrogate pair split between two chunks
// is joined; a surrogate half without its partner becomes U+FFFD.
class UnitCollector
{
public:
    explicit UnitCollector(std::string& output) : m_Output(output) {}

    // Flushes only when another unit needs the room, so a string of exactly 4096 units stays in
    // the chunk until Finish. A unit must be below 0x10000; larger values go through AddCodePoint.
    void Add(uint32_t unit)
    {
        if (m_Count == kChunkUnits)
            Flush();
        m_Chunk[m_Count++] = char16_t(unit);
    }

    // Splits a code point above the 16-bit range into a surrogate pair. U+1F600 has the offset
    // 0xF600, which gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
    void AddCodePoint(uint32_t codePoint)
    {
        if (codePoint < 0x10000)
        {
            Add(codePoint);
            return;
        }
        uint32_t offset = codePoint - 0x10000;
        Add(0xD800 + (offset >> 10));
        Add(0xDC00 + (offset & 0x3FF));
    }

    // Must be called before the output is used, since the last chunk is still unconverted until
    // then. A high half left waiting at the end has no partner and is replaced.
    void Finish()
    {
        Flush();
        if (m_PendingHigh != 0)
            AppendUTF8Character(m_Output, kReplacementCharacter);
        m_PendingHigh = 0;
    }

private:
    void Flush()
    {
        for (size_t i = 0; i < m_Count; ++i)
            Convert(m_Chunk[i]);
        m_Count = 0;
    }

    // Holds a high half back until the next unit shows whether it has a partner; this state
    // outlives a flush, which is how a pair across two chunks is joined. A high half followed by
    // "A" gives U+FFFD and then "A"; two high halves and a low one give U+FFFD and then the joined
    // pair.
    void Convert(uint32_t unit)
    {
        bool isHigh = unit >= 0xD800 && unit <= 0xDBFF;
        bool isLow = unit >= 0xDC00 && unit <= 0xDFFF;
        if (m_PendingHigh != 0)
        {
            uint32_t high = m_PendingHigh;
            m_PendingHigh = 0;
            if (isLow)
            {
                // The reverse of AddCodePoint: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
                // 0x1F600.
                AppendUTF8Character(m_Output, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
                return;
            }
            AppendUTF8Character(m_Output, kReplacementCharacter);
        }
        if (isHigh)
            m_PendingHigh = unit;
        else
            AppendUTF8Character(m_Output, isLow ? kReplacementCharacter : unit);
    }

    std::string& m_Output;
    char16_t m_Chunk[kChunkUnits];
    size_t m_Count = 0;
    // The high half waiting for its partner. Zero means none, which is unambiguous because a high
    // half is at least 0xD800.
    uint32_t m_PendingHigh = 0;
};

// Holds only pointers into the text, so the text must outlive the reader. Methods that return
// false have recorded the reason in the error, if there is one, and the cursor then stands
// wherever reading stopped.
class JsonReader
{
public:
    JsonReader(std::string_view text, JsonError* error)
        : m_Cursor(text.data()), m_End(text.data() + text.size()), m_Error(error)
    {
    }

    // The first token; for a value token its value is in outValue.
    int FirstToken(JsonValue& outValue) { return NextToken(outValue); }

    // Reads the array or object whose opening token was just read.
    bool ReadContainer(int openingToken, JsonValue& outValue, int depth)
    {
        // The outermost container has depth 1. The limit also bounds the recursion, so deeply
        // nested input ends in an error instead of exhausting the stack.
        if (depth > kJsonMaximumDepth)
            return ParseFailure("Nesting too deep");
        return openingToken == kTokenArrayStart ? ReadArray(outValue, depth) : ReadObject(outValue, depth);
    }

private:
    bool Failure(JsonErrorKind kind, std::string reason)
    {
        // Only the first failure is stored, so the callers further out can return false, or fail
        // again, without hiding the original cause.
        if (m_Error != nullptr && m_Error->kind == JsonErrorKind::kNone)
        {
            m_Error->kind = kind;
            m_Error->reason = std::move(reason);
        }
        return false;
    }

    bool ParseFailure(std::string reason) { return Failure(JsonErrorKind::kParseError, std::move(reason)); }

    // Names the check in the reason: a bad hex digit gives "JsonReader.cpp(309)". The number comes
    // from ReaderCheck and not from the line, so moving code does not change the text.
    bool CheckFailure(int check, JsonErrorKind kind = JsonErrorKind::kParseError)
    {
        return Failure(kind, std::string("JsonReader.cpp(") + std::to_string(check) + ")");
    }

    bool EndInsideToken() { return ParseFailure("Text ends inside a token"); }

    // Codes 9 to 13 include the vertical tab and the form feed, which standard JSON does not count
    // as blanks.
    void SkipBlanks()
    {
        while (m_Cursor < m_End && ((*m_Cursor >= 9 && *m_Cursor <= 13) || *m_Cursor == ' '))
            ++m_Cursor;
    }

    // Returns kTokenEnd when only blanks are left. Punctuation leaves outValue as it was, so
    // callers may pass a scratch value where they expect a comma or colon. An opening bracket is
    // only consumed here; its content is read by ReadContainer.
    int NextToken(JsonValue& outValue)
    {
        SkipBlanks();
        if (m_Cursor == m_End)
            return kTokenEnd;
        char c = *m_Cursor;
        switch (c)
        {
        case ':':
            ++m_Cursor;
            return kTokenColon;
        case ',':
            ++m_Cursor;
            return kTokenComma;
        case '[':
            ++m_Cursor;
            return kTokenArrayStart;
        case ']':
            ++m_Cursor;
            return kTokenArrayEnd;
        case '{':
            ++m_Cursor;
            return kTokenObjectStart;
        case '}':
            ++m_Cursor;
            return kTokenObjectEnd;
        case '"':
            return ReadString(outValue) ? kTokenString : kTokenFailed;
        case 't':
            outValue = JsonValue::Boolean(true);
            return ReadWord("true", kCheckTrueSpelling, kCheckTrueEnd) ? kTokenTrue : kTokenFailed;
        case 'f':
            outValue = JsonValue::Boolean(false);
            return ReadWord("false", kCheckFalseSpelling, kCheckFalseEnd) ? kTokenFalse : kTokenFailed;
        case 'n':
            outValue = JsonValue();
            return ReadWord("null", kCheckNullSpelling, kCheckNullEnd) ? kTokenNull : kTokenFailed;
        }
        if (c == '-' || IsDigit(c))
            return ReadNumber(outValue) ? kTokenNumber : kTokenFailed;
        CheckFailure(kCheckTokenStart);
        return kTokenFailed;
    }

    // The two checks tell a misspelt word from one that runs on: "trux" fails with 405 and "trues"
    // with 408. The end check looks at the next character without consuming it, so the comma in
    // "true," is left for the next token.
    bool ReadWord(const char* word, int spellingCheck, int endCheck)
    {
        for (const char* letter = word; *letter != '\0'; ++letter, ++m_Cursor)
        {
            if (m_Cursor == m_End || *m_Cursor != *letter)
                return CheckFailure(spellingCheck);
        }
        if (m_Cursor < m_End && IsLetterOrDigit(*m_Cursor))
            return CheckFailure(endCheck);
        return true;
    }

    // Literal characters and escapes go through the same collector, so surrogate halves are joined
    // or replaced by one rule. Control characters inside the quotes are accepted as they are,
    // including raw line breaks.
    bool ReadString(JsonValue& outValue)
    {
        ++m_Cursor; // the opening quote
        std::string text;
        UnitCollector units(text);
        while (true)
        {
            if (m_Cursor == m_End)
                return EndInsideToken();
            char c = *m_Cursor;
            if (c == '"')
                break;
            if (c == '\\')
            {
                if (!ReadEscape(units))
                    return false;
                continue;
            }
            // The cast matters where char is signed: a byte such as 0xC3 would be negative, pass
            // as ASCII and never reach the UTF-8 decoder.
            if (uint8_t(c) < 0x80)
            {
                units.Add(uint8_t(c));
                ++m_Cursor;
                continue;
            }
            uint32_t codePoint;
            size_t length = DecodeUTF8Character(m_Cursor, size_t(m_End - m_Cursor), codePoint);
            if (length == 0)
                return Failure(JsonErrorKind::kCharacterConversion, "Text is not valid UTF-8");
            units.AddCodePoint(codePoint);
            m_Cursor += length;
        }
        ++m_Cursor; // the closing quote
        // Without this the text would lack whatever is still in the chunk, which for a short
        // string is all of it.
        units.Finish();
        outValue = JsonValue::String(std::move(text));
        return true;
    }

    bool ReadEscape(UnitCollector& units)
    {
        ++m_Cursor; // the backslash
        if (m_Cursor == m_End)
            return EndInsideToken();
        char c = *m_Cursor++;
        // The quote, the backslash and the slash have no case of their own; they take the path
        // below the switch, as does an unknown escape, so "\q" reads as "q".
        switch (c)
        {
        case 'b':
            units.Add('\b');
            return true;
        case 'f':
            units.Add('\f');
            return true;
        case 'n':
            units.Add('\n');
            return true;
        case 'r':
            units.Add('\r');
            return true;
        case 't':
            units.Add('\t');
            return true;
        case 'u':
            return ReadUnitEscape(units);
        }
        // Any other character stands for itself.
        --m_Cursor;
        // The cursor was stepped back because the escaped character may be several bytes long and
        // has to be decoded from its first byte.
        uint32_t codePoint;
        size_t length = DecodeUTF8Character(m_Cursor, size_t(m_End - m_Cursor), codePoint);
        if (length == 0)
            return Failure(JsonErrorKind::kCharacterConversion, "Text is not valid UTF-8");
        units.AddCodePoint(codePoint);
        m_Cursor += length;
        return true;
    }

    // Reads exactly four hex digits, in either case: "00e9" accumulates 0, 0, 14 and then 14 * 16
    // + 9 = 233. A surrogate half is passed on alone; a second escape supplies its partner and the
    // collector joins them.
    bool ReadUnitEscape(UnitCollector& units)
    {
        uint32_t unit = 0;
        for (int i = 0; i < 4; ++i)
        {
            if (m_Cursor == m_End)
                return EndInsideToken();
            int digit = HexDigitValue(*m_Cursor++);
            if (digit < 0)
                return CheckFailure(kCheckHexDigit, JsonErrorKind::kCharacterConversion);
            unit = unit * 16 + uint32_t(digit);
        }
        units.Add(unit);
        return true;
    }

    // Checks the number's form by the reader's rules, then converts it: an
    // integer keeps all 64 bits, a real is the nearest double of its digits.
    bool ReadNumber(JsonValue& outValue)
    {
        bool negative = *m_Cursor == '-';
        if (negative)
        {
            // The minus needs a digit right after it, so "-" and "-.5" both fail here.
            ++m_Cursor;
            if (m_Cursor == m_End || !IsDigit(*m_Cursor))
                return CheckFailure(kCheckMinusDigit);
        }
        // Starts after the minus, because the sign is applied only once the digits are converted.
        // Leading zeros are accepted: "007" reads as 7.
        const char* digitsStart = m_Cursor;
        uint64_t magnitude = 0;
        bool overflow = false;
        for (; m_Cursor < m_End && IsDigit(*m_Cursor); ++m_Cursor)
        {
            uint64_t digit = uint64_t(*m_Cursor - '0');
            // Tested before multiplying, since the product would wrap unnoticed. With magnitude
            // 1844674407370955161, the digit 5 still fits and 6 does not. This only sets a flag
            // because a real may have any number of leading digits; ConvertReal works from the
            // text and ignores the wrapped magnitude.
            if (magnitude > (UINT64_MAX - digit) / 10)
                overflow = true;
            magnitude = magnitude * 10 + digit;
        }
        bool real = false;
        if (m_Cursor < m_End && *m_Cursor == '.')
        {
            real = true;
            for (++m_Cursor; m_Cursor < m_End && IsDigit(*m_Cursor); ++m_Cursor)
            {
            }
        }
        if (m_Cursor < m_End && (*m_Cursor == 'e' || *m_Cursor == 'E'))
        {
            real = true;
            ++m_Cursor;
            if (m_Cursor < m_End && (*m_Cursor == '+' || *m_Cursor == '-'))
                ++m_Cursor;
            if (m_Cursor == m_End || !IsDigit(*m_Cursor))
                return CheckFailure(kCheckExponentDigit);
            for (; m_Cursor < m_End && IsDigit(*m_Cursor); ++m_Cursor)
            {
            }
        }
        if (real)
            return ConvertReal(digitsStart, negative, outValue);

        // The negative range reaches one further: -9223372036854775808 is accepted, while the same
        // digits without the minus are refused.
        uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
        if (overflow || magnitude > limit)
            return ParseFailure("Integer beyond 64 bits");
        // Negating while still unsigned avoids signed overflow for the lowest value, whose
        // magnitude has no positive int64_t counterpart.
        outValue = JsonValue::Integer(negative ? int64_t(0 - magnitude) : int64_t(magnitude));
        return true;
    }

    bool ConvertReal(const char* digitsStart, bool negative, JsonValue& outValue)
    {
        // "1." and "1.e5" are numbers here; the conversion wants a fraction digit.
        std::string digits(digitsStart, m_Cursor);
        size_t point = digits.find('.');
        // "1." becomes "1.0" and "1.e5" becomes "1.0e5"; "1.5" is left alone.
        if (point != std::string::npos && (point + 1 == digits.size() || !IsDigit(digits[point + 1])))
            digits.insert(point + 1, 1, '0');
        double value = 0.0;
        std::from_chars_result result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // Checking that every character was used keeps a partly converted number from passing as a
        // whole one. A value too large for a double, such as 1e999, is refused instead of becoming
        // infinity.
        if (result.ec != std::errc() || result.ptr != digits.data() + digits.size() || !std::isfinite(value))
            return ParseFailure("Number out of range");
        outValue = JsonValue::Real(negative ? -value : value);
        return true;
    }

    // A value token where the container expects one: nested containers are
    // read, other values taken as they are.
    bool ReadElement(int token, JsonValue& value, int depth, int check)
    {
        if (token == kTokenArrayStart || token == kTokenObjectStart)
            return ReadContainer(token, value, depth + 1);
        if (token >= kTokenNumber && token <= kTokenNull)
            return true;
        // The token reader has already recorded why it failed.
        if (token == kTokenFailed)
            return false;
        // What remains is punctuation or the end of the text where a value belongs, as in "[,1]"
        // or an object member with nothing after its colon. The check code tells which container
        // it was in.
        return CheckFailure(check);
    }

    // Builds the array in a local, so outValue is untouched on failure. "[1,]" has one element,
    // but "[,]" and "[1,,2]" fail because a comma stands where an element must start. A text that
    // ends after an element fails with "Comma expected".
    bool ReadArray(JsonValue& outValue, int depth)
    {
        JsonValue array = JsonValue::Array();
        JsonValue element;
        int token = NextToken(element);
        while (token != kTokenArrayEnd)
        {
            if (!ReadElement(token, element, depth, kCheckArrayValue))
                return false;
            array.Append(std::move(element));
            // The element was just moved from; the next token gets a fresh value.
            element = JsonValue();
            token = NextToken(element);
            if (token == kTokenArrayEnd)
                break;
            if (token == kTokenFailed)
                return false;
            if (token != kTokenComma)
                return ParseFailure("Comma expected");
            token = NextToken(element); // "]" here ends the array: one trailing comma
        }
        outValue = std::move(array);
        return true;
    }

    bool ReadObject(JsonValue& outValue, int depth)
    {
        JsonValue object = JsonValue::Object();
        std::unordered_map<std::string, size_t> memberIndices;
        JsonValue key;
        int token = NextToken(key);
        while (token != kTokenObjectEnd)
        {
            if (token == kTokenFailed)
                return false;
            // Catches keys without quotes that read as tokens, such as the 1 in "{1:2}", and a
            // comma in a key's place.
            if (token != kTokenString)
                return ParseFailure("String/Key expected");
            JsonValue value;
            token = NextToken(value);
            if (token == kTokenFailed)
                return false;
            if (token != kTokenColon)
                return ParseFailure("Colon expected");
            token = NextToken(value);
            if (!ReadElement(token, value, depth, kCheckObjectValue))
                return false;
            // The map tells at once whether the key was seen before, without a search through the
            // members. A new key is appended, which keeps the members in text order; a repeated
            // one goes through Set, so that no second member is appended.
            std::pair<std::unordered_map<std::string, size_t>::iterator, bool> inserted =
                memberIndices.emplace(key.GetString(), object.GetMembers().size());
            if (inserted.second)
                object.AppendMember(key.GetString(), std::move(value));
            else
                object.Set(key.GetString(), std::move(value));
            token = NextToken(key);
            if (token == kTokenObjectEnd)
                break;
            if (token == kTokenFailed)
                return false;
            if (token != kTokenComma)
                return ParseFailure("Comma expected");
            token = NextToken(key); // "}" here ends the object
        }
        outValue = std::move(object);
        return true;
    }

    const char* m_Cursor;
    const char* m_End;
    JsonError* m_Error;
};

enum class TopLevel
{
    kAny,
    kArray,
    kObject,
};

// kNoValue means the text is readable so far but does not start with the wanted kind: an empty
// text, or "[1]" when an object is wanted. A first token that cannot be read gives kFailed
// whatever was wanted. outError is written only on kFailed.
JsonReadResult Read(std::string_view text, TopLevel wanted, JsonValue& outValue, JsonError* outError)
{
    // Collected in a local so that the keep-the-first rule does not depend on an old error the
    // caller may still hold, and so that outError may be null.
    JsonError error;
    JsonReader reader(text, &error);
    JsonValue value;
    int token = reader.FirstToken(value);
    bool container = token == kTokenArrayStart || token == kTokenObjectStart;
    // For kAny, containers are named separately because their opening tokens lie below the value
    // range, next to punctuation that cannot start a value.
    bool wantedKind = wanted == TopLevel::kAny
                          ? (container || token >= kTokenNumber)
                          : token == (wanted == TopLevel::kArray ? kTokenArrayStart : kTokenObjectStart);
    if (token != kTokenFailed && !wantedKind)
        return JsonReadResult::kNoValue;
    if (token == kTokenFailed || (container && !reader.ReadContainer(token, value, 1)))
    {
        if (outError != nullptr)
            *outError = std::move(error);
        return JsonReadResult::kFailed;
    }
    outValue = std::move(value);
    return JsonReadResult::kValue;
}

} // namespace

JsonReadResult ObjectWithJSON(std::string_view text, JsonValue& outValue, JsonError* outError)
{
    return Read(text, TopLevel::kAny, outValue, outError);
}

JsonReadResult ArrayWithJSON(std::string_view text, JsonValue& outValue, JsonError* outError)
{
    return Read(text, TopLevel::kArray, outValue, outError);
}

JsonReadResult DictionaryWithJSON(std::string_view text, JsonValue& outValue, JsonError* outError)
{
    return Read(text, TopLevel::kObject, outValue, outError);
}
