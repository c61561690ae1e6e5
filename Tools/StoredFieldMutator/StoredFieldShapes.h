#pragma once
// Shapes of stored objects, for faults that no single value shows: what a
// reader accepts field by field, put together so that the work it derives
// no longer follows the bytes. Each axis is enumerated over a bundle's
// inventory (StoredFields.h) before any case is drawn:
//   references: each stored reference set to its holder, the holder's game
//     object, an ancestor of it, another object of the class it names, an
//     object of another file, and an object the file does not hold; an
//     empty reference array (a script's) given one element naming its holder;
//   duplicates: an object's record repeated; a component's record repeated
//     with each copy listed by its game object (one game object of many
//     components); a game object repeated with its components (colliders
//     piled at one point), a child keeping its father, and again at another
//     scale with each asset its components name replaced by the heaviest of
//     that class brought into the file, one of its arrays grown (one heavy
//     asset named by many scaled holders); an array's valid elements
//     repeated; and every holder of one reference field naming the heaviest
//     of the objects that field names;
//   products: two arrays of one object repeated together, and one array
//     repeated in many objects of one class;
//   bytes: texts (names, sources, sprite text) grown with the characters
//     that size layout work: tabs, tags and line breaks.
// Growth keeps the object's four-byte alignment, so everything after a
// grown array is read where it was.

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "Tools/StoredFieldMutator/StoredFields.h"

enum class ShapeAxis
{
    References,
    Duplicates,
    Products,
    Bytes,
};
const int kShapeAxes = 4;
const char* ShapeAxisName(ShapeAxis axis);

struct ReferenceWrite
{
    uint64_t position;  // of m_FileID in the file
    int pathIDSize;
    int32_t fileID;
    int64_t pathID;
};

// An array of inventory.arrays grown by about addedBytes: its elements
// repeated as a block as often as fits, or, for a text, characters added.
struct ArrayGrowth
{
    size_t array;
    uint32_t addedBytes;
};

// An object of another file (or of this one) added to the case's file as a
// new object, one of its arrays grown, and named by the given references of
// the copied game object's records (positions in the case's file).
struct AssetImport
{
    std::string file;
    int32_t objectID = 0;
    int classID = 0;
    uint64_t byteStart = 0, byteSize = 0;
    size_t grownArray = SIZE_MAX;  // of inventory.arrays, or none
    uint32_t addedBytes = 0;
    std::vector<uint64_t> namedBy;
};

struct ShapeCase
{
    ShapeAxis axis = ShapeAxis::References;
    std::string file;
    std::string className;  // the class the shape reaches
    std::string what;       // what was done, for the report
    std::vector<ReferenceWrite> writes;
    std::vector<ArrayGrowth> growths;
    int32_t copiedObject = 0;  // an object whose record is repeated
    uint32_t copies = 0;       // records added
    // A game object's components repeated with it: each copy is a game
    // object of its own, standing where the first stands.
    std::vector<int32_t> copiedWith;
    // Each copy of copiedObject listed by this game object too (0: none).
    int32_t listedBy = 0;
    // The copied game object's transform at this scale on each axis (0: as stored).
    float copyScale = 0;
    std::vector<AssetImport> imports;
    // An empty reference array of inventory.arrays given one element naming
    // this object of the file (SIZE_MAX: none).
    size_t filledArray = SIZE_MAX;
    int64_t filledWith = 0;

    // A shape that adds bytes: its cost is judged per byte, and at a tenth
    // of its size against its whole.
    bool Grows() const { return !growths.empty() || copies > 0 || filledArray != SIZE_MAX; }
};

// Every shape case of the named files (every file when empty): the axes in
// turn, and within an axis the classes in turn, so the first cases of a seed
// reach every axis and then every class; seed 0 keeps the order found, any
// other seed shuffles the classes and their cases.
std::vector<ShapeCase> ShapeCasesOf(const StoredInventory& inventory, const std::vector<std::string>& files,
                                    uint64_t seed);

// The case's file as it is stored with the shape: original is the file's
// bytes, path the file itself (its object table and references are read
// again to write the grown file). What it grows is divided by divisor (1:
// the whole shape; 10: a tenth of it). False (logged) when the file cannot
// be written; addedBytes receives the bytes the shape added.
bool ApplyShape(const StoredInventory& inventory, const ShapeCase& shape, const std::string& original,
                const std::string& path, uint32_t divisor, std::string& shaped, uint64_t* addedBytes = nullptr);

// Lists of cases, one a class, taken in turn: every class's first case, then
// every class's second, and so on; any seed but 0 shuffles the classes and
// the cases of each first.
template <typename Case>
std::vector<Case> TakeInTurn(std::vector<std::vector<Case>> classes, std::mt19937_64& random, uint64_t seed)
{
    if (seed != 0)
    {
        std::shuffle(classes.begin(), classes.end(), random);
        for (std::vector<Case>& cases : classes)
            std::shuffle(cases.begin(), cases.end(), random);
    }
    size_t total = 0;
    for (const std::vector<Case>& cases : classes)
        total += cases.size();
    std::vector<Case> all;
    for (size_t round = 0; all.size() < total; ++round)
        for (const std::vector<Case>& cases : classes)
            if (round < cases.size())
                all.push_back(cases[round]);
    return all;
}
