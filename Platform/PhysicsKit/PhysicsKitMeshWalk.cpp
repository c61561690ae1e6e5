// The kit's stoppable walks of a mesh's quantized tree (see the header).

#include "Platform/PhysicsKit/PhysicsKitMeshWalk.h"

#include <BulletCollision/BroadphaseCollision/btQuantizedBvh.h>
#include <BulletCollision/CollisionShapes/btOptimizedBvh.h>
#include <BulletCollision/CollisionShapes/btStridingMeshInterface.h>
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <cmath>

namespace physkit
{

namespace
{

// Reads a leaf's triangle as Bullet's mesh shape reads it (the mesh's own
// scaling applied) and hands it on, unless the receiver has stopped.
class LeafReader
{
public:
    LeafReader(const btStridingMeshInterface& mesh, StoppableTriangles& triangles)
        : m_Mesh(const_cast<btStridingMeshInterface&>(mesh)), m_Triangles(triangles)
    {
    }

    // False once the receiver wants no more: the walk ends there.
    bool Hand(const btQuantizedBvhNode& leaf)
    {
        if (m_Triangles.Stopped())
            return false;
        const int part = leaf.getPartId(), index = leaf.getTriangleIndex();
        const unsigned char* vertices = nullptr;
        const unsigned char* indices = nullptr;
        int vertexCount = 0, vertexStride = 0, indexStride = 0, faceCount = 0;
        PHY_ScalarType vertexType, indexType;
        m_Mesh.getLockedReadOnlyVertexIndexBase(&vertices, vertexCount, vertexType, vertexStride, &indices,
                                                indexStride, faceCount, indexType, part);
        const unsigned char* face = indices + index * indexStride;
        const btVector3& scaling = m_Mesh.getScaling();
        btVector3 triangle[3];
        for (int corner = 2; corner >= 0; --corner)
        {
            const int vertex = VertexOf(face, indexType, corner);
            const unsigned char* point = vertices + vertex * vertexStride;
            if (vertexType == PHY_FLOAT)
            {
                const float* p = reinterpret_cast<const float*>(point);
                triangle[corner] = btVector3(p[0] * scaling.getX(), p[1] * scaling.getY(), p[2] * scaling.getZ());
            }
            else
            {
                const double* p = reinterpret_cast<const double*>(point);
                triangle[corner] = btVector3(btScalar(p[0]) * scaling.getX(), btScalar(p[1]) * scaling.getY(),
                                             btScalar(p[2]) * scaling.getZ());
            }
        }
        m_Triangles.processTriangle(triangle, part, index);
        m_Mesh.unLockReadOnlyVertexBase(part);
        return true;
    }

private:
    static int VertexOf(const unsigned char* face, PHY_ScalarType indexType, int corner)
    {
        if (indexType == PHY_SHORT)
            return reinterpret_cast<const unsigned short*>(face)[corner];
        if (indexType == PHY_INTEGER)
            return int(reinterpret_cast<const unsigned int*>(face)[corner]);
        return face[corner];
    }

    btStridingMeshInterface& m_Mesh;
    StoppableTriangles& m_Triangles;
};

// Tells the receiver of the nodes walked, a batch at a time.
class NodeTally
{
public:
    explicit NodeTally(StoppableTriangles& triangles) : m_Triangles(triangles) {}
    ~NodeTally() { m_Triangles.Walked(m_Unreported); }
    NodeTally(const NodeTally&) = delete;
    NodeTally& operator=(const NodeTally&) = delete;

    // False once the receiver wants no more nodes walked.
    bool Count()
    {
        if (++m_Unreported < StoppableTriangles::kNodesPerReport)
            return true;
        const int nodes = m_Unreported;
        m_Unreported = 0;
        return m_Triangles.Walked(nodes);
    }

private:
    StoppableTriangles& m_Triangles;
    int m_Unreported = 0;
};

// A tree Bullet built unquantized has no nodes the kit can read: Bullet's
// own walk, the receiver's stop only filtering.
struct Filtered final : btTriangleCallback
{
    explicit Filtered(StoppableTriangles& triangles) : m_Triangles(triangles) {}
    void processTriangle(btVector3* triangle, int part, int index) override
    {
        if (!m_Triangles.Stopped())
            m_Triangles.processTriangle(triangle, part, index);
    }
    StoppableTriangles& m_Triangles;
};

// The quantized tree of the mesh, or null. Its nodes lie depth first, each
// inner node followed by its subtree, whose size is its escape index: the
// root's is the number of nodes.
const btOptimizedBvh* QuantizedTree(const btBvhTriangleMeshShape& mesh, int& outNodes)
{
    btOptimizedBvh* tree = const_cast<btBvhTriangleMeshShape&>(mesh).getOptimizedBvh();
    if (tree == nullptr || !tree->isQuantized() || tree->getQuantizedNodeArray().size() == 0)
        return nullptr;
    const btQuantizedBvhNode& root = tree->getQuantizedNodeArray()[0];
    outNodes = root.isLeafNode() ? 1 : btMin(root.getEscapeIndex(), tree->getQuantizedNodeArray().size());
    return tree;
}

// The tree's nodes in order, as Bullet's stackless walk goes: a node the
// query meets is entered (a leaf's triangles handed on), one it misses is
// skipped with its subtree. Ends when the receiver refuses a triangle or
// the node tally is spent.
template <typename MeetsNode>
void WalkTree(const btOptimizedBvh& tree, int nodeCount, const btStridingMeshInterface& mesh,
              StoppableTriangles& triangles, MeetsNode meets)
{
    LeafReader reader(mesh, triangles);
    NodeTally tally(triangles);
    const btQuantizedBvhNode* node = &const_cast<btOptimizedBvh&>(tree).getQuantizedNodeArray()[0];
    for (int at = 0; at < nodeCount && tally.Count();)
    {
        const bool met = meets(*node);
        const bool leaf = node->isLeafNode();
        if (leaf && met && !reader.Hand(*node))
            return;
        const int step = met || leaf ? 1 : node->getEscapeIndex();
        node += step;
        at += step;
    }
}

} // namespace

void WalkMeshInBox(const btBvhTriangleMeshShape& mesh, const btVector3& low, const btVector3& high,
                   StoppableTriangles& triangles)
{
    int nodeCount = 0;
    const btOptimizedBvh* tree = QuantizedTree(mesh, nodeCount);
    if (tree == nullptr)
    {
        Filtered filtered(triangles);
        mesh.processAllTriangles(&filtered, low, high);
        return;
    }
    unsigned short boxLow[3], boxHigh[3];
    tree->quantizeWithClamp(boxLow, low, 0);
    tree->quantizeWithClamp(boxHigh, high, 1);
    WalkTree(*tree, nodeCount, *mesh.getMeshInterface(), triangles, [&](const btQuantizedBvhNode& node) {
        return testQuantizedAabbAgainstQuantizedAabb(boxLow, boxHigh, node.m_quantizedAabbMin, node.m_quantizedAabbMax);
    });
}

void WalkMeshAlongRay(const btBvhTriangleMeshShape& mesh, const btVector3& from, const btVector3& to,
                      StoppableTriangles& triangles)
{
    int nodeCount = 0;
    const btOptimizedBvh* tree = QuantizedTree(mesh, nodeCount);
    if (tree == nullptr)
    {
        Filtered filtered(triangles);
        const_cast<btBvhTriangleMeshShape&>(mesh).performRaycast(&filtered, from, to);
        return;
    }
    // The ray's slab test needs its inverse direction; an axis it runs
    // across gets a large inverse in place of a division by zero.
    btVector3 inverse = to - from;
    inverse.safeNormalize();
    const btScalar lambdaMax = inverse.dot(to - from);
    for (int axis = 0; axis < 3; ++axis)
        inverse[axis] = inverse[axis] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / inverse[axis];
    const unsigned int signs[3] = {inverse[0] < 0.0, inverse[1] < 0.0, inverse[2] < 0.0};
    btVector3 rayLow = from, rayHigh = from;
    rayLow.setMin(to);
    rayHigh.setMax(to);
    unsigned short boxLow[3], boxHigh[3];
    tree->quantizeWithClamp(boxLow, rayLow, 0);
    tree->quantizeWithClamp(boxHigh, rayHigh, 1);
    WalkTree(*tree, nodeCount, *mesh.getMeshInterface(), triangles, [&](const btQuantizedBvhNode& node) {
        if (!testQuantizedAabbAgainstQuantizedAabb(boxLow, boxHigh, node.m_quantizedAabbMin, node.m_quantizedAabbMax))
            return false;
        const btVector3 bounds[2] = {tree->unQuantize(node.m_quantizedAabbMin), tree->unQuantize(node.m_quantizedAabbMax)};
        btScalar entry = 1.0f;
        return btRayAabb2(from, inverse, signs, bounds, entry, 0.0f, lambdaMax);
    });
}

namespace
{

// How far past its edges a ray's cell is taken to reach, in cells: a ray
// along a line of the grid, or through a corner, meets the cells either
// side, whose triangles share the edge it runs on.
constexpr btScalar kCellSlack = btScalar(1.0 / 64.0);

// Narrows [enter, exit], fractions of the segment start + t delta along one
// axis, to those inside [low, high]; false when none are.
bool ClipAxis(btScalar start, btScalar delta, btScalar low, btScalar high, btScalar& enter, btScalar& exit)
{
    if (delta == btScalar(0.0))
        return start >= low && start <= high && enter <= exit;
    btScalar near = (low - start) / delta, far = (high - start) / delta;
    if (near > far)
        std::swap(near, far);
    enter = btMax(enter, near);
    exit = btMin(exit, far);
    return enter <= exit;
}

// The cells, first to last in the segment's direction, that the part of the
// segment between the two points along one axis reaches (of `cells`).
struct CellRun
{
    CellRun(btScalar enterAt, btScalar exitAt, int cells)
    {
        const btScalar low = btMin(enterAt, exitAt) - kCellSlack, high = btMax(enterAt, exitAt) + kCellSlack;
        const int lowCell = CellOf(low, cells), highCell = CellOf(high, cells);
        step = exitAt < enterAt ? -1 : 1;
        first = step > 0 ? lowCell : highCell;
        end = (step > 0 ? highCell : lowCell) + step;
    }
    static int CellOf(btScalar at, int cells)
    {
        return int(std::floor(btMax(btScalar(0.0), btMin(at, btScalar(cells - 1)))));
    }
    int first, end, step;
};

bool IsFinite(const btVector3& point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y()) && std::isfinite(point.z());
}

} // namespace

// As Bullet's walk under a box, a triangle is not handed when its cell's
// corners so far (the first triangle's, then the whole cell's) lie wholly
// above or below the heights asked for.
bool WalkableHeightField::HandCell(int row, int column, const Range& heights, StoppableTriangles& triangles) const
{
    int corner[3] = {0, 1, 2};
    if (m_flipTriangleWinding)
        std::swap(corner[0], corner[2]);
    const bool flipped = m_flipQuadEdges || (m_useDiamondSubdivision && ((row + column) & 1) == 0) ||
                         (m_useZigzagSubdivision && (column & 1) == 0);
    btVector3 triangle[3];
    Range reached(BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
    auto reach = [&reached](const btVector3& point) {
        reached.min = btMin(reached.min, point.y());
        reached.max = btMax(reached.max, point.y());
    };
    auto hand = [&](int part) {
        if (!reached.overlaps(heights))
            return true;
        if (triangles.Stopped())
            return false;
        triangles.processTriangle(triangle, part, column);
        return true;
    };
    getVertex(row, column, triangle[corner[0]]);
    getVertex(row, column + 1, triangle[corner[1]]);
    getVertex(row + 1, flipped ? column + 1 : column, triangle[corner[2]]);
    for (const btVector3& point : triangle)
        reach(point);
    if (!hand(2 * row))
        return false;
    if (flipped)
    {
        getVertex(row + 1, column + 1, triangle[corner[1]]);
        getVertex(row + 1, column, triangle[corner[2]]);
    }
    else
    {
        getVertex(row + 1, column, triangle[corner[0]]);
        getVertex(row + 1, column + 1, triangle[corner[2]]);
    }
    reach(triangle[corner[2]]);
    return hand(2 * row + 1);
}

bool WalkableHeightField::CellMeetsHeights(int row, int column, btScalar lowY, btScalar highY) const
{
    const btScalar corners[4] = {getRawHeightFieldValue(row, column), getRawHeightFieldValue(row, column + 1),
                                 getRawHeightFieldValue(row + 1, column), getRawHeightFieldValue(row + 1, column + 1)};
    const btScalar lowest = *std::min_element(corners, corners + 4), highest = *std::max_element(corners, corners + 4);
    // Rounding of the hit's test, in proportion to the heights.
    const btScalar slack = btScalar(1e-3) * (btScalar(1.0) + btMax(btFabs(lowest), btFabs(highest)));
    return highY >= lowest - slack && lowY <= highest + slack;
}

void WalkableHeightField::WalkInBox(const btVector3& low, const btVector3& high, StoppableTriangles& triangles) const
{
    const btVector3 inverse(btScalar(1.0) / m_localScaling.x(), btScalar(1.0) / m_localScaling.y(),
                            btScalar(1.0) / m_localScaling.z());
    const btVector3 gridLow = low * inverse + m_localOrigin, gridHigh = high * inverse + m_localOrigin;
    int lowCell[3], highCell[3];
    quantizeWithClamp(lowCell, gridLow, 0);
    quantizeWithClamp(highCell, gridHigh, 1);
    // As Bullet's walk: a cell more each side, for a box between samples.
    const int firstRow = btMax(0, lowCell[0] - 1), endRow = btMin(Rows() - 1, highCell[0] + 1);
    const int firstColumn = btMax(0, lowCell[2] - 1), endColumn = btMin(Columns() - 1, highCell[2] + 1);
    const Range heights(low.y(), high.y());
    NodeTally tally(triangles);
    for (int column = firstColumn; column < endColumn; ++column)
        for (int row = firstRow; row < endRow; ++row)
            if (!tally.Count() || !HandCell(row, column, heights, triangles))
                return;
}

void WalkableHeightField::WalkAlongRay(const btVector3& from, const btVector3& to, StoppableTriangles& triangles,
                                       const btScalar& reach) const
{
    // The grid's frame: a unit a cell, sample (0, 0) at the origin.
    const btVector3 start = from / m_localScaling + m_localOrigin, end = to / m_localScaling + m_localOrigin;
    if (!IsFinite(start) || !IsFinite(end))
        return;
    const btVector3 delta = end - start;
    btScalar enter = 0.0f, exit = 1.0f;
    if (!ClipAxis(start.x(), delta.x(), -kCellSlack, btScalar(Rows() - 1) + kCellSlack, enter, exit) ||
        !ClipAxis(start.z(), delta.z(), -kCellSlack, btScalar(Columns() - 1) + kCellSlack, enter, exit))
        return;
    NodeTally tally(triangles);
    const CellRun rows(start.x() + enter * delta.x(), start.x() + exit * delta.x(), Rows() - 1);
    for (int row = rows.first; row != rows.end; row += rows.step)
    {
        btScalar rowEnter = enter, rowExit = exit;
        if (!ClipAxis(start.x(), delta.x(), row - kCellSlack, row + 1 + kCellSlack, rowEnter, rowExit))
            continue;
        if (rowEnter > reach)
            return;
        const CellRun columns(start.z() + rowEnter * delta.z(), start.z() + rowExit * delta.z(), Columns() - 1);
        for (int column = columns.first; column != columns.end; column += columns.step)
        {
            if (!tally.Count())
                return;
            btScalar cellEnter = rowEnter, cellExit = rowExit;
            if (!ClipAxis(start.z(), delta.z(), column - kCellSlack, column + 1 + kCellSlack, cellEnter, cellExit))
                continue;
            if (cellEnter > reach)
                break;
            const btScalar enterY = start.y() + cellEnter * delta.y(), exitY = start.y() + cellExit * delta.y();
            if (CellMeetsHeights(row, column, btMin(enterY, exitY), btMax(enterY, exitY)) &&
                !HandCell(row, column, Range(-BT_LARGE_FLOAT, BT_LARGE_FLOAT), triangles))
                return;
        }
    }
}

} // namespace physkit
