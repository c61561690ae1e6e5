#pragma once
// The kit's walks of a mesh's bounding-volume tree: the triangles under a
// box, and the triangles along a ray. Bullet's own walks visit the whole
// tree under the box or ray whatever their callback does with each
// triangle, so once a query's or a step's allowance was spent a mesh of
// 400,000 triangles stacked under it still cost the reading of every one
// (some 70 ms). These walk the same quantized tree node for node, in
// Bullet's order, read each triangle as Bullet does and hand it on the
// same, but stop at the first leaf their receiver no longer wants: a walk
// costs what its receiver accepts, not what the mesh holds.
//
// A height field's grid is walked the same way: Bullet's walks of it (the
// cells under a box, the cells along a ray) go to their end whatever their
// callback does, so a ray along a large field, or a sweep across one, cost
// every cell of it unmetered.
//
// Kit-private (the kit's narrowphase and its tests); Bullet types only.

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>

namespace physkit
{

// A walk's receiver of triangles. Asked before each triangle it would be
// handed: once Stopped() answers true the walk leaves the rest of the tree.
// Told of the nodes walked, a batch at a time and at the walk's end: a tree
// can hold the box or ray in most of its nodes and in none of its leaves
// (pairs of triangles either side of a ray's line), so nodes are work of
// their own; Walked() answering false leaves the rest of the tree too.
struct StoppableTriangles : btTriangleCallback
{
    static constexpr int kNodesPerReport = 256;

    virtual bool Stopped() = 0;
    virtual bool Walked(int /*nodes*/) { return true; }
};

// The mesh's triangles whose leaf bounds overlap the box (mesh frame).
void WalkMeshInBox(const btBvhTriangleMeshShape& mesh, const btVector3& low, const btVector3& high,
                   StoppableTriangles& triangles);

// The mesh's triangles whose leaf bounds the segment from `from` to `to`
// (mesh frame) crosses.
void WalkMeshAlongRay(const btBvhTriangleMeshShape& mesh, const btVector3& from, const btVector3& to,
                      StoppableTriangles& triangles);

// A height field the kit walks itself. Each cell walked counts as a node
// and hands its two triangles as Bullet's walks hand them (the same
// corners, names and order), so a walk's receiver sees what Bullet's would
// have shown it, up to where it stops; but that a ray's triangles are
// named as the box's are (Bullet's ray walk names both of a cell's by its
// row), which is how the field's materials are read.
class WalkableHeightField : public btHeightfieldTerrainShape
{
public:
    // The kit's fields: stored heights, y up.
    WalkableHeightField(int rows, int columns, const short* heights, btScalar heightScale, btScalar lowest,
                        btScalar highest, bool flipQuadEdges)
        : btHeightfieldTerrainShape(rows, columns, heights, heightScale, lowest, highest, 1, flipQuadEdges)
    {
    }

    // The cells under the box (shape frame), row by row as Bullet's own
    // walk goes.
    void WalkInBox(const btVector3& low, const btVector3& high, StoppableTriangles& triangles) const;

    // The cells the segment from `from` to `to` (shape frame) crosses, in
    // its order, less those whose heights lie wholly above or below it.
    // Ends at the first cell the segment enters past `reach`, the fraction
    // of it beyond which no hit is wanted (a closest hit found so far).
    void WalkAlongRay(const btVector3& from, const btVector3& to, StoppableTriangles& triangles,
                      const btScalar& reach) const;

private:
    int Rows() const { return m_heightStickWidth; }
    int Columns() const { return m_heightStickLength; }
    // Hands the cell's triangles that reach the heights (shape frame);
    // false once the receiver has stopped: the walk ends there.
    bool HandCell(int row, int column, const Range& heights, StoppableTriangles& triangles) const;
    // Whether the cell's samples span a height the ray has while over it
    // (grid frame: one unit a cell, heights as stored).
    bool CellMeetsHeights(int row, int column, btScalar lowY, btScalar highY) const;
};

} // namespace physkit
