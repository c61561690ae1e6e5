#include "Runtime/Serialize/TextAsset.h"

#include "Runtime/BaseClasses/ObjectSerialize.h"

namespace
{

// Bytes with values 0 to 126: what is left of a text that is not UTF-8.
std::string KeepBytesBelow127(const std::string& text)
{
    std::string kept;
    kept.reserve(text.size());
    for (char byte : text)
    {
        if (static_cast<unsigned char>(byte) <= 126)
            kept.push_back(byte);
    }
    return kept;
}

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
    return 0;
}

} // namespace

bool IsValidUTF8(const char* bytes, size_t length)
{
    const unsigned char* text = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < length)
    {
        unsigned minimum = 0;
        unsigned codePoint = 0;
        size_t sequenceLength = SequenceLength(text[i], minimum, codePoint);
        if (sequenceLength == 0 || sequenceLength > length - i)
            return false;
        for (size_t k = 1; k < sequenceLength; ++k)
        {
            if (!IsContinuationByte(text[i + k]))
                return false;
            codePoint = (codePoint << 6) | (text[i + k] & 0x3F);
        }
        bool isSurrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
        if (codePoint < minimum || isSurrogate || codePoint > 0x10FFFF)
            return false;
        i += sequenceLength;
    }
    return true;
}

TextAsset::TextAsset(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode)
{
}

TextAsset::~TextAsset() = default;

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", kHiddenMask);
    transfer.Transfer(m_PathName, "m_PathName", kHiddenMask);
}

IMPLEMENT_OBJECT_SERIALIZE(TextAsset)

bool TextAsset::AssignScriptText(const std::string& text, bool keepAsIs)
{
    if (keepAsIs || IsValidUTF8(text.data(), text.size()))
        m_Script = text;
    else
        m_Script = KeepBytesBelow127(text);
    return true;
}

bool TextAsset::SetScriptText(const std::string& text)
{
    return AssignScriptText(text, false);
}

const std::string& TextAsset::GetDeclaredName() const
{
    static const std::string s_NoDeclaredName;
    return s_NoDeclaredName;
}
