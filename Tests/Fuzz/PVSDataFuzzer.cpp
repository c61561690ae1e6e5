// Fuzzing of the precomputed visibility decoder and its queries. Each input
// is the bytes of a level's "m_PVSData"; when it decodes, every query runs
// over cells and probes around and across its bounds.
//
// Built two ways from this one source, as the serialized-file fuzzer is:
//  - PVSDataFuzzer (clang only): the libFuzzer program, e.g.
//      build-fuzz/Tests/Fuzz/PVSDataFuzzReplay --write-seeds pvs-corpus
//      build-fuzz/Tests/Fuzz/PVSDataFuzzer pvs-corpus -max_total_time=120
//  - PVSDataFuzzReplay (any compiler, KESTROM_FUZZ_REPLAY_MAIN): the replay
//    program of Tests/Fuzz/FuzzReplay.h; its seeded smoke run is a ctest test.

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Camera/PVSData.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

void RunQueries(const PVSData& pvs)
{
    const MinMaxAABB& bounds = pvs.GetBounds();
    AABB whole(bounds);
    std::vector<uint32_t> objectIDs;
    const float kFractions[] = {-0.25f, 0.0f, 0.3f, 0.5f, 0.9f, 1.0f, 1.5f};
    for (float fraction : kFractions)
    {
        Vector3f point = bounds.m_Min + (bounds.m_Max - bounds.m_Min) * fraction;
        int cell = pvs.CellOfPoint(point);
        pvs.VisibleObjectsFromCell(cell, objectIDs);
        pvs.IsBoxVisibleFromCell(cell, AABB(point, whole.m_Extent * 0.1f));
        pvs.IsBoxVisibleFromCell(cell, whole);
        for (int object = -1; object <= pvs.GetObjectCount() && object < 64; ++object)
            pvs.IsObjectVisible(object, cell);
    }
    for (int cell = -1; cell <= pvs.GetCellCount() && cell < 64; ++cell)
        pvs.VisibleObjectsFromCell(cell, objectIDs);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsoleMuted(true);
    std::unique_ptr<PVSData> pvs = DecodePVSData(data, size);
    if (pvs != nullptr)
        RunQueries(*pvs);
    return 0;
}

#if KESTROM_FUZZ_REPLAY_MAIN

#include "Tests/Fuzz/FuzzReplay.h"
#include "Tests/Runtime/Camera/PVSTestEncoder.h"

namespace
{

std::vector<FuzzInput> MakeSeeds()
{
    std::vector<FuzzInput> seeds;
    PVSTestSource source = TwoCellSource();
    seeds.push_back(EncodePVS(source));
    source.cellRows = {-1, 1};
    source.objectColumns = {0, -1, 2};
    seeds.push_back(EncodePVS(source));

    // A larger matrix over a deeper cell tree: 9 objects, 4 cells.
    PVSTestSource grid;
    grid.countWidth = 5;
    grid.columns = 9;
    grid.rows = 4;
    for (int object = 0; object < 9; ++object)
    {
        grid.objectColumns.push_back(object);
        grid.objectIDs.push_back(uint32_t(8 - object));
        for (int row = 0; row < 4; ++row)
        {
            if ((object + row) % 3 != 0)
                grid.visibleBits.insert({uint32_t(object), uint32_t(row)});
        }
    }
    grid.cellRows = {0, 1, 2, 3};
    grid.cellTree = {PVSTestNode::Split(0, 0.0f, 1, 2), PVSTestNode::Split(2, 0.0f, 3, 4), PVSTestNode::Split(2, 0.0f, 5, 6),
                     PVSTestNode::Leaf(0), PVSTestNode::Leaf(1), PVSTestNode::Leaf(2), PVSTestNode::Leaf(3)};
    grid.objectTree = {PVSTestNode::Split(1, 0.5f, 1, 2), PVSTestNode::Leaf(4), PVSTestNode::Leaf(7)};
    seeds.push_back(EncodePVS(grid));
    return seeds;
}

} // namespace

int main(int argc, char** argv)
{
    FuzzTarget target = {&LLVMFuzzerTestOneInput, &MakeSeeds, 3000, 20261213};
    return RunFuzzReplay(target, argc, argv);
}

#endif
