// The native reader: its leniencies, its failures with their codes, and
// clean failures on hostile texts.

#include "Plugins/Json/JsonReader.h"
#include "Plugins/Json/JsonWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The value read back written again, or "no value", or the failure's reason.
std::string Read(const std::string& text)
{
    JsonValue value;
    JsonError error;
    // Each outcome gets its own text, so a table can hold values and failures alike. A JSON string
    // is written with its quotes and cannot be mistaken for "no value".
    switch (ObjectWithJSON(text, value, &error))
    {
    case JsonReadResult::kValue:
        return StringWithObjectAsJSON(value);
    case JsonReadResult::kNoValue:
        return "no value";
    case JsonReadResult::kFailed:
        break;
    }
    return "failed: " + error.reason;
}

JsonErrorKind FailureKind(const std::string& text)
{
    JsonValue value;
    JsonError error;
    EXPECT_EQ(JsonReadResult::kFailed, ObjectWithJSON(text, value, &error)) << text;
    return error.kind;
}

} // namespace

TEST(JsonReader, ValuesAndTheReadersLeniencies)
{
    const struct
    {
        const char* text;
        const char* read;
    } cases[] = {
        {"[1,2,]", "[1,2]"},
        {R"({"a":1,})", R"({"a":1})"},
        {"[]", "[]"},
        {" \t\v\f\r\n{ }", "{}"},
        {R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
        {R"(["\q\/\u00E9\ud83d\ude00"])", R"(["q\/\u00e9\ud83d\ude00"])"},
        {"[true,false,null]", "[true,false,null]"},
        {"[1] trailing garbage that is never looked at", "[1]"},
        {"-12", "-12"},
        {"\"top\"", "\"top\""},
        {"9223372036854775807", "9223372036854775807"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"0.1", "0.1"},
        {"1.", "1"},
        // A surrogate half without its partner is the replacement character.
        {R"("\ud83d")", R"("\ufffd")"},
        // The first token decides; these are no value, and no failure.
        {"", "no value"},
        {"   ", "no value"},
        {",", "no value"},
        {"]", "no value"},
        {":", "no value"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.read, Read(c.text)) << c.text;
}

// 12 and 12.0 are equal in value and differ in kind. The reals here are exact in binary, -0.25 for
// instance, so they can be compared without a tolerance.
TEST(JsonReader, DigitsAloneAreIntegersAndAnyPointOrExponentMakesAReal)
{
    const struct
    {
        const char* text;
        JsonValue::Kind kind;
        double value;
    } cases[] = {
        {"12", JsonValue::kInteger, 12},      {"12.0", JsonValue::kReal, 12},
        {"1e3", JsonValue::kReal, 1000},      {"1E3", JsonValue::kReal, 1000},
        {"-2.5e-1", JsonValue::kReal, -0.25}, {"1E+2", JsonValue::kReal, 100},
    };
    for (const auto& c : cases)
    {
        JsonValue value;
        ASSERT_EQ(JsonReadResult::kValue, ObjectWithJSON(c.text, value)) << c.text;
        EXPECT_EQ(c.kind, value.GetKind()) << c.text;
        // The kind picks the accessor, and the integer is widened so one column serves both.
        EXPECT_EQ(c.value, c.kind == JsonValue::kInteger ? double(value.GetInteger()) : value.GetReal())
            << c.text;
    }
}

// The reasons are compared as plain text, including the numbers in brackets, so changing a reason
// in the reader means changing it here. The same check gives the same reason wherever it fails:
// "[x]" and "x" both end in 441.
TEST(JsonReader, FailuresNameTheirCheck)
{
    const struct
    {
        const char* text;
        const char* reason;
    } cases[] = {
        {"[1 2]", "Comma expected"},
        {R"({"a":1 "b":2})", "Comma expected"},
        {"{1:2}", "String/Key expected"},
        {R"({"a" 1})", "Colon expected"},
        {R"(["\u12g4"])", "JsonReader.cpp(309)"},
        {"-a", "JsonReader.cpp(348)"},
        {"[1e]", "JsonReader.cpp(379)"},
        {"[1e+]", "JsonReader.cpp(379)"},
        {"[trye]", "JsonReader.cpp(405)"},
        {"[truely]", "JsonReader.cpp(408)"},
        {"[fals]", "JsonReader.cpp(417)"},
        {"[false1]", "JsonReader.cpp(420)"},
        {"[nul]", "JsonReader.cpp(429)"},
        {"[nullx]", "JsonReader.cpp(432)"},
        {"[x]", "JsonReader.cpp(441)"},
        {"x", "JsonReader.cpp(441)"},
        {"[:]", "JsonReader.cpp(473)"},
        {"[1,", "JsonReader.cpp(473)"},
        {R"({"a":})", "JsonReader.cpp(525)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string("failed: ") + c.reason, Read(c.text)) << c.text;
    EXPECT_EQ(JsonErrorKind::kCharacterConversion, FailureKind(R"(["\u12g4"])"));
    EXPECT_EQ(JsonErrorKind::kParseError, FailureKind("[1 2]"));
}

// Integers are signed 64-bit: 9223372036854775808 is one past the largest and fails instead of
// wrapping or turning into a real. 1e400 is beyond the range of a double. \xC3 opens a two-byte
// sequence that "(" cannot complete. Text that stops inside a word or after a minus fails at the
// same check as a wrong letter there.
TEST(JsonReader, HostileTextsFailCleanly)
{
    const struct
    {
        // A std::string because the first text is built at run time; the failure message below
        // cuts it to 20 characters.
        std::string text;
        const char* reason;
    } cases[] = {
        {std::string(100000, '['), "Nesting too deep"},
        {"18446744073709551616", "Integer beyond 64 bits"},
        {"9223372036854775808", "Integer beyond 64 bits"},
        {"[99999999999999999999999]", "Integer beyond 64 bits"},
        {"1e400", "Number out of range"},
        {"\"open", "Text ends inside a token"},
        {"\"\\", "Text ends inside a token"},
        {"\"\\u00", "Text ends inside a token"},
        {"tru", "JsonReader.cpp(405)"},
        {"-", "JsonReader.cpp(348)"},
        {"\"\xC3(\"", "Text is not valid UTF-8"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string("failed: ") + c.reason, Read(c.text)) << c.text.substr(0, 20);
    // Exactly the deepest nesting still reads.
    std::string deepest = std::string(kJsonMaximumDepth, '[') + std::string(kJsonMaximumDepth, ']');
    EXPECT_EQ(deepest, Read(deepest));
}

TEST(JsonReader, LongTextsCrossTheCollectorsChunksIntact)
{
    // 4,097 units: one past a chunk, and a pair split across the boundary.
    std::string plain(4097, 'a');
    EXPECT_EQ("\"" + plain + "\"", Read("\"" + plain + "\""));
    // The emoji is four bytes but two UTF-16 units. After 4095 letters its first half is unit
    // 4096, the last of a chunk, and its second half opens the next. "c" is a literal of its own
    // because \x80c would be read as one longer hex escape.
    std::string split = std::string(4095, 'b') + "\xF0\x9F\x98\x80" + "c";
    JsonValue value;
    ASSERT_EQ(JsonReadResult::kValue, ObjectWithJSON("\"" + split + "\"", value));
    EXPECT_EQ(split, value.GetString());
}

// Well-formed text of another kind is no value, while malformed text is still a failure, as "{,}"
// shows.
TEST(JsonReader, TheTypedEntriesAnswerOnlyTheirKind)
{
    JsonValue value;
    EXPECT_EQ(JsonReadResult::kValue, ArrayWithJSON("[1]", value));
    EXPECT_EQ(JsonReadResult::kNoValue, ArrayWithJSON("{}", value));
    EXPECT_EQ(JsonReadResult::kNoValue, ArrayWithJSON("12", value));
    EXPECT_EQ(JsonReadResult::kValue, DictionaryWithJSON(R"({"k":"v"})", value));
    // Looked up before value is passed to the next read.
    EXPECT_EQ("v", value.Find("k")->GetString());
    EXPECT_EQ(JsonReadResult::kNoValue, DictionaryWithJSON("[]", value));
    EXPECT_EQ(JsonReadResult::kFailed, DictionaryWithJSON("{,}", value));
}
