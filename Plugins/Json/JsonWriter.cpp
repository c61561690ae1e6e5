/*
 * Turns a value tree into JSON text by walking it depth first and appending to one output string.
 * Write dispatches on the kind, and arrays and objects call it again for their children. The first
 * failure fills the error and returns false through every level, leaving partial text in the
 * output. AppendObjectAsJSON cuts that partial text off, and StringWithObjectAsJSON builds on it
 * with a reusable buffer for each thread.
 */
#include "Plugins/Json/JsonWriter.h"

#include "Runtime/Utilities/Word.h"

#include <charconv>
#include <cmath>

namespace
{

const char kHexDigits[] = "0123456789abcdef";
// The largest writing buffer a thread keeps between answers.
const size_t kRetainedBufferBytes = 4 << 20;

// Serves one call: it keeps a reference to the caller's string and the caller's error pointer, so
// both must outlive it. The error may be null.
class JsonWriter
{
public:
    JsonWriter(std::string& output, JsonError* error) : m_Output(output), m_Error(error) {}

    bool Write(const JsonValue& value)
    {
        switch (value.GetKind())
        {
        case JsonValue::kNull:
            m_Output.append("null", 4);
            return true;
        case JsonValue::kBoolean:
            if (value.GetBoolean())
                m_Output.append("true", 4);
            else
                m_Output.append("false", 5);
            return true;
        case JsonValue::kInteger:
            return WriteInteger(value.GetInteger());
        case JsonValue::kReal:
            return WriteReal(value.GetReal());
        case JsonValue::kDate:
            return WriteDate(value.GetReal());
        case JsonValue::kString:
            return WriteString(value.GetString());
        case JsonValue::kArray:
            return WriteArray(value);
        case JsonValue::kObject:
            return WriteObject(value);
        }
        return Fail("Unsupported object-type encountered.");
    }

private:
    // Returns false so that a caller can report and leave in one statement. The error is touched
    // only here, so a successful write leaves the caller's error as it was.
    bool Fail(std::string reason)
    {
        if (m_Error != nullptr)
        {
            m_Error->kind = JsonErrorKind::kInvalidArgument;
            m_Error->reason = std::move(reason);
        }
        return false;
    }

    bool WriteArray(const JsonValue& array)
    {
        m_Output += '[';
        bool first = true;
        for (const JsonValue& element : array.GetElements())
        {
            // The comma goes before each element but the first, so an empty array comes out as []
            // and no comma trails.
            if (!first)
                m_Output += ',';
            first = false;
            if (!Write(element))
                return false;
        }
        m_Output += ']';
        return true;
    }

    bool WriteObject(const JsonValue& object)
    {
        m_Output += '{';
        bool first = true;
        for (const JsonValue::Member& member : object.GetMembers())
        {
            if (!first)
                m_Output += ',';
            first = false;
            // Keys take the same escaping and UTF-8 check as string values, so a malformed key
            // fails the whole object. Members are written as stored, including any repeated key
            // that AppendMember let in.
            if (!WriteString(member.first))
                return false;
            m_Output += ':';
            if (!Write(member.second))
                return false;
        }
        m_Output += '}';
        return true;
    }

    // Numbers go through a small buffer, as the formatted text of at most
    // 255 bytes they are.
    bool WriteInteger(int64_t value)
    {
        // The longest 64-bit integer, -9223372036854775808, takes 20 characters. std::to_chars
        // writes no terminating zero, so the length comes from result.ptr.
        char buffer[32];
        std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
        m_Output.append(buffer, size_t(result.ptr - buffer));
        return true;
    }

    bool WriteReal(double value)
    {
        // JSON has no notation for NaN or infinity, so the check must come before formatting;
        // std::to_chars would write them as words.
        if (!std::isfinite(value))
            return Fail(FiniteReason("Numbers", value));
        char buffer[64];
        // Without a format or precision this gives the shortest text that reads back as the same
        // double. A whole number has no decimal point then: 1.0 is written as 1, which the reader
        // takes for an integer.
        std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
        m_Output.append(buffer, size_t(result.ptr - buffer));
        return true;
    }

    // "%f" of the C locale: six decimals, no exponent. The largest finite
    // double has 309 integer digits, so the buffer holds any of them.
    bool WriteDate(double seconds)
    {
        if (!std::isfinite(seconds))
            return Fail(FiniteReason("Dates", seconds));
        // The longest case needs 317 characters: a sign, 309 digits, the point and six decimals. A
        // date of 1.5 is written as 1.500000.
        char buffer[400];
        std::to_chars_result result =
            std::to_chars(buffer, buffer + sizeof(buffer), seconds, std::chars_format::fixed, 6);
        m_Output.append(buffer, size_t(result.ptr - buffer));
        return true;
    }

    static std::string FiniteReason(const char* what, double value)
    {
        return std::string(what) + " must be finite (" + (std::isnan(value) ? "nan" : "inf") + ").";
    }

    void WriteUnitEscape(uint32_t unit)
    {
        char escape[6] = {'\\',
                          'u',
                          kHexDigits[(unit >> 12) & 0xF],
                          kHexDigits[(unit >> 8) & 0xF],
                          kHexDigits[(unit >> 4) & 0xF],
                          kHexDigits[unit & 0xF]};
        m_Output.append(escape, sizeof(escape));
    }

    bool WriteString(const std::string& text)
    {
        m_Output += '"';
        const char* cursor = text.data();
        const char* end = cursor + text.size();
        while (cursor < end)
        {
            // Runs of plain printable ASCII are copied in one go.
            const char* run = cursor;
            // Bytes of 0x80 and above stop the run whether char is signed or not: they are
            // negative in one case and above 126 in the other. Quotation mark, solidus and
            // backslash stop it too, as they need an escape.
            while (run < end && *run >= 32 && *run <= 126 && *run != '"' && *run != '/' && *run != '\\')
                ++run;
            m_Output.append(cursor, size_t(run - cursor));
            cursor = run;
            if (cursor == end)
                break;
            uint32_t codePoint;
            size_t length = DecodeUTF8Character(cursor, size_t(end - cursor), codePoint);
            // A length of zero means that the bytes at the cursor are not valid UTF-8. It must be
            // caught before the cursor moves, since adding zero would loop forever.
            if (length == 0)
            {
                m_Output += '"';
                return Fail("Strings must be valid UTF-8.");
            }
            cursor += length;
            WriteCharacter(codePoint);
        }
        m_Output += '"';
        return true;
    }

    void WriteCharacter(uint32_t codePoint)
    {
        switch (codePoint)
        {
        case '"':
            m_Output.append("\\\"", 2);
            return;
        case '/':
            m_Output.append("\\/", 2);
            return;
        case '\\':
            m_Output.append("\\\\", 2);
            return;
        case '\b':
            m_Output.append("\\b", 2);
            return;
        case '\f':
            m_Output.append("\\f", 2);
            return;
        case '\n':
            m_Output.append("\\n", 2);
            return;
        case '\r':
            m_Output.append("\\r", 2);
            return;
        case '\t':
            m_Output.append("\\t", 2);
            return;
        }
        if (codePoint >= 0x10000)
        {
            uint32_t offset = codePoint - 0x10000;
            WriteUnitEscape(0xD800 + (offset >> 10));
            WriteUnitEscape(0xDC00 + (offset & 0x3FF));
            return;
        }
        WriteUnitEscape(codePoint);
    }

    std::string& m_Output;
    JsonError* m_Error;
};

} // namespace

bool AppendObjectAsJSON(const JsonValue& value, std::string& outText, JsonError* outError)
{
    // Remembers where the caller's text ends, so that a failure deep in the tree removes just what
    // this call appended.
    size_t start = outText.size();
    if (JsonWriter(outText, outError).Write(value))
        return true;
    outText.resize(start);
    return false;
}

std::string StringWithObjectAsJSON(const JsonValue& value, JsonError* outError)
{
    // One growing buffer per thread keeps its capacity between answers, and
    // the text is made from it once, at its final size.
    thread_local std::string s_Buffer;
    // Clearing drops the previous answer but keeps the capacity; it is needed because the writer
    // appends.
    s_Buffer.clear();
    std::string text;
    if (AppendObjectAsJSON(value, s_Buffer, outError))
        text.assign(s_Buffer.data(), s_Buffer.size());
    // An answer that grew the buffer past 4 MiB would otherwise hold that memory for the thread's
    // life. Swapping with a temporary releases it, which clear does not.
    if (s_Buffer.capacity() > kRetainedBufferBytes)
        std::string().swap(s_Buffer);
    return text;
}
