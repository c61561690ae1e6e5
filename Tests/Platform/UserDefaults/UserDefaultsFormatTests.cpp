/*
 * Pins the text form of a key/value store: a header line, then one line per entry holding a kind
 * letter, the key and the value, separated by tabs. The helpers build tagged values, and the tests
 * send maps of them through SerializeUserDefaults and ParseUserDefaults, comparing the exact text
 * or the values that come back. Damaged input must be refused as a whole, with a reason given and
 * the output map left empty. The UTF-8 validator is tested directly, on byte sequences at the
 * edges of the valid ranges.
 */
#include "Platform/UserDefaults/UserDefaultsFormat.h"
#include "Runtime/Utilities/Word.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
UserDefaultsValue IntValue(int32_t value)
{
    UserDefaultsValue result;
    result.kind = kUserDefaultsInt;
    result.intValue = value;
    return result;
}

UserDefaultsValue FloatValue(float value)
{
    UserDefaultsValue result;
    result.kind = kUserDefaultsFloat;
    result.floatValue = value;
    return result;
}

UserDefaultsValue StringValue(const std::string& value)
{
    UserDefaultsValue result;
    result.kind = kUserDefaultsString;
    result.stringValue = value;
    return result;
}

// The kind is compared first because it selects the field to read. A failed ASSERT leaves only
// this helper, so the caller's loop goes on to the next key.
void ExpectSameValue(const UserDefaultsValue& expected, const UserDefaultsValue& actual,
                     const std::string& key)
{
    ASSERT_EQ(expected.kind, actual.kind) << key;
    switch (expected.kind)
    {
    case kUserDefaultsInt:
        EXPECT_EQ(expected.intValue, actual.intValue) << key;
        break;
    case kUserDefaultsFloat:
        // Compares bits, since == would let -0.0f come back as 0.0f unnoticed.
        EXPECT_EQ(0, memcmp(&expected.floatValue, &actual.floatValue, sizeof(float))) << key;
        break;
    case kUserDefaultsString:
        EXPECT_EQ(expected.stringValue, actual.stringValue) << key;
        break;
    }
}

TEST(UserDefaultsFormat, RoundTripsEveryKindExactly)
{
    UserDefaultsEntries entries;
    entries["int max"] = IntValue(std::numeric_limits<int32_t>::max());
    entries["int min"] = IntValue(std::numeric_limits<int32_t>::min());
    entries["tenth"] = FloatValue(0.1f);
    entries["subnormal"] = FloatValue(std::numeric_limits<float>::denorm_min());
    entries["negative zero"] = FloatValue(-0.0f);
    entries["infinity"] = FloatValue(-std::numeric_limits<float>::infinity());
    entries["empty"] = StringValue("");
    // Tabs and newlines delimit fields and entries, so both must be escaped. The value also holds
    // a real backslash followed by t, which must come back as two characters and not as a tab.
    entries["tab\tkey\nwith\\escapes\r"] = StringValue("line one\nline two\t\\t not an escape\r");
    entries[""] = StringValue("the empty key is a key");
    entries["Gr\xC3\xBC\xC3\x9F"] = StringValue("\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80");

    std::string text = SerializeUserDefaults(entries);
    UserDefaultsEntries parsed;
    std::string reason;
    ASSERT_TRUE(ParseUserDefaults(text, parsed, reason)) << reason;
    // Checked before the loop, because parsed[...] inserts a default value for a missing key.
    ASSERT_EQ(entries.size(), parsed.size());
    for (const auto& entry : entries)
        ExpectSameValue(entry.second, parsed[entry.first], entry.first);
}

TEST(UserDefaultsFormat, WritesAReadableTextForm)
{
    UserDefaultsEntries entries;
    entries["Screenmanager Resolution Width"] = IntValue(480);
    entries["volume"] = FloatValue(0.5f);
    entries["name"] = StringValue("a\tb");
    // Entries come out in key order, not insertion order: "name" is added last but written before
    // "volume". The tab inside its value becomes a backslash and a t.
    EXPECT_EQ("KestromUserDefaults 1\n"
              "i\tScreenmanager Resolution Width\t480\n"
              "s\tname\ta\\tb\n"
              "f\tvolume\t0.5\n",
              SerializeUserDefaults(entries));
}

TEST(UserDefaultsFormat, NaNStaysNaN)
{
    UserDefaultsEntries entries;
    entries["nan"] = FloatValue(std::numeric_limits<float>::quiet_NaN());
    UserDefaultsEntries parsed;
    std::string reason;
    ASSERT_TRUE(ParseUserDefaults(SerializeUserDefaults(entries), parsed, reason));
    // NaN compares unequal even to itself, so only its class is checked, not its bits.
    EXPECT_TRUE(std::isnan(parsed["nan"].floatValue));
}

TEST(UserDefaultsFormat, RefusesDamagedFilesWhole)
{
    const char* const header = "KestromUserDefaults 1\n";
    // 4294967296 is 2^32, which would wrap to 0 if cut to 32 bits. The space before 0.5 matters
    // because strtof-style parsing would skip it.
    const std::string damaged[] = {
        "",
        "KestromUserDefaults 2\n",
        "KestromUserDefaults 1",              // header cut off
        std::string(header) + "i\tcount\t12", // last line cut off
        std::string(header) + "i\tcount\t12x\n",
        std::string(header) + "i\tcount\t\n",
        std::string(header) + "i\tcount\t4294967296\n", // beyond 32 bits
        std::string(header) + "f\tvolume\t0,5\n",
        std::string(header) + "f\tvolume\t 0.5\n",
        std::string(header) + "b\tflag\t1\n",
        std::string(header) + "i count 12\n",
        std::string(header) + "s\tno value\n",
        std::string(header) + "s\tkey\tbad \\q escape\n",
        std::string(header) + "s\tkey\ttrailing backslash\\\n",
        std::string(header) + "s\tkey\tcarriage\rreturn\n",
        std::string(header) + "s\tkey\t\xC3\x28\n", // invalid UTF-8
        std::string(header) + "s\tke\xFFy\tvalue\n",
        std::string(header) + "\n",
    };
    for (const std::string& text : damaged)
    {
        UserDefaultsEntries parsed;
        // Filled beforehand so that the emptiness check proves a failed parse clears old entries.
        parsed["left over"] = IntValue(1);
        std::string reason;
        EXPECT_FALSE(ParseUserDefaults(text, parsed, reason)) << text;
        EXPECT_FALSE(reason.empty()) << text;
        EXPECT_TRUE(parsed.empty()) << text;
    }
}

TEST(UserDefaultsFormat, AnEmptyStoreIsTheHeaderAlone)
{
    UserDefaultsEntries parsed;
    std::string reason;
    // The newline is required: the same header without it is refused as cut off.
    EXPECT_TRUE(ParseUserDefaults("KestromUserDefaults 1\n", parsed, reason));
    EXPECT_TRUE(parsed.empty());
}

TEST(IsValidUTF8, AcceptsWellFormedTextOnly)
{
    // The last two are boundaries: U+10FFFF, the highest code point, and U+D7FF, just below the
    // surrogates.
    const char* const valid[] = {
        "", "plain", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF"};
    for (const char* text : valid)
        EXPECT_TRUE(IsValidUTF8(text)) << text;
    const char* const invalid[] = {
        "\x80",             // stray continuation
        "\xC0\xAF",         // overlong '/'
        "\xC1\xBF",         // overlong
        "\xE0\x80\xAF",     // overlong three-byte
        "\xF0\x80\x80\xAF", // overlong four-byte
        "\xED\xA0\x80",     // surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xF5\x80\x80\x80",
        "\xC3", // cut off
        "\xE2\x82",
        "\xE2\x28\xA1",
    };
    // PrintToString escapes the malformed bytes, keeping the failure message readable.
    for (const char* text : invalid)
        EXPECT_FALSE(IsValidUTF8(text)) << testing::PrintToString(std::string(text));
}
} // namespace
