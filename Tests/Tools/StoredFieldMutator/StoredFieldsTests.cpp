// The stored-field enumeration on a fixture bundle: the type-tree walk must
// land on each field's own bytes (a wrong alignment or array step shifts
// every field after it), and only script components have parts no tree
// describes.

#include "Tools/StoredFieldMutator/StoredFieldEdges.h"
#include "Tools/StoredFieldMutator/StoredFieldPairs.h"
#include "Tools/StoredFieldMutator/StoredFieldReadBack.h"
#include "Tools/StoredFieldMutator/StoredFieldShapes.h"
#include "Tools/StoredFieldMutator/StoredFields.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/File.h"
#include "Tools/DataTool/DataToolClasses.h"

namespace
{

class StoredFieldsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Thread::SetMainThreadID(Thread::GetCurrentThreadID());
        RegisterDataToolClasses();
        s_Fields = EnumerateStoredFields(std::string(KESTROM_CONSTANT_MESH_BUNDLE) + "/Data", &s_Files);
    }

    // The stored value of the named field of the first mesh of the shared assets.
    static uint32_t MeshFieldValue(const std::string& path)
    {
        for (const StoredField& field : s_Fields)
            if (field.file == "sharedassets0.assets" && field.className == "Mesh" && field.path == path)
            {
                std::string bytes;
                EXPECT_TRUE(ReadStringFromFile(&bytes, std::string(KESTROM_CONSTANT_MESH_BUNDLE) + "/Data/" + field.file));
                uint32_t value = 0;
                std::memcpy(&value, bytes.data() + field.position, size_t(field.byteSize));
                return value;
            }
        ADD_FAILURE() << path << " is not among the mesh's fields";
        return 0;
    }

    static std::vector<StoredField> s_Fields;
    static std::vector<std::string> s_Files;
};

std::vector<StoredField> StoredFieldsTest::s_Fields;
std::vector<std::string> StoredFieldsTest::s_Files;

TEST_F(StoredFieldsTest, FieldsAreFoundAtTheirStoredBytes)
{
    ASSERT_FALSE(s_Fields.empty());
    // One vertex (3 floats of 20 bits), one triangle (3 indices of 0 bits), as the fixture builds each mesh.
    const struct
    {
        const char* path;
        uint32_t value;
    } cases[] = {
        {"m_SubMeshes.Array.size", 1},
        {"m_SubMeshes.Array.data.indexCount", 3},
        {"m_MeshCompression", 1},
        {"m_CompressedMesh.m_Vertices.m_NumItems", 3},
        {"m_CompressedMesh.m_Vertices.m_Data.Array.size", 8},
        {"m_CompressedMesh.m_Vertices.m_BitSize", 20},
        {"m_CompressedMesh.m_UV.m_NumItems", 2},
        {"m_CompressedMesh.m_BindPoses.m_NumItems", 0},
        {"m_CompressedMesh.m_Triangles.m_NumItems", 3},
        {"m_CompressedMesh.m_Triangles.m_BitSize", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MeshFieldValue(c.path), c.value) << c.path;
}

TEST_F(StoredFieldsTest, OnlyScriptComponentsHaveUndescribedWords)
{
    bool anyScriptWord = false;
    for (const StoredField& field : s_Fields)
    {
        const bool word = field.kind == StoredKind::Word;
        if (word && field.className != "MonoBehaviour")
            ADD_FAILURE() << field.file << " object " << field.objectID << " (" << field.className
                          << ") is not wholly described: " << field.path;
        if (word)
        {
            anyScriptWord = true;
            EXPECT_NE(field.group.find("script "), std::string::npos) << field.path;
        }
    }
    EXPECT_TRUE(anyScriptWord);
    EXPECT_NE(std::find(s_Files.begin(), s_Files.end(), "mainData"), s_Files.end());
}

// A script component's words carry its script's class when the script is in
// the bundle (in the same file or another), so a finding names it; the
// words of one component carry one name.
TEST_F(StoredFieldsTest, ScriptWordsCarryTheirScriptsClass)
{
    std::vector<std::string> files;
    const std::vector<StoredField> fields = EnumerateStoredFields(std::string(KESTROM_ENGINE_DEMO_BUNDLE) + "/Data", &files);
    std::map<std::string, std::set<std::string>> classesOfComponent;
    for (const StoredField& field : fields)
        if (field.kind == StoredKind::Word && !field.group.empty())
            classesOfComponent[field.file + "#" + std::to_string(field.objectID)].insert(field.scriptClass);
    ASSERT_FALSE(classesOfComponent.empty());
    std::set<std::string> named;
    for (const auto& [component, classes] : classesOfComponent)
    {
        EXPECT_EQ(1u, classes.size()) << component;
        EXPECT_FALSE(classes.begin()->empty()) << component << " has a script the bundle holds";
        named.insert(*classes.begin());
    }
    EXPECT_EQ(1u, named.count("SliderControl"));
}

// The reach bundle holds, as the long runs name them, the script fields the
// demo bundle lacks: a row's count of cells without fields in each of its
// 100 components (a product takes them together), and the frame rate of a
// state sprite that plays from its start (2 frames a second, a float).
TEST_F(StoredFieldsTest, TheReachBundleStoresTheFieldsItsRunsName)
{
    const std::string folder = std::string(KESTROM_REACH_BUNDLE) + "/Data";
    std::string mainData;
    ASSERT_TRUE(ReadStringFromFile(&mainData, folder + "/mainData"));
    std::multiset<double> rowCounts, frameRates;
    for (const StoredField& field : EnumerateStoredFields(folder, nullptr))
    {
        if (field.scriptClass == "HollowCells" && field.path == "[word at 24]")
            rowCounts.insert(StoredValueOf(field, mainData, false));
        if (field.scriptClass == "StateSpriteVariant" && field.path == "[word at 288]")
            frameRates.insert(StoredValueOf(field, mainData, true));
    }
    EXPECT_EQ(100u, rowCounts.size());
    EXPECT_EQ(100u, rowCounts.count(1));
    EXPECT_EQ(std::multiset<double>{2}, frameRates);
}

// Pairs put a count first with the fields of its own record (a packed
// vector's item count or data size with its bit size; an array's size with
// its elements' fields), then with sizing fields elsewhere in the object,
// then with the rest; a field that counts nothing pairs with nothing.
TEST_F(StoredFieldsTest, ACountIsPairedFirstWithTheFieldsOfItsOwnRecord)
{
    size_t first = 0;
    while (first < s_Fields.size() && s_Fields[first].className != "Mesh")
        ++first;
    size_t end = first;
    while (end < s_Fields.size() && s_Fields[end].objectID == s_Fields[first].objectID &&
           s_Fields[end].file == s_Fields[first].file)
        ++end;
    ASSERT_LT(first, end);
    const std::vector<StoredFieldPair> pairs = PairsOfObject(s_Fields, first, end);
    auto tierOf = [&](const std::string& count, const std::string& partner) {
        for (const StoredFieldPair& pair : pairs)
            if (s_Fields[pair.count].path == count && s_Fields[pair.partner].path == partner)
                return pair.tier;
        return -1;
    };
    const struct
    {
        const char* count;
        const char* partner;
        int tier;  // -1: not a pair
    } cases[] = {
        {"m_CompressedMesh.m_Vertices.m_NumItems", "m_CompressedMesh.m_Vertices.m_BitSize", 0},
        {"m_CompressedMesh.m_Vertices.m_Data.Array.size", "m_CompressedMesh.m_Vertices.m_BitSize", 0},
        {"m_CompressedMesh.m_Triangles.m_NumItems", "m_CompressedMesh.m_Triangles.m_BitSize", 0},
        {"m_SubMeshes.Array.size", "m_SubMeshes.Array.data.indexCount", 0},
        {"m_CompressedMesh.m_UV.m_NumItems", "m_CompressedMesh.m_Vertices.m_BitSize", 1},
        {"m_CompressedMesh.m_UV.m_NumItems", "m_MeshCompression", 2},
        {"m_CompressedMesh.m_Vertices.m_BitSize", "m_CompressedMesh.m_Vertices.m_NumItems", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.tier, tierOf(c.count, c.partner)) << c.count << " with " << c.partner;
}

// The shapes of the demo bundle: every axis is reached and the first cases
// of a seed take the axes in turn; a reference's identifiers are read where
// they are stored (a component's m_GameObject names a game object of its file).
TEST_F(StoredFieldsTest, EveryShapeAxisIsReachedAndTakenInTurn)
{
    const StoredInventory inventory = InventoryOf(std::string(KESTROM_ENGINE_DEMO_BUNDLE) + "/Data");
    size_t gameObjectReferences = 0;
    for (const StoredReference& reference : inventory.references)
        if (reference.path == "m_GameObject" && reference.fileID == 0 && reference.pathID != 0)
        {
            ++gameObjectReferences;
            bool found = false;
            for (const StoredObject& object : inventory.objects)
                found |= object.file == reference.file && object.objectID == reference.pathID &&
                         object.className == "GameObject";
            EXPECT_TRUE(found) << reference.file << " object " << reference.objectID << " names " << reference.pathID;
        }
    EXPECT_GT(gameObjectReferences, 0u);
    for (uint64_t seed : {0, 7})
    {
        const std::vector<ShapeCase> shapes = ShapeCasesOf(inventory, {}, seed);
        ASSERT_GE(shapes.size(), size_t(kShapeAxes));
        for (int axis = 0; axis < kShapeAxes; ++axis)
            EXPECT_EQ(ShapeAxis(axis), shapes[size_t(axis)].axis) << "seed " << seed;
    }
    std::set<std::string> referenceTargets;
    for (const ShapeCase& shape : ShapeCasesOf(inventory, {}, 0))
        if (shape.axis == ShapeAxis::References)
            referenceTargets.insert(shape.what.substr(shape.what.find(" names ") + 7, 8));
    for (const char* target : {"its hold", "its game", "an ances", "another ", "a missin"})
        EXPECT_EQ(1u, referenceTargets.count(target)) << target;
}

// A shape that repeats an array's elements and an object's record writes a
// file the engine opens, with the count multiplied, the records added and
// every other object's bytes as they were.
TEST_F(StoredFieldsTest, AGrownShapeIsAFileTheEngineReads)
{
    const std::string folder = std::string(KESTROM_CONSTANT_MESH_BUNDLE) + "/Data";
    const StoredInventory inventory = InventoryOf(folder);
    size_t submeshes = inventory.arrays.size();
    for (size_t a = 0; a < inventory.arrays.size(); ++a)
        if (inventory.arrays[a].className == "Mesh" && inventory.arrays[a].path == "m_SubMeshes.Array")
            submeshes = std::min(submeshes, a);
    ASSERT_LT(submeshes, inventory.arrays.size());
    const StoredArray& array = inventory.arrays[submeshes];
    const uint64_t elements = array.elementsEnd - array.countAt - 4;
    ShapeCase shape;
    shape.axis = ShapeAxis::Products;
    shape.file = array.file;
    shape.growths.push_back({submeshes, uint32_t(4 * elements)});
    shape.copiedObject = array.objectID;
    shape.copies = 3;
    std::string original, shaped;
    ASSERT_TRUE(ReadStringFromFile(&original, folder + "/" + array.file));
    uint64_t added = 0;
    ASSERT_TRUE(ApplyShape(inventory, shape, original, folder + "/" + array.file, 1, shaped, &added));
    const std::string path = testing::TempDir() + "/shaped.assets";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(shaped.data(), std::streamsize(shaped.size()));
    }

    SerializedFile before, after;
    ASSERT_TRUE(before.InitializeRead(folder + "/" + array.file, ResourceImageGroup(), 1 << 16, 4, 0));
    ASSERT_TRUE(after.InitializeRead(path, ResourceImageGroup(), 1 << 16, 4, 0));
    ASSERT_EQ(before.GetObjectTable().size() + 3, after.GetObjectTable().size());
    for (const ObjectInfo& info : before.GetObjectTable())
    {
        const auto grown = std::find_if(after.GetObjectTable().begin(), after.GetObjectTable().end(),
                                        [&](const ObjectInfo& other) { return other.localIdentifier == info.localIdentifier; });
        ASSERT_NE(grown, after.GetObjectTable().end());
        if (info.localIdentifier != array.objectID)
        {
            EXPECT_EQ(original.substr(info.byteStart, size_t(info.byteSize)), shaped.substr(grown->byteStart, size_t(grown->byteSize)));
            continue;
        }
        EXPECT_EQ(uint64_t(info.byteSize) + 4 * elements, uint64_t(grown->byteSize));
        EXPECT_EQ(4 * elements + 3 * (uint64_t(grown->byteSize) + 20), added) << "a record's bytes and its table entry";
        int32_t count = 0;
        std::memcpy(&count, &shaped[grown->byteStart + array.countAt], 4);
        EXPECT_EQ(array.count * 5, count);
    }
}

// The read-back oracle's reader: a value read from a file and written back
// out is the value the load keeps, so a stored value reads back as stored
// and a changed one as changed; a reference's identifiers, which a read
// turns into the object they name, are not read back; a flag is the same
// value from any byte but zero.
TEST_F(StoredFieldsTest, AFieldReadsBackAsTheEngineKeepsIt)
{
    const std::string folder = std::string(KESTROM_CONSTANT_MESH_BUNDLE) + "/Data";
    const StoredInventory inventory = InventoryOf(folder);
    const auto fieldNamed = [&](const std::string& path) {
        return std::find_if(inventory.fields.begin(), inventory.fields.end(), [&](const StoredField& field) {
            return field.file == "sharedassets0.assets" && field.className == "Mesh" && field.path == path;
        });
    };
    const auto indexCount = fieldNamed("m_SubMeshes.Array.data.indexCount");
    ASSERT_NE(indexCount, inventory.fields.end());
    const StoredObject& mesh = *std::find_if(inventory.objects.begin(), inventory.objects.end(), [&](const StoredObject& object) {
        return object.file == indexCount->file && object.objectID == indexCount->objectID;
    });
    const std::optional<std::vector<uint8_t>> stored = ReadBackField(folder + "/" + mesh.file, *indexCount, mesh, true);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ((std::vector<uint8_t>{3, 0, 0, 0}), *stored);

    std::string bytes;
    ASSERT_TRUE(ReadStringFromFile(&bytes, folder + "/" + mesh.file));
    bytes[indexCount->position] = 6;
    const std::string changed = testing::TempDir() + "/read-back.assets";
    {
        std::ofstream out(changed, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    const std::optional<std::vector<uint8_t>> read = ReadBackField(changed, *indexCount, mesh, false);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ((std::vector<uint8_t>{6, 0, 0, 0}), *read);

    const auto reference = std::find_if(inventory.fields.begin(), inventory.fields.end(), [](const StoredField& field) {
        return field.path == "m_GameObject.m_PathID";
    });
    ASSERT_NE(reference, inventory.fields.end());
    const StoredObject& holder = *std::find_if(inventory.objects.begin(), inventory.objects.end(), [&](const StoredObject& object) {
        return object.file == reference->file && object.objectID == reference->objectID;
    });
    EXPECT_FALSE(ReadBackField(folder + "/" + holder.file, *reference, holder, false).has_value());

    StoredField flag = *indexCount;
    flag.byteSize = 1;
    flag.boolean = true;
    EXPECT_TRUE(SameStoredValue(flag, {2}, {1}));
    EXPECT_FALSE(SameStoredValue(flag, {0}, {1}));
    flag.boolean = false;
    EXPECT_FALSE(SameStoredValue(flag, {2}, {1}));
}

// The physics manager's read brings its solver iteration count into 1 to 100
// on purpose: what it reads back is the stored value clamped, which is no
// finding; the same read back of another field, or another value, is.
TEST_F(StoredFieldsTest, AClampTheReadMakesByDesignReadsBackAsStored)
{
    const std::string folder = std::string(KESTROM_EVERY_CLASS_BUNDLE) + "/Data";
    const StoredInventory inventory = InventoryOf(folder);
    const auto count = std::find_if(inventory.fields.begin(), inventory.fields.end(), [](const StoredField& field) {
        return field.className == "PhysicsManager" && field.path == "m_SolverIterationCount";
    });
    ASSERT_NE(count, inventory.fields.end());
    const StoredObject& manager = *std::find_if(inventory.objects.begin(), inventory.objects.end(), [&](const StoredObject& object) {
        return object.file == count->file && object.objectID == count->objectID;
    });
    const auto asBytes = [](int32_t value) {
        std::vector<uint8_t> bytes(4);
        std::memcpy(bytes.data(), &value, 4);
        return bytes;
    };
    std::string original;
    ASSERT_TRUE(ReadStringFromFile(&original, folder + "/" + manager.file));
    for (const auto& [stored, kept] : {std::pair{-1, 1}, {250, 100}, {7, 7}})
    {
        std::string bytes = original;
        std::memcpy(&bytes[count->position], &stored, 4);
        const std::string changed = testing::TempDir() + "/clamped-" + std::to_string(stored);
        {
            std::ofstream out(changed, std::ios::binary);
            out.write(bytes.data(), std::streamsize(bytes.size()));
        }
        const std::optional<std::vector<uint8_t>> read = ReadBackField(changed, *count, manager, false);
        ASSERT_TRUE(read.has_value()) << stored;
        EXPECT_EQ(asBytes(kept), *read) << stored;
        EXPECT_TRUE(SameStoredValue(*count, asBytes(stored), *read)) << stored;
    }
    EXPECT_FALSE(SameStoredValue(*count, asBytes(-1), asBytes(6)));
    StoredField other = *count;
    other.path = "m_Gravity.x";
    EXPECT_FALSE(SameStoredValue(other, asBytes(-1), asBytes(1)));
}

// The edge search against consumers whose bounds are known: it ends on the
// largest (or smallest) value accepted and the value one past it, and a
// probe past a budget, on the way up or far past a refusal, ends it as a
// finding.
TEST(StoredFieldEdgesTest, TheSearchEndsOneInsideTheConsumersBound)
{
    StoredField integer{};
    integer.byteSize = 4;
    integer.kind = StoredKind::SignedInt;
    StoredField word = integer;
    word.kind = StoredKind::Word;
    const double inf = INFINITY;
    struct Row
    {
        const char* what;
        const StoredField& field;
        EdgeCase edge;
        double stored, lowestRefused, highestRefused, findingFrom, findingTo;  // refused outside [lowest, highest]
        double edgeFound, past;
        bool refusedSeen, finding;
    } rows[] = {
        {"a side of 16,384 at most", integer, {0, EdgeSide::Largest, false}, 256, -inf, 16384, inf, inf, 16384, 16385, true, false},
        {"a step of 16,383 at most", integer, {0, EdgeSide::Largest, false}, 10, -inf, 16383, inf, inf, 16383, 16384, true, false},
        {"a count of 1,000,003 at most", integer, {0, EdgeSide::Largest, false}, 0, -inf, 1000003, inf, inf, 1000003, 1000004, true, false},
        {"no less than -100", integer, {0, EdgeSide::Smallest, false}, 5, -100, inf, inf, inf, -100, -101, true, false},
        {"no bound", integer, {0, EdgeSide::Largest, false}, 1, -inf, inf, inf, inf, 2147483647, 0, false, false},
        {"work past the budget from 100,000", integer, {0, EdgeSide::Largest, false}, 10, -inf, inf, 100000, inf, 0, 0, false, true},
        {"refused from 16,384 with a message, yet made from 1,000,000", integer, {0, EdgeSide::Largest, false}, 5, -inf, 16383, 1e6, inf, 0, 0, false, true},
        {"a rate of 1000 at most", word, {0, EdgeSide::Largest, true}, 12, -inf, 1000, inf, inf, 1000, std::nextafter(1000.0f, 2000.0f), true, false},
        // Frames owed in a step counted in an int: the work grows with the
        // rate until the count overflows, and no bound is kept.
        {"a rate whose work overflows past 2^31", word, {0, EdgeSide::Largest, true}, 2, -inf, inf, 1e7, 2147483648.0, 0, 0, false, true},
    };
    for (const Row& row : rows)
    {
        const auto probe = [&](double value) {
            if (value >= row.findingFrom && value < row.findingTo)
                return ProbeOutcome::Finding;
            return value < row.lowestRefused || value > row.highestRefused ? ProbeOutcome::Refused : ProbeOutcome::Accepted;
        };
        const EdgeSearch search = SearchEdge(row.field, row.edge, row.stored, probe, 40);
        EXPECT_EQ(row.finding, search.finding) << row.what;
        EXPECT_LE(search.probes, 40) << row.what;
        if (row.finding)
        {
            EXPECT_GE(search.findingValue, row.findingFrom) << row.what;
            continue;
        }
        EXPECT_EQ(row.edgeFound, search.edge) << row.what;
        EXPECT_EQ(row.refusedSeen, search.refusedSeen) << row.what;
        if (row.refusedSeen)
        {
            EXPECT_TRUE(search.exact) << row.what;
            EXPECT_EQ(row.past, search.past) << row.what;
        }
    }
}

// A value is written in the field's type and read back as written; a word as an integer or a float.
TEST(StoredFieldEdgesTest, ValuesAreWrittenAndReadInTheFieldsType)
{
    StoredField field{};
    for (const auto& [kind, size, asFloat, value, expected] :
         std::vector<std::tuple<StoredKind, int, bool, double, double>>{{StoredKind::SignedInt, 4, false, -5, -5},
                                                                        {StoredKind::SignedInt, 2, false, 1e9, 32767},
                                                                        {StoredKind::UnsignedInt, 1, false, -3, 0},
                                                                        {StoredKind::Word, 4, true, 1000.5, 1000.5},
                                                                        {StoredKind::Word, 4, false, 16383, 16383},
                                                                        {StoredKind::Double, 8, false, 1e300, 1e300}})
    {
        field.kind = kind;
        field.byteSize = size;
        field.position = 3;
        const std::vector<uint8_t> bytes = EncodeEdgeValue(field, value, asFloat);
        const std::string file = "abc" + std::string(bytes.begin(), bytes.end());
        EXPECT_EQ(expected, StoredValueOf(field, file, asFloat)) << value;
    }
}

// A play's messages mark the words with figures alike, so a count, a time or an address is the same message.
TEST(StoredFieldEdgesTest, MessagesAreTheLogsLinesWithoutFigures)
{
    const std::vector<std::string> messages =
        MessagesOfLog("Loaded in 1.25 s (Filename: a.cpp Line: 12)\n\nLoaded in 0.75 s (Filename: a.cpp Line: 12)\n"
                      "-> modules 0x55d3cd\n-> modules 0x7fab12\n");
    EXPECT_EQ((std::vector<std::string>{"Loaded in # s (Filename: a.cpp Line: #", "-> modules #"}), messages);
}

// A root game object repeated with its components: each copy's component
// list names the copy's own components and each of those names the copy.
TEST_F(StoredFieldsTest, AGameObjectRepeatedWithItsComponentsMakesGameObjectsOfTheirOwn)
{
    const std::string folder = std::string(KESTROM_CONSTANT_MESH_BUNDLE) + "/Data";
    const StoredInventory inventory = InventoryOf(folder);
    const std::vector<ShapeCase> shapes = ShapeCasesOf(inventory, {}, 0);
    const auto found = std::find_if(shapes.begin(), shapes.end(), [](const ShapeCase& shape) { return !shape.copiedWith.empty(); });
    ASSERT_NE(found, shapes.end());
    ShapeCase shape = *found;
    shape.copies = 2;
    std::string original, shaped;
    ASSERT_TRUE(ReadStringFromFile(&original, folder + "/" + shape.file));
    ASSERT_TRUE(ApplyShape(inventory, shape, original, folder + "/" + shape.file, 1, shaped));
    const std::string shapedFolder = testing::TempDir() + "/copied-game-object";
    CreateDirectoryRecursive(shapedFolder);
    {
        std::ofstream out(shapedFolder + "/" + shape.file, std::ios::binary);
        out.write(shaped.data(), std::streamsize(shaped.size()));
    }

    const StoredInventory copied = InventoryOf(shapedFolder);
    int64_t highest = 0;
    for (const StoredObject& object : inventory.objects)
        if (object.file == shape.file)
            highest = std::max<int64_t>(highest, object.objectID);
    std::map<int64_t, std::string> added;
    for (const StoredObject& object : copied.objects)
        if (object.objectID > highest)
            added[object.objectID] = object.className;
    ASSERT_EQ(2 * (1 + shape.copiedWith.size()), added.size());
    size_t namings = 0;
    for (const StoredReference& reference : copied.references)
    {
        if (added.count(reference.objectID) == 0 || reference.fileID != 0)
            continue;
        if (reference.path == "m_GameObject" || reference.path == "m_Component.Array.data.second")
        {
            EXPECT_EQ(1u, added.count(reference.pathID)) << reference.className << "." << reference.path;
            ++namings;
        }
    }
    EXPECT_GE(namings, 2 * (shape.copiedWith.size() + 1));
}

} // namespace

namespace
{

// The every-class bundle's shape of the given kind, its file written with the
// shape at `copies` copies into a folder of its own, and read again.
struct WrittenShape
{
    ShapeCase shape;
    StoredInventory before, after;
    std::string shaped;
};

template <typename Predicate>
bool WriteShapeOfEveryClassBundle(Predicate wanted, uint32_t copies, const std::string& name, WrittenShape& written)
{
    const std::string folder = std::string(KESTROM_EVERY_CLASS_BUNDLE) + "/Data";
    written.before = InventoryOf(folder);
    const std::vector<ShapeCase> shapes = ShapeCasesOf(written.before, {}, 0);
    const auto found = std::find_if(shapes.begin(), shapes.end(), wanted);
    if (found == shapes.end())
        return false;
    written.shape = *found;
    written.shape.copies = copies;
    std::string original;
    if (!ReadStringFromFile(&original, folder + "/" + written.shape.file) ||
        !ApplyShape(written.before, written.shape, original, folder + "/" + written.shape.file, 1, written.shaped))
        return false;
    const std::string shapedFolder = testing::TempDir() + "/" + name;
    CreateDirectoryRecursive(shapedFolder);
    {
        std::ofstream out(shapedFolder + "/" + written.shape.file, std::ios::binary);
        out.write(written.shaped.data(), std::streamsize(written.shaped.size()));
    }
    written.after = InventoryOf(shapedFolder);
    return true;
}

int64_t HighestIDOf(const StoredInventory& inventory, const std::string& file)
{
    int64_t highest = 0;
    for (const StoredObject& object : inventory.objects)
        if (object.file == file)
            highest = std::max<int64_t>(highest, object.objectID);
    return highest;
}

// The stored component list of a game object: (class ID, path ID) pairs.
std::vector<std::pair<int32_t, int64_t>> ComponentEntries(const StoredInventory& inventory, const std::string& file,
                                                         const std::string& bytes, int64_t gameObject)
{
    std::vector<std::pair<int32_t, int64_t>> entries;
    for (const StoredArray& array : inventory.arrays)
    {
        if (array.file != file || array.objectID != gameObject || array.path != "m_Component.Array")
            continue;
        const auto object = std::find_if(inventory.objects.begin(), inventory.objects.end(), [&](const StoredObject& o) {
            return o.objectID == gameObject && o.file == array.file;
        });
        const uint64_t elementSize = (array.elementsEnd - array.countAt - 4) / uint64_t(array.count);
        for (int32_t i = 0; i < array.count; ++i)
        {
            const uint64_t at = object->byteStart + array.countAt + 4 + uint64_t(i) * elementSize;
            int32_t classID = 0;
            int64_t pathID = 0;
            std::memcpy(&classID, &bytes[at], 4);
            std::memcpy(&pathID, &bytes[at + 8], size_t(elementSize - 8));
            entries.push_back({classID, elementSize == 12 ? int64_t(int32_t(pathID)) : pathID});
        }
    }
    return entries;
}

} // namespace

// A component's record repeated with each copy listed by its game object:
// one game object of many components, each listed once and each of the
// copied class.
TEST_F(StoredFieldsTest, AComponentsCopiesAreEachListedByItsGameObject)
{
    WrittenShape written;
    ASSERT_TRUE(WriteShapeOfEveryClassBundle([](const ShapeCase& shape) { return shape.listedBy != 0; }, 3,
                                             "listed-copies", written));
    const ShapeCase& shape = written.shape;
    std::string original;
    ASSERT_TRUE(ReadStringFromFile(&original, std::string(KESTROM_EVERY_CLASS_BUNDLE) + "/Data/" + shape.file));
    const auto before = ComponentEntries(written.before, shape.file, original, shape.listedBy);
    const auto after = ComponentEntries(written.after, shape.file, written.shaped, shape.listedBy);
    ASSERT_EQ(before.size() + 3, after.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << "the stored entries stay first";
    const int64_t highest = HighestIDOf(written.before, shape.file);
    std::set<int64_t> listed;
    for (size_t i = before.size(); i < after.size(); ++i)
    {
        listed.insert(after[i].second);
        const auto copy = std::find_if(written.after.objects.begin(), written.after.objects.end(),
                                       [&](const StoredObject& object) { return object.objectID == after[i].second; });
        ASSERT_NE(copy, written.after.objects.end()) << "entry " << i << " names no object";
        EXPECT_GT(copy->objectID, highest);
        EXPECT_EQ(shape.className, copy->className);
        EXPECT_EQ(copy->classID, after[i].first);
    }
    EXPECT_EQ(3u, listed.size()) << "each copy listed once";
}

// A game object repeated with one class's components at another scale, each
// copy naming the heaviest asset of a class those components name, brought
// into the file with an array grown: the copies list only what was copied
// with them, stand apart, and all name the one imported asset.
TEST_F(StoredFieldsTest, HeavyCopiesNameOneImportedAssetAtAnotherScale)
{
    WrittenShape written;
    ASSERT_TRUE(WriteShapeOfEveryClassBundle(
        [](const ShapeCase& shape) {
            return shape.className == "MeshCollider" && shape.imports.size() == 1 &&
                   shape.imports[0].grownArray != SIZE_MAX && shape.copyScale != 0;
        },
        2, "heavy-copies", written));
    const ShapeCase& shape = written.shape;
    const AssetImport& import = shape.imports.front();
    const StoredArray& grownBefore = written.before.arrays[import.grownArray];
    const int64_t highest = HighestIDOf(written.before, shape.file);

    std::map<int64_t, std::string> added;
    for (const StoredObject& object : written.after.objects)
        if (object.objectID > highest)
            added[object.objectID] = object.className;
    ASSERT_EQ(1 + 2 * (1 + shape.copiedWith.size()), added.size()) << "the asset and two copies";
    const int64_t importID = highest + 1;
    ASSERT_EQ(grownBefore.className, added[importID]);
    for (const StoredArray& array : written.after.arrays)
    {
        if (array.objectID == importID && array.path == grownBefore.path)
        {
            EXPECT_GT(array.count, 2 * grownBefore.count) << array.path;
        }
    }

    size_t namings = 0;
    for (const StoredReference& reference : written.after.references)
        if (added.count(reference.objectID) != 0 && added[reference.objectID] == "MeshCollider" &&
            reference.path == "m_Mesh")
        {
            EXPECT_EQ(0, reference.fileID);
            EXPECT_EQ(importID, reference.pathID);
            ++namings;
        }
    EXPECT_EQ(2u, namings);

    std::set<float> places;
    for (const StoredField& field : written.after.fields)
    {
        if (added.count(field.objectID) == 0 || field.className != "Transform")
            continue;
        float value = 0;
        std::memcpy(&value, &written.shaped[field.position], 4);
        if (field.path.rfind("m_LocalScale.", 0) == 0)
        {
            EXPECT_EQ(2.0f, value) << field.path;
        }
        if (field.path == "m_LocalPosition.x")
            places.insert(value);
    }
    EXPECT_EQ(2u, places.size()) << "the copies stand apart";
    for (const auto& [id, className] : added)
    {
        if (className == "GameObject")
        {
            EXPECT_EQ(shape.copiedWith.size(), ComponentEntries(written.after, shape.file, written.shaped, id).size());
        }
    }
}

// With the runtime on the bundle's assemblies, a script component's own
// references and arrays are found through its class: the kit state toggle's
// layer list, stored empty, is an array of references one element fills,
// naming its holder.
TEST_F(StoredFieldsTest, AScriptsReferenceArraysAreLaidOutByItsClass)
{
    const StoredInventory inventory = InventoryOf(std::string(KESTROM_EVERY_CLASS_BUNDLE) + "/Data", true);
    std::set<std::string> emptyReferenceArrays;
    for (const StoredArray& array : inventory.arrays)
        if (array.className == "MonoBehaviour" && array.emptyReferenceBytes != 0)
            emptyReferenceArrays.insert(array.path);
    EXPECT_EQ(1u, emptyReferenceArrays.count("layerSprites.Array"));

    // The references axis gives it one element naming its holder.
    const std::vector<ShapeCase> shapes = ShapeCasesOf(inventory, {}, 0);
    const auto filled = std::find_if(shapes.begin(), shapes.end(), [&](const ShapeCase& shape) {
        return shape.filledArray != SIZE_MAX && inventory.arrays[shape.filledArray].path == "layerSprites.Array";
    });
    ASSERT_NE(filled, shapes.end());
    const StoredArray& array = inventory.arrays[filled->filledArray];
    const std::string folder = std::string(KESTROM_EVERY_CLASS_BUNDLE) + "/Data";
    std::string original, shaped;
    ASSERT_TRUE(ReadStringFromFile(&original, folder + "/" + array.file));
    uint64_t added = 0;
    ASSERT_TRUE(ApplyShape(inventory, *filled, original, folder + "/" + array.file, 1, shaped, &added));
    EXPECT_EQ(uint64_t(array.emptyReferenceBytes), added);
    SerializedFile file;
    const std::string path = testing::TempDir() + "/filled.assets";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(shaped.data(), std::streamsize(shaped.size()));
    }
    ASSERT_TRUE(file.InitializeRead(path, ResourceImageGroup(), 1 << 16, 4, 0));
    const auto holder = std::find_if(file.GetObjectTable().begin(), file.GetObjectTable().end(),
                                     [&](const ObjectInfo& info) { return info.localIdentifier == array.objectID; });
    ASSERT_NE(holder, file.GetObjectTable().end());
    int32_t count = 0, fileID = -1, pathID = 0;
    std::memcpy(&count, &shaped[holder->byteStart + array.countAt], 4);
    std::memcpy(&fileID, &shaped[holder->byteStart + array.countAt + 4], 4);
    std::memcpy(&pathID, &shaped[holder->byteStart + array.countAt + 8], 4);
    EXPECT_EQ(1, count);
    EXPECT_EQ(0, fileID);
    EXPECT_EQ(array.objectID, pathID);
}
