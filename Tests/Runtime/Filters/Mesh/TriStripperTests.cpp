// Triangle strips: counting, destripifying and the stripifier's goldens, and
// over random grid meshes, that a stripified list keeps its triangles and
// their winding.

#include "Runtime/Filters/Mesh/TriStripper.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace
{

// Checks strip conversion both ways, with fixed cases and with random grids sent from a triangle
// list through Stripify and back through Destripify. Exact strips are compared where the output is
// pinned, and canonical triangles where order may change. This helper copies a dynamic_array into
// a std::vector so that it can be compared with the expected lists.
std::vector<UInt32> ToVector(const dynamic_array<UInt32>& array)
{
    return std::vector<UInt32>(array.begin(), array.end());
}

struct StripifyGolden
{
    std::vector<UInt32> list;
    std::vector<UInt32> strip;
};

} // namespace

TEST(TriStripperTest, StripWindowsKeepWindingAndSkipDegenerates)
{
    // The second window (1, 2, 3) has the opposite winding, so its first two indices are swapped
    // to give (2, 1, 3).
    const UInt16 strip[4] = {0, 1, 2, 3};
    dynamic_array<UInt32> list;
    Destripify(strip, 4, list);
    EXPECT_EQ(ToVector(list), (std::vector<UInt32>{0, 1, 2, 2, 1, 3}));

    // Both windows, (0, 1, 1) and (1, 1, 2), repeat an index and count as no triangle.
    const UInt32 degenerate[4] = {0, 1, 1, 2};
    EXPECT_EQ(CountTrianglesInStrip(degenerate, 4), 0u);
    // The count is unsigned, so computing count - 2 for 0 or 1 would wrap to a huge number of
    // windows.
    for (size_t count : {0, 1, 2})
        EXPECT_EQ(CountTrianglesInStrip(strip, count), 0u) << count;
}

TEST(TriStripperTest, StripifyGoldens)
{
    // In the last case two separate triangles are joined by repeated indices. The windows between
    // (2, 0, 1) and (5, 3, 4) are degenerate, and the second triangle starts at position 6, an
    // even one, which keeps its winding.
    const StripifyGolden goldens[] = {
        {{0, 1, 2}, {2, 0, 1}},
        {{0, 1, 2, 2, 1, 3}, {3, 2, 1, 0}},
        {{0, 1, 2, 3, 4, 5}, {2, 0, 1, 1, 5, 5, 5, 3, 4}},
    };
    for (const StripifyGolden& golden : goldens)
    {
        dynamic_array<UInt32> strip;
        ASSERT_TRUE(Stripify(golden.list.data(), golden.list.size(), strip));
        EXPECT_EQ(ToVector(strip), golden.strip);
    }
}

TEST(TriStripperTest, AnEdgeOfThreeTrianglesFailsAndLeavesTheOutputAlone)
{
    // All three triangles contain the edge between 0 and 1.
    const UInt32 list[9] = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    dynamic_array<UInt32> strip;
    strip.push_back(42);
    EXPECT_FALSE(Stripify(list, 9, strip));
    EXPECT_EQ(ToVector(strip), std::vector<UInt32>{42});
}

TEST(TriStripperTest, StableKeySortRefinesByEarlierKeys)
{
    const SInt32 minor[5] = {3, 1, 2, 1, 0};
    const SInt32 major[5] = {0, 1, 0, 1, -5};
    StableKeySort sorter;
    // The first sort gives 4, 1, 3, 2, 0. The second moves 4 to the front for its key -5 and keeps
    // the earlier order among equal keys, so 2 stays before 0 and 1 before 3.
    sorter.Sort(minor, 5);
    EXPECT_EQ(sorter.Sort(major, 5), (std::vector<UInt32>{4, 2, 0, 1, 3}));
}

// Random subsets of a consistently wound grid: each becomes one strip that
// destripifies to the same triangles in the same winding.
TEST(TriStripperTest, RandomGridsSurviveStripifyingAndDestripifying)
{
    std::mt19937 random(1234);
    for (int round = 0; round < 50; ++round)
    {
        const UInt32 width = 2 + random() % 8, height = 2 + random() % 8;
        std::vector<UInt32> list;
        for (UInt32 y = 0; y + 1 < height; ++y)
        {
            for (UInt32 x = 0; x + 1 < width; ++x)
            {
                // The two triangles of a cell run along their shared edge in opposite directions,
                // b to c and then c to b, which makes their winding agree.
                const UInt32 a = y * width + x, b = a + 1, c = a + width, d = c + 1;
                // Dropping about a quarter of the triangles leaves holes and separate pieces, so
                // strips need joining.
                if (random() % 4 != 0)
                    list.insert(list.end(), {a, b, c});
                if (random() % 4 != 0)
                    list.insert(list.end(), {c, b, d});
            }
        }
        // A grid of one cell can lose both triangles.
        if (list.empty())
            continue;
        dynamic_array<UInt32> strip, unrolled;
        ASSERT_TRUE(Stripify(list.data(), list.size(), strip));
        Destripify(strip.data(), strip.size(), unrolled);
        EXPECT_EQ(CanonicalTriangles(unrolled.data(), unrolled.size()), CanonicalTriangles(list.data(), list.size()))
            << "round " << round;
        // Equality also shows that the joins add no triangle of their own.
        EXPECT_EQ(CountTrianglesInStrip(strip.data(), strip.size()), list.size() / 3);
    }
}
