// The serialized file: what opening accepts and refuses, the object table and
// externals of every format version the writer lays out, and reading single
// objects.

#include <functional>
#include <memory>

#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Serialize/PersistTestSupport.h"

namespace
{

const char* const kExternalPath = "sharedassets0.assets";

// A file held in memory blocks the way a web stream leaves it, starting
// basePosition bytes into the first block. The blocks outlive the file.
class MemoryFile
{
public:
    // The prefix of 0xCD bytes counts toward m_TotalSize, so the reader is given the size of the
    // whole stream while the file itself starts at basePosition. The stream is then cut at
    // multiples of the block size, and the last block holds what is left. Empty input with no
    // prefix makes no blocks at all.
    explicit MemoryFile(const std::vector<UInt8>& bytes, UInt32 basePosition = 0)
    {
        std::vector<UInt8> stream(basePosition, 0xCD);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
        m_TotalSize = UInt32(stream.size());
        for (size_t start = 0; start < stream.size(); start += MemoryCacherReadBlocks::kBlockSize)
        {
            size_t end = std::min(stream.size(), start + MemoryCacherReadBlocks::kBlockSize);
            m_Blocks.emplace_back(stream.begin() + start, stream.begin() + end);
        }
        // These pointers are good only while the inner vectors keep their buffers, so the blocks
        // must not be resized after this.
        for (std::vector<UInt8>& block : m_Blocks)
            m_Pointers.push_back(block.data());
        m_BasePosition = basePosition;
    }

    // Each call starts from a new SerializedFile, so one MemoryFile can be opened again with other
    // options after a failure. A reference taken from Get() before that call is left dangling.
    bool Open(UInt32 options = 0)
    {
        m_File.reset(new SerializedFile());
        return m_File->InitializeReadFromMemoryBlocks(m_Pointers.data(), m_TotalSize, m_BasePosition, options);
    }
    SerializedFile& Get() { return *m_File; }

private:
    std::vector<std::vector<UInt8>> m_Blocks;
    std::vector<UInt8*> m_Pointers;
    UInt32 m_TotalSize = 0;
    UInt32 m_BasePosition = 0;
    // Declared last so that it is destroyed first, while the blocks and the pointer array it was
    // opened on still exist.
    std::unique_ptr<SerializedFile> m_File;
};

std::vector<UInt8> WriteFile(const SerializedFileWriter& writer)
{
    std::vector<UInt8> file;
    EXPECT_TRUE(writer.WriteToMemory(file));
    return file;
}

// One asset at local identifier 1 and one external reference.
std::vector<UInt8> WriteOneAssetFile(const SerializedFileWriteSettings& settings = SerializedFileWriteSettings())
{
    SerializedFileWriter writer(settings);
    writer.AddObject(1, ClassID(PersistTestAsset), StreamOfTestAsset("one", 11, {1.0f, 2.0f}));
    writer.AddExternalRef(kExternalPath);
    return WriteFile(writer);
}

class SerializedFileTest : public PersistTest
{
};

// ---- Opening: header and metadata checks -----------------------------------------

struct DamageCase
{
    const char* name;
    UInt32 formatVersion;
    std::function<void(std::vector<UInt8>&)> damage;
    const char* loggedText;  // null: the opening fails silently
};

TEST_F(SerializedFileTest, DamagedHeadersAndMetadataFailTheOpening)
{
    // table is the start of the single object entry. The entry count is the word just before it,
    // byteStart lies at table + 4 and byteSize at table + 8, and the external count follows the
    // entry. platform comes right after the engine version string and its terminating zero: for
    // 3.4.0f5 that is the header size plus 7 + 1. Both offsets are meant for version 9 files.
    const size_t table = ObjectTableOffsetVersion9(kSerializedFileEngineVersion);
    const size_t platform = kSerializedFileHeaderSize + std::string(kSerializedFileEngineVersion).size() + 1;
    // Word 0 metadata size, 1 file size, 2 version, 3 data offset.
    const std::vector<DamageCase> cases = {
        {"empty", 9, [](std::vector<UInt8>& f) { f.clear(); }, nullptr},
        {"19 bytes", 9, [](std::vector<UInt8>& f) { f.resize(19); }, nullptr},
        {"metadata size 0xFFFFFFFF", 9, [](std::vector<UInt8>& f) { PutHeaderWord(f, 0, 0xFFFFFFFF); }, nullptr},
        {"version 1", 9, [](std::vector<UInt8>& f) { PutHeaderWord(f, 2, 1); }, nullptr},
        {"version 10", 9, [](std::vector<UInt8>& f) { PutHeaderWord(f, 2, 10); }, nullptr},
        {"file size one more", 9, [](std::vector<UInt8>& f) { PutHeaderWord(f, 1, GetHeaderWord(f, 1) + 1); }, nullptr},
        {"file size one less", 9, [](std::vector<UInt8>& f) { PutHeaderWord(f, 1, GetHeaderWord(f, 1) - 1); }, nullptr},
        {"one byte appended", 9, [](std::vector<UInt8>& f) { f.push_back(0); }, nullptr},
        {"one byte cut", 9, [](std::vector<UInt8>& f) { f.pop_back(); }, nullptr},
        {"data offset beyond the file", 9,
         [](std::vector<UInt8>& f) { PutHeaderWord(f, 3, GetHeaderWord(f, 1) + 1); }, nullptr},
        {"data offset inside the metadata", 9,
         [](std::vector<UInt8>& f) { PutHeaderWord(f, 3, 20 + GetHeaderWord(f, 0) - 1); }, nullptr},
        {"metadata running into the data", 9,
         [](std::vector<UInt8>& f) { PutHeaderWord(f, 0, GetHeaderWord(f, 3) - 20 + 1); }, nullptr},
        {"metadata block cut short", 9, [](std::vector<UInt8>& f) { PutHeaderWord(f, 0, 10); }, nullptr},
        {"endianness 2", 9, [](std::vector<UInt8>& f) { f[16] = 2; }, nullptr},
        {"target platform 5", 9, [&](std::vector<UInt8>& f) { PutLittleEndianWord(f, platform, 5); },
         "File's Build target is: 5"},
        {"object count beyond the block", 9, [&](std::vector<UInt8>& f) { PutLittleEndianWord(f, table - 4, 0x10000000); },
         nullptr},
        {"external count beyond the block", 9,
         [&](std::vector<UInt8>& f) { PutLittleEndianWord(f, table + kObjectInfoStoredSize, 0x7FFFFFFF); }, nullptr},
        {"entry one byte past the data bound", 9,
         [&](std::vector<UInt8>& f) { f[table + 8] += 1; }, nullptr},
        {"entry starting before the file", 9,
         [&](std::vector<UInt8>& f) { PutLittleEndianWord(f, table + 4, UInt32(-SInt32(GetHeaderWord(f, 3)) - 1)); },
         nullptr},
        {"negative entry size", 9, [&](std::vector<UInt8>& f) { PutLittleEndianWord(f, table + 8, 0xFFFFFFFF); },
         nullptr},
        {"metadata at the end of size 0", 8, [](std::vector<UInt8>& f) { PutHeaderWord(f, 0, 0); }, nullptr},
        {"metadata at the end larger than the file", 8,
         [](std::vector<UInt8>& f) { PutHeaderWord(f, 0, GetHeaderWord(f, 1) + 1); }, nullptr},
        {"trailing endianness byte 2", 8,
         [](std::vector<UInt8>& f) { f[GetHeaderWord(f, 1) - GetHeaderWord(f, 0)] = 2; }, nullptr},
        {"version 8 file size one less", 8, [](std::vector<UInt8>& f) { PutHeaderWord(f, 1, GetHeaderWord(f, 1) - 1); },
         nullptr},
    };
    for (const DamageCase& damage : cases)
    {
        SCOPED_TRACE(damage.name);
        SerializedFileWriteSettings settings;
        settings.formatVersion = damage.formatVersion;
        std::vector<UInt8> file = WriteOneAssetFile(settings);
        // The intact copy must open, or the failure expected below would prove nothing about the
        // damage. MemoryFile copies the bytes, so changing file afterwards leaves this one alone.
        MemoryFile intact(file);
        ASSERT_TRUE(intact.Open());

        damage.damage(file);
        // Capturing starts after the intact opening so that only messages of the damaged one are
        // counted.
        LogCapture log;
        MemoryFile damaged(file);
        EXPECT_FALSE(damaged.Open());
        if (damage.loggedText != nullptr)
            EXPECT_TRUE(log.Contains(damage.loggedText));
        else
            EXPECT_EQ(log.Size(), 0u);
    }
}

// The largest accepted entry, next to the damage case that makes the size one byte larger and is
// refused; together they pin the comparison to end <= bound.
TEST_F(SerializedFileTest, EntriesEndingExactlyAtTheDataBoundAreAccepted)
{
    for (UInt32 version : {9u, 8u, 2u})
    {
        SCOPED_TRACE(version);
        SerializedFileWriteSettings settings;
        settings.formatVersion = version;
        std::vector<UInt8> file = WriteOneAssetFile(settings);
        MemoryFile memory(file);
        // Files older than version 7 carry no engine version: only the builtin resources open with objects.
        ASSERT_TRUE(memory.Open(version < 7 ? UInt32(kBuiltinResourcesOption) : 0u));
        const ObjectInfo& entry = memory.Get().GetObjectTable().at(0);
        // In version 9 the metadata precedes the data, which runs to the end of the file. In
        // versions 8 and 2 the metadata is at the end, so the data must stop where it begins: a
        // file of 200 bytes with 60 bytes of metadata has its bound at 140.
        UInt32 bound = version == 9 ? GetHeaderWord(file, 1) : GetHeaderWord(file, 1) - GetHeaderWord(file, 0);
        EXPECT_EQ(entry.byteStart + UInt32(entry.byteSize), bound);
    }
}

// The same mismatching version is tried three ways: with an object it is refused, with an object
// and the builtin option it passes, and with an empty table it passes without the option.
TEST_F(SerializedFileTest, AnotherEngineVersionOpensOnlyAsBuiltinResourcesOrWithoutObjects)
{
    SerializedFileWriteSettings settings;
    settings.engineVersion = "3.4.0f6";
    MemoryFile withObject(WriteOneAssetFile(settings));
    {
        LogCapture log;
        EXPECT_FALSE(withObject.Open());
        EXPECT_TRUE(log.Contains("Invalid serialized file version. File: \"none\". Expected version: 3.4.0f5. "
                                 "Actual version: 3.4.0f6."));
    }
    EXPECT_TRUE(withObject.Open(kBuiltinResourcesOption));
    // The opening adds kSerializedFileAlwaysSet to the caller's options, so the stored options are
    // not simply the value passed in.
    EXPECT_EQ(withObject.Get().GetOptions(), UInt32(kBuiltinResourcesOption | kSerializedFileAlwaysSet));

    SerializedFileWriter emptyWriter(settings);
    MemoryFile empty(WriteFile(emptyWriter));
    EXPECT_TRUE(empty.Open());
    EXPECT_EQ(empty.Get().GetHighestID(), 0);
}

TEST_F(SerializedFileTest, TypeTreesAreReportedAndSkipTheVersionCheck)
{
    SerializedFileWriteSettings settings;
    // This version differs from the expected one and the file holds an object, so without the type
    // tree word the opening would be refused.
    settings.engineVersion = "2.6.1f3";
    settings.typeTreeWord = 1;
    MemoryFile memory(WriteOneAssetFile(settings));
    LogCapture log;
    EXPECT_TRUE(memory.Open());
    EXPECT_TRUE(log.Contains("Serialized file contains typetree's but the target can't use them. Will ignore typetrees."));
    EXPECT_EQ(memory.Get().GetObjectTable().size(), 1u);
}

// ---- Every format version ----------------------------------------------------------------

TEST_F(SerializedFileTest, EveryReadableVersionKeepsTableExternalsAndObjects)
{
    // Version 1 is missing because the opening refuses it, as the damage cases show; 0 is
    // accepted.
    for (UInt32 version : {0u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u})
    {
        SCOPED_TRACE(version);
        SerializedFileWriteSettings settings;
        settings.formatVersion = version;
        settings.trailingString = "trailer";
        SerializedFileWriter writer(settings);
        // Added in descending order: the table comes out sorted by local identifier, so its entry
        // 0 is 3.
        writer.AddObject(7, ClassID(PersistTestAsset), StreamOfTestAsset("seven", 7, {7.5f}));
        writer.AddObject(3, ClassID(PersistTestAsset), StreamOfTestAsset("three", 3, {}));
        FileIdentifier external;
        external.pathName = kExternalPath;
        external.secondPathName = "second";
        external.guid = {{1, 2, 3, 4}};
        external.type = 2;
        writer.AddExternalRef(external);
        writer.AddExternalRef("level1");

        MemoryFile memory(WriteFile(writer));
        // Files older than version 7 carry no engine version: only the builtin resources open with objects.
        if (version < 7)
        {
            // The refusal shows an empty actual version. The capture ends with this block, and the
            // next Open starts over on the same bytes.
            LogCapture log;
            EXPECT_FALSE(memory.Open());
            EXPECT_TRUE(log.Contains("Actual version: ."));
        }
        ASSERT_TRUE(memory.Open(version < 7 ? UInt32(kBuiltinResourcesOption) : 0u));
        SerializedFile& file = memory.Get();
        ASSERT_EQ(file.GetObjectTable().size(), 2u);
        EXPECT_EQ(file.GetObjectTable()[0].localIdentifier, 3);
        EXPECT_EQ(file.GetHighestID(), 7);
        EXPECT_EQ(file.GetClassID(7), ClassID(PersistTestAsset));
        // A field the format does not store reads as a fallback: the platform is stored from
        // version 8 and is -2 before, the trailing string, guid and type come with version 5, the
        // second path with version 6. Version 5 thus yields guid word 4 and type 2 but an empty
        // second path.
        EXPECT_EQ(file.GetTargetPlatform(), version >= 8 ? 9 : -2);
        EXPECT_EQ(file.GetTrailingString(), version >= 5 ? "trailer" : "");

        ASSERT_EQ(file.GetExternalRefs().size(), 2u);
        const FileIdentifier& read = file.GetExternalRefs()[0];
        EXPECT_EQ(read.pathName, kExternalPath);
        EXPECT_EQ(read.secondPathName, version >= 6 ? "second" : "");
        EXPECT_EQ(read.guid.data[3], version >= 5 ? 4u : 0u);
        EXPECT_EQ(read.type, version >= 5 ? 2 : 0);
        EXPECT_EQ(file.GetExternalRefs()[1].pathName, "level1");

        Object* object = nullptr;
        // Local identifier 7 is read into instance ID 2; the two numberings are independent.
        file.ReadObject(7, 2, CreateNormal, true, &object);
        PersistTestAsset* asset = dynamic_pptr_cast<PersistTestAsset>(object);
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->m_Name, "seven");
        EXPECT_EQ(asset->m_Samples, std::vector<float>{7.5f});
        // Every pass uses instance ID 2 again, so the object must be gone before the next version
        // is read.
        DestroySingleObject(object);
    }
}

TEST_F(SerializedFileTest, BigEndianFilesOpenButTheirObjectsKeepTheirDefaults)
{
    // Version 9 has its endianness byte in the header and version 8 at the start of the trailing
    // metadata, so both ways of finding the byte order are run.
    for (UInt32 version : {9u, 8u})
    {
        SCOPED_TRACE(version);
        SerializedFileWriteSettings settings;
        settings.formatVersion = version;
        settings.bigEndian = true;
        MemoryFile memory(WriteOneAssetFile(settings));
        ASSERT_TRUE(memory.Open());
        SerializedFile& file = memory.Get();
        EXPECT_TRUE(file.IsBigEndian());
        ASSERT_EQ(file.GetObjectTable().size(), 1u);
        EXPECT_EQ(file.GetObjectTable()[0].localIdentifier, 1);
        EXPECT_EQ(file.GetExternalRefs().at(0).pathName, kExternalPath);

        LogCapture log;
        Object* object = nullptr;
        file.ReadObject(1, 2, CreateNormal, true, &object);
        PersistTestAsset* asset = dynamic_pptr_cast<PersistTestAsset>(object);
        ASSERT_NE(asset, nullptr);
        // The stream holds 11, yet no byte of it is read: the table and externals are converted,
        // the object contents are not. The object is still produced, and the shortfall is only
        // logged.
        EXPECT_EQ(asset->m_Value, 0);
        EXPECT_TRUE(log.Contains("Mismatched serialization in the builtin class 'PersistTestAsset'. (Read 0 bytes"));
        DestroySingleObject(object);
    }
}

TEST_F(SerializedFileTest, LongIdentifiersKeepTheirLowWord)
{
    SerializedFileWriteSettings settings;
    settings.longIdentifiers = true;
    SerializedFileWriter writer(settings);
    // The identifier is 4294967301, or 0x100000005. Cutting it to 32 bits leaves 5, and lookups
    // use that value.
    writer.AddObject((int64_t(1) << 32) | 5, ClassID(PersistTestAsset), StreamOfTestAsset("five", 5, {}));
    MemoryFile memory(WriteFile(writer));
    ASSERT_TRUE(memory.Open());
    EXPECT_EQ(memory.Get().GetObjectTable().at(0).localIdentifier, 5);
    EXPECT_TRUE(memory.Get().IsAvailable(5));
}

TEST_F(SerializedFileTest, ObjectsAcrossBlockBoundariesReadFromMemoryAndDisk)
{
    // About 160 KB: crosses the 102400-byte memory blocks and the 16384-byte file blocks.
    std::vector<float> samples(40000);
    // Multiples of a quarter up to 9999.75 are exact in a float, so the vectors can be compared
    // for equality later.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(i) * 0.25f;
    SerializedFileWriter writer;
    writer.AddObject(1, ClassID(PersistTestAsset), StreamOfTestAsset("small", 1, {}));
    writer.AddObject(2, ClassID(PersistTestAsset), StreamOfTestAsset("large", 2, samples));
    std::vector<UInt8> bytes = WriteFile(writer);
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), m_Folder.File("large.assets")));

    // With 12 bytes in front, the first block border falls at file offset 102400 - 12 = 102388,
    // and a reader that ignored the base position would fetch the wrong bytes.
    MemoryFile memory(bytes, 12);
    ASSERT_TRUE(memory.Open());
    EXPECT_TRUE(memory.Get().IsMemoryBacked());
    SerializedFile onDisk;
    ASSERT_TRUE(onDisk.InitializeRead(m_Folder.File("large.assets"), ResourceImageGroup(), 16384, 2, 0));
    EXPECT_FALSE(onDisk.IsMemoryBacked());

    for (SerializedFile* file : {&memory.Get(), &onDisk})
    {
        LogCapture log;
        Object* object = nullptr;
        file->ReadObject(2, 2, CreateNormal, true, &object);
        PersistTestAsset* asset = dynamic_pptr_cast<PersistTestAsset>(object);
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->m_Name, "large");
        EXPECT_EQ(asset->m_Samples, samples);
        EXPECT_EQ(log.Size(), 0u);
        DestroySingleObject(object);
    }
}

// ---- Reading objects ----------------------------------------------------------------------

TEST_F(SerializedFileTest, ReadObjectProducesOrRereadsInPlace)
{
    MemoryFile memory(WriteOneAssetFile());
    ASSERT_TRUE(memory.Open());
    Object* object = nullptr;
    // object starts null, which makes ReadObject produce a new instance, register it under ID 2
    // and mark it persistent as the fourth argument asks.
    memory.Get().ReadObject(1, 2, CreateNormal, true, &object);
    PersistTestAsset* asset = dynamic_pptr_cast<PersistTestAsset>(object);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->GetInstanceID(), 2);
    EXPECT_EQ(Object::IDToPointer(2), asset);
    EXPECT_TRUE(asset->IsPersistent());
    EXPECT_EQ(asset->GetHideFlags(), 0);
    EXPECT_EQ(asset->m_Name, "one");
    EXPECT_EQ(asset->m_Value, 11);

    asset->m_Value = 99;
    Object* same = asset;
    // A non-null pointer selects reading again into that object, so its address stays the same and
    // the 99 goes back to the stored 11. The fourth argument is now false and clears the
    // persistent mark set by the first read.
    memory.Get().ReadObject(1, 2, CreateNormal, false, &same);
    EXPECT_EQ(same, asset);
    EXPECT_EQ(asset->m_Value, 11);
    EXPECT_FALSE(asset->IsPersistent());

    Object* missing = nullptr;
    memory.Get().ReadObject(8, 4, CreateNormal, true, &missing);
    EXPECT_EQ(missing, nullptr);
}

// What one load may make beyond its bytes is the file's, not each object's:
// every read of a file takes from the same allowance, another file has its own.
TEST_F(SerializedFileTest, ReadsOfOneFileShareOneLoadAllowance)
{
    SerializedFileWriter writer;
    writer.AddObject(1, ClassID(PersistTestAsset), StreamOfTestAsset("one", 1, {}));
    writer.AddObject(2, ClassID(PersistTestAsset), StreamOfTestAsset("two", 2, {}));
    const std::vector<UInt8> bytes = WriteFile(writer);
    // Equal bytes give equal allowances, so the last check can tell a separate allowance from a
    // shared one by its untouched value.
    MemoryFile first(bytes), second(bytes);
    ASSERT_TRUE(first.Open());
    ASSERT_TRUE(second.Open());
    Object* one = nullptr;
    Object* two = nullptr;
    Object* other = nullptr;
    first.Get().ReadObject(1, 2, CreateNormal, true, &one);
    first.Get().ReadObject(2, 4, CreateNormal, true, &two);
    second.Get().ReadObject(1, 6, CreateNormal, true, &other);
    ASSERT_TRUE(one != nullptr && two != nullptr && other != nullptr);
    // Each asset noted the allowance it was read with. Comparing the addresses shows which reads
    // shared one; the files stay in scope for as long as the pointers are used.
    LoadAllowance* load = static_cast<PersistTestAsset*>(one)->readAllowance;
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(static_cast<PersistTestAsset*>(two)->readAllowance, load);
    EXPECT_NE(static_cast<PersistTestAsset*>(other)->readAllowance, load);

    const size_t allowance = LoadObjectAllowanceOfFile(bytes.size());
    // One unit is left after the first call. Asking for two is refused and also empties the
    // allowance, so GetLeft is 0 and not 1: after a refusal there is nothing left to draw on.
    EXPECT_TRUE(load->Take(allowance - 1));
    EXPECT_FALSE(load->Take(2));
    EXPECT_EQ(load->GetLeft(), 0u);
    EXPECT_EQ(static_cast<PersistTestAsset*>(other)->readAllowance->GetLeft(), allowance);
}

// The allowance grows with the file: three script components, each listing
// 6,000 elements of eight empty class fields in 24 KB, make 54,000 objects
// each, 30,000 beyond their bytes; a fixed allowance cut the third and
// called the file damaged.
TEST_F(SerializedFileTest, AFilesAllowanceGrowsWithItsBytes)
{
    const int kComponents = 3;
    const size_t kStoredBytes = 24 * 1024;
    // Nine objects per element, the element and its eight fields, give 54,000; less 24,576 bytes
    // that is 29,424 for each component and 88,272 for all three.
    const size_t kObjectsBeyondBytes = 6000 * 9 - kStoredBytes;
    SerializedFileWriter writer;
    // The long name only supplies stored bytes. The objects are not really made: the Take calls
    // below charge what the elements would have cost.
    for (int component = 1; component <= kComponents; ++component)
        writer.AddObject(component, ClassID(PersistTestAsset),
                         StreamOfTestAsset(std::string(kStoredBytes, 'x'), component, {}));
    MemoryFile memory(WriteFile(writer));
    ASSERT_TRUE(memory.Open());
    Object* first = nullptr;
    memory.Get().ReadObject(1, 2, CreateNormal, true, &first);
    ASSERT_NE(first, nullptr);
    LoadAllowance* load = static_cast<PersistTestAsset*>(first)->readAllowance;
    ASSERT_NE(load, nullptr);
    for (int component = 0; component < kComponents; ++component)
        EXPECT_TRUE(load->Take(kObjectsBeyondBytes)) << component;
    // A hostile file still gets no more than its bytes allow.
    EXPECT_FALSE(load->Take(kLoadObjectsPerFileByte * kComponents * kStoredBytes));
}

TEST_F(SerializedFileTest, BuiltinResourcesObjectsGetAllHideFlags)
{
    // Without the option the same bytes yield hide flags 0, so the 15 comes from how the file was
    // opened, not from its contents.
    MemoryFile memory(WriteOneAssetFile());
    ASSERT_TRUE(memory.Open(kBuiltinResourcesOption));
    Object* object = nullptr;
    memory.Get().ReadObject(1, 2, CreateNormal, true, &object);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetHideFlags(), 15);
}

TEST_F(SerializedFileTest, SizeMismatchesAreReportedAndTheObjectKept)
{
    // The script reads 8 of the 12 bytes, so the first value, a little-endian 5, still arrives
    // although four bytes are left over.
    std::vector<UInt8> twelveBytes(12, 0);
    twelveBytes[0] = 5;
    std::vector<UInt8> padded = StreamOfTestAsset("padded", 1, {});
    // Taken before the four extra bytes are added: this is what the asset reads, and the entry's
    // size is four more.
    const int assetSize = int(padded.size());
    padded.resize(padded.size() + 4, 0);
    SerializedFileWriter writer;
    writer.AddObject(1, ClassID(PersistTestScript), twelveBytes);
    writer.AddObject(2, ClassID(PersistTestAsset), padded);
    writer.AddObject(3, kUnregisteredClassID, {});
    MemoryFile memory(WriteFile(writer));
    ASSERT_TRUE(memory.Open());

    LogCapture log;
    Object* script = nullptr;
    memory.Get().ReadObject(1, 2, CreateNormal, true, &script);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(static_cast<PersistTestScript*>(script)->m_First, 5);
    EXPECT_TRUE(log.Contains("A script behaviour has a different serialization layout when loading. (Read 8 bytes but "
                             "expected 12 bytes)\nDid you #ifdef KESTROM_EDITOR"));

    Object* asset = nullptr;
    memory.Get().ReadObject(2, 4, CreateNormal, true, &asset);
    ASSERT_NE(asset, nullptr);
    EXPECT_TRUE(log.Contains(FormatString("Mismatched serialization in the builtin class 'PersistTestAsset'. (Read %d "
                                          "bytes but expected %d bytes)",
                                          assetSize, assetSize + 4)));

    Object* unregistered = nullptr;
    memory.Get().ReadObject(3, 6, CreateNormal, true, &unregistered);
    EXPECT_EQ(unregistered, nullptr);
    EXPECT_TRUE(log.Contains("Could not produce class with ID 199"));
}

TEST_F(SerializedFileTest, ObjectTableQueriesAndDestroyedEntries)
{
    SerializedFileWriter writer;
    std::vector<UInt8> asset = StreamOfTestAsset("a", 1, {});
    writer.AddObject(1, ClassID(PersistTestAsset), asset);
    // The last argument writes the entry as already destroyed: it stays in the table but is not
    // offered.
    writer.AddObject(2, ClassID(PersistTestAsset), asset, true);
    writer.AddObject(3, kUnregisteredClassID, {});
    writer.AddObject(4, ClassID(GameManager), {});  // abstract: no factory
    writer.AddObject(6, ClassID(PersistTestScript), std::vector<UInt8>(8, 0));
    MemoryFile memory(WriteFile(writer));
    ASSERT_TRUE(memory.Open());
    SerializedFile& file = memory.Get();

    std::vector<SInt32> identifiers;
    file.GetAllFileIDs(identifiers);
    // Of the five entries, 2 is destroyed, 3 has no registered class and 4 cannot be produced,
    // which leaves 1 and 6.
    EXPECT_EQ(identifiers, (std::vector<SInt32>{1, 6}));
    EXPECT_EQ(file.GetHighestID(), 6);
    EXPECT_TRUE(file.IsAvailable(1));
    EXPECT_FALSE(file.IsAvailable(2));
    EXPECT_FALSE(file.IsAvailable(5));

    Object* destroyed = nullptr;
    file.ReadObject(2, 2, CreateNormal, true, &destroyed);
    EXPECT_EQ(destroyed, nullptr);

    // The result tells whether the identifier was already in the table. Marking 5 returns false
    // but inserts a destroyed entry in sorted position: 1, 2, 3, 4, 5, 6, so it is found at index
    // 4.
    EXPECT_FALSE(file.MarkObjectDestroyed(5));
    EXPECT_FALSE(file.IsAvailable(5));
    EXPECT_EQ(file.GetObjectTable()[4].localIdentifier, 5);
    EXPECT_TRUE(file.MarkObjectDestroyed(1));
    EXPECT_FALSE(file.IsAvailable(1));
}

} // namespace
