/*
 * Checks the text entries that TextMeshGenerator2 keeps in a shared cache: when a request finds an
 * old entry, when idle ones are collected, and what lines, cursors and meshes they hold. Tests ask
 * for entries through the fixture's Get, move the clock's frame by hand and collect through the
 * player loop hook. Since the cache outlives a test, TearDown flushes it. Positions here have y
 * pointing down, and lines are 16 apart.
 */
#include "Tests/Runtime/GUI/GUITestSupport.h"

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GUI/RegisterGUIClasses.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/PlayerSeams.h"
#include "Tests/Common/LogCapture.h"

namespace
{

// Time stands still and frames advance just when a test changes the counter, so an entry's idle
// age is exact.
class TestClock : public GameClock
{
public:
    double GetCurTime() const override { return 0.0; }
    int GetFrameCount() const override { return frame; }
    int frame = 100;
};

std::vector<UInt16> Units(const std::string& text) { return std::vector<UInt16>(text.begin(), text.end()); }

class TextMeshGenerator2Test : public FontFixtureTest
{
protected:
    void SetUp() override
    {
        FontFixtureTest::SetUp();
        SetGameClock(&m_Clock);
        m_Font = RectFont();
        ASSERT_NE(m_Font, nullptr);
    }
    void TearDown() override
    {
        // The flush comes before the clock is taken away, and the clock is unset because it is a
        // member of this fixture and would leave a dangling pointer.
        TextMeshGenerator2::Flush();
        SetGameClock(nullptr);
        FontFixtureTest::TearDown();
    }

    // The buffer is overwritten by the next call, so an entry can be found again later just
    // because it keeps its own copy of the text. The reference is good until the entry is
    // collected or flushed.
    TextMeshGenerator2& Get(const std::string& text, int anchor = 0, float wrapWidth = 0.0f, float tabSize = 16.0f)
    {
        m_Units = Units(text);
        TextMeshGenerator2* entry = TextMeshGenerator2::Get(UTF16String(m_Units.data(), int(m_Units.size())), m_Font,
                                                            anchor, wrapWidth, tabSize, 0, 0);
        EXPECT_NE(entry, nullptr);
        return *entry;
    }

    TestClock m_Clock;
    Font* m_Font = nullptr;
    std::vector<UInt16> m_Units;
};

} // namespace

TEST_F(TextMeshGenerator2Test, OneEntryServesEveryFrameUntilSixIdleFrames)
{
    // Puts the collect and flush functions into the player seams; the test calls them from there
    // as the player would.
    InstallGUIPlayerHooks();
    PlayerLoopSeams& loop = GetPlayerLoopSeams();
    TextMeshGenerator2* first = &Get("abc");
    for (int frame = 0; frame < 10; ++frame)
    {
        ++m_Clock.frame;
        EXPECT_EQ(&Get("abc"), first);
        loop.text.collectUnusedTextMeshes();
    }
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 1u);
    const int meshID = first->GetMesh()->GetInstanceID();
    // The entry was last asked for at frame 110. At 115 it has been idle for 5 frames and stays;
    // at 116 it is 6 and goes, along with its mesh.
    m_Clock.frame += 5;
    loop.text.collectUnusedTextMeshes();
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 1u);
    m_Clock.frame += 1;
    loop.text.collectUnusedTextMeshes();
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 0u);
    EXPECT_EQ(Object::IDToPointer(meshID), nullptr);

    Get("abc");
    Get("abd");
    // A flush drops both entries at once, although they were used in this very frame.
    GetPlayerSeams().rendering.flushTextMeshes();
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 0u);
}

TEST_F(TextMeshGenerator2Test, AnyAnchorReusesAndNewEntriesTakeTheFirst)
{
    TextMeshGenerator2& right = Get("ab", 2);
    // Anchor 9 stands for any anchor: it takes the right-anchored entry that exists. For "xy"
    // there is none, so a new entry is made with anchor 0.
    EXPECT_EQ(&Get("ab", 9), &right);
    TextMeshGenerator2& fresh = Get("xy", 9);
    EXPECT_EQ(fresh.GetAnchor(), 0);
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 2u);
}

// Among entries of one text in several anchors, anchor 9 takes the first
// made while it lives, then the next; entries collected from the middle of
// the cache leave the others found as they were; a wrap width of -0 is 0.
TEST_F(TextMeshGenerator2Test, LookupsKeepCreationOrderWhileEntriesGoFromTheMiddle)
{
    InstallGUIPlayerHooks();
    PlayerLoopSeams& loop = GetPlayerLoopSeams();
    TextMeshGenerator2& right = Get("ab", 2);
    TextMeshGenerator2& left = Get("ab", 0);
    EXPECT_EQ(&Get("ab", 9), &right);
    // -0 equals 0 as a float but has other bits, so a key hashed from the raw bits would miss the
    // entry and make a second one.
    EXPECT_EQ(&Get("ab", 0, -0.0f), &left);
    std::vector<TextMeshGenerator2*> labels;
    for (int i = 0; i < 200; ++i)
        labels.push_back(&Get("label " + std::to_string(i)));
    // Every other label and the right-anchored entry go idle.
    for (int frame = 0; frame < TextMeshGenerator2::kIdleFramesBeforeCollection; ++frame)
    {
        ++m_Clock.frame;
        // Asked for before the collection in each frame, so these entries never age, while the odd
        // labels and the right-anchored entry were last used before the loop.
        Get("ab", 0);
        for (int i = 0; i < 200; i += 2)
            Get("label " + std::to_string(i));
        loop.text.collectUnusedTextMeshes();
    }
    // 100 even labels and the left-anchored "ab" remain.
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 101u);
    // The first made, right-anchored entry is gone, so the any-anchor lookup moves on to the next
    // in order of creation.
    EXPECT_EQ(&Get("ab", 9), &left);
    for (int i = 0; i < 200; i += 2)
        EXPECT_EQ(&Get("label " + std::to_string(i)), labels[size_t(i)]) << i;
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 101u);
    Get("label 1");
    // "label 1" had been collected, so asking for it makes a new entry.
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 102u);
}

TEST_F(TextMeshGenerator2Test, LinesAndCursorPositions)
{
    TextMeshGenerator2& empty = Get("");
    // An empty text keeps one line's height and one cursor, so a caret has a place to stand.
    EXPECT_FLOAT_EQ(empty.GetBlockRect().height, 16);
    EXPECT_FLOAT_EQ(empty.GetBlockRect().width, 0);
    ASSERT_EQ(empty.GetCursorPositions().size(), 1u);

    TextMeshGenerator2& lines = Get("ab\ncd");
    const std::vector<Vector2f>& cursors = lines.GetCursorPositions();
    // One cursor before each of the 5 units and one after the last. Cursor 3 is before "c", at the
    // start of the second line.
    ASSERT_EQ(cursors.size(), 6u);
    EXPECT_FLOAT_EQ(cursors[3].x, 0);
    EXPECT_FLOAT_EQ(cursors[3].y, 16);
    EXPECT_FLOAT_EQ(cursors[4].x, 10);
    EXPECT_FLOAT_EQ(cursors[4].y, 16);
    EXPECT_FLOAT_EQ(lines.GetBlockRect().height, 32);
    EXPECT_FLOAT_EQ(lines.GetBlockRect().width, 20);
    // The glyph hangs from the pen, y down: its top 2 above the line's top.
    EXPECT_FLOAT_EQ(lines.GetMesh()->GetVertices()[0].y, 2);
    EXPECT_FLOAT_EQ(lines.GetMesh()->GetVertices()[2].y, 12);
}

// In "abc abc" the second word would end at 65, past 50, so it moves down whole; the space before
// it does not count in the block's 30. In "abcdefg" five letters fill 50 exactly, which still
// fits, and "f" at index 5 starts the next line.
TEST_F(TextMeshGenerator2Test, WordWrapTable)
{
    // From 20 the next tab stop is 32, past the width of 30, so the tab starts a new line and runs
    // from 0 to 16, and "c" ends at 26. A wrap width of 0 means no wrapping: the tab reaches 32
    // and "c" ends at 42.
    struct Case
    {
        const char* name;
        const char* text;
        float wrapWidth;
        int index;       // a cursor to check
        float x, y;      // where it is
        float blockWidth;
    } cases[] = {
        {"second word wraps", "abc abc", 50, 4, 0, 16, 30},
        {"long word breaks before the crossing glyph", "abcdefg", 50, 5, 0, 16, 50},
        {"tab past the width starts a line", "ab\tc", 30, 3, 16, 16, 26},
        {"tab within the width", "ab\tc", 0, 3, 32, 0, 42},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextMeshGenerator2& entry = Get(c.text, 0, c.wrapWidth);
        EXPECT_FLOAT_EQ(entry.GetCursorPositions()[c.index].x, c.x);
        EXPECT_FLOAT_EQ(entry.GetCursorPositions()[c.index].y, c.y);
        EXPECT_FLOAT_EQ(entry.GetBlockRect().width, c.blockWidth);
    }
}

TEST_F(TextMeshGenerator2Test, AnchorsAlignLinesAndPlaceTheBlock)
{
    TextMeshGenerator2& centred = Get("abc", 4);
    EXPECT_FLOAT_EQ(centred.GetCursorPositions()[0].x, -15);  // floor(0.5 - 15)
    EXPECT_FLOAT_EQ(centred.GetBlockRect().x, -15);
    const Rectf rect(10, 20, 100, 40);
    const Vector2f offset = centred.GetTextOffset(rect);
    // The offset is where the anchor lies in the rect: 10 + 100 / 2 = 60 across, and (40 - 16) / 2
    // = 12 below 20 for the block's top. The first cursor at -15 then draws at 45, which centres
    // the 30 wide text.
    EXPECT_FLOAT_EQ(offset.x, 60);
    EXPECT_FLOAT_EQ(offset.y, 32);

    TextMeshGenerator2& odd = Get("abc", 12);  // a style's stray alignment acts as upper-left
    EXPECT_FLOAT_EQ(odd.GetTextOffset(rect).x, 10);
    EXPECT_FLOAT_EQ(odd.GetTextOffset(rect).y, 20);
    EXPECT_FLOAT_EQ(odd.GetCursorPositions()[0].x, 0);
}

TEST_F(TextMeshGenerator2Test, CursorIndexAndPositionRoundTrip)
{
    TextMeshGenerator2& entry = Get("ab\ncd");
    const Rectf rect(0, 0, 200, 100);
    EXPECT_EQ(entry.GetCursorIndex(rect, Vector2f(-5, 20)), 3);   // left of the second line
    // Of the cursors at 0, 10 and 20 on the first line, the one at 10 is nearest to 14.
    EXPECT_EQ(entry.GetCursorIndex(rect, Vector2f(14, 4)), 1);
    EXPECT_EQ(entry.GetCursorIndex(rect, Vector2f(50, 90)), 5);   // below the last line
    EXPECT_FLOAT_EQ(entry.GetCursorPosition(rect, 4).x, 10);
    // An index below zero is held to the first cursor.
    EXPECT_FLOAT_EQ(entry.GetCursorPosition(rect, -3).x, 0);
}

TEST_F(TextMeshGenerator2Test, HostileTextsStayInBounds)
{
    TextMeshGenerator2& longText = Get(std::string(20000, 'a'));
    EXPECT_EQ(longText.GetCursorPositions().size(), 16383u);
    EXPECT_EQ(longText.GetMesh()->GetVertexCount(), 16383u * 4);
    // An index past the laid out text is held to the last cursor, number 16382 at 10 units a
    // letter.
    const Vector2f end = longText.GetCursorPosition(Rectf(), 19999);
    EXPECT_FLOAT_EQ(end.x, 16382 * 10);

    // Lone surrogates are glyphs the font lacks.
    std::vector<UInt16> lone = {0xD800, 'a', 0xDC00};
    TextMeshGenerator2* entry = TextMeshGenerator2::Get(UTF16String(lone.data(), 3), m_Font, 0, 0, 16, 0, 0);
    ASSERT_NE(entry, nullptr);
    // Just the "a" moves the pen; the two surrogates add no advance.
    EXPECT_FLOAT_EQ(entry->GetCursorPositions()[3].x, 10);

    LogCapture log;
    // Makes the entry with anchor 0 and leaves "ab" in m_Units for the two direct calls below.
    Get("ab");
    TextMeshGenerator2::Get(UTF16String(m_Units.data(), 2), m_Font, 0, 0, 16, 1000000000, 0);
    // The override is dropped for this font, so the call finds the entry just made and logs
    // nothing. Anchor 1 has no entry yet, and making one logs the warning once.
    EXPECT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts."), 0);
    TextMeshGenerator2::Get(UTF16String(m_Units.data(), 2), m_Font, 1, 0, 16, 1000000000, 0);
    EXPECT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts."), 1);
}

// A string made from a pointer is a view that sees later changes to the buffer, while a copy owns
// its units. After the first unit becomes "z" the two differ, as comparison goes by contents.
TEST(UTF16StringTest, CopiesOwnAndCompareByUnits)
{
    std::vector<UInt16> units = {'a', 'b'};
    UTF16String view(units.data(), 2);
    EXPECT_FALSE(view.owns);
    UTF16String copy(view);
    EXPECT_TRUE(copy.owns);
    units[0] = 'z';
    EXPECT_NE(copy, view);
    // A null pointer with length 0 is a valid empty string, equal to a default one.
    EXPECT_EQ(UTF16String(nullptr, 0), UTF16String());
    EXPECT_EQ(UTF16String(), UTF16String());
}
