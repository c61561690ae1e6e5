#pragma once
// TextMesh: a 3D text. Lays its text out with TextLayout into a mesh of its
// own (hidden, destroyed with it) and gives that mesh to the game object's
// mesh renderer. The class stays off the start-up class list, so only code
// that makes one directly has any; Font::AwakeFromLoad refreshes them all.

#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/SerializeUtility.h"

class Font;
class Mesh;

constexpr int ClassID_TextMesh = 102;

// A mesh for text made at run time: not saved, not shown (hide flags 13).
Mesh* CreateHiddenTextMesh();

class TextMesh : public Component
{
    DECLARE_OBJECT_CLASS(TextMesh, Component)
    DECLARE_OBJECT_SERIALIZE()

public:
    TextMesh(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The component's own mesh, made on first use.
    Mesh* GetMesh();
    // m_Font, else the built-in font.
    Font* GetFont() const;
    void SetFont(Font* font);
    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text);

    // Lays the text out into the mesh and gives it to the renderer.
    void ApplyToMesh();
    // Gives the game object's mesh renderer the mesh while active.
    void AttachMesh();

    // Every live text mesh lays itself out again (a font changed).
    static void RefreshAllTextMeshes();

    float m_OffsetZ = 0.0f;
    float m_CharacterSize = 1.0f;
    float m_LineSpacing = 1.0f;
    SInt16 m_Anchor = 0;
    SInt16 m_Alignment = 0;
    float m_TabSize = 4.0f;
    int m_FontSize = 0;
    int m_FontStyle = 0;

protected:
    ~TextMesh() override;

private:
    void GiveMeshToRenderer();

    std::string m_Text;
    PPtr<Font> m_Font;
    Mesh* m_Mesh = nullptr;
};
