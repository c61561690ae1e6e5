// Tag and layer names: the builtin tables, duplicates, and the tag manager's
// stored form written and read through the binary visitors.

#include "Runtime/BaseClasses/Tags.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"

namespace
{

// Checks the tag and layer tables from two sides: the free lookup and register functions, and the
// stored form of a TagManager made fresh for each test. TagManagerStream builds that stored form
// by hand, Read feeds it to the manager, the lookups then show what was taken in, and Write gives
// bytes to compare with a hand-built stream. The names belong to tables that the free functions
// and the manager share, so a test that registers or reads names would change the next one if the
// teardown did not register the defaults again.
class TagsTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        m_TagManager = Make<TagManager>();
    }
    void TearDown() override
    {
        // Drops the names this test registered or read;
        // WritingAppendsTheEmptyNameWhenTheListLacksIt shows that this call removes a user tag
        // such as "Enemy".
        RegisterDefaultTagsAndLayerMasks();
        GameObjectTest::TearDown();
    }

    std::vector<UInt8> Write() { return WriteObject(*m_TagManager); }
    // The returned count must equal the stream's length, so a field that is skipped or misread
    // fails here even if the names looked up afterwards happen to be right.
    void Read(std::vector<UInt8> bytes) { EXPECT_EQ(bytes.size(), ReadObject(*m_TagManager, bytes)); }

    TagManager* m_TagManager = nullptr;
};

// The stored form built by hand: the tag names, then 32 layer names.
class TagManagerStream
{
public:
    // The tags are preceded by their count, the layers by none: their number is fixed at
    // kNumLayers, so a shorter list is filled up with empty names and entries past it are left
    // out.
    TagManagerStream(const std::vector<std::string>& tags, const std::vector<std::string>& layers)
    {
        AppendSInt32(m_Bytes, SInt32(tags.size()));
        for (const std::string& tag : tags)
            AppendString(tag);
        for (int layer = 0; layer < kNumLayers; ++layer)
            AppendString(layer < int(layers.size()) ? layers[layer] : std::string());
    }
    const std::vector<UInt8>& Bytes() const { return m_Bytes; }

private:
    // Writes the length, the characters, then zeros up to a multiple of four: "Enemy" takes 4 + 5
    // + 3 = 12 bytes, an empty name 4. Measuring the padding on the whole stream works because
    // each piece before it also ended on such a boundary.
    void AppendString(const std::string& text)
    {
        AppendSInt32(m_Bytes, SInt32(text.size()));
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
    }

    std::vector<UInt8> m_Bytes;
};

// The index is the layer number, so the empty names at 3, 5, 6 and 7 must stay: they make the
// first name a test appends land on layer 8.
std::vector<std::string> BuiltinLayers()
{
    return {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "", "", ""};
}

TEST_F(TagsTest, BuiltinTagsAndLayersResolveBothWays)
{
    struct TagCase
    {
        const char* name;
        int tag;
    };
    // Number 4 is missing from the table because it has no name; it is checked by itself below.
    const TagCase tags[] = {{"Untagged", 0},   {"Respawn", 1}, {"Finish", 2},        {"EditorOnly", 3},
                            {"MainCamera", 5}, {"Player", 6},  {"GameController", 7}};
    for (const TagCase& tag : tags)
    {
        EXPECT_EQ(tag.tag, StringToTag(tag.name)) << tag.name;
        EXPECT_EQ(tag.name, TagToString(tag.tag));
    }
    EXPECT_EQ("", TagToString(4));
    EXPECT_EQ(-1, StringToTag("Enemy"));

    EXPECT_EQ("Water", LayerToString(4));
    EXPECT_EQ(2, StringToLayer("Ignore Raycast"));
    EXPECT_EQ("", LayerToString(3));
    EXPECT_EQ("", LayerToString(32));
    // An empty name finds no layer although several layers have one, unlike tags, where a stored
    // empty name can be found by its number.
    EXPECT_EQ(-1, StringToLayer(""));
    EXPECT_EQ(-1, StringToLayer("Ground"));
}

TEST_F(TagsTest, TheStoredFormRoundTripsWithOneTrailingEmptyName)
{
    std::vector<std::string> layers = BuiltinLayers();
    layers.push_back("Ground");
    std::vector<UInt8> stored = TagManagerStream({"Enemy", "Pickup", ""}, layers).Bytes();
    Read(stored);

    // Stored tags are numbered from 20000 by position, so the trailing empty name at index 2 gets
    // 20002.
    EXPECT_EQ(20000, StringToTag("Enemy"));
    EXPECT_EQ(20001, StringToTag("Pickup"));
    EXPECT_EQ(20002, StringToTag(""));
    EXPECT_EQ("Pickup", TagToString(20001));
    EXPECT_EQ("Ground", LayerToString(8));
    EXPECT_EQ(8, StringToLayer("Ground"));
    // Written back: the same three names, no second empty one.
    EXPECT_EQ(stored, Write());
}

TEST_F(TagsTest, WritingAppendsTheEmptyNameWhenTheListLacksIt)
{
    RegisterTag(20000, "Enemy");
    std::vector<UInt8> written = Write();
    EXPECT_EQ(TagManagerStream({"Enemy", ""}, BuiltinLayers()).Bytes(), written);

    RegisterDefaultTagsAndLayerMasks();
    EXPECT_EQ(TagManagerStream({""}, BuiltinLayers()).Bytes(), Write());
}

TEST_F(TagsTest, AProjectTagNamedLikeABuiltinOneKeepsTheBuiltinNumber)
{
    LogCapture capture;
    Read(TagManagerStream({"Player", ""}, BuiltinLayers()).Bytes());
    EXPECT_TRUE(capture.Contains("Default GameObject Tag: Player already registered"));
    EXPECT_EQ(1, capture.CountOfType(LogType_Log));
    EXPECT_EQ(6, StringToTag("Player"));
    // The stored name still takes slot 20000, so two numbers give "Player" while the name leads
    // back to 6 alone.
    EXPECT_EQ("Player", TagToString(20000));
}

TEST_F(TagsTest, TwoUserLayersWithOneNameBothKeepIt)
{
    std::vector<std::string> layers = BuiltinLayers();
    layers.insert(layers.end(), {"Ground", "Ground"});
    LogCapture capture;
    Read(TagManagerStream({""}, layers).Bytes());
    EXPECT_TRUE(capture.Contains("Default GameObject BitMask: Ground already registered"));
    EXPECT_EQ("Ground", LayerToString(8));
    EXPECT_EQ("Ground", LayerToString(9));
    // The name is looked up to the lower of the two layers, the one read first.
    EXPECT_EQ(8, StringToLayer("Ground"));
}

TEST_F(TagsTest, StoredBuiltinLayerNamesAreIgnored)
{
    std::vector<std::string> layers = BuiltinLayers();
    // The eight builtin names are still in the stream and must be read past, or the user layers
    // behind them would shift.
    layers[4] = "Lava";
    Read(TagManagerStream({""}, layers).Bytes());
    EXPECT_EQ("Water", LayerToString(4));
    EXPECT_EQ(-1, StringToLayer("Lava"));
}

TEST_F(TagsTest, RegisteringTwiceKeepsTheFirstEntry)
{
    LogCapture capture;
    // Here the number is taken, not the name, which gives the message with "for name" in it.
    RegisterTag(6, "Hero");
    EXPECT_TRUE(capture.Contains("Default GameObject Tag for name: Hero already registered"));
    EXPECT_EQ("Player", TagToString(6));
    RegisterLayer(4, "Lava");
    EXPECT_TRUE(capture.Contains("Default GameObject BitMask for name: Lava already registered"));
    EXPECT_EQ("Water", LayerToString(4));
    RegisterLayer(32, "Outside");
    // The count covers the whole capture, so it also shows that the two refusals above were not
    // logged as errors; the one error is for layer 32, one past the last.
    EXPECT_EQ(1, capture.CountOfType(LogType_Error));
}

TEST_F(TagsTest, TheTypeTreeNamesTheLayerFieldsByIndex)
{
    TypeTree root = ObjectTypeTree(*m_TagManager);
    ASSERT_EQ(33u, root.children.size());
    std::list<TypeTree>::const_iterator field = root.children.begin();
    EXPECT_EQ("tags", field->fieldName);
    EXPECT_EQ("vector", field->typeName);
    // Compares the low 12 bits of the flags; higher bits may differ without failing the test.
    // Builtin layers differ from user layers by the 0x10 bit.
    EXPECT_EQ(0x800u, field->metaFlags & 0xFFF);
    for (int layer = 0; layer < kNumLayers; ++layer)
    {
        ++field;
        std::string expected = (layer < 8 ? "Builtin Layer " : "User Layer ") + std::to_string(layer);
        EXPECT_EQ(expected, field->fieldName);
        EXPECT_EQ("string", field->typeName);
        EXPECT_EQ(layer < 8 ? 0x810u : 0x800u, field->metaFlags & 0xFFF) << expected;
    }
}

TEST_F(TagsTest, HighestBit)
{
    // The result is the index of the top set bit, whatever lies below it: 0x12345 has 0x10000 as
    // its top bit and gives 16. Zero has no set bit and gives -1.
    const std::pair<UInt32, int> cases[] = {
        {0u, -1}, {1u, 0},        {2u, 1},        {3u, 1},           {8u, 3},
        {15u, 3}, {0x10000u, 16}, {0x12345u, 16}, {0x80000000u, 31}, {0xFFFFFFFFu, 31}};
    for (const std::pair<UInt32, int>& entry : cases)
        EXPECT_EQ(entry.second, HighestBit(entry.first)) << entry.first;
}

} // namespace
