// Decoding precomputed visibility data and its queries, and what damaged
// data gives: one logged error and no structure, never a read past the bytes.

#include <gmock/gmock.h>

#include "Runtime/Camera/PVSData.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Camera/PVSTestEncoder.h"


#include <string>

using ::testing::ElementsAre;

namespace
{

std::unique_ptr<PVSData> Decode(const std::vector<uint8_t>& bytes, size_t size = SIZE_MAX)
{
    return DecodePVSData(bytes.data(), std::min(size, bytes.size()));
}

// Bits in the order the decoder reads them ('0' and '1'; spaces ignored),
// packed from the lowest bit of each byte up.
std::vector<uint8_t> PackBits(const std::string& bits)
{
    std::vector<uint8_t> bytes;
    size_t count = 0;
    for (char bit : bits)
    {
        if (bit == ' ')
            continue;
        if (count % 8 == 0)
            bytes.push_back(0);
        if (bit == '1')
            bytes.back() |= uint8_t(1u << (count % 8));
        ++count;
    }
    return bytes;
}

std::string Zeros(int count)
{
    return std::string(size_t(count), '0');
}

// A = 3 columns, B = 2 rows, two objects, one cell, written by hand, lowest
// bit of every field first. The matrix is one block of size 4 whose symbol
// (80, from a one-leaf tree) makes all four quadrants blocks; the two at
// y = 2 lie past row B and must be skipped without reading a symbol, or the
// bounds that follow would be read from the wrong bits.
std::vector<uint8_t> HandBuiltStream()
{
    std::string bits;
    bits += Zeros(32);                          // not interpreted
    bits += "1010000000000000";                 // version 5
    bits += "01000";                            // count width 2
    bits += "11" "01" "01" "10";                // A 3, B 2, C 2 objects, D 1 cell
    bits += "01" + Zeros(30);                   // E 2 object IDs
    bits += "1" + Zeros(31);                    // F 1 cell-tree node
    bits += Zeros(32);                          // unread
    bits += Zeros(32);                          // H 0 object-tree nodes
    bits += "10000" "1" "1";                    // cell rows: width 1; cell 0 -> row 1
    bits += "01000" "1" "01" "0";               // object columns: width 2; 0 -> column 2; 1 -> none
    bits += "110000" "101" "011";               // ID width 3; IDs 5 and 6
    bits += "1" "1" "0" "00110000" "0" "10100000"; // size-2 tree: 1 -> symbol 12, 0 -> symbol 5
    bits += "1" "0" "00001010";                 // size-4 tree: one leaf, symbol 80
    bits += "0";                                // no tree for larger blocks
    bits += "1" "0";                            // block (0,0): 12; block (2,0): 5
    bits += Zeros(96);                          // bounds minimum 0, 0, 0
    for (int axis = 0; axis < 3; ++axis)
        bits += Zeros(30) + "10";               // maximum 2.0 (0x40000000)
    bits += "1" + Zeros(32);                    // cell tree: a leaf, cell 0
    return PackBits(bits);
}

TEST(PVSDataTest, AHandBuiltStreamDecodes)
{
    std::vector<uint8_t> bytes = HandBuiltStream();
    std::unique_ptr<PVSData> pvs = Decode(bytes);
    ASSERT_NE(nullptr, pvs);
    EXPECT_EQ(3, pvs->GetColumnCount());
    EXPECT_EQ(2, pvs->GetRowCount());
    EXPECT_EQ(Vector3f(2, 2, 2), pvs->GetBounds().m_Max);
    const bool expected[2][3] = {{false, false, true}, {true, true, true}};
    for (int row = 0; row < 2; ++row)
    {
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(expected[row][column], pvs->GetMatrixBit(column, row)) << column << ", " << row;
    }
    EXPECT_EQ(0, pvs->CellOfPoint(Vector3f(1, 1, 1)));
    EXPECT_EQ(-1, pvs->CellOfPoint(Vector3f(3, 1, 1)));
    EXPECT_TRUE(pvs->IsObjectVisible(0, 0));
    // Object 1's column entry has flag 0.
    EXPECT_FALSE(pvs->IsObjectVisible(1, 0));
    std::vector<uint32_t> objectIDs;
    pvs->VisibleObjectsFromCell(0, objectIDs);
    EXPECT_THAT(objectIDs, ElementsAre(5u));
    pvs->VisibleObjectsFromCell(-1, objectIDs);
    EXPECT_THAT(objectIDs, ElementsAre(5u, 6u));

    // The last byte holds needed bits.
    LogCapture log;
    EXPECT_EQ(nullptr, Decode(bytes, bytes.size() - 1));
}

TEST(PVSDataTest, TheEncoderAndTheDecoderAgree)
{
    PVSTestSource source = TwoCellSource();
    std::unique_ptr<PVSData> pvs = Decode(EncodePVS(source));
    ASSERT_NE(nullptr, pvs);
    for (uint32_t row = 0; row < source.rows; ++row)
    {
        for (uint32_t column = 0; column < source.columns; ++column)
            EXPECT_EQ(source.visibleBits.count({column, row}) != 0, pvs->GetMatrixBit(int(column), int(row)));
    }
    std::vector<uint32_t> objectIDs;
    pvs->VisibleObjectsFromCell(0, objectIDs);
    EXPECT_THAT(objectIDs, ElementsAre(0u, 2u));
    pvs->VisibleObjectsFromCell(1, objectIDs);
    EXPECT_THAT(objectIDs, ElementsAre(1u));
    pvs->VisibleObjectsFromCell(2, objectIDs);
    EXPECT_THAT(objectIDs, ElementsAre(0u, 1u, 2u));
}

TEST(PVSDataTest, SizeFourSymbolsZeroAndOne)
{
    for (uint32_t symbol : {0u, 1u})
    {
        SCOPED_TRACE("symbol " + std::to_string(symbol));
        PVSTestSource source;
        source.columns = 4;
        source.rows = 4;
        source.cellRows = {0, 1, 2, 3};
        source.objectColumns = {0, 1, 2, 3};
        source.objectIDs = {0, 1, 2, 3};
        PVSBitWriter writer;
        WritePVSHead(writer, source);
        writer.Write(0, 1);      // no size-2 tree
        writer.Write(0b01, 2);   // a size-4 tree: one leaf
        writer.Write(symbol, 8);
        writer.Write(0, 1);      // no tree for larger blocks
        WritePVSBoundsAndTrees(writer, source);

        std::unique_ptr<PVSData> pvs = Decode(writer.Bytes());
        ASSERT_NE(nullptr, pvs);
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 4; ++column)
            {
                bool set = symbol == 1 && column >= 2 && row >= 2;
                EXPECT_EQ(set, pvs->GetMatrixBit(column, row)) << column << ", " << row;
            }
        }
    }
}

TEST(PVSDataTest, CellsAndBoxesFollowTheTrees)
{
    std::unique_ptr<PVSData> pvs = Decode(EncodePVS(TwoCellSource()));
    ASSERT_NE(nullptr, pvs);
    // On the split plane: the first child.
    EXPECT_EQ(0, pvs->CellOfPoint(Vector3f(0, 5, 5)));
    EXPECT_EQ(1, pvs->CellOfPoint(Vector3f(0.001f, 5, 5)));
    EXPECT_EQ(0, pvs->CellOfPoint(Vector3f(-10, -10, -10)));
    EXPECT_EQ(-1, pvs->CellOfPoint(Vector3f(10.5f, 0, 0)));

    struct Case
    {
        int cell;
        AABB box;
        bool visible;
    } cases[] = {
        {1, AABB(Vector3f(5, 0, -5), Vector3f(1, 1, 1)), true},    // object 1
        {1, AABB(Vector3f(-5, 0, 0), Vector3f(1, 1, 1)), false},   // object 0
        {1, AABB(Vector3f(5, 0, 5), Vector3f(1, 1, 1)), false},    // object 2
        {0, AABB(Vector3f(5, 0, 5), Vector3f(1, 1, 1)), true},     // object 2
        {1, AABB(Vector3f(0, 0, 5), Vector3f(1, 1, 1)), false},    // objects 0 and 2
        {1, AABB(Vector3f(1, 0, 0), Vector3f(2, 1, 1)), true},     // reaches object 1 as well
        {1, AABB(Vector3f(-9.5f, 0, 0), Vector3f(1, 1, 1)), true}, // pokes out of the bounds
        {5, AABB(Vector3f(-5, 0, 0), Vector3f(1, 1, 1)), true},    // no such cell
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE("cell " + std::to_string(test.cell) + ", box at " + std::to_string(test.box.m_Center.x) + ", " +
                     std::to_string(test.box.m_Center.z));
        EXPECT_EQ(test.visible, pvs->IsBoxVisibleFromCell(test.cell, test.box));
    }
}

// A stored tree is walked at every cull, by the camera's point and by every
// dynamic renderer's box: the steps are counted for the cull's meter, and a
// box walk is cut where an honest one has long ended, the box taken as seen.
TEST(PVSDataTest, TreeWalksAreCountedAndABoxWalkIsCut)
{
    const uint32_t count = 2000;
    std::unique_ptr<PVSData> pvs = Decode(EncodePVS(HiddenChainSource(count)));
    ASSERT_NE(nullptr, pvs);
    pvs->TakeSteps();
    EXPECT_EQ(0, pvs->CellOfPoint(Vector3f(1, 0, 0)));
    EXPECT_EQ(size_t(count), pvs->TakeSteps()) << "every split of the cell chain, then its leaf";
    EXPECT_EQ(0u, pvs->TakeSteps());

    struct Case
    {
        const char* name;
        AABB box;
        bool visible;
        size_t steps;
    } cases[] = {
        {"in the first object's half", AABB(Vector3f(-50, 0, 0), Vector3f(1, 1, 1)), false, 2},
        {"down the chain", AABB(Vector3f(50, 0, 0), Vector3f(1, 1, 1)), true, PVSData::kMaxBoxSteps},
        {"across every split", AABB(Vector3f(0, 0, 0), Vector3f(90, 90, 90)), true, PVSData::kMaxBoxSteps},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(test.visible, pvs->IsBoxVisibleFromCell(0, test.box));
        EXPECT_EQ(test.steps, pvs->TakeSteps());
    }
}

TEST(PVSDataTest, AListEntryOfMinusOneHidesEveryPairThroughIt)
{
    PVSTestSource source = TwoCellSource();
    source.cellRows = {-1, 1};
    source.objectColumns = {0, -1, 2};
    std::unique_ptr<PVSData> pvs = Decode(EncodePVS(source));
    ASSERT_NE(nullptr, pvs);
    for (int object = 0; object < 3; ++object)
        EXPECT_FALSE(pvs->IsObjectVisible(object, 0));
    EXPECT_FALSE(pvs->IsObjectVisible(1, 1));
    EXPECT_FALSE(pvs->IsBoxVisibleFromCell(0, AABB(Vector3f(-5, 0, 0), Vector3f(1, 1, 1))));
    std::vector<uint32_t> objectIDs;
    pvs->VisibleObjectsFromCell(0, objectIDs);
    EXPECT_TRUE(objectIDs.empty());
}

TEST(PVSDataTest, OtherVersionsAreIgnoredWithoutAnError)
{
    PVSTestSource source = TwoCellSource();
    source.version = 4;
    LogCapture log;
    EXPECT_EQ(nullptr, Decode(EncodePVS(source)));
    EXPECT_EQ(0u, log.Size());
}

// ---- Damaged data ----------------------------------------------------------------------

// Without the matrix, which the encoder would write block by block.
std::vector<uint8_t> HeadOnly(const PVSTestSource& source)
{
    PVSBitWriter writer;
    WritePVSHead(writer, source);
    WritePVSBoundsAndTrees(writer, source);
    return writer.Bytes();
}

std::vector<uint8_t> OversizedSymbolTree()
{
    // A left-leaning chain of 300 inner nodes with 301 leaves: 601 nodes.
    PVSTestSource source = TwoCellSource();
    PVSBitWriter writer;
    WritePVSHead(writer, source);
    writer.Write(1, 1);
    for (int i = 0; i < 300; ++i)
        writer.Write(1, 1);
    for (int i = 0; i < 301; ++i)
        writer.Write(0, 9);
    writer.Write(0, 2);
    WritePVSBoundsAndTrees(writer, source);
    return writer.Bytes();
}

TEST(PVSDataTest, DamagedDataFailsWithOneError)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    std::vector<Case> cases;
    {
        PVSTestSource source = TwoCellSource();
        source.countWidth = 31;
        source.cellCount = 0x7FFFFFFF;
        cases.push_back({"width-31 cell count", EncodePVS(source), "exceed the data"});
        source = TwoCellSource();
        source.countWidth = 31;
        source.columns = 0x7FFFFFFF;
        source.rows = 0x7FFFFFFF;
        cases.push_back({"width-31 matrix size", HeadOnly(source), "too large"});
        source = TwoCellSource();
        source.idWidth = 0;
        source.objectIDCount = 0xFFFFFFFF;
        cases.push_back({"zero-width object IDs", EncodePVS(source), "exceeds the data"});
        source = TwoCellSource();
        source.idWidth = 32;
        source.objectIDCount = 0xFFFFFFFF;
        cases.push_back({"object-ID count", EncodePVS(source), "exceeds the data"});
        source = TwoCellSource();
        source.cellRows = {0, 2};
        cases.push_back({"row entry past B", EncodePVS(source), "outside the visibility matrix"});
        source = TwoCellSource();
        source.cellTree[0].secondChild = 3;
        cases.push_back({"child past the node count", EncodePVS(source), "past the node count"});
        source = TwoCellSource();
        source.objectTree[2].firstChild = 2;
        cases.push_back({"child cycle", EncodePVS(source), "reached twice"});
        source = TwoCellSource();
        source.cellTree[0].axis = 3;
        cases.push_back({"split along axis 3", EncodePVS(source), "no axis"});
        cases.push_back({"600-node symbol tree", OversizedSymbolTree(), "more than 511 nodes"});
    }
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        LogCapture log;
        EXPECT_EQ(nullptr, Decode(test.bytes));
        ASSERT_EQ(1u, log.Size());
        EXPECT_TRUE(log.Contains(test.error)) << log.Entries()[0].message;
    }
}

TEST(PVSDataTest, AStreamCutAtEveryByteFails)
{
    std::vector<uint8_t> bytes = EncodePVS(TwoCellSource());
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        LogCapture log;
        EXPECT_EQ(nullptr, Decode(bytes, size)) << size;
        EXPECT_EQ(1u, log.Size()) << size;
    }
}

} // namespace
