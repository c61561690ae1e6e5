#pragma once
// The value tree of the game-service JSON: what the writer takes and the
// reader gives. Texts are UTF-8; an object keeps its members in insertion
// order (the writer's output order), and a member set again under a key it
// already has replaces the old value in place. A date is seconds since
// 1970-01-01 00:00 UTC; the reader never produces one.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class JsonValue
{
public:
    enum Kind
    {
        kNull,
        kBoolean,
        kInteger,
        kReal,
        kString,
        kDate,
        kArray,
        kObject,
    };
    typedef std::pair<std::string, JsonValue> Member;

    JsonValue() = default; // null
    static JsonValue Boolean(bool value);
    static JsonValue Integer(int64_t value);
    static JsonValue Real(double value);
    static JsonValue String(std::string value);
    static JsonValue Date(double secondsSince1970);
    static JsonValue Array();
    static JsonValue Object();
    // A text, or null when there is none.
    static JsonValue StringOrNull(const std::string* value);

    Kind GetKind() const { return m_Kind; }
    bool IsNull() const { return m_Kind == kNull; }
    bool GetBoolean() const { return m_Number.boolean; }
    int64_t GetInteger() const { return m_Number.integer; }
    // Reals and dates.
    double GetReal() const { return m_Number.real; }
    const std::string& GetString() const { return m_String; }

    // Arrays.
    const std::vector<JsonValue>& GetElements() const { return m_Elements; }
    void Append(JsonValue value) { m_Elements.push_back(std::move(value)); }
    void ReserveElements(size_t count) { m_Elements.reserve(count); }

    // Objects.
    const std::vector<Member>& GetMembers() const { return m_Members; }
    void Set(const std::string& key, JsonValue value);
    // Null when the object has no such member.
    const JsonValue* Find(const std::string& key) const;
    // Appends without looking for the key: for callers that know it is new.
    void AppendMember(std::string key, JsonValue value)
    {
        m_Members.emplace_back(std::move(key), std::move(value));
    }

    bool operator==(const JsonValue& other) const;
    bool operator!=(const JsonValue& other) const { return !(*this == other); }

private:
    Kind m_Kind = kNull;
    union
    {
        bool boolean;
        int64_t integer;
        double real;
    } m_Number = {false};
    std::string m_String;
    std::vector<JsonValue> m_Elements;
    std::vector<Member> m_Members;
};

// Why the writer or the reader gave up: the kind of fault and its reason
// text. A value that cannot be written is an invalid argument; a text that
// cannot be read is a parse error, or a character conversion error for a
// broken escape or broken UTF-8.
enum class JsonErrorKind
{
    kNone,
    kInvalidArgument,
    kParseError,
    kCharacterConversion,
};

struct JsonError
{
    JsonErrorKind kind = JsonErrorKind::kNone;
    std::string reason;
};
