#pragma once
// SerializedFileWriter: lays out a serialized file from an object table and
// a list of external references, in the form SerializedFile reads. The data
// tool writes the bundle's files with it; tests write well-formed files and
// then damage them.
//
// Two ways to write a file:
//
// 1. Live objects, with their references converted to (file ID, path ID) by
//    the persistent manager (PersistentManager.h). Give every object of every
//    file its place first, then write each file; paths are relative to the
//    data folder (SetBasePath), as the player will open them:
//
//      PathNamePersistentManager manager(2);
//      SetBasePath(outputFolder);
//      manager.MakeObjectPersistent(material->GetInstanceID(), "sharedassets0.assets", 1);
//      manager.MakeObjectPersistent(texture->GetInstanceID(), "sharedassets0.assets", 2);
//      manager.MakeObjectPersistent(renderer->GetInstanceID(), "level0", 5);
//      manager.WriteFile("sharedassets0.assets");   // settings as below, default version 9
//      manager.WriteFile("level0");                  // its reference to the material becomes
//                                                    // (file ID 1 = "sharedassets0.assets", path ID 1)
//
// 2. Bytes the caller streamed itself (references already as file-relative
//    pairs, e.g. through BinaryWriteTransfer without the file option):
//
//      SerializedFileWriter writer;                  // or SerializedFileWriter(settings)
//      SInt32 sharedFileID = writer.AddExternalRef("sharedassets0.assets");  // 1
//      writer.AddObject(1, ClassID(TextAsset), bytes);
//      if (!writer.WriteToFile(path)) ...            // or WriteToMemory(vector)
//
// Objects may be added in any order; the table is written sorted by local
// identifier, which is what the reader's binary search needs. Object starts
// are aligned to 8 bytes; the last object ends exactly at the data bound.
// Version 9 puts the metadata after the header; versions 0 and 2 to 8 put one
// endianness byte and the metadata at the end of the file. Big-endian files
// swap the header's and metadata's words; object bytes are written as given.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Serialize/SerializedFile.h"

// What the header and the metadata say. The defaults are what the player accepts.
struct SerializedFileWriteSettings
{
    UInt32 formatVersion = kSerializedFileCurrentVersion;  // 0 or 2 to 9
    bool bigEndian = false;
    // 64-bit local identifiers in the object table (version 7 and later).
    bool longIdentifiers = false;
    SInt32 targetPlatform = kSerializedFileTargetPlatform;  // version 8 and later
    std::string engineVersion = kSerializedFileEngineVersion;  // version 7 and later
    UInt32 typeTreeWord = 0;
    std::string trailingString;  // version 5 and later
};

class SerializedFileWriter
{
public:
    explicit SerializedFileWriter(const SerializedFileWriteSettings& settings = SerializedFileWriteSettings());

    // bytes is the object's stream. With long identifiers the whole 64-bit
    // identifier is stored (the reader keeps its low 32 bits). A destroyed
    // entry keeps its place in the table with isDestroyed 1.
    void AddObject(int64_t localIdentifier, int classID, const std::vector<UInt8>& bytes, bool destroyed = false);
    // Returns the file ID that references to that file store: 1 for the first.
    SInt32 AddExternalRef(const FileIdentifier& identifier);
    SInt32 AddExternalRef(const std::string& pathName);

    // False (logged) when the settings name a version the reader refuses or
    // the file would exceed 4 GB.
    bool WriteToMemory(std::vector<UInt8>& file) const;
    bool WriteToFile(const std::string& path) const;

    const SerializedFileWriteSettings& GetSettings() const { return m_Settings; }

private:
    struct PendingObject
    {
        int64_t localIdentifier;
        int classID;
        bool destroyed;
        std::vector<UInt8> bytes;
    };

    std::vector<UInt8> BuildMetadata(const std::vector<const PendingObject*>& sorted,
                                     const std::vector<UInt32>& relativeStarts) const;

    SerializedFileWriteSettings m_Settings;
    std::vector<PendingObject> m_Objects;
    std::vector<FileIdentifier> m_Externals;
};
