/*
 * Converts a map of entries to lines of text and back, with the writing and reading halves
 * mirroring each other. SerializeUserDefaults writes the header and then a kind letter, key and
 * value per entry; ParseUserDefaults cuts the text at newlines, checks the header and gives each
 * further line to ParseEntryLine, which cuts it at tabs. Cutting before unescaping works because
 * AppendEscaped leaves no raw tab or newline in a key or text, so a change to one half needs its
 * match in the other.
 */
#include "Platform/UserDefaults/UserDefaultsFormat.h"
#include "Runtime/Utilities/Word.h"

#include <charconv>
#include <cstring>

const char kUserDefaultsFileHeader[] = "KestromUserDefaults 1";

namespace
{
void AppendEscaped(std::string& out, const std::string& text)
{
    for (char c : text)
    {
        switch (c)
        {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
            break;
        }
    }
}

// Undoes AppendEscaped over the range from begin up to end, for keys and string values alike. A
// raw carriage return, an unknown escape or a backslash with nothing after it is refused, and the
// UTF-8 check runs on the decoded text, so out may hold partial text when the result is false.
bool Unescape(const char* begin, const char* end, std::string& out)
{
    out.clear();
    for (const char* c = begin; c != end; ++c)
    {
        if (*c == '\r')
            return false;
        if (*c != '\\')
        {
            out += *c;
            continue;
        }
        if (++c == end)
            return false;
        switch (*c)
        {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return false;
        }
    }
    return IsValidUTF8(out);
}

void AppendValue(std::string& out, const UserDefaultsValue& value)
{
    char number[64];
    std::to_chars_result result;
    switch (value.kind)
    {
    case kUserDefaultsInt:
        result = std::to_chars(number, number + sizeof(number), value.intValue);
        // to_chars writes no terminating zero, so the text ends at result.ptr. The longest
        // integer, -2147483648, takes 11 of the 64 characters.
        out.append(number, result.ptr);
        break;
    case kUserDefaultsFloat:
        // Locale-independent and the shortest text that reads back exactly.
        result = std::to_chars(number, number + sizeof(number), value.floatValue);
        out.append(number, result.ptr);
        break;
    case kUserDefaultsString:
        AppendEscaped(out, value.stringValue);
        break;
    }
}

// These letters are the ones ParseValue switches on; a new kind needs a case in both, and in
// AppendValue.
char KindLetter(UserDefaultsValueKind kind)
{
    return kind == kUserDefaultsInt ? 'i' : kind == kUserDefaultsFloat ? 'f' : 's';
}

template <typename T> bool ParseWholeNumber(const char* begin, const char* end, T& out)
{
    if (begin == end)
        return false;
    std::from_chars_result result = std::from_chars(begin, end, out);
    // from_chars stops at the first character that does not fit, so "12x" parses as 12 but leaves
    // the pointer short of end and is refused. An integer beyond 32 bits, such as 2147483648,
    // fails through the error code.
    return result.ec == std::errc() && result.ptr == end;
}

bool ParseValue(char kindLetter, const char* begin, const char* end, UserDefaultsValue& out)
{
    switch (kindLetter)
    {
    case 'i':
        out.kind = kUserDefaultsInt;
        return ParseWholeNumber(begin, end, out.intValue);
    case 'f':
        out.kind = kUserDefaultsFloat;
        return ParseWholeNumber(begin, end, out.floatValue);
    case 's':
        out.kind = kUserDefaultsString;
        return Unescape(begin, end, out.stringValue);
    default:
        return false;
    }
}

bool ParseEntryLine(const char* begin, const char* end, UserDefaultsEntries& entries, std::string& outReason)
{
    const char* keyBegin = begin + 2;
    // The shortest entry is three characters: a kind letter and two tabs, which is an empty key
    // with an empty text. For "i<TAB>lives<TAB>-12" the key spans offsets 2 to 6 and the value
    // starts at 8.
    if (end - begin < 3 || begin[1] != '\t')
    {
        outReason = "malformed entry";
        return false;
    }
    const char* keyEnd = static_cast<const char*>(memchr(keyBegin, '\t', end - keyBegin));
    if (keyEnd == nullptr)
    {
        outReason = "entry without a value";
        return false;
    }
    std::string key;
    UserDefaultsValue value;
    if (!Unescape(keyBegin, keyEnd, key))
    {
        outReason = "malformed key";
        return false;
    }
    if (!ParseValue(begin[0], keyEnd + 1, end, value))
    {
        outReason = "malformed value of key '" + key + "'";
        return false;
    }
    // When a key occurs twice, the later line wins.
    entries[key] = value;
    return true;
}
} // namespace

std::string SerializeUserDefaults(const UserDefaultsEntries& entries)
{
    std::string out = kUserDefaultsFileHeader;
    out += '\n';
    // The map iterates in key order, so equal entries give identical text.
    for (const auto& entry : entries)
    {
        out += KindLetter(entry.second.kind);
        out += '\t';
        AppendEscaped(out, entry.first);
        out += '\t';
        AppendValue(out, entry.second);
        out += '\n';
    }
    return out;
}

bool ParseUserDefaults(const std::string& text, UserDefaultsEntries& outEntries, std::string& outReason)
{
    outEntries.clear();
    const char* cursor = text.data();
    const char* end = cursor + text.size();
    bool headerRead = false;
    while (cursor != end)
    {
        const char* lineEnd = static_cast<const char*>(memchr(cursor, '\n', end - cursor));
        // Each line must end in a newline, so a missing one means the file was cut short, even if
        // the part that is there would parse.
        if (lineEnd == nullptr)
        {
            outReason = "the last line is cut off";
            outEntries.clear();
            return false;
        }
        bool lineOk;
        if (!headerRead)
        {
            // Comparing lengths first keeps memcmp inside the line and refuses a header that
            // merely starts the same way, such as one ending in "10".
            lineOk = size_t(lineEnd - cursor) == strlen(kUserDefaultsFileHeader) &&
                     memcmp(cursor, kUserDefaultsFileHeader, lineEnd - cursor) == 0;
            // Set ahead of the verdict and used only if the header is wrong; a successful parse
            // clears it at the end.
            outReason = "not a user-defaults file of version 1";
            headerRead = true;
        }
        else
        {
            lineOk = ParseEntryLine(cursor, lineEnd, outEntries, outReason);
        }
        if (!lineOk)
        {
            // Entries of the lines before the bad one are already in the map and must not reach
            // the caller.
            outEntries.clear();
            return false;
        }
        cursor = lineEnd + 1;
    }
    if (!headerRead)
    {
        outReason = "the file is empty";
        return false;
    }
    outReason.clear();
    return true;
}
