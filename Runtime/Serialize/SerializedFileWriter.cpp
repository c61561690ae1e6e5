/*
 * Collects object streams and external references in memory, then turns them into one file image.
 * WriteToMemory checks the version, sorts pointers to the objects, gives each its start, has
 * BuildMetadata produce the table, and only then knows the sizes the header needs. Starts are
 * fixed before the metadata is built because the table stores them. The writing calls are const
 * and leave the collected objects in place, so one writer can write more than once. File IDs
 * follow the order of the AddExternalRef calls.
 */
#include "Runtime/Serialize/SerializedFileWriter.h"

#include <algorithm>

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

const UInt32 kObjectAlignment = 8;
const UInt32 kDataAreaAlignment = 16;

// Integer division drops the remainder, so 13 aligned to 8 gives 20 / 8 * 8 = 16, and 16 stays 16.
// The alignment must not be zero.
uint64_t AlignUp(uint64_t value, uint64_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Appends words in the file's byte order.
class MetadataBuilder
{
public:
    MetadataBuilder(std::vector<UInt8>& bytes, bool bigEndian) : m_Bytes(bytes), m_BigEndian(bigEndian) {}

    void Put(uint64_t value, size_t width)
    {
        m_Bytes.resize(m_Bytes.size() + width);
        // The pointer is taken after the resize, which may have moved the array.
        WriteStoredWord(m_Bytes.data() + m_Bytes.size() - width, value, width, m_BigEndian);
    }
    void Put32(UInt32 value) { Put(value, 4); }
    void PutString(const std::string& text)
    {
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
        // No length is stored, only this end mark, so a zero byte inside the text would look like
        // its end.
        m_Bytes.push_back(0);
    }

private:
    std::vector<UInt8>& m_Bytes;
    bool m_BigEndian;
};

} // namespace

SerializedFileWriter::SerializedFileWriter(const SerializedFileWriteSettings& settings) : m_Settings(settings)
{
}

void SerializedFileWriter::AddObject(int64_t localIdentifier, int classID, const std::vector<UInt8>& bytes,
                                     bool destroyed)
{
    // The bytes are copied, so the caller may reuse its buffer. Duplicate identifiers are not
    // refused here.
    m_Objects.push_back(PendingObject{localIdentifier, classID, destroyed, bytes});
}

SInt32 SerializedFileWriter::AddExternalRef(const FileIdentifier& identifier)
{
    m_Externals.push_back(identifier);
    // The size after the push is the 1-based ID. Adding an equal identifier twice gives two IDs.
    return SInt32(m_Externals.size());
}

SInt32 SerializedFileWriter::AddExternalRef(const std::string& pathName)
{
    FileIdentifier identifier;
    identifier.pathName = pathName;
    return AddExternalRef(identifier);
}

// relativeStarts runs parallel to sorted: entry i is the start of sorted[i]. Fields carry no tags,
// so their order and the version tests are the format.
std::vector<UInt8> SerializedFileWriter::BuildMetadata(const std::vector<const PendingObject*>& sorted,
                                                       const std::vector<UInt32>& relativeStarts) const
{
    const UInt32 version = m_Settings.formatVersion;
    std::vector<UInt8> metadata;
    MetadataBuilder out(metadata, m_Settings.bigEndian);
    if (version >= 7)
        out.PutString(m_Settings.engineVersion);
    if (version >= 8)
        out.Put32(UInt32(m_Settings.targetPlatform));
    out.Put32(m_Settings.typeTreeWord);
    // Below version 7 the setting is ignored, since those files have no word to announce the wider
    // identifiers.
    bool longIdentifiers = version >= 7 && m_Settings.longIdentifiers;
    if (version >= 7)
        out.Put32(longIdentifiers ? 1 : 0);

    out.Put32(UInt32(sorted.size()));
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        const PendingObject& object = *sorted[i];
        // Entries are packed without padding: 8 + 16 = 24 bytes with long identifiers, 4 + 16 = 20
        // without.
        out.Put(uint64_t(object.localIdentifier), longIdentifiers ? 8 : 4);
        out.Put32(relativeStarts[i]);
        out.Put32(UInt32(object.bytes.size()));
        out.Put32(UInt32(object.classID));  // the type ID: kept by the reader, not used
        // Only the low 16 bits of the class ID fit here.
        out.Put(UInt16(object.classID), 2);
        out.Put(object.destroyed ? 1 : 0, 2);
    }

    out.Put32(UInt32(m_Externals.size()));
    for (const FileIdentifier& external : m_Externals)
    {
        if (version >= 6)
            out.PutString(external.secondPathName);
        if (version >= 5)
        {
            for (UInt32 word : external.guid.data)
                out.Put32(word);
            out.Put32(UInt32(external.type));
        }
        out.PutString(external.pathName);
    }
    if (version >= 5)
        out.PutString(m_Settings.trailingString);
    return metadata;
}

// Both failures return before file is assigned, so the caller's array then keeps its old contents.
bool SerializedFileWriter::WriteToMemory(std::vector<UInt8>& file) const
{
    const UInt32 version = m_Settings.formatVersion;
    if (!IsSupportedSerializedFileVersion(version))
    {
        ErrorString(FormatString("A serialized file of format version %u can not be written", version));
        return false;
    }
    const bool metadataFirst = version == kSerializedFileCurrentVersion;

    std::vector<const PendingObject*> sorted;
    sorted.reserve(m_Objects.size());
    for (const PendingObject& object : m_Objects)
        sorted.push_back(&object);
    // The sort moves pointers, not object bytes, and keeps entries with equal identifiers in the
    // order they were added.
    std::stable_sort(sorted.begin(), sorted.end(), [](const PendingObject* a, const PendingObject* b) {
        return a->localIdentifier < b->localIdentifier;
    });

    // Object starts as stored: from the data offset (version 9) or from the
    // start of the file, where the data follows the header (older versions).
    uint64_t cursor = metadataFirst ? 0 : AlignUp(kSerializedFileHeaderSize, kObjectAlignment);
    std::vector<UInt32> relativeStarts;
    relativeStarts.reserve(sorted.size());
    uint64_t dataEnd = cursor;
    for (const PendingObject* object : sorted)
    {
        cursor = AlignUp(cursor, kObjectAlignment);
        relativeStarts.push_back(UInt32(cursor));
        cursor += object->bytes.size();
        // Taken before the next alignment, so no padding follows the last object. From cursor 0,
        // sizes 5 and 3 give starts 0 and 8 and an end of 11.
        dataEnd = cursor;
        if (cursor > INT32_MAX)
            break;
    }

    std::vector<UInt8> metadata = BuildMetadata(sorted, relativeStarts);
    // Version 9 starts count from the data offset, so the metadata could be built before its own
    // size fixed that offset. Older starts already count from the file's start, hence 0.
    uint64_t dataOffset = metadataFirst ? AlignUp(kSerializedFileHeaderSize + metadata.size(), kDataAreaAlignment) : 0;
    uint64_t fileSize = metadataFirst ? dataOffset + dataEnd : dataEnd + 1 + metadata.size();
    if (dataEnd > INT32_MAX || fileSize > UINT32_MAX)
    {
        ErrorString("A serialized file larger than 4 GB can not be written");
        return false;
    }

    // The zero fill also supplies the bytes of the alignment gaps, which nothing writes later.
    file.assign(size_t(fileSize), 0);
    const UInt8 endianness = m_Settings.bigEndian ? 1 : 0;
    SerializedFileHeader header;
    // In older versions the size includes the endianness byte: 40 bytes of metadata are recorded
    // as 41.
    header.metadataSize = UInt32(metadataFirst ? metadata.size() : metadata.size() + 1);
    header.fileSize = UInt32(fileSize);
    header.formatVersion = version;
    header.dataOffset = UInt32(dataOffset);
    // Older versions keep the endianness byte in front of the metadata instead.
    header.endianness = metadataFirst ? endianness : 0;
    WriteSerializedFileHeader(header, file.data());

    size_t metadataPosition;
    if (metadataFirst)
    {
        metadataPosition = kSerializedFileHeaderSize;
    }
    else
    {
        file[size_t(dataEnd)] = endianness;
        metadataPosition = size_t(dataEnd) + 1;
    }
    std::copy(metadata.begin(), metadata.end(), file.begin() + metadataPosition);
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        const std::vector<UInt8>& bytes = sorted[i]->bytes;
        std::copy(bytes.begin(), bytes.end(), file.begin() + size_t(dataOffset + relativeStarts[i]));
    }
    return true;
}

bool SerializedFileWriter::WriteToFile(const std::string& path) const
{
    std::vector<UInt8> file;
    // The image is complete before the path is touched, and WriteToMemory has already logged its
    // own failure.
    if (!WriteToMemory(file))
        return false;
    if (!WriteBytesToFile(file.data(), file.size(), path))
    {
        ErrorString("Could not write serialized file " + path);
        return false;
    }
    return true;
}
