/*
 * Turns raw text into the forms the engine compares, splits, parses and prints. Case conversion
 * goes through the one-character ASCII helpers, so UTF-8 text keeps its length and its multi-byte
 * characters. Version texts have two independent readers: one walks two dotted texts side by side,
 * the other packs a fixed layout into one 32-bit word. The UTF-8 check and the UTF-16 conversion
 * both step through their input with DecodeUTF8Character, so they accept the same texts.
 */
#include "Runtime/Utilities/Word.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <uuid/uuid.h>

std::string ToLower(const std::string& text)
{
    std::string result = text;
    ToLowerInPlace(result);
    return result;
}

std::string ToUpper(const std::string& text)
{
    std::string result = text;
    ToUpperInPlace(result);
    return result;
}

void ToUpperInPlace(std::string& text)
{
    // Since c is a char, this picks the one-character overload. Bytes outside a to z, those of
    // UTF-8 sequences among them, stay as they are.
    for (char& c : text)
        c = ToUpper(c);
}

void ToLowerInPlace(std::string& text)
{
    for (char& c : text)
        c = ToLower(c);
}

int StrICmp(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        // Bytes count as signed, so one of 0x80 or above is negative and sorts before ASCII
        // letters and even before the end of the other string.
        signed char ca = static_cast<signed char>(ToLower(*a));
        signed char cb = static_cast<signed char>(ToLower(*b));
        if (ca != cb)
            return ca - cb;
        // The bytes are equal here, so one zero means both strings ended together. A shorter
        // string has already returned above: "ab" against "ABC" gives 0 - 99 = -99.
        if (ca == 0)
            return 0;
    }
}

bool BeginsWith(const std::string& text, const char* prefix)
{
    // compare clamps the count to the text's length, so a text shorter than the prefix is simply
    // unequal. An empty prefix matches any text.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string ConcatStrings(const char* a, const char* b)
{
    return std::string(a) + b;
}

std::vector<std::string> Split(const char* text, size_t length, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // Runs one step past the last character, so that the end of the text closes the last piece as
    // a separator would.
    for (size_t i = 0; i <= length; ++i)
    {
        // The bounds test comes first: text[length] is not read, so the range needs no terminating
        // zero.
        if (i < length && text[i] != separator)
            continue;
        // In "a,,b" the second comma is met with i and start both 2, which adds no piece.
        if (i > start)
            pieces.emplace_back(text + start, i - start);
        start = i + 1;
    }
    return pieces;
}

std::vector<std::string> SplitAtEvery(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;)
    {
        size_t found = text.find(separator, start);
        // For "a," the second round starts at 2, the text's size. substr accepts that position and
        // yields the empty last piece.
        pieces.push_back(text.substr(start, found == std::string::npos ? std::string::npos : found - start));
        if (found == std::string::npos)
            return pieces;
        start = found + 1;
    }
}

long StringToInt(const char* text)
{
    // atol skips leading white space and stops at the first character that is no digit: "12px"
    // gives 12, a text without a leading number 0.
    return std::atol(text);
}

std::string FormatIntToString(int value, const char* format)
{
    char buffer[255];
    // The format must consume exactly one int. Output beyond 254 characters is cut off.
    std::snprintf(buffer, sizeof(buffer), format, value);
    return buffer;
}

namespace
{
unsigned DigitOf(char c)
{
    // The remainder keeps the result below 10 for any character, so it fits the four bits
    // ParseNumericVersion gives it.
    return static_cast<unsigned char>(c - '0') % 10u;
}

bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Release order: development, alpha, beta, final (and release) builds.
unsigned ReleaseTypeCode(char type)
{
    switch (type)
    {
        case 'd': case 'D': return 0x2;
        case 'a': case 'A': return 0x4;
        case 'b': case 'B': return 0x6;
        case 'f': case 'F': case 'r': case 'R': return 0x8;
        // An unknown letter ranks below a development build.
        default: return 0;
    }
}

// The defaults stand for whatever a version text leaves out: numbers count 0 and the type is a
// release, so "3" packs to 0x03008000.
struct VersionParts
{
    unsigned major = 0;
    unsigned minor = 0;
    unsigned revision = 0;
    char type = 'r';
    unsigned build = 0;
};

// Reads the type letter at position and the up to three build digits after it.
void ParseTypeAndBuild(const std::string& text, size_t position, VersionParts& parts)
{
    // The position must lie inside the text; both callers check that first. Three digits at most
    // keep the build number within 999.
    parts.type = text[position++];
    for (int digits = 0; digits < 3 && position < text.size() && IsDecimalDigit(text[position]); ++digits)
        parts.build = parts.build * 10 + DigitOf(text[position++]);
}

VersionParts ParseVersionParts(const std::string& text)
{
    // For "3.4.0f5" the major number is 3, the loop takes ".4" and ".0", and the rest, "f5", gives
    // type f and build 5.
    VersionParts parts;
    size_t n = text.size();
    size_t i = 0;
    parts.major = DigitOf(text[i++]);
    if (i < n && IsDecimalDigit(text[i]))
        parts.major = parts.major * 10 + DigitOf(text[i++]);

    // Minor and revision follow the same pattern of a dot and a single digit, so one loop fills
    // both in order.
    unsigned* numbers[2] = {&parts.minor, &parts.revision};
    for (unsigned* number : numbers)
    {
        if (i >= n)
            return parts;
        // Anything but a dot ends the numbers early: in "3.4f5" the revision stays 0 and the f
        // starts the type.
        if (text[i] != '.')
        {
            ParseTypeAndBuild(text, i, parts);
            return parts;
        }
        if (++i >= n)
            return parts;
        *number = DigitOf(text[i++]);
    }
    if (i < n)
        ParseTypeAndBuild(text, i, parts);
    return parts;
}
}

namespace
{
// Reads the next number of a dotted version text; missing parts count 0.
long NextVersionPart(const char*& text)
{
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    text = end;
    // Leaves the pointer on a digit or on the terminator. Each call on unfinished text therefore
    // moves forward, which lets the caller's loop end.
    while (*text != '\0' && (*text < '0' || *text > '9'))
        ++text;
    return value;
}

} // namespace

int CompareVersionNumbers(const std::string& a, const std::string& b)
{
    const char* left = a.c_str();
    const char* right = b.c_str();
    while (*left != '\0' || *right != '\0')
    {
        // The loop lasts until both texts are used up; the shorter one keeps giving 0. So "3.1.2"
        // is later than "3.1" (2 against 0), while "3" equals "3.0".
        long leftPart = NextVersionPart(left);
        long rightPart = NextVersionPart(right);
        if (leftPart != rightPart)
            return leftPart < rightPart ? -1 : 1;
    }
    return 0;
}

uint32_t ParseNumericVersion(const std::string& version)
{
    if (version.empty())
        return 0;
    VersionParts parts = ParseVersionParts(version);
    // Each decimal digit gets its own four bits: two for major, one each for minor and revision,
    // then the type code and three build digits. The most significant part is on top, which makes
    // plain integer comparison follow release order.
    return ((parts.major / 10) % 10) << 28 | (parts.major % 10) << 24 | (parts.minor % 10) << 20 |
           (parts.revision % 10) << 16 | ReleaseTypeCode(parts.type) << 12 | (parts.build / 100) << 8 |
           ((parts.build / 10) % 10) << 4 | (parts.build % 10);
}

void CreateGUID(KestromGUID& outGUID)
{
    uuid_t uuid;
    uuid_generate(uuid);
    static_assert(sizeof(uuid) == sizeof(outGUID.data), "a GUID is 16 bytes");
    // The bytes are copied in memory order, so the value of each word depends on the machine's
    // byte order.
    std::memcpy(outGUID.data, uuid, sizeof(outGUID.data));
}

std::string GUIDToString(const KestromGUID& guid)
{
    static const char kHexDigits[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int word = 0; word < 4; ++word)
    {
        // The lowest nibble is written first, so a word of 0x12345678 reads "87654321".
        for (int nibble = 0; nibble < 8; ++nibble)
            text[word * 8 + nibble] = kHexDigits[(guid.data[word] >> (nibble * 4)) & 0xF];
    }
    return text;
}

namespace
{
bool IsContinuationByte(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the sequence that starts with lead, and the smallest code
// point it may encode; 0 for a byte that cannot start a sequence.
size_t SequenceLength(unsigned char lead, unsigned& minimum, unsigned& codePoint)
{
    if (lead < 0x80)
    {
        codePoint = lead;
        minimum = 0;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0)
    {
        codePoint = lead & 0x1F;
        // Two bytes could also encode values below 0x80. The minimum lets the decoder turn down
        // such overlong forms, for example C0 80 for zero.
        minimum = 0x80;
        return 2;
    }
    if ((lead & 0xF0) == 0xE0)
    {
        codePoint = lead & 0x0F;
        minimum = 0x800;
        return 3;
    }
    if ((lead & 0xF8) == 0xF0)
    {
        codePoint = lead & 0x07;
        minimum = 0x10000;
        return 4;
    }
    // Continuation bytes (0x80 to 0xBF) and bytes from 0xF8 up end here.
    return 0;
}
} // namespace

size_t DecodeUTF8Character(const char* bytes, size_t length, uint32_t& outCodePoint)
{
    const unsigned char* text = reinterpret_cast<const unsigned char*>(bytes);
    if (length == 0)
        return 0;
    unsigned minimum = 0;
    unsigned codePoint = 0;
    size_t sequenceLength = SequenceLength(text[0], minimum, codePoint);
    // Checked before the loop below, so a sequence cut off by the end of the input is rejected
    // without reading beyond it.
    if (sequenceLength == 0 || sequenceLength > length)
        return 0;
    for (size_t k = 1; k < sequenceLength; ++k)
    {
        if (!IsContinuationByte(text[k]))
            return 0;
        // Each continuation byte adds six bits. E2 82 AC starts with 2, becomes 0x82 and ends as
        // 0x20AC.
        codePoint = (codePoint << 6) | (text[k] & 0x3F);
    }
    bool isSurrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (codePoint < minimum || isSurrogate || codePoint > 0x10FFFF)
        return 0;
    // Written on success only; after a return of 0 the caller's value is unchanged.
    outCodePoint = codePoint;
    return sequenceLength;
}

bool IsValidUTF8(const char* bytes, size_t length)
{
    size_t i = 0;
    uint32_t codePoint;
    // An empty range has nothing to reject and counts as valid.
    while (i < length)
    {
        size_t sequenceLength = DecodeUTF8Character(bytes + i, length - i, codePoint);
        if (sequenceLength == 0)
            return false;
        i += sequenceLength;
    }
    return true;
}

bool ConvertUTF8toUTF16(const char* bytes, size_t length, std::vector<uint16_t>& outUnits)
{
    // A character never takes more code units than bytes.
    outUnits.resize(length);
    size_t written = 0;
    size_t i = 0;
    uint32_t codePoint;
    while (i < length)
    {
        size_t sequenceLength = DecodeUTF8Character(bytes + i, length - i, codePoint);
        if (sequenceLength == 0)
        {
            outUnits.clear();
            return false;
        }
        i += sequenceLength;
        if (codePoint < 0x10000)
        {
            outUnits[written++] = uint16_t(codePoint);
        }
        else
        {
            // The decoder's limit of 0x10FFFF leaves at most 20 bits here, ten for each half.
            // U+1F600 becomes 0xF600, which gives 0xD83D and 0xDE00.
            codePoint -= 0x10000;
            outUnits[written++] = uint16_t(0xD800 | (codePoint >> 10));
            outUnits[written++] = uint16_t(0xDC00 | (codePoint & 0x3FF));
        }
    }
    outUnits.resize(written);
    return true;
}

void AppendUTF8Character(std::string& text, uint32_t codePoint)
{
    // The ranges pick the shortest form, which the decoder insists on. The code point itself is
    // not checked here, so its limits are up to the caller.
    if (codePoint < 0x80)
    {
        text += char(codePoint);
    }
    else if (codePoint < 0x800)
    {
        text += char(0xC0 | (codePoint >> 6));
        text += char(0x80 | (codePoint & 0x3F));
    }
    else if (codePoint < 0x10000)
    {
        text += char(0xE0 | (codePoint >> 12));
        text += char(0x80 | ((codePoint >> 6) & 0x3F));
        text += char(0x80 | (codePoint & 0x3F));
    }
    else
    {
        text += char(0xF0 | (codePoint >> 18));
        text += char(0x80 | ((codePoint >> 12) & 0x3F));
        text += char(0x80 | ((codePoint >> 6) & 0x3F));
        text += char(0x80 | (codePoint & 0x3F));
    }
}
