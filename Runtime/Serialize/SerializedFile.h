#pragma once
// SerializedFile: one open serialized asset file ("mainData", a level, shared
// assets, the default resources, or a file a web stream decompressed). The
// file is a 20-byte big-endian header, a metadata block (the object table
// and the external references) and an object data area holding each
// object's fields as BinaryWriteTransfer streamed them.
//
// Opening checks the header and the metadata; afterwards the file answers
// questions about its object table and reads single objects on request.
// Everything read from the file is untrusted: the metadata is parsed
// strictly inside its block, and every object entry must lie inside the
// data area, or the opening fails.
//
// The persistent manager owns every SerializedFile and calls it under its
// mutex; the file has no lock of its own. Files are written by
// SerializedFileWriter (SerializedFileWriter.h), which the data tool and the
// tests use; the player only reads.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/LoadAllowance.h"
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/Word.h"

class CacheBase;

// ---- The stored form ------------------------------------------------------------

// The writer's engine version; a file of another version carrying objects is
// refused unless it is opened as the builtin resources.
extern const char* const kSerializedFileEngineVersion;  // "3.4.0f5"

enum
{
    kSerializedFileHeaderSize = 20,
    // Versions 0 and 2 to 8 keep the metadata at the end of the file, 9 after the header.
    kSerializedFileCurrentVersion = 9,
    // The only target platform the player accepts (version 8 and later).
    kSerializedFileTargetPlatform = 9,
    kObjectInfoStoredSize = 20,
    kObjectInfoStoredSizeLongIdentifiers = 24,
};

// Options of a file: 0x100 is always added at opening; the file itself
// interprets only kBuiltinResourcesOption. All bits reach the read transfer.
enum SerializedFileOptions : UInt32
{
    kSerializedFileAlwaysSet = 0x100,
    // The builtin default-resources file: any engine version is accepted and
    // every object read from it gets all four hide flags.
    kBuiltinResourcesOption = 0x1000000,
};

// The header's four words (big-endian on disk) and the endianness byte.
struct SerializedFileHeader
{
    UInt32 metadataSize;
    UInt32 fileSize;
    UInt32 formatVersion;
    UInt32 dataOffset;
    UInt8 endianness;  // 0 little-endian, 1 big-endian
};

// Versions the reader opens and the writer writes: 0 and 2 to 9.
inline bool IsSupportedSerializedFileVersion(UInt32 formatVersion)
{
    return formatVersion != 1 && formatVersion <= kSerializedFileCurrentVersion;
}

// The header's stored form: the four words big-endian at bytes 0 to 15, the
// endianness byte at byte 16 (read from there in version 9 only).
SerializedFileHeader ReadSerializedFileHeader(const UInt8* stored);
void WriteSerializedFileHeader(const SerializedFileHeader& header, UInt8* stored);

// An unsigned word of width bytes (at most 8) in the given byte order.
uint64_t ReadStoredWord(const UInt8* bytes, size_t width, bool bigEndian);
void WriteStoredWord(UInt8* bytes, uint64_t value, size_t width, bool bigEndian);

// One entry of the object table. In memory byteStart counts from the start
// of the file (the data offset is already added).
struct ObjectInfo
{
    SInt32 localIdentifier;
    UInt32 byteStart;
    SInt32 byteSize;
    UInt32 typeID;
    SInt16 classID;
    UInt16 isDestroyed;
};

// Another serialized file that objects of this file refer to. Only pathName
// is used; the other fields are kept as read.
struct FileIdentifier
{
    std::string secondPathName;  // version 6 and later
    KestromGUID guid = {{0, 0, 0, 0}};  // version 5 and later
    SInt32 type = 0;             // version 5 and later
    std::string pathName;
};

// ---- SerializedFile --------------------------------------------------------------

class SerializedFile
{
public:
    SerializedFile();
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Opens a file on disk through a block cache of blockCount blocks of
    // blockSize bytes. The file takes ownership of the three resource images
    // (any may be null) and hands them to every object it reads.
    bool InitializeRead(const std::string& path, const ResourceImageGroup& resourceImages, UInt32 blockSize,
                        UInt32 blockCount, UInt32 options);
    // Opens a file held in memory blocks of MemoryCacherReadBlocks::kBlockSize
    // bytes, starting basePosition bytes into them. The blocks stay the caller's.
    bool InitializeReadFromMemoryBlocks(UInt8** blocks, UInt32 totalSize, UInt32 basePosition, UInt32 options);

    // Reads the object stored under localIdentifier. With *object null the
    // object is produced (class of the entry, instanceID, mode) and handed
    // back; otherwise the given object is read again in place. A missing or
    // destroyed entry leaves *object unchanged.
    void ReadObject(SInt32 localIdentifier, int instanceID, ObjectCreationMode mode, bool isPersistent,
                    Object** object);

    // Identifiers of the entries that are present and whose class has a factory, in table order.
    void GetAllFileIDs(std::vector<SInt32>& localIdentifiers) const;
    // The last table entry's identifier; 0 for an empty table.
    SInt32 GetHighestID() const;
    bool IsAvailable(SInt32 localIdentifier) const;
    // For identifiers IsAvailable confirmed; -1 otherwise.
    int GetClassID(SInt32 localIdentifier) const;
    // True for an existing entry; otherwise a destroyed entry is inserted and false returned.
    bool MarkObjectDestroyed(SInt32 localIdentifier);
    void AddExternalRef(const FileIdentifier& identifier);

    const std::vector<FileIdentifier>& GetExternalRefs() const { return m_Externals; }
    const std::vector<ObjectInfo>& GetObjectTable() const { return m_Objects; }
    UInt32 GetOptions() const { return m_Options; }
    bool IsBigEndian() const { return m_BigEndian; }
    bool IsMemoryBacked() const { return m_MemoryBacked; }
    SInt32 GetTargetPlatform() const { return m_TargetPlatform; }
    const std::string& GetTrailingString() const { return m_TrailingString; }
    const std::string& GetEngineVersion() const { return m_EngineVersion; }

private:
    bool OpenWithCache(UInt32 options);
    bool ReadHeader();
    bool ParseMetadata(const std::vector<UInt8>& metadata, UInt32 formatVersion, UInt32 dataOffset,
                       UInt32 dataBound);
    std::vector<ObjectInfo>::iterator FindEntry(SInt32 localIdentifier);
    std::vector<ObjectInfo>::const_iterator FindEntry(SInt32 localIdentifier) const;
    void ReportSizeMismatch(const Object& object, int bytesRead, int bytesExpected) const;

    UInt32 m_BasePosition;
    std::string m_EngineVersion;
    std::string m_TrailingString;
    std::vector<ObjectInfo> m_Objects;
    bool m_BigEndian;
    bool m_MemoryBacked;
    UInt32 m_Options;
    SInt32 m_TargetPlatform;
    std::vector<FileIdentifier> m_Externals;
    CacheBase* m_Cache;
    ResourceImageGroup m_ResourceImages;
    // Shared by every object read from the file: one load's allowance (kept
    // by objects whose load steps take from it after the file has gone).
    std::shared_ptr<LoadAllowance> m_LoadAllowance = std::make_shared<LoadAllowance>();
};
