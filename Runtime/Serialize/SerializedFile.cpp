/*
 * Opens a serialized asset file and reads single objects out of it. Both opening routes create a
 * cache and meet in OpenWithCache, which runs ReadHeader and then ParseMetadata; these fill the
 * object table and the external references, and one failed check makes the opening return false.
 * After that, queries and ReadObject find entries by binary search in m_Objects, so the table has
 * to stay ascending by local identifier. ReadObject produces the object if needed, points a
 * BinaryReadTransfer at the entry's bytes in the cache and lets the object read its own fields.
 * The cache, options, byte order and load allowance set at opening are shared by all these reads.
 */
#include "Runtime/Serialize/SerializedFile.h"

#include <algorithm>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Utilities/LogAssert.h"

// Compared as exact text with the version string in the metadata, and also what GetEngineVersion
// returns after opening.
const char* const kSerializedFileEngineVersion = "3.4.0f5";

namespace
{

// The low four bits, one for each hide flag.
const int kAllHideFlags = 15;
const int kScriptComponentClassID = 114;

// Reads the metadata block front to back in the file's byte order. Fixed
// fields fail when the block has too few bytes left; strings end at their
// zero byte or at the end of the block and never fail.
class MetadataReader
{
public:
    // The block is not copied, so it must outlive the reader.
    MetadataReader(const UInt8* begin, const UInt8* end, bool bigEndian)
        : m_Cursor(begin), m_End(end), m_BigEndian(bigEndian)
    {
    }

    size_t BytesLeft() const { return size_t(m_End - m_Cursor); }

    template <class T>
    bool Read(T& value)
    {
        // A failed read leaves both the value and the cursor unchanged, so callers must test the
        // result before using the value.
        if (BytesLeft() < sizeof(T))
            return false;
        // The word is assembled unsigned and then converted, so a signed T takes the stored bit
        // pattern: 0xFFFFFFFE read as SInt32 gives -2.
        value = T(ReadStoredWord(m_Cursor, sizeof(T), m_BigEndian));
        m_Cursor += sizeof(T);
        return true;
    }

    void ReadString(std::string& text)
    {
        // Without a zero byte, find returns m_End: the string takes the rest of the block, the
        // cursor stops at the end, and later fixed fields fail while later strings come out empty.
        const UInt8* terminator = std::find(m_Cursor, m_End, UInt8(0));
        text.assign(reinterpret_cast<const char*>(m_Cursor), size_t(terminator - m_Cursor));
        m_Cursor = terminator == m_End ? m_End : terminator + 1;
    }

private:
    const UInt8* m_Cursor;
    const UInt8* m_End;
    bool m_BigEndian;
};

// The fewest bytes one external reference can take: its fixed words and one
// terminator per string. A count larger than the block can hold is refused
// before anything is sized from it.
size_t MinimumExternalSize(UInt32 formatVersion)
{
    // Starts with the terminator of pathName, which exists in every version. The results are 1
    // byte below version 5, 21 in version 5 (four GUID words and the type) and 22 from version 6
    // on, with the second path name's terminator.
    size_t size = 1;
    if (formatVersion >= 5)
        size += 4 * 4 + 4;
    if (formatVersion >= 6)
        size += 1;
    return size;
}

} // namespace

// ---- The stored form --------------------------------------------------------------

uint64_t ReadStoredWord(const UInt8* bytes, size_t width, bool bigEndian)
{
    uint64_t word = 0;
    for (size_t i = 0; i < width; ++i)
    {
        // The first byte is the most significant in big-endian order. With width 2, the bytes 0x12
        // 0x34 give shifts 8 and 0, so 0x1234; in little-endian order the shifts are 0 and 8, so
        // 0x3412. A width above 8 would shift past the 64-bit word.
        size_t shift = bigEndian ? 8 * (width - 1 - i) : 8 * i;
        word |= uint64_t(bytes[i]) << shift;
    }
    return word;
}

// The inverse of ReadStoredWord. Bits of the value above the given width are dropped without
// notice.
void WriteStoredWord(UInt8* bytes, uint64_t value, size_t width, bool bigEndian)
{
    for (size_t i = 0; i < width; ++i)
    {
        size_t shift = bigEndian ? 8 * (width - 1 - i) : 8 * i;
        bytes[i] = UInt8(value >> shift);
    }
}

// The words are big-endian even when the endianness byte says that the rest of the file is
// little-endian. The caller must supply at least 17 readable bytes.
SerializedFileHeader ReadSerializedFileHeader(const UInt8* stored)
{
    SerializedFileHeader header;
    header.metadataSize = UInt32(ReadStoredWord(stored + 0, 4, true));
    header.fileSize = UInt32(ReadStoredWord(stored + 4, 4, true));
    header.formatVersion = UInt32(ReadStoredWord(stored + 8, 4, true));
    header.dataOffset = UInt32(ReadStoredWord(stored + 12, 4, true));
    header.endianness = stored[16];
    return header;
}

void WriteSerializedFileHeader(const SerializedFileHeader& header, UInt8* stored)
{
    WriteStoredWord(stored + 0, header.metadataSize, 4, true);
    WriteStoredWord(stored + 4, header.fileSize, 4, true);
    WriteStoredWord(stored + 8, header.formatVersion, 4, true);
    WriteStoredWord(stored + 12, header.dataOffset, 4, true);
    // Bytes 17 to 19 of the 20-byte header are not touched here, so the caller decides what they
    // hold.
    stored[16] = header.endianness;
}

// The target platform stays -2 for files below version 8, which store none. A null cache lets the
// destructor run on a file that was never opened.
SerializedFile::SerializedFile()
    : m_BasePosition(0)
    , m_BigEndian(false)
    , m_MemoryBacked(false)
    , m_Options(0)
    , m_TargetPlatform(-2)
    , m_Cache(nullptr)
{
}

SerializedFile::~SerializedFile()
{
    // Frees the cache and the resource images owned by the file. The load allowance is reference
    // counted instead, because objects may hold it longer.
    delete m_Cache;
    for (ResourceImage* image : m_ResourceImages.resourceImages)
        delete image;
}

// ---- Opening ----------------------------------------------------------------------

bool SerializedFile::InitializeRead(const std::string& path, const ResourceImageGroup& resourceImages,
                                    UInt32 blockSize, UInt32 blockCount, UInt32 options)
{
    // Ownership is taken before anything can fail, so the destructor frees the images even when
    // the opening returns false. The cache pointer is overwritten without a delete, so a
    // SerializedFile is to be opened only once.
    m_ResourceImages = resourceImages;
    m_Cache = new FileCacherRead(path, blockSize, blockCount);
    return OpenWithCache(options);
}

bool SerializedFile::InitializeReadFromMemoryBlocks(UInt8** blocks, UInt32 totalSize, UInt32 basePosition,
                                                    UInt32 options)
{
    m_MemoryBacked = true;
    m_Cache = new MemoryCacherReadBlocks(blocks, totalSize);
    // Must be set before OpenWithCache, because ReadHeader adds it to every position it reads.
    m_BasePosition = basePosition;
    return OpenWithCache(options);
}

bool SerializedFile::OpenWithCache(UInt32 options)
{
    // This is the player's own version, not the one stored in the file; ParseMetadata keeps the
    // stored one in a local and only compares it.
    m_EngineVersion = kSerializedFileEngineVersion;
    m_Options = options | kSerializedFileAlwaysSet;
    return ReadHeader();
}

bool SerializedFile::ReadHeader()
{
    // Sizes are compared 64 bits wide so that no sum wraps into range.
    const uint64_t cacheLength = m_Cache->GetFileLength();
    if (cacheLength < kSerializedFileHeaderSize || m_BasePosition + uint64_t(kSerializedFileHeaderSize) > cacheLength)
        return false;

    UInt8 raw[kSerializedFileHeaderSize];
    m_Cache->DirectRead(raw, m_BasePosition, kSerializedFileHeaderSize);
    const SerializedFileHeader header = ReadSerializedFileHeader(raw);
    if (header.metadataSize == 0xFFFFFFFF || !IsSupportedSerializedFileVersion(header.formatVersion))
        return false;
    // The file must fill the cache exactly from the base position on: with base 100 and a cache of
    // 1000 bytes, only a fileSize of 900 passes. Both missing and surplus bytes are refused.
    if (uint64_t(header.fileSize) + m_BasePosition != cacheLength)
        return false;
    // One allowance, sized from the file, replaces the default one. ReadObject hands this same
    // instance to every transfer, so all objects of the file draw on a common limit.
    m_LoadAllowance = std::make_shared<LoadAllowance>(LoadObjectAllowanceOfFile(header.fileSize));

    uint64_t metadataPosition;
    uint64_t metadataLength;
    UInt32 dataOffset;
    UInt32 dataBound;
    UInt8 endianness;
    if (header.formatVersion == kSerializedFileCurrentVersion)
    {
        // The metadata lies between the header and the data area, which lies inside the file.
        if (header.dataOffset > header.fileSize ||
            kSerializedFileHeaderSize + uint64_t(header.metadataSize) > header.dataOffset)
            return false;
        endianness = header.endianness;
        metadataPosition = kSerializedFileHeaderSize;
        metadataLength = header.metadataSize;
        dataOffset = header.dataOffset;
        dataBound = header.fileSize;
    }
    else
    {
        // In these versions the metadata is the tail of the file and its first byte is the
        // endianness, so its size must be at least 1. With fileSize 1000 and metadataSize 100, the
        // endianness is at 900, the metadata takes 901 to 999, and objects must end by 900. Object
        // offsets count from the start of the file, hence dataOffset 0.
        if (header.metadataSize == 0 || header.metadataSize > header.fileSize)
            return false;
        UInt32 endiannessPosition = header.fileSize - header.metadataSize;
        m_Cache->DirectRead(&endianness, m_BasePosition + endiannessPosition, 1);
        metadataPosition = uint64_t(endiannessPosition) + 1;
        metadataLength = header.metadataSize - 1;
        dataOffset = 0;
        dataBound = endiannessPosition;
    }
    // Only 0 and 1 are valid; anything else fails here, before the byte order is used to decode
    // the metadata.
    if (endianness > 1)
        return false;
    m_BigEndian = endianness == 1;

    // The checks above keep the metadata length within fileSize, so a header cannot request a
    // buffer larger than the file it describes.
    std::vector<UInt8> metadata(static_cast<size_t>(metadataLength));
    if (metadataLength != 0)
        m_Cache->DirectRead(metadata.data(), UInt32(m_BasePosition + metadataPosition), size_t(metadataLength));
    return ParseMetadata(metadata, header.formatVersion, dataOffset, dataBound);
}

bool SerializedFile::ParseMetadata(const std::vector<UInt8>& metadata, UInt32 formatVersion, UInt32 dataOffset,
                                   UInt32 dataBound)
{
    // From here the fields must be read in exactly their stored order, since the reader cannot go
    // back. A false return may leave the members partly filled; nothing is rolled back.
    MetadataReader in(metadata.data(), metadata.data() + metadata.size(), m_BigEndian);

    std::string fileVersion;
    if (formatVersion >= 7)
        in.ReadString(fileVersion);
    if (formatVersion >= 8)
    {
        // The platform is stored from version 8 on, and a mismatch stops the parse before any
        // table is read.
        if (!in.Read(m_TargetPlatform))
            return false;
        if (m_TargetPlatform != kSerializedFileTargetPlatform)
        {
            ErrorString(FormatString("The file can not be loaded because it was created for another build target that "
                                     "is not compatible with this platform.\nPlease make sure to build asset bundles "
                                     "using the build target platform that it is used by.\nFile's Build target is: %d\n",
                                     m_TargetPlatform));
            return false;
        }
    }

    UInt32 typeTreeWord;
    if (!in.Read(typeTreeWord))
        return false;
    // No type-tree data is skipped: the next field follows the word directly.
    if (typeTreeWord != 0)
        ErrorString("Serialized file contains typetree's but the target can't use them. Will ignore typetrees.");

    // Stays 0 below version 7, where the word is not stored, so those files use 4-byte
    // identifiers.
    UInt32 longIdentifiers = 0;
    UInt32 objectCount;
    if ((formatVersion >= 7 && !in.Read(longIdentifiers)) || !in.Read(objectCount))
        return false;
    size_t entrySize = longIdentifiers != 0 ? kObjectInfoStoredSizeLongIdentifiers : kObjectInfoStoredSize;
    // The count is checked against the bytes left before the reserve, so a huge count cannot cause
    // a huge allocation. With 1000 bytes left, at most 50 entries of 20 bytes or 41 of 24 bytes
    // pass. The product is 64 bits wide so that it cannot wrap.
    if (uint64_t(objectCount) * entrySize > in.BytesLeft())
        return false;
    m_Objects.reserve(objectCount);

    for (UInt32 i = 0; i < objectCount; ++i)
    {
        uint64_t identifier = 0;
        UInt32 shortIdentifier = 0;
        UInt32 byteStart;
        ObjectInfo info;
        bool complete = longIdentifiers != 0 ? in.Read(identifier) : in.Read(shortIdentifier);
        if (longIdentifiers == 0)
            identifier = shortIdentifier;
        // The chain follows the stored field order and stops at the first failure, so reordering
        // it would change the format.
        complete = complete && in.Read(byteStart) && in.Read(info.byteSize) && in.Read(info.typeID) &&
                   in.Read(info.classID) && in.Read(info.isDestroyed);
        if (!complete)
            return false;
        // Only the low 32 bits of a long identifier are kept.
        info.localIdentifier = SInt32(UInt32(identifier & 0xFFFFFFFFu));
        // The stored offset is taken as signed and added in 64 bits, so neither the sum nor the
        // end position can wrap. With dataOffset 4096, a stored 16 and a size of 32, the object
        // spans 4112 to 4144, and 4144 must not exceed dataBound.
        int64_t start = int64_t(dataOffset) + int64_t(SInt32(byteStart));
        if (start < 0 || info.byteSize < 0 || start + info.byteSize > int64_t(dataBound))
            return false;
        info.byteStart = UInt32(start);
        m_Objects.push_back(info);
    }

    // A different engine version is refused only when the file has objects, carries a zero
    // type-tree word and is not opened as builtin resources. Below version 7 no version string is
    // read, so fileVersion is empty and counts as different.
    if (!m_Objects.empty() && typeTreeWord == 0 && (m_Options & kBuiltinResourcesOption) == 0 &&
        fileVersion != kSerializedFileEngineVersion)
    {
        ErrorString(FormatString("Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: %s.",
                                 m_Cache->GetPathName().c_str(), kSerializedFileEngineVersion, fileVersion.c_str()));
        return false;
    }

    UInt32 externalCount;
    // The same guard as for the object table: the resize below creates every element at once, so
    // the count must first be shown to fit in the block.
    if (!in.Read(externalCount) || uint64_t(externalCount) * MinimumExternalSize(formatVersion) > in.BytesLeft())
        return false;
    m_Externals.resize(externalCount);
    for (FileIdentifier& external : m_Externals)
    {
        if (formatVersion >= 6)
            in.ReadString(external.secondPathName);
        if (formatVersion >= 5)
        {
            for (UInt32& word : external.guid.data)
            {
                if (!in.Read(word))
                    return false;
            }
            if (!in.Read(external.type))
                return false;
        }
        // Comes last in each entry, after the GUID and type, in every version.
        in.ReadString(external.pathName);
    }
    if (formatVersion >= 5)
        in.ReadString(m_TrailingString);
    return true;
}

// ---- The object table ---------------------------------------------------------------

std::vector<ObjectInfo>::iterator SerializedFile::FindEntry(SInt32 localIdentifier)
{
    // Finds the first entry not below the identifier. This works only while the table is ascending
    // by signed identifier; in an unordered table, entries that exist could be missed.
    std::vector<ObjectInfo>::iterator found =
        std::lower_bound(m_Objects.begin(), m_Objects.end(), localIdentifier,
                         [](const ObjectInfo& entry, SInt32 identifier) { return entry.localIdentifier < identifier; });
    return found != m_Objects.end() && found->localIdentifier == localIdentifier ? found : m_Objects.end();
}

std::vector<ObjectInfo>::const_iterator SerializedFile::FindEntry(SInt32 localIdentifier) const
{
    // The search itself changes nothing, so dropping const to share the one implementation has no
    // side effect.
    return const_cast<SerializedFile*>(this)->FindEntry(localIdentifier);
}

void SerializedFile::GetAllFileIDs(std::vector<SInt32>& localIdentifiers) const
{
    // Results are appended; whatever the caller's vector already holds is kept.
    localIdentifiers.reserve(localIdentifiers.size() + m_Objects.size());
    for (const ObjectInfo& entry : m_Objects)
    {
        // Entries of an unregistered class, or of one without a factory, are left out because no
        // object could be produced for them.
        const ClassRegistration* registration = Object::ClassIDToRTTI(entry.classID);
        if (entry.isDestroyed == 0 && registration != nullptr && registration->factory != nullptr)
            localIdentifiers.push_back(entry.localIdentifier);
    }
}

SInt32 SerializedFile::GetHighestID() const
{
    // The last entry is the highest because the table is ascending. Destroyed entries count too.
    return m_Objects.empty() ? 0 : m_Objects.back().localIdentifier;
}

bool SerializedFile::IsAvailable(SInt32 localIdentifier) const
{
    std::vector<ObjectInfo>::const_iterator entry = FindEntry(localIdentifier);
    return entry != m_Objects.end() && entry->isDestroyed == 0;
}

int SerializedFile::GetClassID(SInt32 localIdentifier) const
{
    std::vector<ObjectInfo>::const_iterator entry = FindEntry(localIdentifier);
    // Destroyed entries are not filtered out: one inserted by MarkObjectDestroyed reports class 0,
    // not -1.
    return entry != m_Objects.end() ? entry->classID : -1;
}

bool SerializedFile::MarkObjectDestroyed(SInt32 localIdentifier)
{
    std::vector<ObjectInfo>::iterator entry = FindEntry(localIdentifier);
    if (entry != m_Objects.end())
    {
        // The entry stays in the table with its class and position; IsAvailable, GetAllFileIDs and
        // ReadObject skip it from now on.
        entry->isDestroyed = 1;
        return true;
    }
    // Records the destruction of an identifier the table does not have, with no data and class 0.
    ObjectInfo destroyed = {localIdentifier, 0, 0, 0, 0, 1};
    // Inserting at the lower bound keeps the order that FindEntry needs: 5 goes between 3 and 8.
    // The insertion may move the whole table, so iterators and references into it do not survive
    // this call.
    std::vector<ObjectInfo>::iterator place =
        std::lower_bound(m_Objects.begin(), m_Objects.end(), localIdentifier,
                         [](const ObjectInfo& info, SInt32 identifier) { return info.localIdentifier < identifier; });
    m_Objects.insert(place, destroyed);
    return false;
}

void SerializedFile::AddExternalRef(const FileIdentifier& identifier)
{
    // Added at the end, so the indices of the existing references do not change.
    m_Externals.push_back(identifier);
}

// ---- Reading one object -----------------------------------------------------------

void SerializedFile::ReadObject(SInt32 localIdentifier, int instanceID, ObjectCreationMode mode, bool isPersistent,
                                Object** object)
{
    std::vector<ObjectInfo>::const_iterator entry = FindEntry(localIdentifier);
    if (entry == m_Objects.end() || entry->isDestroyed != 0)
        return;
    // A copy: reading may load other objects, which may mark entries destroyed.
    const ObjectInfo info = *entry;

    // Only a new object needs the manager claim and the factory. An object passed in is read in
    // place, and its class is not compared with the entry's.
    if (*object == nullptr)
    {
        // A second copy of a global manager is never made: its wake-up would
        // build a second audio system or physics world.
        if (!ClaimGlobalManagerClass(info.classID, instanceID))
            return;
        *object = Object::Produce(info.classID, instanceID, nullptr, mode);
        // The claim above has already been made when production fails; the caller sees *object
        // still null.
        if (*object == nullptr)
        {
            ErrorString(FormatString("Could not produce class with ID %d", int(info.classID)));
            return;
        }
    }
    Object& target = **object;

    // The file's options go to the transfer together with the bits for this read. The
    // serialized-file bit makes references be read as file ID and path ID rather than as raw
    // instance IDs.
    UInt32 flags = m_Options | kReadWriteFromSerializedFile;
    if (m_BigEndian)
        flags |= kSwapEndianess;
    if (mode == CreateFromLoadingThread)
        flags |= kThreadedSerialization;
    target.SetIsPersistent(isPersistent);

    BinaryReadTransfer transfer;
    transfer.SetFlags(flags);
    transfer.SetSharedLoadAllowance(m_LoadAllowance);
    // byteStart counts from the start of the file, while the cache may begin earlier: with base
    // position 100 and byteStart 4112, reading starts at 4212.
    UInt32 start = m_BasePosition + info.byteStart;
    transfer.GetCacheReader().InitRead(*m_Cache, start, UInt32(info.byteSize));
    // The byte order chosen at opening selects the read routine, and it has to agree with the
    // kSwapEndianess flag set above.
    if (m_BigEndian)
    {
        target.TransferReadSwapped(transfer);
    }
    else
    {
        transfer.SetResourceImageGroup(m_ResourceImages);
        target.TransferRead(transfer);
    }
    // Measures how far the object's own routine moved the reader. A difference from the table's
    // size means that the routine and the stored layout disagree; it is only reported, and the
    // object is still handed back as read.
    int bytesRead = int(transfer.GetCacheReader().End() - start);
    if (bytesRead != info.byteSize)
        ReportSizeMismatch(target, bytesRead, info.byteSize);

    // Done after the read, so hide flags that the object's data may have set are overridden.
    if (m_Options & kBuiltinResourcesOption)
        target.SetHideFlags(kAllHideFlags);
}

void SerializedFile::ReportSizeMismatch(const Object& object, int bytesRead, int bytesExpected) const
{
    // A script's fields depend on how the script was built, so the message points at its source;
    // for other classes the class name is reported instead.
    if (object.GetClassIDVirtual() == kScriptComponentClassID)
    {
        ErrorString(FormatString("A script behaviour has a different serialization layout when loading. (Read %d bytes "
                                 "but expected %d bytes)\nDid you #ifdef KESTROM_EDITOR a section of your serialized "
                                 "properties in any of your scripts?",
                                 bytesRead, bytesExpected));
        return;
    }
    ErrorString(FormatString("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)",
                             object.GetClassName().c_str(), bytesRead, bytesExpected));
}
