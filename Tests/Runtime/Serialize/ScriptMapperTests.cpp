// The script mapper: shader lookups by name, the alias table of old names,
// the rule for several shaders of one name, removal, and the stored form.

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/ScriptMapper.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Serialize/PersistClassTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestUtility.h"

namespace
{

// A vector of pairs, not a map, so a test can store the same reference twice and choose the order
// of the entries; a map would drop the duplicate before the mapper ever read it.
typedef std::vector<std::pair<ShaderReference, std::string>> StoredShaders;

// Hide flags of the engine's own resources: 1, 4 and 8 all set.
const int kInternalHideFlags = 13;

class ScriptMapperTest : public PersistClassTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the first object is made. Each test gets a new fixture
        // and so a new mapper with no table until it calls Load.
        PersistClassTest::SetUp();
        m_Mapper = Make<ScriptMapper>();
    }

    // Shaders enter the mapper only through its stored table: the stream of
    // a "map" is the same as that of these pairs, references as instance IDs.
    void Load(StoredShaders shaders)
    {
        std::vector<UInt8> bytes = WriteToBytes(shaders);
        ReadObjectFromVector(*m_Mapper, bytes);
    }

    static ShaderReference Ref(Object* shader) { return ShaderReference(shader->GetInstanceID()); }

    ScriptMapper* m_Mapper = nullptr;
};

class RecordingFunctor : public GenerateIDFunctor
{
public:
    SInt32 GenerateInstanceID(SInt32 oldInstanceID, TransferMetaFlags) override
    {
        seen.push_back(oldInstanceID);
        // The answer differs from the ID passed in, so a mapper that wrote the result back into
        // its table would no longer hold the original reference.
        return oldInstanceID + 1000;
    }
    std::vector<SInt32> seen;
};

} // namespace

TEST_F(ScriptMapperTest, FindsANameAndTranslatesAnOldNameOnce)
{
    ShaderDouble* specular = Make<ShaderDouble>();
    ShaderDouble* lightmapped = Make<ShaderDouble>();
    ShaderDouble* oldNamed = Make<ShaderDouble>();
    ShaderDouble* diffuse = Make<ShaderDouble>();
    Load({{Ref(specular), "Specular"},
          {Ref(lightmapped), "Legacy Shaders/Lightmapped/Diffuse"},
          {Ref(oldNamed), " Diffuse"},
          {Ref(diffuse), "Diffuse"}});

    EXPECT_EQ(m_Mapper->FindShader("Specular"), specular);
    // No entry has this name, so the alias table turns it into "Specular", which is then looked
    // up. The leading space is part of the old name: without it, as in the next check, there is
    // neither an entry nor an alias.
    EXPECT_EQ(m_Mapper->FindShader(" Glossy"), specular);
    EXPECT_EQ(m_Mapper->FindShader("Glossy"), nullptr);
    EXPECT_EQ(m_Mapper->FindShader("Lightmapped/Diffuse"), lightmapped);
    // The current name has no shader: nothing, and no second translation.
    EXPECT_EQ(m_Mapper->FindShader("Lightmapped/Specular"), nullptr);
    // A registered name is found before the table is consulted.
    EXPECT_EQ(m_Mapper->FindShader(" Diffuse"), oldNamed);
    // Names are compared with case.
    EXPECT_EQ(m_Mapper->FindShader("specular"), nullptr);
}

TEST_F(ScriptMapperTest, TheAliasTableHasItsThirtySixPairs)
{
    EXPECT_STREQ(FindShaderAlias(" VertexLit"), "VertexLit");
    EXPECT_STREQ(FindShaderAlias("ParallaxBump/AlphaSpecular"), "Transparent/Parallax Specular");
    EXPECT_STREQ(FindShaderAlias("Lightmapped/Bumped Specular"), "Legacy Shaders/Lightmapped/Bumped Specular");
    EXPECT_STREQ(FindShaderAlias(" Diffuse (fast)"), "Legacy Shaders/Diffuse Fast");
    EXPECT_STREQ(FindShaderAlias(" Decal"), "Decal");
    // Current names are not keys of the table, even where they are the target of an old one: "
    // VertexLit" translates, "VertexLit" does not.
    EXPECT_EQ(FindShaderAlias("VertexLit"), nullptr);
    EXPECT_EQ(FindShaderAlias("Decal"), nullptr);
}

TEST_F(ScriptMapperTest, OfTwoShadersOfOneNameTheHigherIDWinsUnlessItIsInternal)
{
    ShaderDouble* first = Make<ShaderDouble>();   // run-time IDs go down: the higher ID
    ShaderDouble* second = Make<ShaderDouble>();
    // The expectations below depend on this order, so the test stops here if IDs are ever handed
    // out the other way.
    ASSERT_GT(first->GetInstanceID(), second->GetInstanceID());
    Load({{Ref(first), "Twin"}, {Ref(second), "Twin"}});

    EXPECT_EQ(m_Mapper->FindShader("Twin"), first);
    // 1 | 4 is 5, and 5 & 13 is 5 rather than 13, so a test for any common bit would wrongly treat
    // this shader as internal. The flags change after Load without a reload, so the lookup has to
    // read them each time.
    first->SetHideFlags(1 | 4);  // not all three bits: still an ordinary shader
    EXPECT_EQ(m_Mapper->FindShader("Twin"), first);
    first->SetHideFlags(kInternalHideFlags);
    EXPECT_EQ(m_Mapper->FindShader("Twin"), second);
    // An internal shader serves only when it comes before every ordinary one.
    second->SetHideFlags(kInternalHideFlags);
    // With both internal, the lower ID wins, the reverse of the rule for ordinary shaders: entries
    // are visited by ascending ID, and a later internal one does not replace what was already
    // found.
    EXPECT_EQ(m_Mapper->FindShader("Twin"), second);
    second->SetHideFlags(0);
    first->SetHideFlags(0);
    EXPECT_EQ(m_Mapper->FindShader("Twin"), first);
}

TEST_F(ScriptMapperTest, EntriesThatResolveToNoShaderAreSkipped)
{
    ShaderDouble* specular = Make<ShaderDouble>();
    TextAsset* notAShader = Make<TextAsset>();
    ShaderReference gone(-999998);
    // Two kinds of bad entry: an ID that belongs to no object, and one that resolves to an object
    // of another type. The first shares its name with a good entry, which must still be found.
    Load({{gone, "Specular"}, {Ref(notAShader), " Glossy"}, {Ref(specular), "Specular"}});

    EXPECT_EQ(m_Mapper->FindShader("Specular"), specular);
    // Every entry of the old name fails, so the table is tried.
    EXPECT_EQ(m_Mapper->FindShader(" Glossy"), specular);
}

TEST_F(ScriptMapperTest, RemovingAShaderForgetsEveryNameOfIt)
{
    ShaderDouble* a = Make<ShaderDouble>();
    ShaderDouble* b = Make<ShaderDouble>();
    Load({{Ref(a), "A"}, {Ref(b), "B"}});

    EXPECT_TRUE(m_Mapper->RemoveShader(a));
    EXPECT_EQ(m_Mapper->FindShader("A"), nullptr);
    EXPECT_EQ(m_Mapper->FindShader("B"), b);
    // The lookup by name and the map from reference to name are separate views of the table, so
    // removal has to clear both.
    EXPECT_EQ(m_Mapper->GetShaders().GetObjectToName().count(Ref(a)), 0u);
    // The result tells whether anything was removed, so a second call for the same shader returns
    // false, as does null.
    EXPECT_FALSE(m_Mapper->RemoveShader(a));
    EXPECT_FALSE(m_Mapper->RemoveShader(nullptr));
}

TEST_F(ScriptMapperTest, AShaderStoredTwiceKeepsItsFirstName)
{
    ShaderDouble* a = Make<ShaderDouble>();
    Load({{Ref(a), "First"}, {Ref(a), "Second"}});

    ASSERT_EQ(m_Mapper->GetShaders().GetObjectToName().size(), 1u);
    EXPECT_EQ(m_Mapper->GetShaders().GetObjectToName().begin()->second, "First");
    EXPECT_EQ(m_Mapper->FindShader("First"), a);
    // The reference is the key, so the second pair is dropped whole; its name must not remain
    // findable either.
    EXPECT_EQ(m_Mapper->FindShader("Second"), nullptr);
}

TEST_F(ScriptMapperTest, RemappingReportsEveryShaderAndChangesNothing)
{
    ShaderDouble* a = Make<ShaderDouble>();
    ShaderDouble* b = Make<ShaderDouble>();
    Load({{Ref(a), "A"}, {Ref(b), "B"}});

    RecordingFunctor functor;
    PPtrRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    m_Mapper->TransferRemapPPtr(transfer);

    // The references are visited in ascending ID order. b was made later and has the lower ID, so
    // it is reported first.
    EXPECT_EQ(functor.seen, (std::vector<SInt32>{b->GetInstanceID(), a->GetInstanceID()}));
    EXPECT_EQ(m_Mapper->FindShader("A"), a);
    // The functor answered with the ID plus 1000, yet the entry is still keyed by the old
    // reference: remapping only reports here.
    EXPECT_EQ(m_Mapper->GetShaders().GetObjectToName().count(Ref(a)), 1u);
}

TEST_F(ScriptMapperTest, StoredFormIsAMapOfShaderReferencesToNames)
{
    TypeTree tree;
    GenerateTypeTree(*m_Mapper, tree);
    EXPECT_EQ(tree.typeName, "ScriptMapper");
    ASSERT_EQ(tree.children.size(), 1u);
    const TypeTree& shaders = tree.children.front();
    EXPECT_EQ(shaders.fieldName + ":" + shaders.typeName, "m_Shaders:NameToObjectMap");
    const TypeTree& objectToName = shaders.children.front();
    EXPECT_EQ(objectToName.fieldName + ":" + objectToName.typeName, "m_ObjectToName:map");
    // Between the map and its pairs lies an array node, whose last child describes the element.
    const TypeTree& pair = objectToName.children.front().children.back();
    EXPECT_EQ(pair.typeName, "pair");
    const TypeTree& reference = pair.children.front();
    EXPECT_EQ(reference.fieldName + ":" + reference.typeName, "first:PPtr<Shader>");
    EXPECT_EQ(reference.children.front().fieldName, "m_FileID");
    EXPECT_EQ(pair.children.back().fieldName + ":" + pair.children.back().typeName, "second:string");
}

TEST_F(ScriptMapperTest, IsTheManagerOfContextIndexFour)
{
    EXPECT_TRUE(m_Mapper->ShouldSkipReferenceTracking());
    EXPECT_EQ(GetScriptMapperPtr(), nullptr);
    SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
    EXPECT_EQ(GetScriptMapperPtr(), m_Mapper);
    EXPECT_EQ(GetScriptMapper(), m_Mapper);
    // The slot is cleared before the capture starts, so the one error counted comes from
    // GetScriptMapper, which logs when no manager is set. GetScriptMapperPtr simply returns null.
    // Clearing it also keeps this test's mapper from staying registered after the test.
    SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
    LogCapture log;
    EXPECT_EQ(GetScriptMapper(), nullptr);
    EXPECT_EQ(log.CountOfType(LogType_Error), 1);
}
