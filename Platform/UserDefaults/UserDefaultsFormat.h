#pragma once
// The text form of the user-defaults store file:
//
//   KestromUserDefaults 1
//   i<TAB>key<TAB>-12
//   f<TAB>key<TAB>0.1
//   s<TAB>key<TAB>text
//
// One line per entry, every line ends in a newline. The first character names
// the value's kind (integer, float, string); keys and texts escape backslash,
// tab, newline and carriage return as \\ \t \n \r. Floats are written in their
// shortest form that reads back to the same bits. A file that breaks any of
// these rules is refused whole, so a damaged store never yields half its values.

#include <cstdint>
#include <map>
#include <string>

enum UserDefaultsValueKind
{
    kUserDefaultsInt,
    kUserDefaultsFloat,
    kUserDefaultsString,
};

struct UserDefaultsValue
{
    UserDefaultsValueKind kind = kUserDefaultsInt;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;
};

typedef std::map<std::string, UserDefaultsValue> UserDefaultsEntries;

extern const char kUserDefaultsFileHeader[];

std::string SerializeUserDefaults(const UserDefaultsEntries& entries);
// False with a short reason when the text is not a store file of our version;
// outEntries is then left empty.
bool ParseUserDefaults(const std::string& text, UserDefaultsEntries& outEntries, std::string& outReason);

