#pragma once
// Triangle strips. A strip s0, s1, ... of n indices describes the windows
// k = 0 .. n - 3: window k is (s_k, s_k+1, s_k+2) for even k and
// (s_k+1, s_k, s_k+2) for odd k, so each triangle keeps the winding of the
// list it came from; a window with two equal indices is degenerate and
// skipped.
//
// Stripify turns a triangle list into one strip: it links the triangles
// across shared edges, grows strips from the triangles with the fewest
// neighbours first, and joins them with degenerate bridges.

#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Serialize/dynamic_array.h"

#include <cstddef>
#include <vector>

// Non-degenerate windows of a strip; 0 below 3 indices.
size_t CountTrianglesInStrip(const UInt16* strip, size_t indexCount);
size_t CountTrianglesInStrip(const UInt32* strip, size_t indexCount);

// Appends three indices per non-degenerate window, winding restored.
void Destripify(const UInt16* strip, size_t indexCount, dynamic_array<UInt32>& out);
void Destripify(const UInt32* strip, size_t indexCount, dynamic_array<UInt32>& out);

// Replaces out by one strip of the list's indexCount / 3 triangles and
// answers true; false, with out unchanged, when an edge is shared by three
// or more triangles.
bool Stripify(const UInt32* triangles, size_t indexCount, dynamic_array<UInt32>& out);

// A least-significant-byte-first radix sort that returns ranks (a
// permutation) and keeps them between calls: keys equal in this call keep
// the order the previous call left, so successive calls sort by several
// keys, the last call's being the most significant.
class StableKeySort
{
public:
    const std::vector<UInt32>& Sort(const SInt32* keys, size_t count);
    const std::vector<UInt32>& GetRanks() const { return m_Ranks; }

private:
    std::vector<UInt32> m_Ranks;
    std::vector<UInt32> m_Scratch;
};
