#pragma once
// Precomputed visibility: a level's volume cut into cells by a k-d tree, its
// static renderers numbered as PVS objects (placed by a second k-d tree), and
// a bit matrix saying which objects can be seen from which cells. Cells and
// objects share matrix rows and columns through two index lists, so the
// matrix stays small. The scene decodes its "m_PVSData" bytes once per load
// and asks these queries at every cull.
//
// The bytes come from a level file and are untrusted: every count is checked
// against the bits left before anything is sized, every list entry, child
// index and tree is checked against its range, and data that fails any check
// logs one error and gives no structure (the scene then culls by planes only).
// Main thread only: the box query walks with a scratch stack kept here.
//
// The queries count the tree nodes they step through (TakeSteps), so a cull
// charges them with the entries it walks: a stored tree of any depth or size
// is walked at every cull by every camera and every dynamic renderer.

#include "Runtime/Math/AABB.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class PVSData
{
public:
    // A node of the cell tree or the object tree. Child index 0 means no
    // child (the root can never be one).
    struct TreeNode
    {
        bool isLeaf;
        uint8_t axis;          // 0 x, 1 y, 2 z
        uint32_t firstChild;   // taken when point[axis] + splitOffset <= 0
        uint32_t secondChild;
        float splitOffset;
        uint32_t value;        // leaves: the cell index, or the object index
    };

    // The only version this player reads.
    static const int kVersion = 5;
    // The object-tree nodes one box query may step through; a box that
    // reaches more is taken as seen, as it is without the data. A box spans
    // the regions of a few static objects, so an honest walk ends within a
    // few dozen steps; a box spanning a tree of thousands of hidden objects
    // would otherwise walk all of them for every dynamic renderer, at every
    // cull.
    static const size_t kMaxBoxSteps = 256;

    // The cell holding the point, or -1 without a cell tree, outside the
    // bounds (inclusive) or where the walk meets a missing child.
    int CellOfPoint(const Vector3f& point) const;
    // The matrix bit of the object's column and the cell's row; false for an
    // object or cell out of range, or a list entry of -1.
    bool IsObjectVisible(int object, int cell) const;
    // The stored object IDs (positions in the scene's PVS object array) of
    // the objects visible from the cell, in object order; every object ID for
    // a cell out of range. Clears outObjectIDs first; reuses its capacity.
    void VisibleObjectsFromCell(int cell, std::vector<uint32_t>& outObjectIDs) const;
    // Whether any object-tree leaf the box reaches is visible from the cell.
    // True for a cell out of range, without either tree, for a box that
    // pokes out of the bounds, and once the walk has taken kMaxBoxSteps.
    bool IsBoxVisibleFromCell(int cell, const AABB& box) const;
    // The tree nodes the queries stepped through since the last call.
    size_t TakeSteps() const;

    int GetColumnCount() const { return m_ColumnCount; }
    int GetRowCount() const { return m_RowCount; }
    int GetObjectCount() const { return static_cast<int>(m_ObjectColumns.size()); }
    int GetCellCount() const { return static_cast<int>(m_CellRows.size()); }
    const std::vector<uint32_t>& GetObjectIDs() const { return m_ObjectIDs; }
    const MinMaxAABB& GetBounds() const { return m_Bounds; }
    bool GetMatrixBit(int column, int row) const;

private:
    friend class PVSDecoder;

    bool IsValidCell(int cell) const { return cell >= 0 && cell < GetCellCount(); }
    bool IsLeafVisible(const TreeNode& leaf, int cell) const;

    int m_ColumnCount = 0;              // A
    int m_RowCount = 0;                 // B
    std::vector<int32_t> m_CellRows;    // per cell its matrix row, -1 none
    std::vector<int32_t> m_ObjectColumns; // per object its matrix column, -1 none
    std::vector<uint32_t> m_ObjectIDs;
    std::vector<uint8_t> m_Matrix;      // bit c + r * A, lowest bit of each byte first
    MinMaxAABB m_Bounds;
    std::vector<TreeNode> m_CellTree;
    std::vector<TreeNode> m_ObjectTree;
    // Sized once to the object tree's node count: a node is pushed at most once.
    mutable std::vector<uint32_t> m_WalkStack;
    mutable size_t m_Steps = 0;
};

class LoadAllowance;

// The structure of the stream, or null: for data of another version
// (silently) and for damaged data (one logged error). With load, the
// matrix's bytes come from that load's allowance (LoadAllowance.h): past it
// the data is refused, the load's first refusal logged.
std::unique_ptr<PVSData> DecodePVSData(const uint8_t* bytes, size_t size, LoadAllowance* load = nullptr);
