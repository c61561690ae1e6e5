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
// Kit-private (the kit's narrowphase and its tests); Bullet types only.

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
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

} // namespace physkit
