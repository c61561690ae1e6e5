// Property sheets: fallbacks through the built-in block and the global
// sheet, texture entries with their "_ST" and "_TexelSize" vectors, the
// dimension check, copies, memory usage, and both orders of destroying a
// texture and a sheet that uses it.

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using ShaderKit::g_GlobalProperties;
using ShaderKit::PropertySheet;
using ShaderKit::ShaderVector;
using ShaderKit::TexEnv;

namespace
{
// Checks how property sheets store values and find them again, from plain floats to texture
// environments. Values go in through one sheet's setters; the static getters then search the
// built-in block, that sheet and the global sheet and end at a default, while the Find and Has
// queries stop at the sheet itself. A texture entry keeps its "_ST" and "_TexelSize" vectors in
// step with its texture, also when the texture later changes its UV scale. The built-in block
// outlives each sheet, so tests that write to its vectors reset it at their end.
void ExpectVector(const float* actual, float x, float y, float z, float w, const char* what)
{
    ASSERT_NE(nullptr, actual) << what;
    EXPECT_FLOAT_EQ(x, actual[0]) << what;
    EXPECT_FLOAT_EQ(y, actual[1]) << what;
    EXPECT_FLOAT_EQ(z, actual[2]) << what;
    EXPECT_FLOAT_EQ(w, actual[3]) << what;
}

// Looks in the given sheet without any fallback. A missing vector gives null, which ExpectVector
// reports as a failure instead of reading through it. The pointer leads to the stored vector, not
// to a copy, so it can also be compared by address.
const float* SheetVector(const PropertySheet& sheet, const char* name)
{
    const ShaderVector* vector = sheet.FindVector(Name(name));
    return vector ? vector->v : nullptr;
}

// Compares exactly, without a tolerance: the default matrix is expected to be the identity itself,
// not the result of a calculation.
bool IsIdentity(const Matrix4x4f& matrix)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    for (int i = 0; i < 16; ++i)
    {
        if (matrix.GetPtr()[i] != identity.GetPtr()[i])
            return false;
    }
    return true;
}

using PropertySheetTest = ShaderKitTest;

TEST_F(PropertySheetTest, LookupsFallBackFromBuiltinsToSheetToGlobalToDefaults)
{
    // A reference to the shared block, so the writes below are seen by the getters at once.
    BuiltinShaderParams& builtins = GetShaderKitBuiltinParams();
    builtins.vectors[48][0] = 7.0f;  // _Time
    builtins.matrices[7][12] = 3.0f; // _Projector
    PropertySheet sheet;
    sheet.SetFloat(Name("_Shininess"), 0.5f);
    sheet.SetVector(Name("_Color"), 1, 2, 3, 4);
    // The same name with another value: if the global sheet were searched before the local one,
    // the first check would get 9 instead of 0.5.
    g_GlobalProperties->SetFloat(Name("_Shininess"), 9.0f);
    g_GlobalProperties->SetFloat(Name("_GlobalOnly"), 2.0f);
    g_GlobalProperties->SetVector(Name("_GlobalColor"), 5, 6, 7, 8);
    Matrix4x4f scaled;
    scaled.SetIdentity();
    scaled.GetPtr()[0] = 4.0f;
    g_GlobalProperties->SetMatrix(Name("_GlobalMatrix"), scaled);

    EXPECT_FLOAT_EQ(0.5f, PropertySheet::GetFloat(&sheet, Name("_Shininess").index));
    EXPECT_FLOAT_EQ(2.0f, PropertySheet::GetFloat(&sheet, Name("_GlobalOnly").index));
    EXPECT_FLOAT_EQ(0.0f, PropertySheet::GetFloat(&sheet, Name("_Missing").index));
    // An index of -1 names no property and must end at the default like a missing name.
    EXPECT_FLOAT_EQ(0.0f, PropertySheet::GetFloat(&sheet, -1));
    // _Time is a vector; asked for as a float, it gives its first component.
    EXPECT_FLOAT_EQ(7.0f, PropertySheet::GetFloat(&sheet, Name("_Time").index));
    ExpectVector(PropertySheet::GetVector(&sheet, Name("_Color").index).v, 1, 2, 3, 4, "sheet");
    ExpectVector(PropertySheet::GetVector(&sheet, Name("_GlobalColor").index).v, 5, 6, 7, 8, "global");
    // Without a sheet the search goes on to the global one.
    ExpectVector(PropertySheet::GetVector(nullptr, Name("_GlobalColor").index).v, 5, 6, 7, 8, "no sheet");
    ExpectVector(PropertySheet::GetVector(&sheet, Name("_Missing").index).v, 0, 0, 0, 0, "missing");
    ExpectVector(PropertySheet::GetVector(&sheet, Name("_Time").index).v, 7, 0, 0, 0, "built-in");
    EXPECT_TRUE(IsIdentity(PropertySheet::GetMatrix(&sheet, Name("_Missing").index)));
    EXPECT_TRUE(IsIdentity(PropertySheet::GetMatrix(&sheet, -1)));
    EXPECT_FLOAT_EQ(4.0f, PropertySheet::GetMatrix(&sheet, Name("_GlobalMatrix").index).GetPtr()[0]);
    EXPECT_FLOAT_EQ(3.0f, PropertySheet::GetMatrix(&sheet, Name("_Projector").index).GetPtr()[12]);
    // Puts the block back, so the 7 and the 3 written above do not reach later tests.
    builtins = BuiltinShaderParams();
}

TEST_F(PropertySheetTest, SettersInsertOrOverwriteAndQueriesSeeThisSheetOnly)
{
    PropertySheet sheet;
    // Setting one component of a vector that does not exist creates it with zeros in the others.
    // The second call finds it and changes x alone, leaving z at 0.25.
    sheet.SetVectorComponent(Name("_Tint"), 2, 0.25f);
    ExpectVector(SheetVector(sheet, "_Tint"), 0, 0, 0.25f, 0, "created");
    sheet.SetVectorComponent(Name("_Tint"), 0, 1.0f);
    ExpectVector(SheetVector(sheet, "_Tint"), 1, 0, 0.25f, 0, "replaced");
    sheet.SetFloat(Name("_Cutoff"), 0.1f);
    sheet.SetFloat(Name("_Cutoff"), 0.3f);
    EXPECT_FLOAT_EQ(0.3f, *sheet.FindFloat(Name("_Cutoff")));
    g_GlobalProperties->SetFloat(Name("_GlobalOnly"), 1.0f);

    EXPECT_TRUE(sheet.HasProperty(Name("_Tint")));
    EXPECT_TRUE(sheet.HasFloat(Name("_Cutoff")));
    // A name is looked up by type: _Cutoff is held as a float, so it is no vector, though the
    // sheet has the property.
    EXPECT_FALSE(sheet.HasVector(Name("_Cutoff")));
    // The value is in the global sheet, where GetFloat would find it; the queries on a sheet must
    // not.
    EXPECT_FALSE(sheet.HasProperty(Name("_GlobalOnly")));
    EXPECT_EQ(nullptr, sheet.FindFloat(Name("_GlobalOnly")));
    EXPECT_EQ(nullptr, sheet.FindMatrix(Name("_Tint")));
    EXPECT_EQ(nullptr, sheet.FindTexEnv(Name("_Tint")));
}

TEST_F(PropertySheetTest, MemoryUsageCountsKeysAndValues)
{
    PropertySheet sheet;
    const size_t empty = sizeof(PropertySheet);
    EXPECT_EQ(empty, sheet.GetMemoryUsage());
    sheet.SetFloat(Name("_A"), 1.0f);
    EXPECT_EQ(empty + sizeof(int32_t) + sizeof(float), sheet.GetMemoryUsage());
    sheet.SetMatrix(Name("_M"), Matrix4x4f());
    sheet.SetTexture(Name("_MainTex"), nullptr); // adds _MainTex_ST and _MainTex_TexelSize
    // Four keys (_A, _M and the two auxiliary vectors) with one float, one matrix and two vectors,
    // then the texture's key and its entry. With 4-byte floats that is 16 + 4 + 64 + 32 + 4 = 120
    // bytes plus the entry. The environment the entry points to is not counted.
    EXPECT_EQ(empty + 4 * sizeof(int32_t) + sizeof(float) + 16 * sizeof(float) + 2 * 4 * sizeof(float) +
                  sizeof(int32_t) + sizeof(ShaderKit::TexEnvProperty),
              sheet.GetMemoryUsage());
}

TEST_F(PropertySheetTest, TextureEntriesCarryTheirScaleOffsetAndTexelSize)
{
    PropertySheet sheet;
    ShaderTestTexture* texture = MakeTexture(11, 2, 256, 64);
    texture->SetUVScale(0.5f, 1.0f);

    // Scale of a missing entry creates it with both auxiliary vectors.
    sheet.SetTextureScale(Name("_MainTex"), 2.0f, 3.0f);
    ASSERT_TRUE(sheet.HasTexture(Name("_MainTex")));
    ExpectVector(SheetVector(sheet, "_MainTex_ST"), 2, 3, 0, 0, "scale only");
    ExpectVector(SheetVector(sheet, "_MainTex_TexelSize"), 1, 1, 1, 1, "no texture yet");

    // Assigning a texture keeps the scale set earlier and multiplies it by the texture's UV scale:
    // 2 * 0.5 = 1 and 3 * 1 = 3. The texel size becomes 1/width, 1/height, width, height.
    TexEnv* env = sheet.SetTexture(Name("_MainTex"), texture);
    EXPECT_EQ(11, env->GetBoundHandle());
    ExpectVector(SheetVector(sheet, "_MainTex_ST"), 1, 3, 0, 0, "times UV scale");
    ExpectVector(SheetVector(sheet, "_MainTex_TexelSize"), 1.0f / 256, 1.0f / 64, 256, 64, "texel size");

    // The texture pushes a changed UV scale into its users' "_ST".
    texture->SetUVScale(0.25f, 0.5f);
    // Worked out from the scale that was set, not from the last product: 2 * 0.25 = 0.5 and 3 *
    // 0.5 = 1.5. Scaling the old "_ST" again would give 0.25 for x.
    ExpectVector(SheetVector(sheet, "_MainTex_ST"), 0.5f, 1.5f, 0, 0, "pushed");

    sheet.SetTextureOffset(Name("_MainTex"), 0.5f, 0.25f);
    // Component 0 is the x scale, so x becomes 4 * 0.25 = 1. The offsets are stored as given,
    // without the UV scale.
    sheet.SetTextureScaleOffsetComponent(Name("_MainTex"), 0, 4.0f);
    ExpectVector(SheetVector(sheet, "_MainTex_ST"), 1.0f, 1.5f, 0.5f, 0.25f, "components");

    // Assigning null also drops the scale and offset set before. The entry keeps its environment,
    // so env is still valid for the check below.
    sheet.SetTexture(Name("_MainTex"), nullptr);
    ExpectVector(SheetVector(sheet, "_MainTex_ST"), 1, 1, 0, 0, "reset");
    ExpectVector(SheetVector(sheet, "_MainTex_TexelSize"), 1, 1, 1, 1, "reset");
    EXPECT_FALSE(env->IsLinkedToTexture());
}

TEST_F(PropertySheetTest, BuiltinAuxiliaryNamesWriteIntoTheBuiltinBlock)
{
    PropertySheet sheet;
    sheet.SetTexture(Name("_LightTextureB0"), MakeTexture(12, 2, 32, 16));
    // "_LightTextureB0_TexelSize" is a built-in name, so its values go to row 72 of the block and
    // the sheet gets no vector of its own. The "_ST" name is not built in and stays in the sheet.
    EXPECT_FALSE(sheet.HasVector(Name("_LightTextureB0_TexelSize")));
    EXPECT_TRUE(sheet.HasVector(Name("_LightTextureB0_ST")));
    ExpectVector(GetShaderKitBuiltinParams().vectors[72], 1.0f / 32, 1.0f / 16, 32, 16,
                 "built-in texel size");
    GetShaderKitBuiltinParams() = BuiltinShaderParams();
}

TEST_F(PropertySheetTest, DimensionMismatchIsLoggedAndTheTextureStaysBound)
{
    struct Case
    {
        int declared;
        int textureDimension;
        const char* message;
    };
    // The dimensions are 2 for 2D, 3 for 3D and 4 for cube maps; a property declared as 5 takes
    // the cube map without complaint. A null message means that nothing at all may be logged.
    const Case cases[] = {
        {2, 4, "Error assigning cubemap texture to 2D texture property '_MainTex': Dimensions must match"},
        {4, 3, "Error assigning 3D texture to cubemap texture property '_MainTex': Dimensions must match"},
        {5, 4, nullptr},
        {2, 2, nullptr},
    };
    for (const Case& c : cases)
    {
        PropertySheet sheet;
        // The declaration has to come before the assignment, since SetTexture is what compares the
        // two.
        sheet.GetOrCreateTextureProperty(Name("_MainTex")).texEnv->SetDeclaredDimension(c.declared);
        LogCapture log;
        TexEnv* env = sheet.SetTexture(Name("_MainTex"), MakeTexture(21, c.textureDimension));
        EXPECT_EQ(21, env->GetBoundHandle());
        EXPECT_EQ(c.textureDimension, env->GetDimension());
        if (c.message)
            EXPECT_EQ(1, log.Count(c.message)) << c.message;
        else
            EXPECT_EQ(0u, log.Size()) << c.declared << " " << c.textureDimension;
    }
}

TEST_F(PropertySheetTest, TexEnvLookupOrder)
{
    ShaderTestTexture* white = MakeTexture(31);
    GetBuiltinTexEnv(0).SetTexture(white);
    ShaderTestTexture* cube = MakeTexture(32, 4);
    ShaderTestTexture* flat = MakeTexture(33);
    PropertySheet sheet;
    // These two entries have no texture, just the name of a default: one leads to a built-in
    // texture, the other to a property of the global sheet.
    sheet.GetOrCreateTextureProperty(Name("_DefaultWhite")).texEnv->InitFromParsed("", "white", 2, 0);
    sheet.GetOrCreateTextureProperty(Name("_DefaultGlobal")).texEnv->InitFromParsed("", "_Grab", 2, 0);
    g_GlobalProperties->SetTexture(Name("_Grab"), flat);
    // The same name holds a cube map here and a 2D texture in the global sheet, so the dimension
    // asked for decides which one is found.
    sheet.SetTexture(Name("_Cube"), cube);
    g_GlobalProperties->SetTexture(Name("_Cube"), flat);

    struct Case
    {
        const char* name;
        int dimension;
        int boundHandle; // 0: a default environment
    };
    // A candidate of the wrong dimension is passed over, not returned: "white" asked for as a cube
    // map ends at the default, and "_Cube" asked for as 2D goes on to the global sheet. With 5 the
    // first candidate fits, so "_Cube" gives the sheet's own 32.
    const Case cases[] = {
        {"white", 5, 31},          {"white", 4, 0},    {"_DefaultWhite", 5, 31},
        {"_DefaultGlobal", 2, 33}, {"_Cube", 4, 32},   {"_Cube", 2, 33}, // falls to the global sheet
        {"_Cube", 5, 32},          {"_Nothing", 3, 0},
    };
    for (const Case& c : cases)
    {
        TexEnv* env = PropertySheet::GetTexEnv(&sheet, Name(c.name).index, c.dimension);
        ASSERT_NE(nullptr, env) << c.name;
        EXPECT_EQ(c.boundHandle, env->GetBoundHandle()) << c.name << " " << c.dimension;
        if (c.boundHandle == 0)
        {
            // A handle of 0 would not tell the defaults apart; the address shows that the one for
            // the requested dimension was chosen.
            EXPECT_EQ(ShaderKit::g_DefaultTexEnvs[c.dimension], env) << c.name;
        }
    }
    int dimension = 0, texGen = 0;
    PropertySheet::GetTextureDimensionAndTexGen(&sheet, Name("_Cube").index, dimension, texGen);
    EXPECT_EQ(4, dimension);
    // Both outputs are overwritten with -1 when nothing is found, so the 4 from the call before
    // does not linger.
    PropertySheet::GetTextureDimensionAndTexGen(&sheet, Name("_Nothing").index, dimension, texGen);
    EXPECT_EQ(-1, dimension);
    EXPECT_EQ(-1, texGen);
}

TEST_F(PropertySheetTest, ACopiedSheetOwnsItsVectorsAndEnvironments)
{
    ShaderTestTexture* texture = MakeTexture(41, 2, 8, 8);
    // Held by pointer so that it can be destroyed before the copy, further down.
    auto source = std::make_unique<PropertySheet>();
    source->SetTextureWithPlacement(Name("_MainTex"), texture, 2, 2, 0.5f, 0, 0, 0, 0);
    source->SetTexture(Name("_LightTextureB0"), texture);
    source->SetFloat(Name("_Cutoff"), 0.5f);

    PropertySheet copy(*source);
    const ShaderKit::TexEnvProperty* copied = copy.FindTextureProperty(Name("_MainTex"));
    EXPECT_NE(source->FindTexEnv(Name("_MainTex")), copied->texEnv);
    // Compared by address: the copied entry must point at the copy's own vectors. Pointers taken
    // over from the source would dangle once the source is gone.
    EXPECT_EQ(SheetVector(copy, "_MainTex_ST"), copied->scaleOffset);
    EXPECT_EQ(SheetVector(copy, "_MainTex_TexelSize"), copied->texelSize);
    // The exception is a built-in texel size: that row is in the shared block, so the copy's entry
    // points there as well.
    EXPECT_EQ(GetShaderKitBuiltinParams().vectors[72],
              copy.FindTextureProperty(Name("_LightTextureB0"))->texelSize);
    EXPECT_TRUE(copied->texEnv->IsLinkedToTexture());

    copy.SetTextureScale(Name("_MainTex"), 3, 3);
    copy.SetFloat(Name("_Cutoff"), 0.9f);
    ExpectVector(SheetVector(*source, "_MainTex_ST"), 2, 2, 0.5f, 0, "source unchanged");
    EXPECT_FLOAT_EQ(2.0f, source->FindTexEnv(Name("_MainTex"))->GetScaleX());
    EXPECT_FLOAT_EQ(0.5f, *source->FindFloat(Name("_Cutoff")));

    // Both stay users of the texture: a UV scale change reaches each "_ST".
    texture->SetUVScale(0.5f, 1.0f);
    // Each sheet applies the new UV scale to its own scale: 2 * 0.5 = 1 for the source and 3 * 0.5
    // = 1.5 for the copy, with y unchanged.
    ExpectVector(SheetVector(*source, "_MainTex_ST"), 1, 2, 0.5f, 0, "source pushed");
    ExpectVector(SheetVector(copy, "_MainTex_ST"), 1.5f, 3, 0.5f, 0, "copy pushed");

    // The source's environments must leave the texture's user list here, or the next UV scale
    // change would write into freed memory.
    source.reset();
    texture->SetUVScale(1.0f, 1.0f);
    ExpectVector(SheetVector(copy, "_MainTex_ST"), 3, 3, 0.5f, 0, "copy after the source went");
    GetShaderKitBuiltinParams() = BuiltinShaderParams();
}

// Under the address sanitizer these show that neither side of the user link
// is touched after it is gone.
TEST_F(PropertySheetTest, TextureAndSheetMayBeDestroyedInEitherOrder)
{
    {
        ShaderTestTexture* texture = MakeTexture(51);
        auto sheet = std::make_unique<PropertySheet>();
        TexEnv* env = sheet->SetTexture(Name("_MainTex"), texture);
        // Destroying the texture clears the link in the environment, while the handle stays behind
        // as a plain number. The sheet's own destruction afterwards must not reach for the
        // texture.
        DestroySingleObject(texture);
        EXPECT_FALSE(env->IsLinkedToTexture());
        EXPECT_EQ(51, env->GetBoundHandle()); // kept until the next assignment
        sheet.reset();
    }
    {
        ShaderTestTexture* texture = MakeTexture(52);
        auto sheet = std::make_unique<PropertySheet>();
        sheet->SetTexture(Name("_MainTex"), texture);
        // A second entry makes the same sheet a user of the texture twice, so destroying it has to
        // remove both links.
        sheet->SetTexture(Name("_DetailTex"), texture);
        sheet.reset();
        texture->SetUVScale(0.5f, 0.5f); // walks the now empty user list
        DestroySingleObject(texture);
    }
}
} // namespace
