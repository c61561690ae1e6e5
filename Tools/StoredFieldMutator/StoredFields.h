#pragma once
// Every stored numeric field and array count of a bundle's serialized files,
// found through the engine's own type trees: each object is read as the
// player reads it, its type tree made from what was read, and the tree
// walked over the object's stored bytes, so a field's place in the file is
// known without a hand list. What no stored type tree describes (a script's
// own fields, which only the runtime knows) is taken as aligned 32-bit words
// after the described part: every numeric script field and array count is
// such a word; with the runtime on the bundle's assemblies, a script's
// references and arrays are found through its class too (InventoryOf).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum class StoredKind
{
    SignedInt,    // SInt8..SInt64
    Word,         // a 32-bit word no tree describes: an integer, a float or a count
    UnsignedInt,  // UInt8..UInt64, bool, char
    Float,        // float
    Double,       // double
    Count,        // an array's stored element count (SInt32)
};

struct StoredField
{
    std::string file;       // name inside the bundle's Data folder
    int32_t objectID;       // local identifier of the object in the file
    int classID;
    std::string className;
    std::string path;       // "m_SubMeshes.Array.data.indexCount", "[word at 64]"
    std::string group;      // objects of one layout: a script component's script reference
    std::string scriptClass;  // a script component's class, when its script is in the bundle
    uint64_t position;      // byte in the file
    int byteSize;           // 1, 2, 4 or 8
    StoredKind kind;
    uint64_t bytesAfter;    // bytes of the object after this field (what a count could claim)
    bool boolean = false;   // a bool: any byte but zero reads as true
};

// A stored reference (a PPtr): where its file and path identifiers are and
// what they name as stored.
struct StoredReference
{
    std::string file;
    int32_t objectID;         // the holder
    std::string className;    // the holder's class
    std::string path;         // "m_Mesh", "m_Component.Array.data.second"
    std::string targetClass;  // the class the reference is declared to name
    uint64_t position;        // byte in the file of m_FileID; m_PathID follows
    int pathIDSize;           // 4 or 8
    int32_t fileID;
    int64_t pathID;
};

// A stored array with elements: where its count and elements are, so that a
// shape can repeat them or grow them.
struct StoredArray
{
    std::string file;
    int32_t objectID;
    std::string className;
    std::string path;        // "m_Component.Array"
    uint64_t countAt;        // byte of the count, from the object's start
    uint64_t elementsEnd;    // byte after the last element, from the object's start
    int32_t count;
    bool text;               // characters: a string or a text field
    // An empty array of references (a script's, laid out by its class): the
    // bytes of one element, so that a shape can give it one; 0 otherwise.
    int emptyReferenceBytes = 0;
};

struct StoredObject
{
    std::string file;
    int32_t objectID;
    int classID;
    std::string className;
    uint64_t byteStart, byteSize;
};

// What a bundle's serialized files store, in their order: every field, every
// reference, every array with elements (and a script's empty reference arrays) (of the first element of an outer
// array only: the others share their type and code path) and every object.
struct StoredInventory
{
    std::vector<std::string> files;
    std::map<std::string, std::vector<std::string>> externals;  // file -> the files its file IDs 1.. name
    std::vector<StoredField> fields;
    std::vector<StoredReference> references;
    std::vector<StoredArray> arrays;
    std::vector<StoredObject> objects;
};

// With scriptLayouts, the managed runtime is started on the bundle's own
// assemblies (Data/Managed) and each script component's references and
// arrays are found through its script's class too, empty reference arrays
// among them; without it (or when the runtime cannot start) a script's own
// fields are words only.
StoredInventory InventoryOf(const std::string& dataFolder, bool scriptLayouts = false);

class SerializedFile;
// Opens a bundle's file for reading as the player does (a built-in
// resources file with its option); false when it is no serialized file.
bool OpenStoredFile(SerializedFile& file, const std::string& path);

// Every field of every object of the files in dataFolder that open as
// serialized files (other files are skipped). Fields of array elements are
// kept for the first element only: the others share their type and code path.
std::vector<StoredField> EnumerateStoredFields(const std::string& dataFolder, std::vector<std::string>* files);
