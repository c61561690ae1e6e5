// Fuzzing of serialized-file opening and object reading. Each input is one
// file: it is opened as memory blocks directly (as the builtin resources, so
// that the version check does not stop the reading) and through a fresh
// persistent manager, and every object of its table is read.
//
// Built two ways from this one source:
//  - SerializedFileFuzzer (clang only): the libFuzzer program. Build the
//    library with coverage too, e.g.
//      CC=clang CXX=clang++ cmake -B build-fuzz -DKESTROM_SANITIZE=address
//        -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
//      cmake --build build-fuzz --target SerializedFileFuzzer SerializedFileFuzzReplay
//      build-fuzz/Tests/Fuzz/SerializedFileFuzzReplay --write-seeds corpus
//      build-fuzz/Tests/Fuzz/SerializedFileFuzzer corpus -max_total_time=120
//  - SerializedFileFuzzReplay (any compiler, KESTROM_FUZZ_REPLAY_MAIN): runs
//    the entry point over the files and folders it is given; with no
//    arguments over the built-in seeds and seeded mutations of them (the
//    ctest smoke run); "--write-seeds <folder>" writes the seeds as a corpus.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

constexpr int ClassID_FuzzAsset = 190;

namespace
{
// Reading more objects of one input finds nothing new; it only slows the fuzzer.
const size_t kMaxObjectsPerInput = 256;
const char* const kFuzzedPath = "fuzzed.assets";
} // namespace

// An asset whose stream exercises every kind of field the reader handles.
class FuzzAsset : public EditorExtension
{
    DECLARE_OBJECT_CLASS(FuzzAsset, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()

public:
    FuzzAsset(BaseAllocator* allocator, ObjectCreationMode mode) : EditorExtension(allocator, mode) {}

    std::string m_Name;
    SInt32 m_Value = 0;
    bool m_Enabled = false;
    std::vector<float> m_Samples;
    std::vector<std::string> m_Tags;
    std::map<std::string, SInt32> m_Table;
    PPtr<Object> m_Reference;
    std::vector<PPtr<Object>> m_References;
};

template <class TransferFunction>
void FuzzAsset::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Name);
    TRANSFER(m_Value);
    TRANSFER(m_Enabled);
    transfer.Align();
    TRANSFER(m_Samples);
    TRANSFER(m_Tags);
    TRANSFER(m_Table);
    TRANSFER(m_Reference);
    TRANSFER(m_References);
}

IMPLEMENT_OBJECT_SERIALIZE(FuzzAsset)

namespace
{

void RegisterFuzzAsset()
{
    Object::RegisterClass(ClassID(FuzzAsset), ClassID(EditorExtension), "FuzzAsset", sizeof(FuzzAsset),
                          &ProduceObject<FuzzAsset>, false);
}

void StartObjectModel()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    SetConsoleMuted(true);
    RegisterAllClasses();
    RegisterClassCallbacks(ClassID(FuzzAsset), &RegisterFuzzAsset, nullptr, nullptr);
    BuildClassRegistry();
}

// The input as the memory blocks a web stream leaves.
class InputBlocks
{
public:
    InputBlocks(const uint8_t* data, size_t size) : m_Bytes(data, data + size)
    {
        for (size_t start = 0; start < m_Bytes.size(); start += MemoryCacherReadBlocks::kBlockSize)
            m_Pointers.push_back(m_Bytes.data() + start);
        if (m_Pointers.empty())
            m_Pointers.push_back(m_Bytes.data());
    }
    UInt8** GetBlocks() { return m_Pointers.data(); }
    UInt32 GetSize() const { return UInt32(std::min<size_t>(m_Bytes.size(), UINT32_MAX)); }

private:
    std::vector<UInt8> m_Bytes;
    std::vector<UInt8*> m_Pointers;
};

void ReadEveryObjectDirectly(InputBlocks& blocks)
{
    SerializedFile file;
    if (!file.InitializeReadFromMemoryBlocks(blocks.GetBlocks(), blocks.GetSize(), 0, kBuiltinResourcesOption))
        return;
    std::vector<SInt32> identifiers;
    file.GetAllFileIDs(identifiers);
    file.GetHighestID();
    int instanceID = 2;
    for (size_t i = 0; i < identifiers.size() && i < kMaxObjectsPerInput; ++i)
    {
        Object* object = nullptr;
        file.ReadObject(identifiers[i], instanceID += 2, CreateFromLoadingThread, true, &object);
        if (object != nullptr)
        {
            LockObjectCreation();
            DeleteObjectInternal(object);
            UnlockObjectCreation();
        }
        file.MarkObjectDestroyed(identifiers[i] ^ 1);
    }
}

void ReadEveryObjectThroughTheManager(InputBlocks& blocks)
{
    PathNamePersistentManager manager(2);
    if (!manager.LoadFileFromMemory(kFuzzedPath, blocks.GetBlocks(), 0, blocks.GetSize()))
        return;
    // A damaged table may list an identifier twice: each object once.
    std::set<Object*> loaded;
    {
        manager.Lock();
        std::vector<SInt32> identifiers;
        manager.GetSerializedFile(kFuzzedPath)->GetAllFileIDs(identifiers);
        manager.Unlock();
        for (size_t i = 0; i < identifiers.size() && i < kMaxObjectsPerInput; ++i)
        {
            Object* object = manager.LoadObject(manager.GetInstanceIDFromPathAndFileID(kFuzzedPath, identifiers[i]));
            if (object != nullptr)
                loaded.insert(object);
        }
    }
    manager.UnloadStream(kFuzzedPath);
    for (Object* object : loaded)
        DestroySingleObject(object);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartObjectModel();
    InputBlocks blocks(data, size);
    ReadEveryObjectDirectly(blocks);
    ReadEveryObjectThroughTheManager(blocks);
    return 0;
}

#if KESTROM_FUZZ_REPLAY_MAIN

#include "Tests/Fuzz/FuzzReplay.h"

namespace
{

std::vector<UInt8> StreamOf(FuzzAsset& asset)
{
    std::vector<UInt8> bytes;
    WriteObjectToVector(asset, bytes);
    return bytes;
}

// Stores the reference pairs the reader converts: (file ID, path ID).
std::vector<UInt8> AssetStream(SInt32 value, SInt32 fileID, SInt32 pathID)
{
    StartObjectModel();
    FuzzAsset* asset = static_cast<FuzzAsset*>(Object::Produce(ClassID(FuzzAsset), 0, nullptr, CreateNormal));
    asset->m_Name = "asset" + std::to_string(value);
    asset->m_Value = value;
    asset->m_Enabled = true;
    asset->m_Samples = {1.0f, 2.0f, float(value)};
    asset->m_Tags = {"a", "bc"};
    asset->m_Table = {{"x", 1}, {"y", value}};
    asset->m_Reference = PPtr<Object>::FromInstanceID(fileID);
    asset->m_References.push_back(PPtr<Object>::FromInstanceID(fileID));
    std::vector<UInt8> bytes = StreamOf(*asset);
    DestroySingleObject(asset);
    // Written without a file, a reference is (instance ID, 0): put the path ID in.
    for (size_t at : {bytes.size() - 12, bytes.size() - 4})
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = UInt8(UInt32(pathID) >> (8 * i));
    }
    return bytes;
}

void AppendWord(std::vector<UInt8>& bytes, UInt32 word)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(UInt8(word >> (8 * i)));
}

// A transform's stored form with an identity pose; references within the file (file ID 0).
std::vector<UInt8> TransformStream(const std::vector<SInt32>& children, SInt32 father)
{
    const float kIdentityPose[] = {0, 0, 0, 1, 0, 0, 0, 1, 1, 1};
    std::vector<UInt8> bytes;
    AppendWord(bytes, 0); // no game object
    AppendWord(bytes, 0);
    for (float value : kIdentityPose)
    {
        UInt32 word;
        std::memcpy(&word, &value, sizeof(word));
        AppendWord(bytes, word);
    }
    AppendWord(bytes, UInt32(children.size()));
    for (SInt32 child : children)
    {
        AppendWord(bytes, 0);
        AppendWord(bytes, UInt32(child));
    }
    AppendWord(bytes, 0);
    AppendWord(bytes, UInt32(father));
    return bytes;
}

// Hierarchy loops: a transform that is its own child and father, and two that are each other's.
std::vector<UInt8> LoopedTransformsSeed()
{
    SerializedFileWriteSettings settings;
    settings.formatVersion = 9;
    SerializedFileWriter writer(settings);
    writer.AddObject(1, ClassID(Transform), TransformStream({1}, 1));
    writer.AddObject(2, ClassID(Transform), TransformStream({3}, 3));
    writer.AddObject(3, ClassID(Transform), TransformStream({2}, 2));
    std::vector<UInt8> file;
    writer.WriteToMemory(file);
    return file;
}

std::vector<FuzzInput> MakeSeeds()
{
    std::vector<FuzzInput> seeds;
    seeds.push_back(LoopedTransformsSeed());
    for (UInt32 version : {9u, 8u, 5u, 2u})
    {
        for (bool bigEndian : {false, true})
        {
            SerializedFileWriteSettings settings;
            settings.formatVersion = version;
            settings.bigEndian = bigEndian;
            settings.longIdentifiers = version == 9 && bigEndian;
            settings.trailingString = "seed";
            SerializedFileWriter writer(settings);
            writer.AddExternalRef("sharedassets0.assets");
            writer.AddExternalRef("../outside.assets");
            writer.AddObject(1, ClassID(FuzzAsset), AssetStream(1, 0, 2));
            writer.AddObject(2, ClassID(FuzzAsset), AssetStream(2, 1, 7));
            writer.AddObject(3, ClassID(FuzzAsset), AssetStream(3, 2, 1), true);
            writer.AddObject(5, 199, std::vector<UInt8>(4, 0));
            writer.AddObject(8, ClassID(FuzzAsset), AssetStream(8, 3, 1));
            std::vector<UInt8> file;
            if (writer.WriteToMemory(file))
                seeds.push_back(file);
        }
    }
    return seeds;
}

} // namespace

int main(int argc, char** argv)
{
    FuzzTarget target = {&LLVMFuzzerTestOneInput, &MakeSeeds, 1000, 20240613};
    return RunFuzzReplay(target, argc, argv);
}

#endif
