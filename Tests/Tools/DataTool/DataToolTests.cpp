// The data tool: sources in, files out, and the files read back by the
// persistent manager equal their sources; every problem in a source is named
// with its file, object and field, and no problem ever leaves a file behind.

#include <fstream>
#include <iterator>

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Serialize/ScriptMapper.h"
#include "Runtime/Serialize/TextAsset.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

namespace
{

// ---- Doubles: a texture, and an asset with a field of every kind -------------------------

constexpr int ClassID_TextureDouble = ClassID_Texture2D;
// The doubles take the class IDs of Texture2D and Material. Sources therefore ask for them under
// those class names, and the tool's messages use those names too.
constexpr int ClassID_FieldKindsAsset = ClassID_Material;

// Adds no fields of its own. It gives the typed reference in FieldKindsAsset something to point
// at, and something for an object of another class to be refused against.
class TextureDouble : public NamedObject
{
    DECLARE_OBJECT_CLASS(TextureDouble, NamedObject)
public:
    TextureDouble(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}
};

// A structure used as an array element, with a reference inside it, so that field paths such as
// "m_Targets[0].target" can be tested.
struct WeightedTarget
{
    DECLARE_SERIALIZE(WeightedTarget)
    std::string name;
    float weight = 0.0f;
    PPtr<Object> target;
};

// The names passed on here are the keys a source uses for the element's members.
template<class TransferFunction>
void WeightedTarget::Transfer(TransferFunction& transfer)
{
    TRANSFER(name);
    TRANSFER(weight);
    TRANSFER(target);
}

// The initial values matter: a field left out of the source must come back with them. They differ
// from zero in several places, so a field that was cleared instead of left alone shows up.
class FieldKindsAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(FieldKindsAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    FieldKindsAsset(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}

    float m_Float = 0.5f;
    SInt32 m_Int = -1;
    UInt32 m_Unsigned = 0;
    SInt16 m_Short = 0;
    UInt8 m_Byte = 0;
    bool m_Flag = false;
    std::string m_Text = "default";
    Vector3f m_Position = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf m_Rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    ColorRGBAf m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    std::vector<SInt32> m_Numbers;
    std::vector<UInt8> m_Bytes;
    std::vector<WeightedTarget> m_Targets;
    // Sorted by key, so the source's order of "b" then "a" reads back equal to a map written the
    // other way round.
    std::map<std::string, SInt32> m_Counts;
    // Typed, so a reference to an object of another class is an error in the source. The plain
    // Object reference below it accepts the TextAsset in other.assets.
    PPtr<TextureDouble> m_Texture;
    PPtr<Object> m_Other;
    std::vector<UInt8> m_Data;
};

// One function serves reading and writing, so the order of these calls is the order of the data in
// the file. Moving one changes the layout for both directions.
template<class TransferFunction>
void FieldKindsAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Float);
    TRANSFER(m_Int);
    TRANSFER(m_Unsigned);
    TRANSFER(m_Short);
    TRANSFER(m_Byte);
    TRANSFER(m_Flag);
    // Pads the stream after the narrow fields, so that what follows starts aligned.
    transfer.Align();
    TRANSFER(m_Text);
    TRANSFER(m_Position);
    TRANSFER(m_Rotation);
    TRANSFER(m_Color);
    TRANSFER(m_Numbers);
    TRANSFER(m_Bytes);
    TRANSFER(m_Targets);
    TRANSFER(m_Counts);
    TRANSFER(m_Texture);
    TRANSFER(m_Other);
    // On writing, this is the size to store. On reading, the call below replaces it with the
    // stored size, the vector is resized to that, and only then are the bytes transferred. The
    // resize must stay between the two calls, or the bytes would have no room to land in.
    SInt32 size = SInt32(m_Data.size());
    transfer.TransferTypelessData(size, "m_Data");
    if constexpr (TransferFunction::IsReading())
        m_Data.resize(size_t(size));
    transfer.TransferTypelessDataBytes(size, m_Data.data());
}

IMPLEMENT_OBJECT_SERIALIZE(FieldKindsAsset)

std::string ReadFileBytes(const std::string& path)
{
    // Binary mode keeps the bytes unchanged. A file that does not open gives an empty string and
    // no error, so callers compare the content or check the size.
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// The numbers are picked to break in a narrower or differently signed type: -70000 does not fit 16
// bits, 4000000000 is above the signed 32-bit maximum of 2147483647, and -300 does not fit a byte.
// "Texture" has no identifier and gets 1, while "Kinds" takes 3, which leaves a gap in the table.
// The references cover a name in the same file, a name in another source's file, an identifier in
// a file that is not built here, and null.
const char* const kKindsSource = R"({
    "output": "kinds.assets",
    "objects": [
        { "name": "Texture", "class": "Texture2D", "fields": { "m_Name": "Checker" } },
        { "name": "Kinds", "class": "Material", "id": 3, "fields": {
            "m_Name": "Everything",
            "m_Float": -2.25, "m_Int": -70000, "m_Unsigned": 4000000000, "m_Short": -300,
            "m_Byte": 255, "m_Flag": true,
            "m_Text": "line\nbreak \u00fc",
            "m_Position": { "x": 1, "y": 2.5, "z": -3 },
            "m_Rotation": { "x": 0, "y": 0.5, "z": 0, "w": 0.75 },
            "m_Color": { "r": 0.25, "g": 0.5, "b": 0.75, "a": 1 },
            "m_Numbers": [ 3, 1, 2 ],
            "m_Bytes": [ 0, 127, 255 ],
            "m_Targets": [
                { "name": "builtin", "weight": 1.5, "target": { "file": "library/kestrom default resources", "id": 10202 } },
                { "name": "none", "weight": 0, "target": null }
            ],
            "m_Counts": [ { "first": "b", "second": 2 }, { "first": "a", "second": 1 } ],
            "m_Texture": "Texture",
            "m_Other": { "file": "other.assets", "object": "Far" },
            "m_Data": [ 9, 8, 7, 6, 5 ]
        } }
    ]
})";

// Supplies the target of references into another file. Its only object has identifier 7, so a
// problem case that asks for 8 refers to nothing.
const char* const kOtherSource = R"({
    "output": "other.assets",
    "objects": [ { "name": "Far", "class": "TextAsset", "id": 7, "fields": { "m_Name": "Far", "m_Script": "far away" } } ]
})";

} // namespace

// EnsureDataToolClasses calls this after binding the tool's own classes and before it registers
// all of them.
void BindDataToolTestDoubles()
{
    RegisterClassImplementation<TextureDouble>();
    RegisterClassImplementation<FieldKindsAsset>();
}

// ---- Round trip -----------------------------------------------------------------------------

TEST_F(DataToolTest, EveryKindOfFieldReadsBackAsItsSourceGaveIt)
{
    // Both sources go into one build because "kinds" names the object "Far" by its name, which the
    // tool can only look up in a source it also has.
    ASSERT_TRUE(Build({{"kinds.json", kKindsSource}, {"other.json", kOtherSource}})) << ::testing::PrintToString(m_Errors);

    FieldKindsAsset* kinds = LoadAs<FieldKindsAsset>("kinds.assets", 3);
    ASSERT_NE(kinds, nullptr);
    EXPECT_STREQ(kinds->GetName(), "Everything");
    EXPECT_EQ(kinds->m_Float, -2.25f);
    EXPECT_EQ(kinds->m_Int, -70000);
    EXPECT_EQ(kinds->m_Unsigned, 4000000000u);
    EXPECT_EQ(kinds->m_Short, -300);
    EXPECT_EQ(kinds->m_Byte, 255);
    EXPECT_TRUE(kinds->m_Flag);
    EXPECT_EQ(kinds->m_Text, "line\nbreak \xC3\xBC");
    EXPECT_EQ(kinds->m_Position, Vector3f(1.0f, 2.5f, -3.0f));
    EXPECT_EQ(kinds->m_Rotation.y, 0.5f);
    EXPECT_EQ(kinds->m_Rotation.w, 0.75f);
    EXPECT_EQ(kinds->m_Color.b, 0.75f);
    EXPECT_EQ(kinds->m_Numbers, (std::vector<SInt32>{3, 1, 2}));
    EXPECT_EQ(kinds->m_Bytes, (std::vector<UInt8>{0, 127, 255}));
    ASSERT_EQ(kinds->m_Targets.size(), 2u);
    EXPECT_EQ(kinds->m_Targets[0].name, "builtin");
    EXPECT_EQ(kinds->m_Targets[0].weight, 1.5f);
    // Compared by instance ID and not loaded, since this build writes no such file.
    EXPECT_EQ(kinds->m_Targets[0].target.GetInstanceID(),
              Manager().GetInstanceIDFromPathAndFileID("library/kestrom default resources", 10202));
    // A null reference in the source is instance ID 0.
    EXPECT_EQ(kinds->m_Targets[1].target.GetInstanceID(), 0);
    EXPECT_EQ(kinds->m_Counts, (std::map<std::string, SInt32>{{"a", 1}, {"b", 2}}));
    EXPECT_EQ(kinds->m_Data, (std::vector<UInt8>{9, 8, 7, 6, 5}));

    // References within the file and across files resolve by loading.
    TextureDouble* texture = kinds->m_Texture;
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), "Checker");
    // Resolving loads the object from the second file; the path check below shows that it came
    // from there.
    TextAsset* far = dynamic_pptr_cast<TextAsset>(kinds->m_Other.Resolve());
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->GetScriptText(), "far away");
    EXPECT_EQ(Manager().InstanceIDToPathName(far->GetInstanceID()), "other.assets");
}

TEST_F(DataToolTest, FilesAreVersion9WithTheTableInIdentifierOrder)
{
    ASSERT_TRUE(Build({{"kinds.json", kKindsSource}, {"other.json", kOtherSource}}));

    // The version is checked in the raw bytes, and the rest through the manager's parsed view of
    // the same file.
    std::string bytes = ReadFileBytes(Folder() + "/kinds.assets");
    ASSERT_GT(bytes.size(), 20u);
    // The length 4 is needed because the literal begins with zero bytes; without it the string
    // would end at the first one and be empty.
    EXPECT_EQ(std::string(bytes.data() + 8, 4), std::string("\0\0\0\x09", 4));  // big-endian format version
    // The manager stays locked while its file object is in use. The external paths are copied out
    // so that they can be compared after the unlock.
    Manager().Lock();
    SerializedFile* file = Manager().GetSerializedFile("kinds.assets");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetTargetPlatform(), 9);
    ASSERT_EQ(file->GetObjectTable().size(), 2u);
    // "Texture" was given no identifier and received 1, so it stands before "Kinds" with 3.
    EXPECT_EQ(file->GetObjectTable()[0].localIdentifier, 1);
    EXPECT_EQ(file->GetObjectTable()[0].classID, ClassID(Texture2D));
    EXPECT_EQ(file->GetObjectTable()[1].localIdentifier, 3);
    std::vector<std::string> externals;
    for (const FileIdentifier& external : file->GetExternalRefs())
        externals.push_back(external.pathName);
    Manager().Unlock();
    // One entry for each other file referred to. The reference to "Texture" stays within the file
    // and adds none.
    EXPECT_EQ(externals, (std::vector<std::string>{"library/kestrom default resources", "other.assets"}));
}

// An object without an "id" takes the one after the object before it. "A" comes first and gets 1,
// "B" states 5, and "C" gets 6.
TEST_F(DataToolTest, OmittedFieldsKeepDefaultsAndIdentifiersFollowTheLastOne)
{
    // No "output" key, so the file name comes from plain.json with its extension dropped: "plain".
    const char* source = R"({ "objects": [
        { "name": "A", "class": "Material" },
        { "name": "B", "class": "TextAsset", "id": 5, "fields": { "m_Name": "B" } },
        { "name": "C", "class": "TextAsset" } ] })";
    ASSERT_TRUE(Build({{"plain.json", source}})) << ::testing::PrintToString(m_Errors);

    // The output is named after the source.
    FieldKindsAsset* a = LoadAs<FieldKindsAsset>("plain", 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_Float, 0.5f);
    EXPECT_EQ(a->m_Text, "default");
    EXPECT_EQ(a->m_Rotation.w, 1.0f);
    EXPECT_NE(LoadAs<TextAsset>("plain", 5), nullptr);
    EXPECT_NE(LoadAs<TextAsset>("plain", 6), nullptr);
}

// ---- Problems in sources --------------------------------------------------------------------

struct SourceProblem
{
    // Also serves as the name of the generated test, so it must stay distinct from the others once
    // its spaces have become underscores.
    const char* description;
    const char* fields;   // the "fields" of object "Kinds" (a Material)
    const char* field;    // the field path the message must name
    const char* problem;  // and a piece of its explanation
};

// Each entry holds exactly one mistake, because the test expects exactly one error. Values sit
// close to what would be accepted: 256 is one above a byte's maximum, and identifier 8 is one
// above the only one in other.assets. A new kind of check in the tool needs a row here, with the
// full field path, including element indices such as "m_Numbers[1]".
const SourceProblem kSourceProblems[] = {
    {"unknown field", R"({ "m_Nmae": "x" })", "m_Nmae", "no field of that name"},
    {"unknown member of a structure", R"({ "m_Position": { "x": 1, "q": 2 } })", "m_Position.q", "no field"},
    {"unknown member of an element", R"({ "m_Targets": [ { "name": "a", "wieght": 1 } ] })", "m_Targets[0].wieght",
     "no field"},
    {"string for a number", R"({ "m_Float": "fast" })", "m_Float", "expected a number, found a string"},
    {"fraction for an integer", R"({ "m_Int": 1.5 })", "m_Int", "expected an integer"},
    {"number for a bool", R"({ "m_Flag": 1 })", "m_Flag", "expected true or false"},
    {"byte out of range", R"({ "m_Byte": 256 })", "m_Byte", "outside the field's range 0 to 255"},
    {"wrong element type", R"({ "m_Numbers": [ 1, "two" ] })", "m_Numbers[1]", "expected an integer"},
    {"number for a structure", R"({ "m_Position": 4 })", "m_Position", "expected an object"},
    {"object for an array", R"({ "m_Numbers": { "size": 1 } })", "m_Numbers", "expected an array"},
    {"bad raw bytes", R"({ "m_Data": [ 1, 300 ] })", "m_Data", "byte values"},
    {"dangling reference", R"({ "m_Texture": "Nowhere" })", "m_Texture", "no object named \"Nowhere\""},
    {"dangling reference to another file", R"({ "m_Other": { "file": "other.assets", "object": "Gone" } })",
     "m_Other", "no object named \"Gone\" in the file \"other.assets\""},
    {"dangling identifier", R"({ "m_Other": { "file": "other.assets", "id": 8 } })", "m_Other", "no object with id 8"},
    {"dangling reference in an element", R"({ "m_Targets": [ { "target": "Lost" } ] })", "m_Targets[0].target",
     "no object named \"Lost\""},
    {"reference to another class", R"({ "m_Texture": { "file": "other.assets", "object": "Far" } })", "m_Texture",
     "is a TextAsset; the field refers to a Texture2D"},
    {"name of an object in an outside file", R"({ "m_Other": { "file": "elsewhere", "object": "X" } })", "m_Other",
     "name its object by \"id\""},
    {"number for a reference", R"({ "m_Other": 12 })", "m_Other", "expected a reference"},
};

// GoogleTest finds this by argument-dependent lookup and prints the description in place of the
// structure's raw bytes.
void PrintTo(const SourceProblem& problem, std::ostream* stream)
{
    *stream << problem.description;
}

// Adds the parameter to the usual fixture, so each problem runs as a test of its own with a fresh
// folder.
class DataToolProblemTest : public DataToolTest, public ::testing::WithParamInterface<SourceProblem>
{
};

TEST_P(DataToolProblemTest, IsNamedWithSourceObjectAndFieldAndNothingIsWritten)
{
    const SourceProblem& problem = GetParam();
    // The fields are spliced in as JSON. "Texture" is present so that a wrong reference fails for
    // its own reason, and not because the file has nothing to refer to.
    std::string source = std::string(R"({ "output": "kinds.assets", "objects": [
        { "name": "Texture", "class": "Texture2D" },
        { "name": "Kinds", "class": "Material", "fields": )") + problem.fields + "} ] }";

    // The second source is valid, yet its file must not appear either: a problem in one source
    // stops the whole run from writing.
    EXPECT_FALSE(Build({{"Sources/kinds.json", source}, {"other.json", kOtherSource}}));

    // Exactly one, so a single mistake must not set off further messages. It is fatal because the
    // next line reads the first element.
    ASSERT_EQ(m_Errors.size(), 1u) << ::testing::PrintToString(m_Errors);
    const std::string& error = m_Errors[0];
    // The source is named as it was passed in, folder included, followed by the object with its
    // class and the full field path.
    EXPECT_NE(error.find("Sources/kinds.json: object \"Kinds\" (Material): field \"" + std::string(problem.field) + "\""),
              std::string::npos)
        << error;
    EXPECT_NE(error.find(problem.problem), std::string::npos) << error;
    // Neither file of the run, nor anything half-written.
    EXPECT_TRUE(FolderContents().empty()) << ::testing::PrintToString(FolderContents());
}

INSTANTIATE_TEST_SUITE_P(Sources, DataToolProblemTest, ::testing::ValuesIn(kSourceProblems),
                         [](const ::testing::TestParamInfo<SourceProblem>& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, so "byte
                             // out of range" becomes "byte_out_of_range". The cast matters because
                             // isalnum is undefined for negative char values.
                             for (const char* c = info.param.description; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// These mistakes lie outside any object's fields: unknown classes and keys, clashing names and
// identifiers, a bad output path and text that does not parse.
TEST_F(DataToolTest, ProblemsOfTheSourceItselfAreNamedWithTheSource)
{
    struct Case
    {
        const char* source;
        // Must directly follow "broken.json: " in the message, since the two are joined into one
        // search text.
        const char* problem;
    } cases[] = {
        {R"({ "objects": [ { "name": "A", "class": "Gadget" } ] })", "object \"A\" (Gadget): no class of that name"},
        {R"({ "objects": [ { "name": "A", "class": "NamedObject" } ] })", "object \"A\" (NamedObject): the class is abstract"},
        {R"({ "objects": [ { "name": "A", "class": "TextAsset", "id": 2 }, { "name": "B", "class": "TextAsset", "id": 2 } ] })",
         "object \"B\": identifier 2 is taken"},
        {R"({ "objects": [ { "name": "A", "class": "TextAsset" }, { "name": "A", "class": "TextAsset" } ] })",
         "object \"A\": another object has the same name"},
        {R"({ "objects": [ { "name": "A", "class": "TextAsset", "feilds": {} } ] })", "objects[0]: unknown key \"feilds\""},
        {R"({ "objects": [ { "name": "A", "class": "TextAsset", "id": 0 } ] })", "object \"A\": \"id\" must be an integer"},
        {R"({ "objects": [ ], "otuput": "x" })", "unknown key \"otuput\""},
        {R"({ "output": "../escape", "objects": [ ] })", "\"output\" must be a relative file name"},
        {R"({ "objects": [ { "name": "A" )", "not valid JSON"},
    };
    for (const Case& testCase : cases)
    {
        EXPECT_FALSE(Build({{"broken.json", testCase.source}})) << testCase.source;
        // Unlike the field problems, these are searched for among all errors, so further messages
        // beside the expected one do not fail the test.
        EXPECT_TRUE(ErrorsContain(std::string("broken.json: ") + testCase.problem))
            << testCase.source << "\n" << ::testing::PrintToString(m_Errors);
        EXPECT_TRUE(FolderContents().empty()) << testCase.source;
    }
}

// The second build aims at the file the first one wrote, and fails because "m_Script" is a number
// where text belongs.
TEST_F(DataToolTest, AFailedBuildLeavesTheEarlierFileWhole)
{
    ASSERT_TRUE(Build({{"other.json", kOtherSource}}));
    // Taken before the failing build, to compare with the same path afterwards.
    std::string before = ReadFileBytes(Folder() + "/other.assets");

    const char* broken = R"({ "output": "other.assets", "objects": [
        { "name": "Far", "class": "TextAsset", "fields": { "m_Script": 5 } } ] })";
    EXPECT_FALSE(Build({{"other.json", broken}}));

    EXPECT_EQ(ReadFileBytes(Folder() + "/other.assets"), before);
    // Also shows that no temporary file is left beside the good one, because the listing includes
    // hidden names.
    EXPECT_EQ(FolderContents(), (std::vector<std::string>{"other.assets"}));
}

// The same text under two source names, so both ask for other.assets. The message blames the later
// source and names the earlier one.
TEST_F(DataToolTest, TwoSourcesMayNotBuildTheSameFile)
{
    EXPECT_FALSE(Build({{"one.json", kOtherSource}, {"two.json", kOtherSource}}));
    EXPECT_TRUE(ErrorsContain("two.json: the file \"other.assets\" is already built from one.json"));
}

// ---- The fixtures the build made ------------------------------------------------------------

class DataToolFixtureFilesTest : public DataToolTest
{
protected:
    void SetUp() override
    {
        // The base fixture must run first: it creates the manager that the remaps below are set
        // on.
        DataToolTest::SetUp();
        // As the player maps the default resources: the path a file is known by, and where it lies.
        Manager().SetPathRemap("library.assets", std::string(KESTROM_DATATOOL_FIXTURE_DIR) + "/library.assets");
        // The path in use has no extension while the file on disk has one, so "settings" must be
        // used in every load and comparison.
        Manager().SetPathRemap("settings", std::string(KESTROM_DATATOOL_FIXTURE_DIR) + "/settings.assets");
    }
};

TEST_F(DataToolFixtureFilesTest, TextAssetsKeepTheirBytes)
{
    TextAsset* readme = LoadAs<TextAsset>("library.assets", 1);
    ASSERT_NE(readme, nullptr);
    EXPECT_STREQ(readme->GetName(), "Readme");
    // The explicit length keeps the text after the embedded zero byte. It counts 10 bytes for the
    // first part, where the accented letter takes two, then 1 for the zero and 11 for "second
    // part", 22 in all.
    EXPECT_EQ(readme->GetScriptText(), std::string("Caf\xC3\xA9 menu\0second part", 22));
    EXPECT_EQ(readme->GetPathName(), "Assets/Text/Readme.txt");
}

TEST_F(DataToolFixtureFilesTest, BundleKeepsItsTablesAndDuplicateNames)
{
    AssetBundle* bundle = LoadAs<AssetBundle>("library.assets", 10);
    ASSERT_NE(bundle, nullptr);
    ASSERT_EQ(bundle->GetPreloadTable().size(), 2u);
    EXPECT_STREQ(bundle->GetPreloadTable()[0]->GetName(), "Notes");
    // The container allows a name more than once. Both "doc" entries must survive, and in their
    // order: Notes first, then Readme.
    ASSERT_EQ(bundle->GetContainer().count("doc"), 2u);
    auto first = bundle->GetContainer().find("doc");
    EXPECT_STREQ(first->second.asset->GetName(), "Notes");
    EXPECT_STREQ(std::next(first)->second.asset->GetName(), "Readme");
    EXPECT_EQ(bundle->GetMainAsset().preloadIndex, 1);
    ASSERT_EQ(bundle->GetScriptCompatibility().size(), 1u);
    EXPECT_EQ(bundle->GetScriptCompatibility()[0].assemblyName, "Assembly-CSharp.dll");
    // Above the signed 32-bit maximum, so a hash that passed through a signed type on the way
    // would be noticed.
    EXPECT_EQ(bundle->GetScriptCompatibility()[0].hash, 4000000000u);
}

TEST_F(DataToolFixtureFilesTest, ReferencesAcrossTheTwoFilesResolve)
{
    ResourceManager* resources = LoadAs<ResourceManager>("settings", 15);
    ASSERT_NE(resources, nullptr);
    const ResourceManager::Container& container = resources->GetContainer();
    ASSERT_EQ(container.size(), 3u);
    // Comparing instance IDs shows that the reference leads to the right file and identifier
    // without loading anything. "notes" below is resolved to show that loading across the two
    // files works too.
    EXPECT_EQ(container.find("readme")->second.GetInstanceID(), Manager().GetInstanceIDFromPathAndFileID("library.assets", 1));
    TextAsset* notes = dynamic_pptr_cast<TextAsset>(container.find("notes")->second.Resolve());
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->GetScriptText(), "notes");
    // Identifier only: the default resources are not mapped to a file in this fixture.
    EXPECT_EQ(container.find("cube")->second.GetInstanceID(),
              Manager().GetInstanceIDFromPathAndFileID("library/kestrom default resources", 10202));

    ScriptMapper* shaders = LoadAs<ScriptMapper>("settings", 5);
    ASSERT_NE(shaders, nullptr);
    const NameToObjectMap::ObjectToName& names = shaders->GetShaders().GetObjectToName();
    ASSERT_EQ(names.size(), 2u);
    // The map is keyed by the shader reference, so the key is rebuilt from the path and
    // identifier. A missing key makes at() throw, which fails the test.
    EXPECT_EQ(names.at(ShaderReference(Manager().GetInstanceIDFromPathAndFileID("library/kestrom default resources", 7))),
              "Diffuse");
}

// Network views and the network manager's prefab map, as a bundle whose
// prefabs are instantiated over the network authors them; a map entry must
// name a game object.
TEST_F(DataToolTest, NetworkViewsAndThePrefabMapReadBackAsAuthored)
{
    // Shared by both builds. "Ship" lists its components by name before those objects are
    // declared, and they refer back to it, so names must resolve forwards as well as backwards.
    const std::string objects = R"(
        { "name": "Ship", "class": "GameObject", "id": 2, "fields": { "m_Name": "Ship", "m_IsActive": false,
            "m_Component": [ { "first": 4, "second": "ShipTransform" }, { "first": 148, "second": "ShipView" } ] } },
        { "name": "ShipTransform", "class": "Transform", "id": 3, "fields": { "m_GameObject": "Ship" } },
        { "name": "ShipView", "class": "NetworkView", "id": 4, "fields": { "m_GameObject": "Ship", "m_Enabled": true,
            "m_StateSynchronization": 2, "m_Observed": "ShipTransform", "m_ViewID": { "m_ID": 7, "m_Type": 1 } } } )";
    // Four 32-bit words under their element names. The last is above the signed maximum, and four
    // different values reveal a swapped order.
    const std::string guid = R"({ "data[0]": 1, "data[1]": 2, "data[2]": 3, "data[3]": 4000000000 })";
    // Only the prefab named by the map entry changes between the two builds, so the entry alone
    // decides whether the build succeeds.
    auto source = [&](const char* prefab) {
        return R"({ "output": "net.assets", "objects": [ { "name": "NetworkManager", "class": "NetworkManager", "id": 1,
            "fields": { "m_AssetToPrefab": [ { "first": )" + guid + R"(, "second": ")" + prefab + R"(" } ] } },)" +
               objects + "] }";
    };

    // "ShipTransform" exists but is a Transform, so the build must fail on its class and not on a
    // missing name.
    EXPECT_FALSE(Build({{"net.json", source("ShipTransform")}}));
    EXPECT_TRUE(ErrorsContain("m_AssetToPrefab")) << ::testing::PrintToString(m_Errors);
    EXPECT_TRUE(ErrorsContain("is a Transform; the field refers to a GameObject")) << ::testing::PrintToString(m_Errors);

    m_Errors.clear();
    ASSERT_TRUE(Build({{"net.json", source("Ship")}})) << ::testing::PrintToString(m_Errors);
    NetworkView* view = LoadAs<NetworkView>("net.assets", 4);
    ASSERT_NE(nullptr, view);
    // The authored m_ID of 7 with m_Type 1 must equal the identifier that NetworkViewID::Scene(7,
    // 0) makes.
    EXPECT_EQ(NetworkViewID::Scene(7, 0), view->GetViewID());
    EXPECT_EQ(2, view->GetStateSynchronization());
    // A pointer comparison: the view must observe the very object loaded for identifier 3, not a
    // copy.
    EXPECT_EQ(Load("net.assets", 3), view->GetObserved());
    NetworkManager* manager = LoadAs<NetworkManager>("net.assets", 1);
    GameObject* ship = LoadAs<GameObject>("net.assets", 2);
    ASSERT_NE(nullptr, manager);
    ASSERT_NE(nullptr, ship);
    NetworkPrefabGUID listed;
    // Looks the map up from the object to its identifier, which only works if the stored reference
    // resolves to the ship loaded above.
    ASSERT_TRUE(manager->FindPrefabGUID(*ship, listed));
    // Copies the four words into a vector, so a mismatch prints all of them at once.
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4000000000u}), std::vector<uint32_t>(listed.data, listed.data + 4));
}
