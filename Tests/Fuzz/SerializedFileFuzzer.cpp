// Fuzzing of serialized-file opening, object reading and what a scene load
// does next. Each input is one file: it is opened as memory blocks directly
// (as the builtin resources, so that the version check does not stop the
// reading) and through a fresh persistent manager, and every object of its
// table is read. Through the manager the objects are also repaired and woken
// as a scene load does; then each game object's components are queried, its
// hierarchy looked up by path, cloned, and destroyed with its clone. Every
// class a scene holds is registered (game objects, components, transforms,
// the tag manager, the persist classes).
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
//    arguments over the built-in seeds, seeded mutations of them and the
//    inputs in Tests/Fuzz/Seeds (the ctest smoke run; the crashing inputs
//    fuzzing has found are kept there); "--write-seeds <folder>" writes
//    those seeds as a corpus.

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
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/RegisterPersistClasses.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/CloneObject.h"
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
    SetConsoleMuted(true);
    RegisterClassCallbacks(ClassID(FuzzAsset), &RegisterFuzzAsset, nullptr, nullptr);
    RegisterPersistClasses();
    // The player's start-up: classes, messages, tags, the repair's component adder.
    InitializeEngine();
    InitializeEngineGraphics();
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

GameObject* GameObjectWithID(int instanceID)
{
    return dynamic_pptr_cast<GameObject>(Object::IDToPointer(instanceID));
}

// What a game's scripts do with a loaded game object: find components and
// paths, clone it, and destroy the clone and then the object with its hierarchy.
void UseLoadedGameObject(GameObject& gameObject)
{
    gameObject.GetSupportedMessages();
    gameObject.CountDerivedComponents(ClassID(Component));
    if (Transform* transform = gameObject.QueryComponent<Transform>())
    {
        transform->FindRelativeTransformWithPath("a/b");
        transform->FindRelativeTransformWithPath("..");
        transform->GetRoot();
        transform->GetPosition();
    }
    FindActiveTransformWithPath(gameObject.GetName());
    FindGameObjectWithTag(gameObject.GetTag());
    if (Object* copy = Instantiate(gameObject))
        DestroyObjectHighLevel(copy);
    DestroyObjectHighLevel(&gameObject);
}

void ReadEveryObjectThroughTheManager(InputBlocks& blocks)
{
    PathNamePersistentManager manager(2);
    if (!manager.LoadFileFromMemory(kFuzzedPath, blocks.GetBlocks(), 0, blocks.GetSize()))
        return;
    // A damaged table may list an identifier twice: each object once. Kept
    // by instance ID: destroying a game object destroys others with it.
    std::set<int> loaded;
    {
        if (!manager.Lock())
            return;
        std::vector<SInt32> identifiers;
        manager.GetSerializedFile(kFuzzedPath)->GetAllFileIDs(identifiers);
        manager.Unlock();
        for (size_t i = 0; i < identifiers.size() && i < kMaxObjectsPerInput; ++i)
        {
            Object* object = manager.LoadObject(manager.GetInstanceIDFromPathAndFileID(kFuzzedPath, identifiers[i]));
            if (object != nullptr)
                loaded.insert(object->GetInstanceID());
        }
    }
    for (int instanceID : loaded)
    {
        if (GameObject* gameObject = GameObjectWithID(instanceID))
            UseLoadedGameObject(*gameObject);
    }
    manager.UnloadStream(kFuzzedPath);
    for (int instanceID : loaded)
        DestroySingleObject(Object::IDToPointer(instanceID));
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

// A reference within the file: file ID 0, then the object's identifier.
void AppendReference(std::vector<UInt8>& bytes, SInt32 pathID)
{
    AppendWord(bytes, 0);
    AppendWord(bytes, UInt32(pathID));
}

// A transform's stored form with an identity pose; references within the file (file ID 0).
std::vector<UInt8> TransformStream(const std::vector<SInt32>& children, SInt32 father, SInt32 gameObject = 0)
{
    const float kIdentityPose[] = {0, 0, 0, 1, 0, 0, 0, 1, 1, 1};
    std::vector<UInt8> bytes;
    AppendReference(bytes, gameObject);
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

// A game object's stored form: its (class ID, component) pairs, layer 0, its
// name, a tag and the active flag.
std::vector<UInt8> GameObjectStream(const std::vector<std::pair<SInt32, SInt32>>& components, const std::string& name,
                                    UInt16 tag)
{
    std::vector<UInt8> bytes;
    AppendWord(bytes, UInt32(components.size()));
    for (const std::pair<SInt32, SInt32>& pair : components)
    {
        AppendWord(bytes, UInt32(pair.first));
        AppendReference(bytes, pair.second);
    }
    AppendWord(bytes, 0); // m_Layer
    AppendWord(bytes, UInt32(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    bytes.push_back(UInt8(tag));
    bytes.push_back(UInt8(tag >> 8));
    bytes.push_back(1); // active
    return bytes;
}

std::vector<UInt8> ComponentStream(SInt32 gameObject)
{
    std::vector<UInt8> bytes;
    AppendReference(bytes, gameObject);
    return bytes;
}

std::vector<UInt8> TagManagerStream()
{
    TagManager* tags = static_cast<TagManager*>(Object::Produce(ClassID(TagManager), 0, nullptr, CreateNormal));
    tags->Reset();
    std::vector<UInt8> bytes;
    WriteObjectToVector(*tags, bytes);
    DestroySingleObject(tags);
    return bytes;
}

std::vector<UInt8> FileOf(const std::vector<std::pair<std::pair<SInt32, int>, std::vector<UInt8>>>& objects)
{
    SerializedFileWriteSettings settings;
    settings.formatVersion = 9;
    SerializedFileWriter writer(settings);
    for (const auto& object : objects)
        writer.AddObject(object.first.first, object.first.second, object.second);
    std::vector<UInt8> file;
    writer.WriteToMemory(file);
    return file;
}

// A sound scene: Root (tagged, with a plain component) and its child Leaf, and the tag manager.
std::vector<UInt8> SceneSeed()
{
    StartObjectModel();
    return FileOf({
        {{1, ClassID(GameObject)}, GameObjectStream({{ClassID(Transform), 2}, {ClassID(Component), 3}}, "Root", 5)},
        {{2, ClassID(Transform)}, TransformStream({5}, 0, 1)},
        {{3, ClassID(Component)}, ComponentStream(1)},
        {{4, ClassID(GameObject)}, GameObjectStream({{ClassID(Transform), 5}}, "Leaf", 0)},
        {{5, ClassID(Transform)}, TransformStream({}, 2, 4)},
        {{6, ClassID(TagManager)}, TagManagerStream()},
    });
}

// The damage files were found with: a plain component listed as the
// Transform and listed twice, a bare child transform, and a child transform
// whose game object does not list it.
std::vector<UInt8> DamagedSceneSeed()
{
    return FileOf({
        {{1, ClassID(GameObject)},
         GameObjectStream({{ClassID(Transform), 3}, {ClassID(Transform), 2}, {ClassID(Component), 3}}, "Root", 5)},
        {{2, ClassID(Transform)}, TransformStream({5, 6}, 0, 1)},
        {{3, ClassID(Component)}, ComponentStream(1)},
        {{5, ClassID(Transform)}, TransformStream({}, 2, 0)},
        {{6, ClassID(Transform)}, TransformStream({}, 2, 1)},
    });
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
    seeds.push_back(SceneSeed());
    seeds.push_back(DamagedSceneSeed());
    // The inputs fuzzing has crashed on, kept in Tests/Fuzz/Seeds.
    AppendKeptInputs(seeds, KESTROM_FUZZ_SEED_DIR);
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
