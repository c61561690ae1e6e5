#pragma once
// TextAsset: a text loaded from a serialized file, with the path it was
// imported from. The script asset and the shader asset derive from it and
// share its storage and its stored form.

#include <string>

#include "Runtime/BaseClasses/NamedObject.h"

class TextAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(TextAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE()

public:
    TextAsset(BaseAllocator* allocator, ObjectCreationMode mode);

    void AwakeFromLoad(AwakeFromLoadMode mode) override {}

    // ---- Slots of text-like assets -------------------------------------------

    // Stores the text. Unless keepAsIs, a text that is not valid UTF-8 (which
    // scripts could not turn into a string) keeps only its bytes 0 to 126.
    // Always true.
    virtual bool AssignScriptText(const std::string& text, bool keepAsIs);
    // AssignScriptText(text, false); the shader stores its source unchecked and parses it.
    virtual bool SetScriptText(const std::string& text);
    // A name declared inside the text: empty for a plain text asset; the
    // script's class name, the shader's declared name.
    virtual const std::string& GetDeclaredName() const;

    void SetScriptTextUnchecked(const std::string& text) { m_Script = text; }
    // The bytes of the text; they may hold zero bytes.
    const std::string& GetScriptText() const { return m_Script; }
    const std::string& GetPathName() const { return m_PathName; }
    void SetPathName(const std::string& pathName) { m_PathName = pathName; }

protected:
    ~TextAsset() override;

    std::string m_PathName;
    std::string m_Script;
};

