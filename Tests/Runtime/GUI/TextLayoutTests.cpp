/*
 * Checks how TextLayout turns a string into glyph quads, with y pointing up and lines stepping
 * down. Tests set the layout's fields, call the fixture's Generate and then read the vertices,
 * indexes, counts and bounds it filled. The expected numbers follow from the rect font: 10 a
 * letter, 5 a space, 16 a line, a left bearing of 1 and a glyph top 2 below the line's. The last
 * test goes through TextMesh and its mesh instead.
 */
#include "Tests/Runtime/GUI/GUITestSupport.h"

#include <vector>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Misc/TextLayout.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Tests/Common/LogCapture.h"

namespace
{

class TextLayoutTest : public FontFixtureTest
{
protected:
    void SetUp() override
    {
        FontFixtureTest::SetUp();
        m_Font = RectFont();
        ASSERT_NE(m_Font, nullptr);
        m_Layout.SetFont(m_Font);
        // A factor on the font's own spacing, so lines are 16 apart.
        m_Layout.lineSpacing = 1.0f;
    }

    // The text is set first because the buffers are sized from its length: four vertices and six
    // indexes a unit, the most a layout can fill. Whitespace takes no indexes, so read m_Indices
    // just up to m_IndexCount.
    void Generate(const std::string& text)
    {
        m_Layout.SetText(text);
        const size_t units = m_Layout.GetTextLength();
        m_Vertices.assign(units * 4, TextVertex());
        m_Indices.assign(units * 6, 0);
        m_Layout.Generate(m_Vertices.data(), m_Indices.data(), m_VertexCount, m_IndexCount, m_Bounds);
    }
    // x of the first vertex of the glyph at code unit i.
    float GlyphLeft(int i) const { return m_Vertices[size_t(i) * 4].position.x; }

    Font* m_Font = nullptr;
    TextLayout m_Layout;
    std::vector<TextVertex> m_Vertices;
    std::vector<UInt16> m_Indices;
    int m_VertexCount = 0;
    int m_IndexCount = 0;
    AABB m_Bounds;
};

} // namespace

// "abc" is a block 30 x 16. Anchor 4 centres it, from -15 to 15 and 8 to -8; anchor 8 puts its
// lower right corner at the origin. 12 is outside the anchors and acts like 0.
TEST_F(TextLayoutTest, AnchorsPlaceTheBlockAroundTheOrigin)
{
    struct Case
    {
        SInt16 anchor;
        float minX, maxY;
    } cases[] = {{0, 0, 0}, {4, -15, 8}, {8, -30, 16}, {12, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.anchor);
        m_Layout.anchor = c.anchor;
        Generate("abc");
        EXPECT_FLOAT_EQ(m_Bounds.GetMin().x, c.minX);
        EXPECT_FLOAT_EQ(m_Bounds.GetMax().x, c.minX + 30);
        EXPECT_FLOAT_EQ(m_Bounds.GetMax().y, c.maxY);
        EXPECT_FLOAT_EQ(m_Bounds.GetMin().y, c.maxY - 16);
        EXPECT_FLOAT_EQ(GlyphLeft(0), c.minX + 1);      // the glyph's left bearing
        EXPECT_FLOAT_EQ(m_Vertices[0].position.y, c.maxY - 2);
    }
}

TEST_F(TextLayoutTest, AlignmentPlacesLinesWithinTheWidest)
{
    m_Layout.alignment = 1;
    Generate("a\nabc\nab");
    // The widest line is 30, so the centred "a" starts at (30 - 10) / 2 = 10 and "ab" at (30 - 20)
    // / 2 = 5. Line breaks have vertices too, so the index is still the position in the string,
    // and the last line's "a" is unit 6.
    EXPECT_FLOAT_EQ(GlyphLeft(0), 10 + 1);
    EXPECT_FLOAT_EQ(GlyphLeft(2), 0 + 1);
    EXPECT_FLOAT_EQ(GlyphLeft(6), 5 + 1);
    EXPECT_FLOAT_EQ(m_Vertices[6 * 4].position.y, -32 - 2);
}

// Only the first lines' widths are kept while the block is measured; the
// later ones are measured again as they are placed, to the same place.
TEST_F(TextLayoutTest, AlignmentHoldsPastTheLinesWhoseWidthsAreKept)
{
    m_Layout.alignment = 2;
    std::string text;
    for (int line = 0; line < 40; ++line)
        text += line % 2 == 0 ? "abc\n" : "a\n";
    Generate(text + "ab");
    for (int line : {0, 1, 31, 32, 33, 39})
    {
        SCOPED_TRACE(line);
        const int first = (line / 2) * 6 + (line % 2 == 0 ? 0 : 4);
        EXPECT_FLOAT_EQ(GlyphLeft(first), (line % 2 == 0 ? 0 : 20) + 1);
    }
    EXPECT_FLOAT_EQ(GlyphLeft(40 * 6 / 2), 10 + 1);
}

TEST_F(TextLayoutTest, TrailingSpacesHangPastTheRightEdge)
{
    m_Layout.alignment = 2;
    Generate("ab \nabc");
    // The trailing space is left out of the line's width, so "ab " is aligned as 20 and not 25,
    // and the space runs from 30 to 35.
    EXPECT_FLOAT_EQ(GlyphLeft(0), 10 + 1);
    EXPECT_FLOAT_EQ(m_Vertices[2 * 4].position.x, 30);  // the space's pen
}

TEST_F(TextLayoutTest, WhitespaceTakesFourVerticesAndNoIndexes)
{
    m_Layout.tabSize = 16;
    Generate("a b\tc\nd");
    // Seven units, of which the space, the tab and the line break draw nothing. They keep their
    // vertices so that vertex i * 4 belongs to unit i.
    EXPECT_EQ(m_VertexCount, 7 * 4);
    EXPECT_EQ(m_IndexCount, 4 * 6);
    EXPECT_FLOAT_EQ(GlyphLeft(4), 32 + 1);  // tab from 25 to the stop at 32
    EXPECT_EQ(m_Indices[0], 1);
    EXPECT_EQ(m_Indices[2], 0);
}

TEST_F(TextLayoutTest, KerningMovesThePen)
{
    Generate("AV");
    EXPECT_FLOAT_EQ(GlyphLeft(1), 10 - 2 + 1);
}

TEST_F(TextLayoutTest, EmptyTextHasNoLinesAndNoVertices)
{
    m_Layout.anchor = 4;
    Generate("");
    // No text means no line at all here, so even a centred block has zero height.
    EXPECT_EQ(m_VertexCount, 0);
    EXPECT_FLOAT_EQ(m_Bounds.GetExtent().x, 0);
    EXPECT_FLOAT_EQ(m_Bounds.GetExtent().y, 0);
}

TEST_F(TextLayoutTest, PixelCorrectSnapsRectFontsOnly)
{
    m_Layout.pixelCorrect = true;
    m_Layout.characterSize = 0.25f;
    Generate("ab");
    EXPECT_FLOAT_EQ(GlyphLeft(1), 3 + 0);  // pen 2.5 snapped to 3, bearing 0.25 snapped away
    Font* grid = GridFont();
    ASSERT_NE(grid, nullptr);
    m_Layout.SetFont(grid);
    Generate("ab");
    // The grid font's advance of 1 is scaled to 0.25 and stays there, where snapping would have
    // moved it to 0.
    EXPECT_FLOAT_EQ(GlyphLeft(1), 0.25f);
}

TEST_F(TextLayoutTest, HostileTextsFallBack)
{
    // Tab size 0: tabs leave the pen where it is.
    m_Layout.tabSize = 0;
    Generate("a\tb");
    EXPECT_FLOAT_EQ(GlyphLeft(2), 10 + 1);

    LogCapture log;
    // 0xC3 opens a two-byte sequence that the text then lacks. The whole text is dropped, the
    // valid "ab" included, and the error is logged once.
    m_Layout.SetText(std::string("ab\xC3"), m_Font);
    EXPECT_EQ(m_Layout.GetTextLength(), 0u);
    EXPECT_EQ(log.Count("not valid UTF-8"), 1);

    // Longer than 16-bit indexes reach: only the first 16383 units are laid out.
    Generate(std::string(20000, 'a'));
    // 16383 units use 65532 vertices, the highest index being 65531; one more unit would need
    // 65536, more than a 16-bit count holds.
    EXPECT_EQ(m_VertexCount, 16383 * 4);
    EXPECT_EQ(*std::max_element(m_Indices.begin(), m_Indices.begin() + m_IndexCount), 16383 * 4 - 1);

    // A huge size must still give four vertices for each of the two letters.
    m_Layout.characterSize = 1e9f;
    Generate("ab");
    EXPECT_EQ(m_VertexCount, 8);
}

TEST_F(TextLayoutTest, TextMeshFillsItsMeshAndBounds)
{
    // Made directly: the class stays off the engine's class list.
    TextMesh* text = static_cast<TextMesh*>(Object::Produce(ClassID(TextMesh), 0, nullptr, CreateNormal));
    ASSERT_NE(text, nullptr);
    text->Reset();
    text->m_Anchor = 4;
    text->m_CharacterSize = 2.0f;
    text->SetFont(m_Font);
    text->SetText("ab\ncd");
    Mesh* mesh = text->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetHideFlags(), 13);
    // The line break counts among the 5 units with vertices but not among the 4 with indexes.
    EXPECT_EQ(mesh->GetVertexCount(), 5u * 4);
    EXPECT_EQ(mesh->GetIndexCount(), 4u * 6);
    // A rect font's units are scaled by a tenth: 20 x 0.2 wide, two lines of 16 x 0.2.
    EXPECT_NEAR(mesh->GetLocalAABB().GetExtent().x, 2.0f, 1e-5f);
    EXPECT_NEAR(mesh->GetLocalAABB().GetExtent().y, 3.2f, 1e-5f);
    EXPECT_NEAR(mesh->GetLocalAABB().GetCenter().x, 0.0f, 1e-5f);
    // The ID is kept because the pointer cannot be used after the text is destroyed; the lookup
    // then shows that the mesh went with its owner.
    const int meshID = mesh->GetInstanceID();
    DestroySingleObject(text);
    EXPECT_EQ(Object::IDToPointer(meshID), nullptr);
}
