#pragma once
// UTF16String: the text the managed GUI hands over, UTF-16 code units. Made
// from a managed string it is a view of the string's own characters; a copy
// owns its units. A text without characters equals any text of its length.

#include <cstddef>

#include "Runtime/Serialize/SerializeTypes.h"

struct UTF16String
{
    UInt16* text = nullptr;
    int length = 0;
    bool owns = false;

    UTF16String() = default;
    // A view of units (none or empty give no characters).
    UTF16String(const UInt16* units, int count);
    UTF16String(const UTF16String& other);
    UTF16String& operator=(const UTF16String& other);
    ~UTF16String();

    bool operator==(const UTF16String& other) const;
    bool operator!=(const UTF16String& other) const { return !(*this == other); }

private:
    void CopyFrom(const UTF16String& other);
    void Release();
};
