/*
 * Keeps the text in a function-local static, built empty on first use and returned by copy.
 */
#include "PlatformDependent/iPhonePlayer/CopyBuffer.h"

namespace
{

std::string& CopyBuffer()
{
    static std::string s_CopyBuffer;
    return s_CopyBuffer;
}

} // namespace

std::string GetCopyBuffer()
{
    return CopyBuffer();
}

void SetCopyBuffer(const std::string& text)
{
    CopyBuffer() = text;
}
