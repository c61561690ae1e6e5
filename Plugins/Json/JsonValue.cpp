/*
 * Builds, fills and compares JSON value trees. Each factory starts from the default null value,
 * then sets the kind and at most the one payload that belongs to it, so the kind tells which field
 * is meaningful. Booleans, integers, reals and dates share one union, while text, elements and
 * members have their own storage. Objects find a key by walking their member list in order.
 */
#include "Plugins/Json/JsonValue.h"

JsonValue JsonValue::Boolean(bool value)
{
    JsonValue result;
    result.m_Kind = kBoolean;
    result.m_Number.boolean = value;
    return result;
}

JsonValue JsonValue::Integer(int64_t value)
{
    JsonValue result;
    result.m_Kind = kInteger;
    result.m_Number.integer = value;
    return result;
}

JsonValue JsonValue::Real(double value)
{
    JsonValue result;
    result.m_Kind = kReal;
    result.m_Number.real = value;
    return result;
}

JsonValue JsonValue::String(std::string value)
{
    JsonValue result;
    result.m_Kind = kString;
    result.m_String = std::move(value);
    return result;
}

JsonValue JsonValue::Date(double secondsSince1970)
{
    JsonValue result;
    result.m_Kind = kDate;
    result.m_Number.real = secondsSince1970;
    return result;
}

JsonValue JsonValue::Array()
{
    JsonValue result;
    result.m_Kind = kArray;
    return result;
}

JsonValue JsonValue::Object()
{
    JsonValue result;
    result.m_Kind = kObject;
    return result;
}

JsonValue JsonValue::StringOrNull(const std::string* value)
{
    return value != nullptr ? String(*value) : JsonValue();
}

void JsonValue::Set(const std::string& key, JsonValue value)
{
    for (Member& member : m_Members)
    {
        if (member.first == key)
        {
            member.second = std::move(value);
            return;
        }
    }
    m_Members.emplace_back(key, std::move(value));
}

// The result points into the member list, so a later Set or AppendMember that adds a member can
// invalidate it.
const JsonValue* JsonValue::Find(const std::string& key) const
{
    for (const Member& member : m_Members)
    {
        if (member.first == key)
            return &member.second;
    }
    return nullptr;
}

bool JsonValue::operator==(const JsonValue& other) const
{
    // Kinds must match first, so the union is read through the field that was written: Integer(1)
    // and Real(1.0) differ.
    if (m_Kind != other.m_Kind)
        return false;
    switch (m_Kind)
    {
    case kNull:
        return true;
    case kBoolean:
        return m_Number.boolean == other.m_Number.boolean;
    case kInteger:
        return m_Number.integer == other.m_Number.integer;
    case kReal:
    case kDate:
        return m_Number.real == other.m_Number.real;
    case kString:
        return m_String == other.m_String;
    case kArray:
        return m_Elements == other.m_Elements;
    case kObject:
        // Pairs compare in order: the same members inserted in another order are unequal.
        return m_Members == other.m_Members;
    }
    return false;
}
