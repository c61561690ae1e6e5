#pragma once
// The engine's string helpers: ASCII case conversion, case-insensitive
// comparison, splitting, number conversion, engine version numbers, GUIDs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }
inline char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c; }
std::string ToLower(const std::string& text);
std::string ToUpper(const std::string& text);
void ToUpperInPlace(std::string& text);
void ToLowerInPlace(std::string& text);

// Difference of the first lower-cased bytes that differ (signed), 0 if equal.
int StrICmp(const char* a, const char* b);
bool BeginsWith(const std::string& text, const char* prefix);
std::string ConcatStrings(const char* a, const char* b);
// Pieces between separators, in order; empty pieces are skipped.
std::vector<std::string> Split(const char* text, size_t length, char separator);
inline std::vector<std::string> Split(const std::string& text, char separator)
{
    return Split(text.c_str(), text.size(), separator);
}
// Every piece between separators, empty ones included: "" gives one empty
// piece, "a," gives "a" and "".
std::vector<std::string> SplitAtEvery(const std::string& text, char separator);

// Whether the bytes are well-formed UTF-8: shortest forms only, no UTF-16
// surrogate halves, nothing above U+10FFFF. Zero bytes are characters.
bool IsValidUTF8(const char* bytes, size_t length);
inline bool IsValidUTF8(const std::string& text) { return IsValidUTF8(text.data(), text.size()); }
// Decodes the well-formed character at the start of bytes (rules as above):
// its length in bytes, or 0 when the bytes start no well-formed character.
size_t DecodeUTF8Character(const char* bytes, size_t length, uint32_t& outCodePoint);
// Appends a code point (at most U+10FFFF, no surrogate half) as UTF-8.
void AppendUTF8Character(std::string& text, uint32_t codePoint);
// The UTF-16 code units of well-formed UTF-8 (IsValidUTF8's rule), characters
// above U+FFFF as surrogate pairs. Invalid UTF-8 gives false and no units.
bool ConvertUTF8toUTF16(const char* bytes, size_t length, std::vector<uint16_t>& outUnits);
inline bool ConvertUTF8toUTF16(const std::string& text, std::vector<uint16_t>& outUnits)
{
    return ConvertUTF8toUTF16(text.data(), text.size(), outUnits);
}

long StringToInt(const char* text);
inline long StringToInt(const std::string& text) { return StringToInt(text.c_str()); }
std::string FormatIntToString(int value, const char* format);

// Compares dotted version texts number by number ("3.10" is later than "3.1").
// Negative, 0 or positive as a is before, equal to or after b.
int CompareVersionNumbers(const std::string& a, const std::string& b);

// "3.4.0f5" -> 0x03408005; numeric order follows release order.
uint32_t ParseNumericVersion(const std::string& version);

// A 16-byte identifier held as four 32-bit words.
struct KestromGUID
{
    uint32_t data[4];
};
void CreateGUID(KestromGUID& outGUID);
// 32 lowercase hex digits; each word least significant nibble first.
std::string GUIDToString(const KestromGUID& guid);
