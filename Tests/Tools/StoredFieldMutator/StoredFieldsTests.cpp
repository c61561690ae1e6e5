// The stored-field enumeration on a fixture bundle: the type-tree walk must
// land on each field's own bytes (a wrong alignment or array step shifts
// every field after it), and only script components have parts no tree
// describes.

#include "Tools/StoredFieldMutator/StoredFieldPairs.h"
#include "Tools/StoredFieldMutator/StoredFields.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

} // namespace
