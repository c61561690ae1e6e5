// The exact text the game-service answers are written as.

#include "Plugins/Json/JsonWriter.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace
{

// Compares the writer's output with whole expected strings, so a change in escaping, key order or
// number format fails a test. Values are built with JsonValue's factories and mostly go through
// StringWithObjectAsJSON; the refusal test uses AppendObjectAsJSON, since only there can the
// destination text be watched. ScopedLocale changes state of the whole process for the span of one
// test and puts it back in its destructor.
JsonValue ArrayOf(std::initializer_list<JsonValue> elements)
{
    JsonValue array = JsonValue::Array();
    for (const JsonValue& element : elements)
        array.Append(element);
    return array;
}

// Switches the C locale for a test and back.
class ScopedLocale
{
public:
    // A null name only asks for the current locale. The answer is copied because the next
    // setlocale call may overwrite the buffer it points to.
    explicit ScopedLocale(const char* name) : m_Previous(std::setlocale(LC_ALL, nullptr))
    {
        m_Set = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, m_Previous.c_str()); }
    bool IsSet() const { return m_Set; }

private:
    std::string m_Previous;
    bool m_Set = false;
};

} // namespace

TEST(JsonWriter, TextsAreEscapedIntoAscii)
{
    // The emoji case needs a surrogate pair: F0 9F 98 80 is U+1F600, less 0x10000 that is 0xF600,
    // its upper ten bits give 0xD800 + 0x3D = d83d and its lower ten 0xDC00 + 0x200 = de00.
    const struct
    {
        const char* text;
        const char* written;
    } cases[] = {
        {"say \"hi\"", R"("say \"hi\"")"},
        {"a/b", R"("a\/b")"},
        {"back\\slash", R"("back\\slash")"},
        {"caf\xC3\xA9", R"("caf\u00e9")"},
        {"\xF0\x9F\x98\x80", R"("\ud83d\ude00")"},
        {"\x01", R"("\u0001")"},
        {"\x7F", R"("\u007f")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {"", R"("")"},
        {"plain text 0-9 ~", R"("plain text 0-9 ~")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.written, StringWithObjectAsJSON(JsonValue::String(c.text))) << c.text;
}

TEST(JsonWriter, ContainersAndScalarsHaveOneFormEach)
{
    JsonValue object = JsonValue::Object();
    object.Set("flag", JsonValue::Boolean(true));
    object.Set("count", JsonValue::Integer(1));
    object.Set("none", JsonValue());
    object.Set("list", ArrayOf({JsonValue::Integer(-7), JsonValue::Boolean(false), JsonValue::Real(12.5)}));
    object.Set("count", JsonValue::Integer(2)); // replaces in place
    EXPECT_EQ(R"({"flag":true,"count":2,"none":null,"list":[-7,false,12.5]})",
              StringWithObjectAsJSON(object));
    EXPECT_EQ("[]", StringWithObjectAsJSON(JsonValue::Array()));
    EXPECT_EQ("{}", StringWithObjectAsJSON(JsonValue::Object()));
    // A boolean is told from a number by its kind, not its value.
    EXPECT_EQ("[true,1]", StringWithObjectAsJSON(ArrayOf({JsonValue::Boolean(true), JsonValue::Integer(1)})));
    // Both ends of the 64-bit range must keep every digit; a detour through double would turn the
    // first into 9223372036854775808.
    EXPECT_EQ("9223372036854775807", StringWithObjectAsJSON(JsonValue::Integer(INT64_MAX)));
    EXPECT_EQ("-9223372036854775808", StringWithObjectAsJSON(JsonValue::Integer(INT64_MIN)));
}

TEST(JsonWriter, NumbersAndDatesIgnoreTheLocale)
{
    // German writes a decimal comma, so locale-aware formatting would give 0,5, which inside an
    // array reads as two elements.
    ScopedLocale german("de_DE.UTF-8");
    if (!german.IsSet())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    EXPECT_EQ("1300000000.250000", StringWithObjectAsJSON(JsonValue::Date(1300000000.25)));
    EXPECT_EQ("0.000000", StringWithObjectAsJSON(JsonValue::Date(0.0)));
    EXPECT_EQ("[0.5]", StringWithObjectAsJSON(ArrayOf({JsonValue::Real(0.5)})));
}

TEST(JsonWriter, NonFiniteNumbersAndBrokenTextAreRefusedAndNothingIsWritten)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const JsonValue refused[] = {
        JsonValue::Real(nan),
        JsonValue::Real(-infinity),
        JsonValue::Date(infinity),
        ArrayOf({JsonValue::Integer(1), JsonValue::String("ok"), JsonValue::String("bad \xC3")}),
        JsonValue::String("\xED\xA0\x80"), // a surrogate half in UTF-8
    };
    for (const JsonValue& value : refused)
    {
        // Text already in the destination shows that a refusal leaves no partial output. The array
        // is the telling case: its first two elements are valid and only the third is broken.
        std::string text = "kept";
        JsonError error;
        EXPECT_FALSE(AppendObjectAsJSON(value, text, &error));
        EXPECT_EQ("kept", text);
        EXPECT_EQ(JsonErrorKind::kInvalidArgument, error.kind);
        EXPECT_FALSE(error.reason.empty());
    }
    JsonError error;
    StringWithObjectAsJSON(JsonValue::Real(nan), &error);
    EXPECT_EQ("Numbers must be finite (nan).", error.reason);
}
