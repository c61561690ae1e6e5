#pragma once
// A small writer of precomputed visibility streams for tests and fuzz seeds.
// No tool of this system makes such data; this encoder writes exactly what
// the decoder reads. The decoder's own tests also carry one stream built bit
// by bit by hand, so a misreading shared by the two would still show.
//
// Matrices are written plainly: every block larger than 2 uses the one
// symbol 80 (all four quadrants are blocks of their own) from a one-leaf
// tree that costs no bits, and 2 x 2 blocks use a balanced tree of the 16
// bit patterns.

#include "Runtime/Math/AABB.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

class PVSBitWriter
{
public:
    // Lowest bit first, into each byte from its lowest bit.
    void Write(uint64_t value, int width)
    {
        for (int bit = 0; bit < width; ++bit, ++m_BitCount)
        {
            if (m_BitCount % 8 == 0)
                m_Bytes.push_back(0);
            if ((value >> bit) & 1u)
                m_Bytes.back() |= uint8_t(1u << (m_BitCount % 8));
        }
    }
    void WriteFloat(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        Write(bits, 32);
    }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_BitCount = 0;
};

struct PVSTestNode
{
    bool leaf;
    uint32_t value;       // leaves
    uint32_t firstChild;  // inner nodes; 0 = none
    uint32_t secondChild;
    uint32_t axis;
    float splitOffset;

    static PVSTestNode Leaf(uint32_t value) { return PVSTestNode{true, value, 0, 0, 0, 0.0f}; }
    static PVSTestNode Split(uint32_t axis, float offset, uint32_t first, uint32_t second)
    {
        return PVSTestNode{false, 0, first, second, axis, offset};
    }
};

struct PVSTestSource
{
    uint32_t version = 5;
    int countWidth = 16;
    uint32_t columns = 0;
    uint32_t rows = 0;
    std::vector<int> cellRows;      // -1: no data
    std::vector<int> objectColumns; // -1: no data
    int listWidth = 8;
    std::vector<uint32_t> objectIDs;
    int idWidth = 16;
    std::set<std::pair<uint32_t, uint32_t>> visibleBits; // (column, row)
    MinMaxAABB bounds = MinMaxAABB(Vector3f(-100, -100, -100), Vector3f(100, 100, 100));
    std::vector<PVSTestNode> cellTree;
    std::vector<PVSTestNode> objectTree;
    // Counts written instead of the real ones (hostile data); -1 keeps the real one.
    int64_t objectCount = -1;
    int64_t cellCount = -1;
    int64_t objectIDCount = -1;
};

namespace PVSTestEncoding
{

inline void WriteIndexList(PVSBitWriter& writer, const std::vector<int>& list, int width)
{
    writer.Write(uint32_t(width), 5);
    for (int entry : list)
    {
        writer.Write(entry >= 0 ? 1 : 0, 1);
        if (entry >= 0)
            writer.Write(uint32_t(entry), width);
    }
}

// The balanced tree of the symbols lo..hi: a 1 goes to the first child.
inline void WriteSymbolTree(PVSBitWriter& writer, int lo, int hi)
{
    if (lo == hi)
    {
        writer.Write(0, 1);
        writer.Write(uint32_t(lo), 8);
        return;
    }
    int middle = (lo + hi) / 2;
    writer.Write(1, 1);
    WriteSymbolTree(writer, lo, middle);
    WriteSymbolTree(writer, middle + 1, hi);
}

inline void WriteSymbol(PVSBitWriter& writer, int symbol, int lo, int hi)
{
    while (lo != hi)
    {
        int middle = (lo + hi) / 2;
        writer.Write(symbol <= middle ? 1 : 0, 1);
        if (symbol <= middle)
            hi = middle;
        else
            lo = middle + 1;
    }
}

inline void WriteBlock(PVSBitWriter& writer, const PVSTestSource& source, uint32_t x, uint32_t y, uint32_t size)
{
    if (x >= source.columns || y >= source.rows)
        return;
    if (size > 2)
    {
        for (uint32_t quadrant = 0; quadrant < 4; ++quadrant)
            WriteBlock(writer, source, x + ((quadrant & 1) ? size / 2 : 0), y + (quadrant >= 2 ? size / 2 : 0), size / 2);
        return;
    }
    int symbol = 0;
    for (uint32_t bit = 0; bit < 4; ++bit)
    {
        if (source.visibleBits.count({x + (bit & 1), y + (bit >> 1)}) != 0)
            symbol |= 1 << bit;
    }
    WriteSymbol(writer, symbol, 0, 15);
}

inline void WriteTree(PVSBitWriter& writer, const std::vector<PVSTestNode>& tree)
{
    for (const PVSTestNode& node : tree)
    {
        writer.Write(node.leaf ? 1 : 0, 1);
        if (node.leaf)
        {
            writer.Write(node.value, 32);
            continue;
        }
        writer.Write(node.firstChild, 32);
        writer.Write(node.secondChild, 32);
        writer.Write(node.axis, 2);
        writer.WriteFloat(node.splitOffset);
    }
}

} // namespace PVSTestEncoding

// Everything up to and including the object IDs.
inline void WritePVSHead(PVSBitWriter& writer, const PVSTestSource& source)
{
    writer.Write(0x12345678u, 32);
    writer.Write(source.version, 16);
    writer.Write(uint32_t(source.countWidth), 5);
    writer.Write(source.columns, source.countWidth);
    writer.Write(source.rows, source.countWidth);
    auto count = [](int64_t forced, size_t real) { return forced >= 0 ? uint64_t(forced) : uint64_t(real); };
    writer.Write(count(source.objectCount, source.objectColumns.size()), source.countWidth);
    writer.Write(count(source.cellCount, source.cellRows.size()), source.countWidth);
    writer.Write(count(source.objectIDCount, source.objectIDs.size()), 32);
    writer.Write(source.cellTree.size(), 32);
    writer.Write(0, 32);
    writer.Write(source.objectTree.size(), 32);
    PVSTestEncoding::WriteIndexList(writer, source.cellRows, source.listWidth);
    PVSTestEncoding::WriteIndexList(writer, source.objectColumns, source.listWidth);
    writer.Write(uint32_t(source.idWidth), 6);
    for (uint32_t objectID : source.objectIDs)
        writer.Write(objectID, source.idWidth);
}

// The symbol trees and the blocks of the matrix, when it has any bits.
inline void WritePVSMatrix(PVSBitWriter& writer, const PVSTestSource& source)
{
    if (uint64_t(source.columns) * source.rows > 0)
    {
        writer.Write(1, 1);
        PVSTestEncoding::WriteSymbolTree(writer, 0, 15);
        writer.Write(1, 1);
        PVSTestEncoding::WriteSymbolTree(writer, 80, 80);
        writer.Write(1, 1);
        PVSTestEncoding::WriteSymbolTree(writer, 80, 80);
        uint32_t size = 2;
        while (size < source.columns || size < source.rows)
            size *= 2;
        PVSTestEncoding::WriteBlock(writer, source, 0, 0, size);
    }
}

inline void WritePVSBoundsAndTrees(PVSBitWriter& writer, const PVSTestSource& source)
{
    for (int axis = 0; axis < 3; ++axis)
        writer.WriteFloat(source.bounds.m_Min[axis]);
    for (int axis = 0; axis < 3; ++axis)
        writer.WriteFloat(source.bounds.m_Max[axis]);
    PVSTestEncoding::WriteTree(writer, source.cellTree);
    PVSTestEncoding::WriteTree(writer, source.objectTree);
}

inline std::vector<uint8_t> EncodePVS(const PVSTestSource& source)
{
    PVSBitWriter writer;
    WritePVSHead(writer, source);
    WritePVSMatrix(writer, source);
    WritePVSBoundsAndTrees(writer, source);
    return writer.Bytes();
}

// Two cells split at x = 0 (cell 0 below), three objects split at x = 0 and
// z = 0; cell 0 sees objects 0 and 2, cell 1 sees object 1 only. Object
// IDs are 0, 1, 2. A seed for the fuzzer and the scene tests' level data.
inline PVSTestSource TwoCellSource()
{
    PVSTestSource source;
    source.columns = 3;
    source.rows = 2;
    source.cellRows = {0, 1};
    source.objectColumns = {0, 1, 2};
    source.objectIDs = {0, 1, 2};
    source.visibleBits = {{0, 0}, {2, 0}, {1, 1}};
    source.bounds = MinMaxAABB(Vector3f(-10, -10, -10), Vector3f(10, 10, 10));
    source.cellTree = {PVSTestNode::Split(0, 0.0f, 1, 2), PVSTestNode::Leaf(0), PVSTestNode::Leaf(1)};
    // x <= 0: object 0; x > 0: split by z into object 1 (z <= 0) and object 2.
    source.objectTree = {PVSTestNode::Split(0, 0.0f, 1, 2), PVSTestNode::Leaf(0), PVSTestNode::Split(2, 0.0f, 3, 4),
                         PVSTestNode::Leaf(1), PVSTestNode::Leaf(2)};
    return source;
}

// count objects, every one hidden from the one cell, in a chain of splits at
// x = 0 (inner node 2k holds object k's leaf first, the rest second); the
// cell tree is a chain of the same shape whose leaves are all cell 0. A point
// or box with x > 0 walks every inner node of its chain.
inline PVSTestSource HiddenChainSource(uint32_t count)
{
    PVSTestSource source;
    source.columns = 1;
    source.rows = 1;
    source.cellRows = {0};
    source.objectColumns.assign(count, -1);
    source.bounds = MinMaxAABB(Vector3f(-100, -100, -100), Vector3f(100, 100, 100));
    for (uint32_t k = 0; k + 1 < count; ++k)
    {
        source.objectTree.push_back(PVSTestNode::Split(0, 0.0f, 2 * k + 1, 2 * k + 2));
        source.objectTree.push_back(PVSTestNode::Leaf(k));
        source.cellTree.push_back(PVSTestNode::Split(0, 0.0f, 2 * k + 1, 2 * k + 2));
        source.cellTree.push_back(PVSTestNode::Leaf(0));
    }
    source.objectTree.push_back(PVSTestNode::Leaf(count - 1));
    source.cellTree.push_back(PVSTestNode::Leaf(0));
    return source;
}

// A side x side matrix with every bit set, from a few bytes: blocks larger
// than 2 use the one symbol 40 (all four quadrants full) of a one-leaf tree,
// so the whole matrix is filled at its top block. One cell, no objects.
inline std::vector<uint8_t> EncodeFullMatrixPVS(uint32_t side)
{
    PVSTestSource source;
    source.columns = side;
    source.rows = side;
    source.cellRows = {0};
    source.cellTree = {PVSTestNode::Leaf(0)};
    PVSBitWriter writer;
    WritePVSHead(writer, source);
    writer.Write(0, 1);
    writer.Write(0, 1);
    writer.Write(1, 1);
    PVSTestEncoding::WriteSymbolTree(writer, 40, 40);
    WritePVSBoundsAndTrees(writer, source);
    return writer.Bytes();
}
