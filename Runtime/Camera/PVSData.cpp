/*
 * Decodes a packed bit stream into a cell tree, an object tree and a visibility matrix, then
 * answers visibility questions from them. DecodePVSData runs a PVSDecoder, which reads the header,
 * index lists, object IDs, matrix, bounds and trees in exactly that order, since nothing in the
 * stream marks where a part begins. The header sizes the lists and sets the ranges that later
 * steps check against. CellOfPoint gives the cell that the object and box queries take, and the
 * tree walks add to one step counter.
 */
#include "Runtime/Camera/PVSData.h"

#include "Runtime/Serialize/LoadAllowance.h"
#include "Runtime/Utilities/LogAssert.h"
#include <algorithm>
#include <cstring>
#include <string>

// Sections: bit reader - decoder - queries.

// ---- Bit reader ----------------------------------------------------------------

// Bits are taken from each byte starting at its lowest bit; a value of n bits
// is assembled lowest bit first. A read past the end fails and sticks. Named
// for its one user, the decoder, whose class (a friend of PVSData) cannot hold
// a member of a type local to this file.
class PVSBitReader
{
public:
    // The size is widened before the multiplication, so the bit count cannot overflow where size_t
    // has 32 bits.
    PVSBitReader(const uint8_t* bytes, size_t size) : m_Bytes(bytes), m_BitCount(uint64_t(size) * 8) {}

    // The output is 0 after a failed read, so callers never see a stale value. A width of 0
    // succeeds, gives 0 and takes no bits; the decoder relies on this for fields whose stored
    // width is 0.
    bool Read(int width, uint32_t& outValue)
    {
        outValue = 0;
        if (width < 0 || width > 32 || uint64_t(width) > BitsLeft())
        {
            m_Failed = true;
            return false;
        }
        for (int bit = 0; bit < width; ++bit, ++m_Position)
        {
            // Position 11 is bit 3 of byte 1: 11 >> 3 is 1 and 11 & 7 is 3.
            uint32_t value = (m_Bytes[m_Position >> 3] >> (m_Position & 7)) & 1u;
            outValue |= value << bit;
        }
        return true;
    }

    bool ReadBit(bool& outBit)
    {
        uint32_t value;
        bool read = Read(1, value);
        outBit = value != 0;
        return read;
    }

    bool ReadFloat(float& outValue)
    {
        uint32_t bits;
        bool read = Read(32, bits);
        // Copying the bytes reinterprets the 32 bits as a float without breaking the aliasing
        // rules a pointer cast would.
        std::memcpy(&outValue, &bits, sizeof(outValue));
        return read;
    }

    // Reporting 0 after a failure is what makes the failure stick: every later read of one bit or
    // more is then refused.
    uint64_t BitsLeft() const { return m_Failed ? 0 : m_BitCount - m_Position; }
    bool Failed() const { return m_Failed; }

private:
    const uint8_t* m_Bytes;
    uint64_t m_BitCount;
    uint64_t m_Position = 0;
    bool m_Failed = false;
};

namespace
{

// Matrices past this many bits (8 MiB) are refused: a zero-bit symbol tree
// lets a few bytes describe any size, so the input's length cannot bound it.
const uint64_t kMaxMatrixBits = uint64_t(1) << 26;
// A symbol tree never has more nodes than this.
const int kMaxSymbolTreeNodes = 511;
// The fewest bits one node of the cell or object tree takes (flag and one word).
const uint64_t kMinTreeNodeBits = 33;

const uint32_t kChildIndexMask = 0x3FFFFFFFu;

} // namespace

// ---- Decoder -----------------------------------------------------------------------

class PVSDecoder
{
public:
    PVSDecoder(const uint8_t* bytes, size_t size, LoadAllowance* load) : m_Reader(bytes, size), m_Load(load) {}

    std::unique_ptr<PVSData> Decode();

private:
    // A symbol tree: the blocks of one size are coded with it.
    struct SymbolNode
    {
        bool isLeaf;
        uint8_t symbol;
        int16_t firstChild;
        int16_t secondChild;
    };
    typedef std::vector<SymbolNode> SymbolTree;

    // The first problem found is the one reported.
    bool Fail(const std::string& what)
    {
        // Later messages are dropped, so Decode can call this again with a general message without
        // hiding the real cause. It returns false so that a caller can report and leave in one
        // statement.
        if (m_Error.empty())
            m_Error = what;
        return false;
    }

    bool ReadHeader(uint32_t& outVersion);
    bool ReadIndexList(uint32_t count, uint32_t range, std::vector<int32_t>& outList);
    bool ReadObjectIDs();
    bool ReadMatrix();
    bool ReadSymbolTree(SymbolTree& outTree);
    int ReadSymbolNode(SymbolTree& tree, int depth);
    bool ReadSymbol(const SymbolTree& tree, uint32_t& outSymbol);
    bool DecodeBlock(uint32_t x, uint32_t y, uint32_t size);
    void FillBlock(uint32_t x, uint32_t y, uint32_t size);
    void SetBit(uint32_t column, uint32_t row);
    bool ReadBounds();
    bool ReadTree(uint32_t count, std::vector<PVSData::TreeNode>& outTree, const char* name);
    bool CheckTreeShape(const std::vector<PVSData::TreeNode>& tree);

    PVSBitReader m_Reader;
    LoadAllowance* m_Load;
    std::unique_ptr<PVSData> m_Data;
    std::string m_Error;
    // A refusal of the load's allowance after its first is not logged again.
    bool m_Quiet = false;
    uint32_t m_ObjectIDCount = 0; // E
    uint32_t m_CellTreeCount = 0; // F
    uint32_t m_ObjectTreeCount = 0; // H
    SymbolTree m_SymbolTrees[3];   // blocks of size 2, of size 4, larger
};

// Each step runs only while the ones before it succeeded, because the reader's position means
// nothing after a failure. The half-filled structure is dropped with the decoder when a step
// fails.
std::unique_ptr<PVSData> PVSDecoder::Decode()
{
    m_Data.reset(new PVSData());
    uint32_t version = 0;
    bool ok = ReadHeader(version);
    // Another version leaves here before any of its fields are interpreted, and without a log
    // line.
    if (ok && version != PVSData::kVersion)
        return nullptr;
    ok = ok && ReadIndexList(uint32_t(m_Data->GetCellCount()), uint32_t(m_Data->m_RowCount), m_Data->m_CellRows);
    ok = ok && ReadIndexList(uint32_t(m_Data->GetObjectCount()), uint32_t(m_Data->m_ColumnCount),
                             m_Data->m_ObjectColumns);
    ok = ok && ReadObjectIDs() && ReadMatrix() && ReadBounds();
    ok = ok && ReadTree(m_CellTreeCount, m_Data->m_CellTree, "cell tree");
    ok = ok && ReadTree(m_ObjectTreeCount, m_Data->m_ObjectTree, "object tree");
    if (!ok)
    {
        // A read that ran out of bits returned false without a message, so this supplies one; a
        // message set earlier stays.
        Fail("the data ends early");
        if (!m_Quiet)
            ErrorString("Invalid precomputed visibility data: " + m_Error + ". The level is culled without it.");
        return nullptr;
    }
    // Sizing the stack here lets IsBoxVisibleFromCell run without allocating.
    m_Data->m_WalkStack.resize(m_Data->m_ObjectTree.size());
    return std::move(m_Data);
}

bool PVSDecoder::ReadHeader(uint32_t& outVersion)
{
    uint32_t ignored, width, columns, rows, objects, cells;
    // The first word is read only to move past it; the version in the next 16 bits decides whether
    // the rest is read.
    if (!m_Reader.Read(32, ignored) || !m_Reader.Read(16, outVersion))
        return false;
    if (outVersion != PVSData::kVersion)
        return true;
    if (!m_Reader.Read(5, width) || !m_Reader.Read(width, columns) || !m_Reader.Read(width, rows) ||
        !m_Reader.Read(width, objects) || !m_Reader.Read(width, cells))
        return false;
    if (!m_Reader.Read(32, m_ObjectIDCount) || !m_Reader.Read(32, m_CellTreeCount) || !m_Reader.Read(32, ignored) ||
        !m_Reader.Read(32, m_ObjectTreeCount))
        return false;
    // Widths up to 31 bits keep every count within an int.
    m_Data->m_ColumnCount = int(columns);
    m_Data->m_RowCount = int(rows);
    // Each list entry takes at least its flag bit.
    if (uint64_t(cells) + objects > m_Reader.BitsLeft())
        return Fail("the cell and object counts exceed the data");
    // Sized only after the check above, so a short input cannot ask for huge lists. ReadIndexList
    // then writes into these entries by index.
    m_Data->m_CellRows.resize(cells);
    m_Data->m_ObjectColumns.resize(objects);
    if (uint64_t(columns) * rows > kMaxMatrixBits)
        return Fail("the visibility matrix is too large");
    // Rounds up to whole bytes: 10 columns by 3 rows are 30 bits and take 4 bytes. ReadMatrix
    // allocates the same amount, so the charge below matches it.
    const size_t matrixBytes = size_t((uint64_t(columns) * rows + 7) / 8);
    // The bytes are charged before ReadMatrix allocates them, so a refusal costs no memory.
    if (m_Load != nullptr && !m_Load->TakeBytes(matrixBytes))
    {
        m_Quiet = !m_Load->IsFirstRefusal();
        return Fail("the visibility matrix is larger than what is left of the file's allowance");
    }
    return true;
}

// outList must already hold count entries. Each entry is a flag bit, followed by a value of the
// shared width only when the flag is set. That width has 5 bits, so it is at most 31 and the value
// fits an int32_t.
bool PVSDecoder::ReadIndexList(uint32_t count, uint32_t range, std::vector<int32_t>& outList)
{
    uint32_t width;
    if (!m_Reader.Read(5, width))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        bool present;
        uint32_t value = 0;
        if (!m_Reader.ReadBit(present) || (present && !m_Reader.Read(width, value)))
            return false;
        // A range of 0 refuses every present entry, so an empty matrix goes only with lists of -1.
        if (present && value >= range)
            return Fail("a list entry lies outside the visibility matrix");
        outList[i] = present ? int32_t(value) : -1;
    }
    return true;
}

bool PVSDecoder::ReadObjectIDs()
{
    uint32_t width;
    if (!m_Reader.Read(6, width))
        return false;
    // The 6-bit width field can hold up to 63, but the reader takes at most 32 bits at a time.
    if (width > 32)
        return Fail("object IDs are wider than 32 bits");
    // Zero-width IDs are all 0, but still one per object: each is counted as a bit.
    if (uint64_t(m_ObjectIDCount) * std::max(width, 1u) > m_Reader.BitsLeft())
        return Fail("the object ID count exceeds the data");
    m_Data->m_ObjectIDs.resize(m_ObjectIDCount);
    for (uint32_t& objectID : m_Data->m_ObjectIDs)
    {
        if (!m_Reader.Read(int(width), objectID))
            return false;
    }
    return true;
}

// ---- Visibility matrix: three symbol trees, then a quadtree of blocks ------------

bool PVSDecoder::ReadMatrix()
{
    PVSData& data = *m_Data;
    uint64_t bitCount = uint64_t(data.m_ColumnCount) * uint64_t(data.m_RowCount);
    // An empty matrix has no tree flags and no blocks in the stream, so nothing may be read for
    // it.
    if (bitCount == 0)
        return true;
    // A tree that is not present stays empty; that is an error only if a block of its size turns
    // up, which ReadSymbol reports.
    for (SymbolTree& tree : m_SymbolTrees)
    {
        bool present;
        if (!m_Reader.ReadBit(present) || (present && !ReadSymbolTree(tree)))
            return false;
    }
    data.m_Matrix.assign(size_t((bitCount + 7) / 8), 0);
    // The root block is the smallest power of two, at least 2, that covers both sides: 5 columns
    // by 3 rows give 8. The limit on matrix bits keeps the doubling far below overflow.
    uint32_t size = 2;
    while (size < uint32_t(data.m_ColumnCount) || size < uint32_t(data.m_RowCount))
        size *= 2;
    return DecodeBlock(0, 0, size);
}

bool PVSDecoder::ReadSymbolTree(SymbolTree& outTree)
{
    outTree.clear();
    // Room for the largest allowed tree up front, so adding nodes does not reallocate.
    outTree.reserve(kMaxSymbolTreeNodes);
    return ReadSymbolNode(outTree, 0) >= 0;
}

// The index of the node read, or -1. The node count bounds the depth too.
int PVSDecoder::ReadSymbolNode(SymbolTree& tree, int depth)
{
    if (int(tree.size()) >= kMaxSymbolTreeNodes)
    {
        Fail("a symbol tree has more than 511 nodes");
        return -1;
    }
    bool inner;
    if (!m_Reader.ReadBit(inner))
        return -1;
    int index = int(tree.size());
    // The node is stored before its children so that the root is always at index 0, where
    // ReadSymbol starts. Its child indices stay -1 until both subtrees have been read.
    tree.push_back(SymbolNode{!inner, 0, -1, -1});
    if (!inner)
    {
        uint32_t symbol;
        if (!m_Reader.Read(8, symbol))
            return -1;
        tree[index].symbol = uint8_t(symbol);
        return index;
    }
    int first = ReadSymbolNode(tree, depth + 1);
    int second = first >= 0 ? ReadSymbolNode(tree, depth + 1) : -1;
    if (second < 0)
        return -1;
    // Indices stay below the limit of 511 nodes, so they fit 16 bits.
    tree[index].firstChild = int16_t(first);
    tree[index].secondChild = int16_t(second);
    return index;
}

// Walks from the root to a leaf, one bit a step, a set bit choosing the first child. A tree that
// is a single leaf gives its symbol without taking any bits.
bool PVSDecoder::ReadSymbol(const SymbolTree& tree, uint32_t& outSymbol)
{
    if (tree.empty())
        return Fail("a block size has no symbol tree");
    const SymbolNode* node = &tree[0];
    while (!node->isLeaf)
    {
        bool first;
        if (!m_Reader.ReadBit(first))
            return false;
        node = &tree[first ? node->firstChild : node->secondChild];
    }
    outSymbol = node->symbol;
    return true;
}

// Decodes one square block whose top left corner is at column x and row y, recursing into the
// quadrants that are neither clear nor full. The size halves at each level, so the depth is
// bounded by the root size.
bool PVSDecoder::DecodeBlock(uint32_t x, uint32_t y, uint32_t size)
{
    // A block wholly outside the matrix has no symbol in the stream; reading one here would put
    // every later read out of step.
    if (x >= uint32_t(m_Data->m_ColumnCount) || y >= uint32_t(m_Data->m_RowCount))
        return true;
    const SymbolTree& tree = m_SymbolTrees[size == 2 ? 0 : size == 4 ? 1 : 2];
    uint32_t symbol;
    if (!ReadSymbol(tree, symbol))
        return false;
    if (size == 2)
    {
        // The low four bits are the cells of a 2 by 2 block, row by row: symbol 6 has bits 1 and 2
        // set and marks (x + 1, y) and (x, y + 1).
        for (uint32_t bit = 0; bit < 4; ++bit)
        {
            if ((symbol >> bit) & 1u)
                SetBit(x + (bit & 1u), y + (bit >> 1));
        }
        return true;
    }
    // Four base-3 digits, quadrant 0 the highest: 0 clear, 1 full, 2 a block of its own.
    uint32_t half = size / 2;
    // Symbol 33 is 1 * 27 + 0 * 9 + 2 * 3 + 0, so quadrant 0 is full, 1 and 3 are clear and 2 is
    // decoded next. The modulo on the first digit keeps it in range for symbols of 81 and above.
    uint32_t digits[4] = {symbol / 27 % 3, symbol / 9 % 3, symbol / 3 % 3, symbol % 3};
    for (uint32_t quadrant = 0; quadrant < 4; ++quadrant)
    {
        uint32_t quadrantX = x + ((quadrant & 1u) ? half : 0);
        uint32_t quadrantY = y + (quadrant >= 2 ? half : 0);
        if (digits[quadrant] == 1)
            FillBlock(quadrantX, quadrantY, half);
        else if (digits[quadrant] == 2 && !DecodeBlock(quadrantX, quadrantY, half))
            return false;
    }
    return true;
}

void PVSDecoder::FillBlock(uint32_t x, uint32_t y, uint32_t size)
{
    // The end is clipped to the matrix, so a large block at the edge costs only the cells inside
    // it. For a block that starts past the edge the end lies before the start and the loops do not
    // run.
    uint32_t endX = std::min(uint64_t(x) + size, uint64_t(m_Data->m_ColumnCount));
    uint32_t endY = std::min(uint64_t(y) + size, uint64_t(m_Data->m_RowCount));
    for (uint32_t row = y; row < endY; ++row)
    {
        for (uint32_t column = x; column < endX; ++column)
            SetBit(column, row);
    }
}

// Bits outside the matrix are dropped: the data may mark blocks beyond its edges.
void PVSDecoder::SetBit(uint32_t column, uint32_t row)
{
    if (column >= uint32_t(m_Data->m_ColumnCount) || row >= uint32_t(m_Data->m_RowCount))
        return;
    // The same layout as in GetMatrixBit; the two must change together. With 10 columns, column 3
    // of row 2 is bit 23, which is bit 7 of byte 2.
    uint64_t bit = uint64_t(column) + uint64_t(row) * uint32_t(m_Data->m_ColumnCount);
    m_Data->m_Matrix[size_t(bit >> 3)] |= uint8_t(1u << (bit & 7));
}

// ---- Bounds and trees ------------------------------------------------------------------

bool PVSDecoder::ReadBounds()
{
    MinMaxAABB& bounds = m_Data->m_Bounds;
    // The && operators fix the order of the reads: minimum x, y, z, then maximum x, y, z.
    return m_Reader.ReadFloat(bounds.m_Min.x) && m_Reader.ReadFloat(bounds.m_Min.y) &&
           m_Reader.ReadFloat(bounds.m_Min.z) && m_Reader.ReadFloat(bounds.m_Max.x) &&
           m_Reader.ReadFloat(bounds.m_Max.y) && m_Reader.ReadFloat(bounds.m_Max.z);
}

bool PVSDecoder::ReadTree(uint32_t count, std::vector<PVSData::TreeNode>& outTree, const char* name)
{
    // With 100 bits left at most 3 nodes can follow, since 100 / 33 is 3; a larger count is
    // refused before anything is allocated.
    if (uint64_t(count) > m_Reader.BitsLeft() / kMinTreeNodeBits)
        return Fail(std::string("the ") + name + "'s node count exceeds the data");
    outTree.resize(count);
    for (PVSData::TreeNode& node : outTree)
    {
        bool leaf;
        if (!m_Reader.ReadBit(leaf))
            return false;
        // Clears the fields that the node's kind does not store, so a leaf has no children and a
        // split has value 0.
        node = PVSData::TreeNode{leaf, 0, 0, 0, 0.0f, 0};
        if (leaf)
        {
            if (!m_Reader.Read(32, node.value))
                return false;
            continue;
        }
        uint32_t axis;
        if (!m_Reader.Read(32, node.firstChild) || !m_Reader.Read(32, node.secondChild) || !m_Reader.Read(2, axis) ||
            !m_Reader.ReadFloat(node.splitOffset))
            return false;
        // Only the low 30 bits are the index: 0x40000005 becomes 5. CheckTreeShape tests the
        // masked value, which is also the one the queries follow.
        node.firstChild &= kChildIndexMask;
        // Axis 3 is the leaf mark of the stored node words: no split can use it.
        if (axis > 2)
            return Fail("a tree node splits along no axis");
        node.axis = uint8_t(axis);
    }
    return CheckTreeShape(outTree);
}

// Children within the tree and every node reached once from the root: the
// walks of the queries then end after at most one step per node.
bool PVSDecoder::CheckTreeShape(const std::vector<PVSData::TreeNode>& tree)
{
    if (tree.empty())
        return true;
    // An explicit list of pending nodes replaces recursion, so a very deep stored tree cannot
    // exhaust the call stack. Nodes that the root does not lead to are not refused; no query
    // arrives at them.
    std::vector<uint8_t> reached(tree.size(), 0);
    std::vector<uint32_t> pending(1, 0);
    reached[0] = 1;
    while (!pending.empty())
    {
        const PVSData::TreeNode& node = tree[pending.back()];
        pending.pop_back();
        if (node.isLeaf)
            continue;
        for (uint32_t child : {node.firstChild, node.secondChild})
        {
            if (child == 0)
                continue;
            if (child >= tree.size())
                return Fail("a tree node's child lies past the node count");
            // This catches both cycles and shared subtrees. Either would break the rule that a
            // node is pushed at most once, on which the size of m_WalkStack depends.
            if (reached[child])
                return Fail("a tree node is reached twice");
            reached[child] = 1;
            pending.push_back(child);
        }
    }
    return true;
}

std::unique_ptr<PVSData> DecodePVSData(const uint8_t* bytes, size_t size, LoadAllowance* load)
{
    PVSDecoder decoder(bytes, size, load);
    return decoder.Decode();
}

// ---- Queries -------------------------------------------------------------------------------

bool PVSData::GetMatrixBit(int column, int row) const
{
    // The range test also covers an empty matrix, where m_Matrix holds no bytes to index.
    if (column < 0 || column >= m_ColumnCount || row < 0 || row >= m_RowCount)
        return false;
    uint64_t bit = uint64_t(column) + uint64_t(row) * uint64_t(m_ColumnCount);
    return (m_Matrix[size_t(bit >> 3)] >> (bit & 7)) & 1u;
}

int PVSData::CellOfPoint(const Vector3f& point) const
{
    if (m_CellTree.empty())
        return -1;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (point[axis] < m_Bounds.m_Min[axis] || point[axis] > m_Bounds.m_Max[axis])
            return -1;
    }
    uint32_t index = 0;
    // CheckTreeShape has ruled out cycles, so the walk ends at a leaf or a missing child; the step
    // limit is a second bound on the loop.
    for (size_t steps = 0; steps < m_CellTree.size(); ++steps)
    {
        ++m_Steps;
        const TreeNode& node = m_CellTree[index];
        // The leaf's value is not compared with the cell count here; the queries do that through
        // IsValidCell.
        if (node.isLeaf)
            return int32_t(node.value);
        // The split plane lies at -splitOffset: with an offset of -5 on x, a point at x = 5 goes
        // to the first child and one at x = 6 to the second.
        index = point[node.axis] + node.splitOffset <= 0.0f ? node.firstChild : node.secondChild;
        if (index == 0)
            return -1;
    }
    return -1;
}

size_t PVSData::TakeSteps() const
{
    const size_t steps = m_Steps;
    // Clearing the counter means each step is handed out once, so a caller that charges for the
    // result does not charge twice.
    m_Steps = 0;
    return steps;
}

bool PVSData::IsObjectVisible(int object, int cell) const
{
    if (object < 0 || object >= GetObjectCount() || !IsValidCell(cell))
        return false;
    int32_t column = m_ObjectColumns[object];
    int32_t row = m_CellRows[cell];
    if (column < 0 || row < 0)
        return false;
    return GetMatrixBit(column, row);
}

void PVSData::VisibleObjectsFromCell(int cell, std::vector<uint32_t>& outObjectIDs) const
{
    outObjectIDs.clear();
    if (!IsValidCell(cell))
    {
        // Without a valid cell everything counts as visible, so a -1 from CellOfPoint hides
        // nothing. IsObjectVisible answers false for the same cell, which is why the case is
        // handled before the loop.
        outObjectIDs.insert(outObjectIDs.end(), m_ObjectIDs.begin(), m_ObjectIDs.end());
        return;
    }
    // An object past the ID list has nothing to name.
    int count = std::min(GetObjectCount(), int(m_ObjectIDs.size()));
    for (int object = 0; object < count; ++object)
    {
        if (IsObjectVisible(object, cell))
            outObjectIDs.push_back(m_ObjectIDs[object]);
    }
}

bool PVSData::IsLeafVisible(const TreeNode& leaf, int cell) const
{
    // A value above INT32_MAX would turn negative as an int, so it is refused before the cast.
    // IsObjectVisible tests it against the object count; a leaf that names no object counts as
    // hidden.
    return leaf.value <= uint32_t(INT32_MAX) && IsObjectVisible(int(leaf.value), cell);
}

// Walks the object tree into each side of a split that the box touches and stops at the first
// visible leaf. Where the data cannot decide, the answer is true, since a wrong false would make
// something on screen vanish.
bool PVSData::IsBoxVisibleFromCell(int cell, const AABB& box) const
{
    if (!IsValidCell(cell) || m_CellTree.empty() || m_ObjectTree.empty())
        return true;
    const Vector3f& center = box.m_Center;
    const Vector3f& extent = box.m_Extent;
    for (int axis = 0; axis < 3; ++axis)
    {
        // The trees describe only the space inside the bounds, so a box that is even partly
        // outside cannot be judged by them.
        if (center[axis] - extent[axis] < m_Bounds.m_Min[axis] || center[axis] + extent[axis] > m_Bounds.m_Max[axis])
            return true;
    }
    size_t depth = 0;
    // The root always fits, as the object tree is not empty here and the stack has one slot per
    // node.
    m_WalkStack[depth++] = 0;
    for (size_t steps = 0; depth > 0; ++steps)
    {
        // Tested before the node is taken, so exactly kMaxBoxSteps nodes are visited before the
        // query gives up.
        if (steps == kMaxBoxSteps)
            return true;
        ++m_Steps;
        const TreeNode& node = m_ObjectTree[m_WalkStack[--depth]];
        if (node.isLeaf)
        {
            if (IsLeafVisible(node, cell))
                return true;
            continue;
        }
        // The signed distance from the split plane to the box's centre. With an offset of -5, a
        // centre at 6 gives 1: an extent of 2 reaches both sides, an extent of 0.5 only the
        // second. The first child is pushed last and so visited first.
        float distance = center[node.axis] + node.splitOffset;
        // The tree is checked to be one: each child is pushed once, so the stack never overflows.
        if (node.secondChild != 0 && distance > -extent[node.axis])
            m_WalkStack[depth++] = node.secondChild;
        if (node.firstChild != 0 && distance < extent[node.axis])
            m_WalkStack[depth++] = node.firstChild;
    }
    return false;
}
