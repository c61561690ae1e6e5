// Materials on a GL recorder: saved and runtime values across shader
// changes, defaults taken from the shader, instancing per renderer, render
// queues, animated texture placement, property blocks and the stored form.

#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/GfxTestFixtures.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Declares one property of each kind the tests need, a colour, a float and a texture, each with a
// default. The Transparent queue sets it apart from the default shader in the queue test.
const char kColorShader[] = "Shader \"Tinted\" { Properties { _Color (\"Color\", Color) = (1,1,1,1) "
                            "_Gloss (\"Gloss\", Float) = 0.5 _MainTex (\"Base\", 2D) = \"white\" { } } "
                            "SubShader { Tags { Queue = Transparent } Pass { SetTexture [_MainTex] { combine texture } } } }";
// Declares no properties, so switching to it shows what a material keeps without help from its
// shader.
const char kPlainShader[] = "Shader \"Plain\" { SubShader { Pass { } } }";

// Turns a colour into a vector so that gtest can compare all four channels exactly and print them
// on failure.
std::vector<float> Floats(const ColorRGBAf& color)
{
    return {color.r, color.g, color.b, color.a};
}

// Looks at direct children only and returns null when none has the name, so callers assert before
// using the result.
const TypeTree* Child(const TypeTree& tree, const std::string& field)
{
    for (const TypeTree& child : tree.children)
        if (child.fieldName == field)
            return &child;
    return nullptr;
}

// An entry is two 32-bit integers, id and type, followed directly by its floats in the machine's
// byte order. The types used here take 1 float for 0, 4 for 1 and 16 for 2, making entries of 12,
// 24 and 72 bytes. The caller has to pass the matching number of values, as nothing here checks
// it.
void AppendEntry(std::vector<uint8_t>& block, int id, int type, const std::vector<float>& values)
{
    const int32_t header[2] = {id, type};
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(header);
    block.insert(block.end(), bytes, bytes + sizeof(header));
    bytes = reinterpret_cast<const uint8_t*>(values.data());
    block.insert(block.end(), bytes, bytes + values.size() * sizeof(float));
}
} // namespace

// Starts each test with a recorded device and a fresh world holding two shaders. Teardown runs in
// the opposite order, so the world stops while the device still exists.
class MaterialTest : public RecordedDeviceTest
{
protected:
    void SetUp() override
    {
        RecordedDeviceTest::SetUp();
        m_World.Start();
        m_Tinted = m_World.MakeShader(kColorShader);
        m_Plain = m_World.MakeShader(kPlainShader);
    }
    void TearDown() override
    {
        m_World.Stop();
        RecordedDeviceTest::TearDown();
    }

    ShaderAssetWorld m_World;
    Shader* m_Tinted = nullptr;
    Shader* m_Plain = nullptr;
};

// A material keeps two sets of values: a saved one, which survives shader changes, and a runtime
// one, which is rebuilt from the shader's properties and the saved values. The getters for colours
// and floats read the runtime set, which is why a saved value can disappear and come back.
TEST_F(MaterialTest, SavedValuesOutliveAShaderThatDoesNotDeclareThem)
{
    Material* material = m_World.MakeMaterial(m_Tinted);
    EXPECT_EQ((std::vector<float>{1, 1, 1, 1}), Floats(material->GetColor(Name("_Color"))));
    material->SetColor(Name("_Color"), ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ((std::vector<float>{1, 0, 0, 1}), Floats(material->GetColor(Name("_Color"))));

    material->SetShader(m_Plain);
    // The red is still saved, but the runtime set built for this shader has no such colour, and a
    // missing colour reads as four zeros.
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), Floats(material->GetColor(Name("_Color"))));
    EXPECT_FALSE(material->HasProperty(Name("_Color")));
    material->SetShader(m_Tinted);
    EXPECT_EQ((std::vector<float>{1, 0, 0, 1}), Floats(material->GetColor(Name("_Color"))));

    // A float the shader does not declare lives in the runtime sheet only.
    material->SetFloat(Name("_Undeclared"), 3.0f);
    material->SetFloat(Name("_Gloss"), 0.75f);
    EXPECT_FLOAT_EQ(3.0f, material->GetFloat(Name("_Undeclared")));
    // Setting the same shader again still rebuilds the runtime set. The undeclared 3.0 is lost and
    // reads as 0, while 0.75 comes back from the saved values.
    material->SetShader(m_Tinted);
    EXPECT_FLOAT_EQ(0.0f, material->GetFloat(Name("_Undeclared")));
    EXPECT_FLOAT_EQ(0.75f, material->GetFloat(Name("_Gloss")));
}

// Saved values are filled from the shader's defaults as soon as the material has the shader,
// without any setter being called. Placement of a texture is saved as scale and offset in its own
// entry, not as extra colours.
TEST_F(MaterialTest, ShaderDefaultsJoinTheSavedPropertiesWithoutTheirTextureVectors)
{
    Material* material = m_World.MakeMaterial(m_Tinted);
    const KestromPropertySheet& saved = material->GetSavedProperties();
    EXPECT_EQ(1u, saved.m_Colors.size()); // "_Color", not "_MainTex_ST" or "_MainTex_TexelSize"
    EXPECT_EQ(1u, saved.m_Floats.size());
    ASSERT_EQ(1u, saved.m_TexEnvs.size());
    const KestromTexEnv& env = saved.m_TexEnvs.begin()->second;
    EXPECT_EQ(Name("_MainTex"), saved.m_TexEnvs.begin()->first.id);
    EXPECT_EQ(Vector2f(1, 1), env.m_Scale);
    EXPECT_EQ(Vector2f(0, 0), env.m_Offset);
    // The shader's "white" default is not saved as a reference; the entry stays empty until a
    // texture is set.
    EXPECT_EQ(0, env.m_Texture.GetInstanceID());
    EXPECT_STREQ("Tinted", material->GetName());
    EXPECT_EQ(1u, m_Tinted->GetUserCount());
    material->SetShader(m_Plain);
    // Changing the shader must move the material from one user count to the other, or the old
    // shader would seem to be in use still.
    EXPECT_EQ(0u, m_Tinted->GetUserCount());
    EXPECT_EQ(1u, m_Plain->GetUserCount());
}

TEST_F(MaterialTest, TexturesAreReadFromTheSavedEntries)
{
    Material* material = m_World.MakeMaterial(m_Tinted);
    ShaderTestTexture* texture = m_World.MakeTexture(7);
    material->SetTexture(Name("_Detail"), texture);
    // The shader does not declare this name, so no saved entry exists and the getter returns null.
    // The runtime set did take the texture, which is why HasProperty is true.
    EXPECT_EQ(nullptr, material->GetTexture(Name("_Detail")));
    EXPECT_TRUE(material->HasProperty(Name("_Detail")));
    material->SetTexture(Name("_MainTex"), texture);
    EXPECT_EQ(texture, material->GetTexture(Name("_MainTex")));

    // Animated offset x: the saved entry and the runtime "_ST" vector's z.
    material->SetTextureScaleOffsetComponent(Name("_MainTex"), 2, 0.25f);
    EXPECT_FLOAT_EQ(0.25f, material->GetSavedProperties().m_TexEnvs.begin()->second.m_Offset.x);
    const ShaderKit::ShaderVector* st = material->GetProperties().FindVector(Name("_MainTex_ST"));
    ASSERT_NE(nullptr, st);
    EXPECT_FLOAT_EQ(0.25f, st->v[2]);
    // Kept across a rebuild of the runtime sheet.
    material->BuildProperties();
    EXPECT_FLOAT_EQ(0.25f, material->GetProperties().FindVector(Name("_MainTex_ST"))->v[2]);
    // Component 1 is green. The saved colour changes too, so the value is not lost when the
    // runtime set is rebuilt.
    material->SetColorComponent(Name("_Color"), 1, 0.5f);
    EXPECT_FLOAT_EQ(0.5f, material->GetSavedProperties().m_Colors.begin()->second.g);
}

TEST_F(MaterialTest, RenderQueuesFollowTheShader)
{
    Material* material = Material::CreateMaterial();
    m_World.made.Keep(material->GetInstanceID());
    // Has to come before the other calls: a new material starts without a runtime set, and later
    // steps may build one.
    EXPECT_FALSE(material->HasRuntimeProperties());
    EXPECT_EQ(2000, material->GetRenderQueue()); // the default shader's
    material->SetShader(m_Tinted);
    EXPECT_EQ(3000, material->GetRenderQueue());
    // Null does not leave the material without a shader. It falls back to the default one, so the
    // queue returns from 3000 to 2000 and there is a pass to draw.
    material->SetShader(nullptr);
    EXPECT_EQ(2000, material->GetRenderQueue());
    EXPECT_EQ(Shader::GetDefault(), material->GetShader());
    EXPECT_EQ(1, material->GetPassCount());
}

// Asking for an instance copies the material once per owner. Asking again with the copy and the
// same owner returns that copy, while a different owner gets a new one.
TEST_F(MaterialTest, EachRendererGetsOneInstance)
{
    Material* shared = m_World.MakeMaterial(m_Tinted);
    shared->SetColor(Name("_Color"), ColorRGBAf(0, 1, 0, 1));
    // Textures serve as owners here because the owner is taken as a plain Object and remembered by
    // its instance ID.
    Object* first = m_World.MakeTexture(1);
    Object* second = m_World.MakeTexture(2);
    LogCapture log;

    Material* copy = Material::GetInstantiatedMaterial(shared, first, true);
    m_World.made.Keep(copy->GetInstanceID());
    EXPECT_NE(shared, copy);
    EXPECT_STREQ("Tinted (Instance)", copy->GetName());
    EXPECT_EQ(copy, Material::GetInstantiatedMaterial(copy, first, true));
    EXPECT_EQ((std::vector<float>{0, 1, 0, 1}), Floats(copy->GetColor(Name("_Color"))));
    // The shared material and its copy each count as a user of the shader.
    EXPECT_EQ(2u, m_Tinted->GetUserCount());
    EXPECT_EQ(0u, log.Size());

    // Starts from the first owner's copy, not from the shared material, to show that an instance
    // is never handed on to a second owner.
    Material* other = Material::GetInstantiatedMaterial(copy, second, false);
    m_World.made.Keep(other->GetInstanceID());
    EXPECT_NE(copy, other);
    EXPECT_EQ(second->GetInstanceID(), other->GetOwnerRenderer());
    // The player's world is always playing: no edit-mode warning.
    EXPECT_EQ(0u, log.Size());
}

// A block writes straight into the runtime set and leaves the saved values alone. It is read entry
// by entry, and the walk ends at the first entry that is incomplete or of unknown type; what was
// applied before stays applied.
TEST_F(MaterialTest, PropertyBlocksChangeOnlyTheRuntimeSheetAndStopAtABadEntry)
{
    Material* material = m_World.MakeMaterial(m_Tinted);
    std::vector<uint8_t> block;
    AppendEntry(block, Name("_Gloss").index, 0, {2.0f});
    AppendEntry(block, Name("_Color").index, 1, {0, 0, 1, 1});
    std::vector<float> identity(16, 0.0f);
    // Twos on the diagonal rather than ones, so that the check of element 5 cannot pass on a plain
    // identity matrix.
    identity[0] = identity[5] = identity[10] = identity[15] = 2.0f;
    AppendEntry(block, Name("_Rot").index, 2, identity);
    // The first three entries take 12 + 24 + 72 = 108 bytes, and the last one adds 12 more.
    const size_t whole = block.size();
    AppendEntry(block, Name("_Late").index, 0, {9.0f});

    // Of the used lengths, 120 includes the last entry. 119 has its header but is one byte short
    // of the float, so the entry must be dropped whole, and 108 ends just before it.
    struct Case
    {
        size_t usedLength;
        bool late;
    } cases[] = {{whole + 12, true}, {whole + 11, false}, {whole, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.usedLength);
        // Rebuilding removes what the previous case applied. Without it, the "_Late" set by the
        // first case would still be there in the other two.
        material->BuildProperties();
        ApplyPropertyBlock(block.data(), c.usedLength, *material);
        EXPECT_FLOAT_EQ(2.0f, material->GetFloat(Name("_Gloss")));
        EXPECT_EQ((std::vector<float>{0, 0, 1, 1}), Floats(material->GetColor(Name("_Color"))));
        ASSERT_NE(nullptr, material->GetProperties().FindMatrix(Name("_Rot")));
        EXPECT_FLOAT_EQ(2.0f, (*material->GetProperties().FindMatrix(Name("_Rot")))[5]);
        EXPECT_EQ(c.late, material->HasProperty(Name("_Late")));
    }
    // The block put 2.0 in the runtime set, yet the saved float is still the shader's default. It
    // is the only float saved, so begin() finds it.
    EXPECT_FLOAT_EQ(0.5f, material->GetSavedProperties().m_Floats.begin()->second);

    // An unknown type ends the walk.
    std::vector<uint8_t> unknown;
    // The size of an entry depends on its type, so after an unknown type the start of the next one
    // cannot be found. The second entry is well formed and still must not be applied.
    AppendEntry(unknown, Name("_Other").index, 7, {1.0f});
    AppendEntry(unknown, Name("_After").index, 0, {1.0f});
    ApplyPropertyBlock(unknown.data(), unknown.size(), *material);
    EXPECT_FALSE(material->HasProperty(Name("_After")));
}

TEST_F(MaterialTest, TheStoredFormRoundTrips)
{
    Material* material = m_World.MakeMaterial(m_Tinted);
    ShaderTestTexture* texture = m_World.MakeTexture(3);
    // These values are exact in binary, so the comparison after reading needs no tolerance.
    material->SetColor(Name("_Color"), ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    material->SetTexture(Name("_MainTex"), texture);
    material->SetTextureScale(Name("_MainTex"), Vector2f(2, 3));

    TypeTree tree;
    GenerateTypeTree(*material, tree);
    EXPECT_EQ("Material", tree.typeName);
    EXPECT_EQ(3, tree.version);
    const TypeTree* shader = Child(tree, "m_Shader");
    ASSERT_NE(nullptr, shader);
    EXPECT_EQ("PPtr<Shader>", shader->typeName);
    const TypeTree* saved = Child(tree, "m_SavedProperties");
    ASSERT_NE(nullptr, saved);
    EXPECT_EQ("KestromPropertySheet", saved->typeName);
    EXPECT_EQ(2, saved->version);
    // Collected in stored order. Vector equality then fails if two of the maps change places, not
    // only if one is missing.
    std::vector<std::string> maps;
    for (const TypeTree& child : saved->children)
        maps.push_back(child.fieldName + ":" + child.typeName);
    EXPECT_EQ((std::vector<std::string>{"m_TexEnvs:map", "m_Floats:map", "m_Colors:map"}), maps);

    std::vector<UInt8> bytes;
    WriteObjectToVector(*material, bytes);
    Material* read = m_World.made.Produce<Material>();
    ReadObjectFromVector(*read, bytes);
    // Comes after the read and before the getters, which rely on the runtime set and not on the
    // saved values just read.
    read->AwakeFromLoad(kAwakeFromMainThreadLoad);
    EXPECT_EQ(m_Tinted, read->GetShader());
    EXPECT_EQ((std::vector<float>{0.25f, 0.5f, 0.75f, 1}), Floats(read->GetColor(Name("_Color"))));
    EXPECT_EQ(texture, read->GetTexture(Name("_MainTex")));
    EXPECT_EQ(Vector2f(2, 3), read->GetSavedProperties().m_TexEnvs.begin()->second.m_Scale);
    // Never set on the original, so this is the shader's default, which was saved and written with
    // the other values.
    EXPECT_FLOAT_EQ(0.5f, read->GetFloat(Name("_Gloss")));
}

// Whether a draw with the material can change anything: only a pass whose
// fragments all come out with alpha 0 and are blended by it, writing no
// depth, draws nothing. An alpha the device would still see (one 255th)
// draws.
TEST_F(MaterialTest, OnlyABlendedPassOfZeroAlphaWithoutDepthWritesDrawsNothing)
{
    // With alpha 0 this blend multiplies the source by 0 and the target by 1, which leaves the
    // target as it was. Depth writes are off because they would change the depth buffer even then.
    const std::string faded = "Blend SrcAlpha OneMinusSrcAlpha ZWrite Off ";
    // The result's alpha is the texture's times that of _Color, so a _Color alpha of 0 makes it 0
    // whatever the texture holds.
    const std::string tinted = "SetTexture [_MainTex] { constantColor [_Color] combine texture * constant } ";
    struct Case
    {
        const char* what;
        std::string pass;
        float alpha;
        // What the caller knows about the mesh: true means that all its vertex colours have alpha
        // 0. It matters only where the pass uses those colours unlit.
        bool vertexAlphaIsZero;
        bool drawsNothing;
    };
    // Additive blending also counts, as its source factor is alpha. Premultiplied does not: its
    // source factor is One, so colour is added even at alpha 0. Adding the constant leaves the
    // texture's alpha in place, and a later stage keeps the zero only if it multiplies by the
    // previous result. With lighting on, the primary colour comes from the lighting, so zero
    // vertex alpha proves nothing.
    const Case cases[] = {
        {"faded", faded + tinted, 0.0f, false, true},
        {"one 255th", faded + tinted, 1.0f / 255.0f, false, false},
        {"opaque", faded + tinted, 1.0f, false, false},
        {"clamped below 0", faded + tinted, -0.5f, false, true},
        {"additive", "Blend SrcAlpha One ZWrite Off " + tinted, 0.0f, false, true},
        {"writing depth", "Blend SrcAlpha OneMinusSrcAlpha ZWrite On " + tinted, 0.0f, false, false},
        {"premultiplied", "Blend One OneMinusSrcAlpha ZWrite Off " + tinted, 0.0f, false, false},
        {"not blended", "ZWrite Off " + tinted, 0.0f, false, false},
        {"added constant",
         faded + "SetTexture [_MainTex] { constantColor [_Color] combine texture + constant } ", 0.0f, false,
         false},
        {"text", faded + "SetTexture [_MainTex] { constantColor [_Color] combine constant, texture alpha * constant } ",
         0.0f, false, true},
        {"carried to the next stage", faded + tinted + "SetTexture [_MainTex] { combine previous * texture } ", 0.0f,
         false, true},
        {"replaced by the next stage", faded + tinted + "SetTexture [_MainTex] { combine texture } ", 0.0f, false,
         false},
        {"vertex colours of alpha 0",
         faded + "BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color } "
                 "SetTexture [_MainTex] { combine texture * primary } ",
         1.0f, true, true},
        {"vertex colours of unknown alpha",
         faded + "BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color } "
                 "SetTexture [_MainTex] { combine texture * primary } ",
         1.0f, false, false},
        {"lit vertex colours",
         faded + "Lighting On BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color } "
                 "SetTexture [_MainTex] { combine texture * primary } ",
         1.0f, true, false},
        {"the pass colour", faded + "Color [_Color] SetTexture [_MainTex] { combine texture * primary } ", 0.0f,
         false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each row becomes the single pass of its own shader; the properties are the same
        // throughout.
        const std::string text = "Shader \"Case\" { Properties { _Color (\"Color\", Color) = (1,1,1,1) "
                                 "_MainTex (\"Base\", 2D) = \"white\" { } } SubShader { Pass { " +
                                 c.pass + "} } }";
        Shader* shader = m_World.MakeShader(text.c_str());
        ASSERT_NE(nullptr, shader);
        Material* material = Material::CreateMaterial();
        m_World.made.Keep(material->GetInstanceID());
        // The shader goes first so that _Color is a declared property by the time it is set.
        material->SetShader(shader);
        material->SetColor(Name("_Color"), ColorRGBAf(1.0f, 1.0f, 1.0f, c.alpha));
        EXPECT_EQ(c.drawsNothing, material->DrawsNothing(c.vertexAlphaIsZero));
        // With just one pass, the answer for the pass and the answer for the whole material have
        // to agree.
        EXPECT_EQ(c.drawsNothing, material->PassDrawsNothing(0, shader, 0, c.vertexAlphaIsZero));
    }
}
