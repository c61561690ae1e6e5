#pragma once
// Shapes the mesh build form generates ("shape" in a mesh's "build"):
//
//   "shape": { "kind": "sphere" | "capsule" | "cylinder" | "cube" | "grid",
//              "segments": 24, "rings": 16,            (round shapes)
//              "cells": 10, "size": 10, "heights": [] } (grids)
//
// A grid is cells x cells squares over size x size in the XZ plane, centred
// on the origin; heights, when given, are (cells + 1)^2 values, row by row
// along X from -Z to +Z, and the normals are then computed from the faces.

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <string>
#include <vector>

struct MeshShapeSource
{
    DECLARE_SERIALIZE(MeshShapeSource)
    std::string kind;
    int segments = 24;
    int rings = 16;
    int cells = 10;
    float size = 10.0f;
    std::vector<float> heights;
};

template <class TransferFunction>
void MeshShapeSource::Transfer(TransferFunction& transfer)
{
    TRANSFER(kind);
    TRANSFER(segments);
    TRANSFER(rings);
    TRANSFER(cells);
    TRANSFER(size);
    TRANSFER(heights);
}

struct MeshShape
{
    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uv;
    std::vector<UInt32> triangles;
    // The given normals are placeholders: compute them from the faces.
    bool needsNormals = false;
};

// False, with the problem, for an unknown kind or settings out of range.
bool MakeMeshShape(const MeshShapeSource& source, MeshShape& shape, std::string& problem);
