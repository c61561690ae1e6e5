/*
 * Stores a text and its path, filters text that is not valid UTF-8 on assignment, and passes both
 * strings through the transfer visitors.
 */
#include "Runtime/Serialize/TextAsset.h"

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Utilities/Word.h"

namespace
{

// Bytes with values 0 to 126: what is left of a text that is not UTF-8.
std::string KeepBytesBelow127(const std::string& text)
{
    std::string kept;
    kept.reserve(text.size());
    for (char byte : text)
    {
        // Where char is signed, bytes from 128 up are negative and would pass the test without the
        // cast.
        if (static_cast<unsigned char>(byte) <= 126)
            kept.push_back(byte);
    }
    return kept;
}

} // namespace

TextAsset::TextAsset(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode)
{
}

TextAsset::~TextAsset() = default;

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Streamed visitors ignore the names, so this order is the stored layout.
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
    // Static, so the returned reference stays valid after the call.
    static const std::string s_NoDeclaredName;
    return s_NoDeclaredName;
}
