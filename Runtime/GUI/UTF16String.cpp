/*
 * Keeps a text either as a view of units held elsewhere or as a heap copy of its own, with owns
 * deciding whether Release frees them.
 */
#include "Runtime/GUI/UTF16String.h"

#include <algorithm>
#include <cstring>

UTF16String::UTF16String(const UInt16* units, int count)
{
    if (units != nullptr && count > 0)
    {
        // The cast lets one pointer serve views and copies; owns stays false, so the caller's
        // units are never deleted here and must outlive the view.
        text = const_cast<UInt16*>(units);
        length = count;
    }
}

UTF16String::UTF16String(const UTF16String& other)
{
    CopyFrom(other);
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    // Without this check, Release would drop the very units about to be copied.
    if (this != &other)
    {
        Release();
        CopyFrom(other);
    }
    return *this;
}

UTF16String::~UTF16String()
{
    Release();
}

void UTF16String::CopyFrom(const UTF16String& other)
{
    length = other.length;
    if (other.text == nullptr || other.length == 0)
    {
        text = nullptr;
        owns = false;
        return;
    }
    text = new UInt16[size_t(other.length)];
    std::memcpy(text, other.text, size_t(other.length) * sizeof(UInt16));
    owns = true;
}

void UTF16String::Release()
{
    if (owns)
        delete[] text;
    text = nullptr;
    length = 0;
    owns = false;
}

bool UTF16String::operator==(const UTF16String& other) const
{
    if (length != other.length)
        return false;
    if (text == nullptr || other.text == nullptr)
        return true;
    return std::equal(text, text + length, other.text);
}
