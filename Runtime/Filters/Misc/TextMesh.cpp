/*
 * Turns a string into a mesh of glyph quads and hands that mesh to the renderer on the same game
 * object. Setting the text or font, waking while active and RefreshAllTextMeshes all end in
 * ApplyToMesh, which clears the mesh, runs a temporary TextLayout and copies the result in. The
 * mesh is made on first use and destroyed with its component. A shared list of live components
 * lets a font change reach them all, so construction and destruction must keep that list exact.
 */
#include "Runtime/Filters/Misc/TextMesh.h"

#include <algorithm>
#include <vector>

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextLayout.h"

namespace
{

std::vector<TextMesh*>& LiveTextMeshes()
{
    // Built on the first call, so it exists before the first constructor adds to it.
    static std::vector<TextMesh*> s_Live;
    return s_Live;
}

} // namespace

TextMesh::TextMesh(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode)
{
    LiveTextMeshes().push_back(this);
}

TextMesh::~TextMesh()
{
    std::vector<TextMesh*>& live = LiveTextMeshes();
    // Without this, RefreshAllTextMeshes would call into a destroyed component.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (m_Mesh != nullptr)
        DestroySingleObject(m_Mesh);
}

void TextMesh::Reset()
{
    // The text, the font, the font size and the font style keep their values.
    Super::Reset();
    m_OffsetZ = 0.0f;
    m_CharacterSize = 1.0f;
    m_LineSpacing = 1.0f;
    m_Anchor = 0;
    m_Alignment = 0;
    m_TabSize = 4.0f;
}

template<class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    TRANSFER(m_Text);
    TRANSFER(m_OffsetZ);
    TRANSFER(m_CharacterSize);
    TRANSFER(m_LineSpacing);
    TRANSFER(m_Anchor);
    TRANSFER(m_Alignment);
    TRANSFER(m_TabSize);
    transfer.TransferWithTypeName(m_FontSize, "m_FontSize", kIntTypeName);
    transfer.TransferWithTypeName(m_FontStyle, "m_FontStyle", kIntTypeName);
    TRANSFER(m_Font);
}

IMPLEMENT_OBJECT_SERIALIZE(TextMesh)

void TextMesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // An inactive component stops here, before a mesh is made or the renderer is touched.
    if (!IsActive())
        return;
    AttachMesh();
    ApplyToMesh();
}

void TextMesh::RefreshAllTextMeshes()
{
    // A copy: laying out touches no list, but a font may be woken while a
    // text mesh is being made.
    const std::vector<TextMesh*> live = LiveTextMeshes();
    for (TextMesh* textMesh : live)
        textMesh->ApplyToMesh();
}

Mesh* CreateHiddenTextMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, nullptr, CreateNormal));
    if (mesh == nullptr)
        return nullptr;
    // A produced object is reset and woken before use, and the hide flags go on last.
    mesh->Reset();
    mesh->AwakeFromLoad(kAwakeFromCopy);
    mesh->SetHideFlags(kEngineObjectHideFlags);
    return mesh;
}

Mesh* TextMesh::GetMesh()
{
    // If creation fails the pointer stays null, so the next call tries again.
    if (m_Mesh == nullptr)
        m_Mesh = CreateHiddenTextMesh();
    return m_Mesh;
}

Font* TextMesh::GetFont() const
{
    if (Font* font = m_Font.Resolve())
        return font;
    return GetBuiltinFont();
}

void TextMesh::SetFont(Font* font)
{
    m_Font = font;
    ApplyToMesh();
}

void TextMesh::SetText(const std::string& text)
{
    m_Text = text;
    ApplyToMesh();
}

void TextMesh::GiveMeshToRenderer()
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return;
    // Without a renderer the mesh is still filled, but nothing here draws it.
    if (MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>())
        renderer->SetSharedMesh(PPtr<Mesh>(GetMesh()));
}

void TextMesh::AttachMesh()
{
    if (IsActive())
        GiveMeshToRenderer();
}

void TextMesh::ApplyToMesh()
{
    Font* font = GetFont();
    Mesh* mesh = GetMesh();
    if (mesh == nullptr)
        return;
    GiveMeshToRenderer();
    // Cleared before the font test, so a text without a font shows nothing rather than its old
    // glyphs.
    mesh->Clear();
    if (font == nullptr)
        return;

    TextLayout layout;
    layout.SetFont(font);
    layout.SetText(m_Text, this);
    layout.offsetZ = m_OffsetZ;
    layout.alignment = m_Alignment;
    layout.anchor = m_Anchor;
    layout.lineSpacing = m_LineSpacing;
    layout.characterSize = font->IsGridFont() ? m_CharacterSize : m_CharacterSize * kRectFontCharacterScale;
    layout.fontSize = m_FontSize;
    layout.fontStyle = m_FontStyle;
    // Reads the scaled characterSize, so it must follow the line that sets it.
    layout.tabSize = m_TabSize * font->GetTabUnit() * layout.characterSize;

    // Counts UTF-16 code units, not the bytes of m_Text, so it is read after SetText. "a b" has 3
    // units: room for 12 vertices and 18 indexes, of which 12 and 12 are used because the space
    // adds no indexes.
    const size_t units = layout.GetTextLength();
    std::vector<TextVertex> vertices(units * 4);
    std::vector<UInt16> indices(units * 6);
    int vertexCount = 0;
    int indexCount = 0;
    AABB bounds;
    layout.Generate(vertices.data(), indices.data(), vertexCount, indexCount, bounds);

    // The layout interleaves position and uv, while the mesh takes them as separate arrays.
    std::vector<Vector3f> positions(vertexCount);
    std::vector<Vector2f> uvs(vertexCount);
    for (int i = 0; i < vertexCount; ++i)
    {
        positions[i] = vertices[i].position;
        uvs[i] = vertices[i].uv;
    }
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetUVs(uvs.data(), uvs.size());
    mesh->SetSubMeshCount(1);
    // Passes indexCount rather than indices.size(), as whitespace leaves the end of the array
    // unused.
    mesh->SetIndices16(indices.data(), size_t(indexCount), 0, false);
    mesh->SetBounds(bounds);
    mesh->SetChannelsDirty(true, true);
}
