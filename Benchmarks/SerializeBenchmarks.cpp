// Reading serialized objects from memory through the cached reader, against
// a plain copy of the same bytes (the ceiling for any reader).
//   SerializeBenchmarks --benchmark_filter=SmallObjects

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/SerializeUtility.h"

namespace
{
const int kObjectCount = 100000;

// A small object as scenes are full of: a name, a pose, a few numbers and
// flags, two references.
struct SmallObject
{
    DECLARE_SERIALIZE(SmallObject)
    std::string m_Name;
    Vector3f m_Position{0, 0, 0};
    Quaternionf m_Rotation{0, 0, 0, 1};
    SInt32 m_Layer = 0;
    float m_Weight = 0;
    bool m_Enabled = false;
    bool m_Static = false;
    PPtr<Object> m_Parent;
    PPtr<Object> m_Material;
};
template<class TransferFunction>
void SmallObject::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Name);
    TRANSFER(m_Position);
    TRANSFER(m_Rotation);
    TRANSFER(m_Layer);
    TRANSFER(m_Weight);
    TRANSFER(m_Enabled);
    TRANSFER(m_Static);
    transfer.Align();
    TRANSFER(m_Parent);
    TRANSFER(m_Material);
}

// All objects written back to back, with where each one starts, as a
// serialized file's object table has them.
struct SerializedObjects
{
    std::vector<UInt8> bytes;
    std::vector<UInt32> offsets;
    std::vector<UInt8*> blocks;

    SerializedObjects()
    {
        MemoryCacher cache(bytes, 0);
        BinaryWriteTransfer transfer;
        transfer.GetCacheWriter().InitWrite(cache);
        for (int i = 0; i < kObjectCount; ++i)
        {
            SmallObject object;
            object.m_Name = "Object" + std::to_string(i);
            object.m_Position = Vector3f(float(i), 1, 2);
            object.m_Layer = i % 32;
            object.m_Enabled = true;
            object.m_Parent = PPtr<Object>::FromInstanceID(-2 * i);
            offsets.push_back(transfer.GetCacheWriter().GetPosition());
            transfer.Transfer(object, "Base");
        }
        offsets.push_back(transfer.GetCacheWriter().GetPosition());
        transfer.GetCacheWriter().CompleteWriting();
        for (size_t at = 0; at < bytes.size(); at += MemoryCacherReadBlocks::kBlockSize)
            blocks.push_back(bytes.data() + at);
    }
};

const SerializedObjects& GetSerializedObjects()
{
    static SerializedObjects s_Objects;
    return s_Objects;
}

void BM_ReadSmallObjects(benchmark::State& state)
{
    const SerializedObjects& stored = GetSerializedObjects();
    MemoryCacherReadBlocks cache(const_cast<UInt8**>(stored.blocks.data()), UInt32(stored.bytes.size()));
    std::vector<SmallObject> objects(kObjectCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kObjectCount; ++i)
        {
            // One reader per object, confined to that object's bytes.
            BinaryReadTransfer transfer;
            CacheReader& reader = transfer.GetCacheReader();
            reader.InitRead(cache, stored.offsets[i], stored.offsets[i + 1] - stored.offsets[i]);
            transfer.Transfer(objects[i], "Base");
            reader.End();
        }
        benchmark::DoNotOptimize(objects.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stored.bytes.size()));
    state.counters["objects"] = kObjectCount;
}
BENCHMARK(BM_ReadSmallObjects)->Unit(benchmark::kMillisecond);

void BM_MemcpySameBytes(benchmark::State& state)
{
    const SerializedObjects& stored = GetSerializedObjects();
    std::vector<UInt8> destination(stored.bytes.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), stored.bytes.data(), stored.bytes.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stored.bytes.size()));
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);
}  // namespace
