// The kit's stoppable walks of a mesh's quantized tree (see the header).

#include "Platform/PhysicsKit/PhysicsKitMeshWalk.h"

#include <BulletCollision/BroadphaseCollision/btQuantizedBvh.h>
#include <BulletCollision/CollisionShapes/btOptimizedBvh.h>
#include <BulletCollision/CollisionShapes/btStridingMeshInterface.h>
#include <LinearMath/btAabbUtil2.h>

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

} // namespace physkit
