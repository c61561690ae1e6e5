/*
 * Counts, unpacks and builds triangle strips. To build one, BuildAdjacency sorts edge records so
 * that the two sides of a shared edge meet and can be linked, Stripifier grows strips along those
 * links, and JoinStrips writes them out as a single run. The links must be complete before the
 * first walk, because the walks only read them. m_Done is what the strips share: a triangle marked
 * there is not taken again, so each one lands in a single strip. StableKeySort serves both the
 * grouping of edges and the order of start triangles.
 */
#include "Runtime/Filters/Mesh/TriStripper.h"

#include <algorithm>
#include <cstring>

// ---- Strip windows ---------------------------------------------------------------------

namespace
{

template <class Index>
size_t CountStripTriangles(const Index* strip, size_t indexCount)
{
    size_t count = 0;
    // Written as k + 2 because indexCount is unsigned: indexCount - 2 would wrap around for counts
    // of 0 and 1.
    for (size_t k = 0; k + 2 < indexCount; ++k)
    {
        const Index a = strip[k], b = strip[k + 1], c = strip[k + 2];
        if (a != b && a != c && b != c)
            ++count;
    }
    return count;
}

template <class Index>
void AppendStripTriangles(const Index* strip, size_t indexCount, dynamic_array<UInt32>& out)
{
    out.reserve(out.size() + indexCount * 3);
    for (size_t k = 0; k + 2 < indexCount; ++k)
    {
        const UInt32 a = strip[k], b = strip[k + 1], c = strip[k + 2];
        if (a == b || a == c || b == c)
            continue;
        // The parity is that of k itself, so skipped windows still count. The strip 0 1 2 3 gives
        // (0, 1, 2) and then (2, 1, 3).
        if ((k & 1) == 0)
        {
            out.push_back(a);
            out.push_back(b);
        }
        else
        {
            out.push_back(b);
            out.push_back(a);
        }
        out.push_back(c);
    }
}

} // namespace

size_t CountTrianglesInStrip(const UInt16* strip, size_t indexCount) { return CountStripTriangles(strip, indexCount); }
size_t CountTrianglesInStrip(const UInt32* strip, size_t indexCount) { return CountStripTriangles(strip, indexCount); }

void Destripify(const UInt16* strip, size_t indexCount, dynamic_array<UInt32>& out)
{
    AppendStripTriangles(strip, indexCount, out);
}

void Destripify(const UInt32* strip, size_t indexCount, dynamic_array<UInt32>& out)
{
    AppendStripTriangles(strip, indexCount, out);
}

// ---- StableKeySort ----------------------------------------------------------------------

const std::vector<UInt32>& StableKeySort::Sort(const SInt32* keys, size_t count)
{
    // Only a change of count resets the ranks. A sorter reused for unrelated keys of the same
    // count therefore starts from the old order, which then decides between equal keys.
    if (m_Ranks.size() != count)
    {
        m_Ranks.resize(count);
        for (size_t i = 0; i < count; ++i)
            m_Ranks[i] = UInt32(i);
    }
    // Signed keys sort as unsigned once their sign bit is flipped.
    auto sortable = [keys](UInt32 index) { return UInt32(keys[index]) ^ 0x80000000u; };

    // Counts of 0 and 1 pass as sorted and return early, which is why m_Ranks[0] can be read
    // further down.
    bool inOrder = true;
    for (size_t i = 1; i < count && inOrder; ++i)
        inOrder = sortable(m_Ranks[i - 1]) <= sortable(m_Ranks[i]);
    if (inOrder)
        return m_Ranks;

    m_Scratch.resize(count);
    for (int shift = 0; shift < 32; shift += 8)
    {
        size_t histogram[256] = {};
        for (UInt32 index : m_Ranks)
            ++histogram[(sortable(index) >> shift) & 0xFF];
        // A byte that every key shares leaves the order as it is.
        if (histogram[(sortable(m_Ranks[0]) >> shift) & 0xFF] == count)
            continue;
        // Turns the counts into start positions: buckets holding 2, 0 and 3 ranks start at 0, 2
        // and 2.
        size_t offset = 0;
        for (size_t& bucket : histogram)
        {
            size_t size = bucket;
            bucket = offset;
            offset += size;
        }
        // Taking the ranks in their present order makes the pass stable; without that, the work
        // done on the lower bytes would be lost.
        for (UInt32 index : m_Ranks)
            m_Scratch[histogram[(sortable(index) >> shift) & 0xFF]++] = index;
        m_Ranks.swap(m_Scratch);
    }
    return m_Ranks;
}

// ---- Adjacency ----------------------------------------------------------------------------

namespace
{

// Cannot clash with a real link: an edge number is at most 2, so the top two bits of a link are
// never both set.
const UInt32 kNoNeighbour = 0xFFFFFFFFu;
const UInt32 kTriangleMask = 0x3FFFFFFFu;

// Corners A, B, C in input order; edge 0 joins A and B, edge 1 A and C, edge 2 B and C.
struct TriangleAdjacency
{
    UInt32 vertex[3];
    UInt32 link[3];  // neighbour triangle in the low 30 bits, its edge in the top 2
};

const int kEdgeCorners[3][2] = {{0, 1}, {0, 2}, {1, 2}};

// Ignores the direction of the edge and answers the first match, or -1 when the triangle has no
// such edge.
int FindEdge(const TriangleAdjacency& triangle, UInt32 a, UInt32 b)
{
    for (int edge = 0; edge < 3; ++edge)
    {
        UInt32 p = triangle.vertex[kEdgeCorners[edge][0]];
        UInt32 q = triangle.vertex[kEdgeCorners[edge][1]];
        if ((p == a && q == b) || (p == b && q == a))
            return edge;
    }
    return -1;
}

bool BuildAdjacency(const UInt32* triangles, size_t triangleCount, std::vector<TriangleAdjacency>& adjacency)
{
    adjacency.resize(triangleCount);
    const size_t edgeCount = triangleCount * 3;
    std::vector<SInt32> smaller(edgeCount), larger(edgeCount), owner(edgeCount);
    for (size_t t = 0; t < triangleCount; ++t)
    {
        TriangleAdjacency& triangle = adjacency[t];
        for (int corner = 0; corner < 3; ++corner)
        {
            triangle.vertex[corner] = triangles[t * 3 + corner];
            triangle.link[corner] = kNoNeighbour;
        }
        for (int edge = 0; edge < 3; ++edge)
        {
            UInt32 p = triangle.vertex[kEdgeCorners[edge][0]];
            UInt32 q = triangle.vertex[kEdgeCorners[edge][1]];
            // Storing the smaller vertex first gives both directions of an edge the same key: 7-4
            // and 4-7 both become (4, 7).
            smaller[t * 3 + edge] = SInt32(std::min(p, q));
            larger[t * 3 + edge] = SInt32(std::max(p, q));
            owner[t * 3 + edge] = SInt32(t);
        }
    }

    // Records of one edge end up next to each other, in ascending triangle order.
    StableKeySort sorter;
    // The owner has to be sorted first. As the last call it would be the most significant key and
    // scatter the records of an edge.
    sorter.Sort(owner.data(), edgeCount);
    sorter.Sort(smaller.data(), edgeCount);
    const std::vector<UInt32>& order = sorter.Sort(larger.data(), edgeCount);

    for (size_t run = 0; run < edgeCount;)
    {
        const UInt32 first = order[run];
        size_t end = run + 1;
        while (end < edgeCount && smaller[order[end]] == smaller[first] && larger[order[end]] == larger[first])
            ++end;
        const size_t runLength = end - run;
        // A link has room for one neighbour, so an edge with three records cannot be represented.
        if (runLength > 2)
            return false;
        if (runLength == 2)
        {
            const UInt32 second = order[run + 1];
            const UInt32 a = UInt32(smaller[first]), b = UInt32(larger[first]);
            const UInt32 t0 = UInt32(owner[first]), t1 = UInt32(owner[second]);
            const int edge0 = FindEdge(adjacency[t0], a, b);
            const int edge1 = FindEdge(adjacency[t1], a, b);
            if (edge0 < 0 || edge1 < 0)
                return false;
            // Each side stores the other triangle and the edge by which it is entered: neighbour 9
            // through its edge 2 is stored as 0x80000009.
            adjacency[t0].link[edge0] = (t1 & kTriangleMask) | (UInt32(edge1) << 30);
            adjacency[t1].link[edge1] = (t0 & kTriangleMask) | (UInt32(edge0) << 30);
        }
        run = end;
    }
    return true;
}

// ---- Stripifier ---------------------------------------------------------------------------

class Stripifier
{
public:
    explicit Stripifier(std::vector<TriangleAdjacency>& adjacency)
        : m_Adjacency(adjacency), m_Done(adjacency.size(), 0)
    {
    }

    void BuildStrips(dynamic_array<UInt32>& out);

private:
    // One trial strip. It works on its own copy of the done marks, so the three trials from one
    // triangle do not disturb each other; only the chosen one is written back to m_Done.
    struct Try
    {
        std::vector<UInt8> done;
        std::vector<UInt32> indices;
        std::vector<UInt32> triangles;
        size_t length = 0;
        // Indices written by the first walk, those of the start triangle included. Its parity
        // tells whether the winding needs turning over.
        size_t forwardCount = 0;
    };

    size_t WalkStrip(UInt32 triangle, UInt32 oldest, UInt32 middle, UInt32* indices, UInt32* triangles,
                     std::vector<UInt8>& done) const;
    void RunTry(UInt32 triangle, UInt32 oldest, UInt32 middle, Try& attempt) const;
    size_t BestStripFrom(UInt32 triangle);
    void JoinStrips(dynamic_array<UInt32>& out) const;

    std::vector<TriangleAdjacency>& m_Adjacency;
    std::vector<UInt8> m_Done;
    std::vector<std::vector<UInt32>> m_Strips;
};

// Adds one triangle after another, leaving each through the edge between the last two indices,
// until that edge has no neighbour or the neighbour is done. Returns the number of indices, two
// more than the triangles walked. The start triangle is taken even if it is already marked, which
// the second walk of RunTry depends on.
size_t Stripifier::WalkStrip(UInt32 triangle, UInt32 oldest, UInt32 middle, UInt32* indices, UInt32* triangles,
                             std::vector<UInt8>& done) const
{
    size_t count = 0;
    indices[count++] = oldest;
    indices[count++] = middle;
    size_t walked = 0;
    for (;;)
    {
        const TriangleAdjacency& current = m_Adjacency[triangle];
        // Vertex 0 stays the answer when no corner differs from both others, which can happen in a
        // triangle with a repeated vertex.
        UInt32 newest = current.vertex[0];
        for (UInt32 corner : current.vertex)
        {
            if (corner != oldest && corner != middle)
                newest = corner;
        }
        indices[count++] = newest;
        triangles[walked++] = triangle;
        done[triangle] = 1;
        const int edge = FindEdge(current, middle, newest);
        if (edge < 0 || current.link[edge] == kNoNeighbour)
            break;
        const UInt32 neighbour = current.link[edge] & kTriangleMask;
        if (done[neighbour])
            break;
        triangle = neighbour;
        oldest = middle;
        middle = newest;
    }
    return count;
}

void Stripifier::RunTry(UInt32 triangle, UInt32 oldest, UInt32 middle, Try& attempt) const
{
    const size_t triangleCount = m_Adjacency.size();
    attempt.done = m_Done;
    attempt.indices.assign(triangleCount + 5, 0);
    attempt.triangles.assign(triangleCount + 2, 0);
    UInt32* indices = attempt.indices.data();
    UInt32* triangles = attempt.triangles.data();

    const size_t forward = WalkStrip(triangle, oldest, middle, indices, triangles, attempt.done);
    // Puts the start triangle last, so 0 1 2 3 becomes 3 2 1 0. The second walk then rewrites its
    // indices 2 1 0 and goes on across the edge 1-0.
    std::reverse(indices, indices + forward);
    std::reverse(triangles, triangles + (forward - 2));
    // Extends the strip on the other side of the start triangle.
    const size_t backward = WalkStrip(triangle, indices[forward - 3], indices[forward - 2], indices + forward - 3,
                                      triangles + forward - 3, attempt.done);
    // Both walks count the three indices of the start triangle: 4 forward and 5 backward make a
    // strip of 6.
    attempt.length = forward + backward - 3;
    attempt.forwardCount = forward;
}

size_t Stripifier::BestStripFrom(UInt32 triangle)
{
    const UInt32* corner = m_Adjacency[triangle].vertex;
    // The start edges follow the triangle's own winding: corners 0 1 2 begin as (0, 1, 2), (2, 0,
    // 1) or (1, 2, 0).
    const UInt32 startEdges[3][2] = {{corner[0], corner[1]}, {corner[2], corner[0]}, {corner[1], corner[2]}};
    Try tries[3];
    int best = 0;
    for (int i = 0; i < 3; ++i)
    {
        RunTry(triangle, startEdges[i][0], startEdges[i][1], tries[i]);
        if (tries[i].length > tries[best].length)
            best = i;
    }
    Try& chosen = tries[best];
    const size_t triangleCount = chosen.length - 2;
    for (size_t i = 0; i < triangleCount; ++i)
        m_Done[chosen.triangles[i]] = 1;

    std::vector<UInt32> strip(chosen.indices.begin(), chosen.indices.begin() + chosen.length);
    // An odd forward walk would wind the first triangle backwards.
    if ((chosen.forwardCount & 1) != 0)
    {
        // With one or two triangles, swapping the middle indices turns them over at no extra cost:
        // 0 1 2 3 holds (0, 1, 2) and (2, 1, 3), while 0 2 1 3 holds (0, 2, 1) and (1, 2, 3).
        if (strip.size() <= 4)
        {
            std::swap(strip[1], strip[2]);
        }
        else
        {
            // Reversing alone turns over a strip of odd length, such as 5. With an even length,
            // such as 6, the winding comes out unchanged, and doubling the first index moves each
            // window by one place to turn it.
            std::reverse(strip.begin(), strip.end());
            if (((strip.size() - chosen.forwardCount) & 1) != 0)
                strip.insert(strip.begin(), strip.front());
        }
    }
    m_Strips.push_back(std::move(strip));
    return triangleCount;
}

void Stripifier::JoinStrips(dynamic_array<UInt32>& out) const
{
    dynamic_array<UInt32> joined;
    for (size_t s = 0; s < m_Strips.size(); ++s)
    {
        const std::vector<UInt32>& strip = m_Strips[s];
        size_t first = 0;
        if (s > 0)
        {
            // The repeated indices make the windows across the gap degenerate. Joining 1 2 3 and 7
            // 8 9 gives 1 2 3 3 7 7 7 8 9, where the extra 7 from the parity step puts (7, 8, 9)
            // at window 6.
            joined.push_back(joined.back());
            joined.push_back(strip[0]);
        }
        // Each strip starts on an even window to keep its winding.
        if ((joined.size() & 1) != 0)
        {
            // A strip that already begins with a doubled index can drop one copy instead of
            // gaining another; either way the parity is right.
            if (strip.size() > 1 && strip[1] == strip[0])
                first = 1;
            else
                joined.push_back(strip[0]);
        }
        for (size_t i = first; i < strip.size(); ++i)
            joined.push_back(strip[i]);
    }
    out.swap(joined);
}

void Stripifier::BuildStrips(dynamic_array<UInt32>& out)
{
    const size_t triangleCount = m_Adjacency.size();
    std::vector<SInt32> neighbourCounts(triangleCount);
    for (size_t t = 0; t < triangleCount; ++t)
    {
        SInt32 neighbours = 0;
        for (UInt32 link : m_Adjacency[t].link)
            neighbours += link != kNoNeighbour ? 1 : 0;
        neighbourCounts[t] = neighbours;
    }
    StableKeySort sorter;
    const std::vector<UInt32> order = sorter.Sort(neighbourCounts.data(), triangleCount);
    for (UInt32 triangle : order)
    {
        // The triangle may already be part of an earlier strip. Each call marks at least its start
        // triangle, so none is left over after the loop.
        if (!m_Done[triangle])
            BestStripFrom(triangle);
    }
    JoinStrips(out);
}

} // namespace

bool Stripify(const UInt32* triangles, size_t indexCount, dynamic_array<UInt32>& out)
{
    const size_t triangleCount = indexCount / 3;
    // One or two leftover indices are ignored, so 8 indices count as 2 triangles. An empty list,
    // or more triangles than 30 bits can number, fails with out untouched.
    if (triangleCount == 0 || triangleCount > kTriangleMask)
        return false;
    std::vector<TriangleAdjacency> adjacency;
    if (!BuildAdjacency(triangles, triangleCount, adjacency))
        return false;
    Stripifier stripifier(adjacency);
    stripifier.BuildStrips(out);
    return true;
}
