/*
 * Walks a source object's JSON as a cursor: entering a field or element pushes a frame, leaving
 * pops it, and the leaf readers work on the current value. Visited and reported values are
 * remembered by address, so the document must stay alive and unchanged while the reader is in use.
 * Problems are recorded as messages instead of stopping the read, so one pass can gather several.
 * ReportUnknownFields belongs after the reading, because it reports object members that were never
 * entered.
 */
#include "Tools/DataTool/JSONDocumentReader.h"

#include <climits>

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

using nlohmann::json;

const char* DescribeJSONType(const json& value)
{
    switch (value.type())
    {
        case json::value_t::null: return "null";
        case json::value_t::object: return "an object";
        case json::value_t::array: return "an array";
        case json::value_t::string: return "a string";
        case json::value_t::boolean: return "a boolean";
        // A number written as 1.0 lands here, so an integer field given 1.0 is reported as a
        // fractional number.
        case json::value_t::number_float: return "a fractional number";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: return "an integer";
        default: return "an unusable value";
    }
}

JSONDocumentReader::JSONDocumentReader(const json& fields, const SourceObjectContext& context,
                                       SourceReferenceResolver& resolver, std::vector<std::string>& errors)
    : m_Context(context), m_Resolver(resolver), m_Errors(errors)
{
    // The root frame has an empty segment, so paths begin with the first field's name.
    m_Stack.push_back(Frame{&fields, std::string()});
}

std::string JSONDocumentReader::CurrentPath() const
{
    std::string path;
    for (const Frame& frame : m_Stack)
    {
        // A dot goes before names but not before indices: the segments "m_Items", "[2]" and "name"
        // give "m_Items[2].name".
        if (!path.empty() && frame.segment[0] != '[')
            path += '.';
        path += frame.segment;
    }
    return path;
}

void JSONDocumentReader::Push(const json& value, std::string segment)
{
    // Marks the value as asked for, which is what keeps ReportUnknownFieldsBelow from calling it
    // unknown.
    m_Visited.insert(&value);
    m_Stack.push_back(Frame{&value, std::move(segment)});
}

void JSONDocumentReader::Report(const std::string& path, const std::string& problem)
{
    // Gives, for example: ui.json: object "Title" (Font): field "size": expected an integer, found
    // a string.
    std::string message = m_Context.sourcePath + ": object \"" + m_Context.objectName + "\" (" + m_Context.className + ")";
    if (!path.empty())
        message += ": field \"" + path + "\"";
    m_Errors.push_back(message + ": " + problem);
}

void JSONDocumentReader::ReportWrongType(const char* expected)
{
    // insert returns false in second when the value was already reported, so reading it again adds
    // no further message.
    if (!m_Reported.insert(&Current()).second)
        return;
    Report(CurrentPath(), std::string("expected ") + expected + ", found " + DescribeJSONType(Current()));
}

// ---- Structure ---------------------------------------------------------------------

bool JSONDocumentReader::EnterField(const char* name)
{
    const json& current = Current();
    if (!current.is_object())
    {
        ReportWrongType("an object");
        return false;
    }
    auto member = current.find(name);
    // An absent field is no problem. Nothing was pushed, so LeaveField must be called only after
    // EnterField returned true.
    if (member == current.end())
        return false;
    Push(*member, name);
    return true;
}

void JSONDocumentReader::LeaveField()
{
    m_Stack.pop_back();
}

size_t JSONDocumentReader::BeginArray()
{
    if (!Current().is_array())
    {
        ReportWrongType("an array");
        MarkReadWhole();
        // Zero makes the caller's element loop do nothing, just as for an empty array.
        return 0;
    }
    return Current().size();
}

void JSONDocumentReader::EnterElement(size_t index)
{
    // The index must be below the size BeginArray returned, since operator[] on a constant array
    // does no bounds check.
    Push(Current()[index], "[" + std::to_string(index) + "]");
}

void JSONDocumentReader::LeaveElement()
{
    m_Stack.pop_back();
}

// ---- Leaves ------------------------------------------------------------------------

void JSONDocumentReader::ReadBool(bool& value)
{
    MarkReadWhole();
    if (Current().is_boolean())
        value = Current().get<bool>();
    else
        ReportWrongType("true or false");
}

void JSONDocumentReader::ReadInteger(long long& value, long long minimum, long long maximum)
{
    MarkReadWhole();
    const json& current = Current();
    if (!current.is_number_integer())
    {
        ReportWrongType("an integer");
        return;
    }
    // The parser keeps non-negative integers as unsigned. Without this test 9223372036854775808
    // would wrap to a negative number when converted and could slip into a signed range.
    bool tooLarge = current.is_number_unsigned() && current.get<unsigned long long>() > (unsigned long long)LLONG_MAX;
    long long number = tooLarge ? LLONG_MAX : current.get<long long>();
    if (tooLarge || number < minimum || number > maximum)
    {
        if (m_Reported.insert(&current).second)
            Report(CurrentPath(), current.dump() + " is outside the field's range " + std::to_string(minimum) + " to " +
                                      std::to_string(maximum));
        return;
    }
    value = number;
}

void JSONDocumentReader::ReadFloat(float& value)
{
    MarkReadWhole();
    if (Current().is_number())
        value = Current().get<float>();
    else
        ReportWrongType("a number");
}

void JSONDocumentReader::ReadDouble(double& value)
{
    MarkReadWhole();
    if (Current().is_number())
        value = Current().get<double>();
    else
        ReportWrongType("a number");
}

void JSONDocumentReader::ReadString(std::string& value)
{
    MarkReadWhole();
    const json& current = Current();
    // Accepts the text itself or an object naming a file whose contents become the text.
    if (current.is_string())
        value = current.get<std::string>();
    else if (IsFileReference(current))
        ReadTextFromFileBesideSource(current["file"].get<std::string>(), value);
    else
        ReportWrongType("a string or {\"file\": name}");
}

void JSONDocumentReader::ReadBytes(std::vector<UInt8>& bytes)
{
    MarkReadWhole();
    const json& current = Current();
    if (IsFileReference(current))
    {
        std::string contents;
        if (ReadTextFromFileBesideSource(current["file"].get<std::string>(), contents))
            bytes.assign(contents.begin(), contents.end());
        return;
    }
    bool valid = current.is_array();
    // is_number_integer comes first because get throws on a value that is not a number. Both 256
    // and 2.0 make the whole array invalid, while an empty array is valid.
    for (size_t i = 0; valid && i < current.size(); ++i)
        valid = current[i].is_number_integer() && current[i].get<long long>() >= 0 && current[i].get<long long>() <= 255;
    if (!valid)
    {
        ReportWrongType("an array of byte values 0 to 255");
        return;
    }
    // Cleared only after the whole array has passed, so a bad one leaves the caller's bytes as
    // they were.
    bytes.clear();
    for (const json& byte : current)
        bytes.push_back(UInt8(byte.get<int>()));
}

void JSONDocumentReader::ReadReference(int& instanceID, int referencedClassID)
{
    MarkReadWhole();
    std::string reason;
    int resolved = 0;
    // Resolves into a local, so a refused reference leaves instanceID unchanged.
    if (m_Resolver.ResolveReference(Current(), referencedClassID, resolved, reason))
        instanceID = resolved;
    else if (m_Reported.insert(&Current()).second)
        Report(CurrentPath(), reason);
}

void JSONDocumentReader::ReportProblem(const std::string& problem)
{
    if (m_Reported.insert(&Current()).second)
        Report(CurrentPath(), problem);
}

// ---- Unknown fields ----------------------------------------------------------------

void JSONDocumentReader::ReportUnknownFields()
{
    // Starts at the root frame, whatever depth the cursor is at.
    ReportUnknownFieldsBelow(*m_Stack.front().value, std::string());
}

void JSONDocumentReader::ReportUnknownFieldsBelow(const json& value, const std::string& path)
{
    // Stops at values consumed as a unit, and at values already reported, whose members would only
    // add follow-on messages.
    if (m_ReadWhole.count(&value) != 0 || m_Reported.count(&value) != 0)
        return;
    if (value.is_object())
    {
        for (auto member = value.begin(); member != value.end(); ++member)
        {
            std::string memberPath = path.empty() ? member.key() : path + "." + member.key();
            // An unvisited member is reported once and not descended into. If only "a" and "a.b"
            // were entered in {"a": {"b": 1, "c": 2}}, the single message names "a.c".
            if (m_Visited.count(&member.value()) == 0)
                Report(memberPath, "no field of that name is read by class " + m_Context.className);
            else
                ReportUnknownFieldsBelow(member.value(), memberPath);
        }
    }
    else if (value.is_array())
    {
        for (size_t i = 0; i < value.size(); ++i)
        {
            // Elements never entered are passed over without a message, unlike object members.
            if (m_Visited.count(&value[i]) != 0)
                ReportUnknownFieldsBelow(value[i], path + "[" + std::to_string(i) + "]");
        }
    }
}

bool JSONDocumentReader::IsFileReference(const json& value)
{
    // The object must hold "file" and nothing else; with a second member it is not taken as a file
    // reference.
    return value.is_object() && value.size() == 1 && value.contains("file") && value["file"].is_string();
}

bool JSONDocumentReader::ReadTextFromFileBesideSource(const std::string& name, std::string& contents)
{
    if (name.empty() || !IsPathConfinedToFolder(name))
    {
        Report(CurrentPath(), "the file \"" + name + "\" must lie in the source's folder");
        return false;
    }
    // Resolved against the folder of the source, not the working directory, so a build does not
    // depend on where the tool is started.
    const std::string path = AppendPathName(DeleteLastPathNameComponent(m_Context.sourcePath), name);
    if (!ReadStringFromFile(&contents, path))
    {
        Report(CurrentPath(), "cannot read the file \"" + path + "\"");
        return false;
    }
    return true;
}
