// Procedural materials and textures on a GL recorder: their read rules, the
// baked pixels' upload, reload and deletion, and baked data that does not
// hold what its parameters describe.

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/ProceduralMaterial.h"
#include "Runtime/Utilities/Allocator.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Runtime/GfxDevice/GfxTestFixtures.h"
#include "Tests/Runtime/Serialize/SerializeTestUtility.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

// Checks what procedural objects do when they are read, uploaded, reloaded and destroyed, mostly
// by looking at the GL calls a recorder keeps. Objects come from Make, which also lists them in
// m_Objects; TearDown destroys that list before the world and the device go. A test either writes
// an object to bytes and reads them into a second one, or fills in baked parameters and bytes and
// then triggers the upload. The recorder is cleared before each counted step, so a count covers
// that step alone.
class ProceduralTest : public RecordedDeviceTest
{
protected:
    void SetUp() override
    {
        RecordedDeviceTest::SetUp();
        m_World.Start();
    }
    void TearDown() override
    {
        // Objects go while the device is still up, because destroying an uploaded texture makes a
        // GL delete call.
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        m_World.Stop();
        RecordedDeviceTest::TearDown();
    }

    // The fixture keeps the object and destroys it in TearDown. A test that destroys one itself
    // must also take it out of m_Objects, or it would be destroyed twice.
    template <class T>
    T* Make()
    {
        T* object = ProduceUnlisted<T>();
        m_Objects.push_back(object);
        return object;
    }

    // An RGBA32 texture baked at 4 x 4 with the given mip count and bytes.
    ProceduralTexture* MakeBaked(int mipLevels, size_t byteCount, int width = 4)
    {
        ProceduralTexture* texture = Make<ProceduralTexture>();
        // The byte count is the caller's and is not derived from the size, and nothing is uploaded
        // yet.
        texture->GetBakedParameters() = TextureParameters{width, 4, mipLevels, kTexFormatRGBA32};
        texture->GetBakedData().assign(byteCount, 0x7F);
        return texture;
    }

    ShaderAssetWorld m_World;
    std::vector<Object*> m_Objects;
};

TEST_F(ProceduralTest, ReadingSettlesTheGenerationFieldsAndFlags)
{
    ProceduralTexture* written = Make<ProceduralTexture>();
    written->GetTextureParameters().width = 256;
    written->SetGenerationFormat(1);
    std::vector<UInt8> bytes = WriteObjectToBytes(*written);
    ProceduralTexture* read = Make<ProceduralTexture>();
    ReadObjectFromBytes(bytes, *read);
    EXPECT_EQ(0, read->GetDataWidth()); // a loaded texture counts as not generated
    EXPECT_EQ(1, read->GetGenerationFormat());

    written->SetGenerationFormat(2); // out of range: every visit puts 0
    bytes = WriteObjectToBytes(*written);
    // The check is on the object that was written, not on a read copy: writing corrects the field
    // in place.
    EXPECT_EQ(0, written->GetGenerationFormat());

    ProceduralMaterial* material = Make<ProceduralMaterial>();
    material->SetFlags(4);
    SubstanceInput input;
    input.name = "roughness";
    input.alteredTexturesUID = {3, 1};
    input.enumValues.push_back(SubstanceEnumItem{2, "two"});
    material->GetInputs().push_back(input);
    bytes = WriteObjectToBytes(*material);
    ProceduralMaterial* materialRead = Make<ProceduralMaterial>();
    ReadObjectFromBytes(bytes, *materialRead);
    // Written as 4, expected as 5: the round trip keeps bit 2 and adds bit 0.
    EXPECT_EQ(5u, materialRead->GetFlags());
    ASSERT_EQ(1u, materialRead->GetInputs().size());
    const SubstanceInput& readInput = materialRead->GetInputs()[0];
    EXPECT_EQ("roughness", readInput.name);
    EXPECT_EQ((std::set<UInt32>{1, 3}), readInput.alteredTexturesUID);
    ASSERT_EQ(1u, readInput.enumValues.size());
    EXPECT_EQ("two", readInput.enumValues[0].text);
    // The test leaves the input's flags as constructed; 8 is what they must be after the round
    // trip.
    EXPECT_EQ(8u, readInput.flags);

    SubstanceArchive* archive = Make<SubstanceArchive>();
    archive->GetPackageData() = {1, 2, 3};
    bytes = WriteObjectToBytes(*archive);
    SubstanceArchive* archiveRead = Make<SubstanceArchive>();
    ReadObjectFromBytes(bytes, *archiveRead);
    EXPECT_EQ((std::vector<UInt8>{1, 2, 3}), archiveRead->GetPackageData());
}

TEST_F(ProceduralTest, BakedPixelsUploadWithTheirMipSettingAndGoWithTheTexture)
{
    // 4 x 4 RGBA32: 64 + 16 + 4 bytes for the full chain.
    ProceduralTexture* single = MakeBaked(1, 64);
    ProceduralTexture* chain = MakeBaked(3, 84);
    m_GL.Clear();
    single->AwakeFromLoad(kAwakeFromMainThreadLoad);
    EXPECT_TRUE(single->IsUploaded());
    EXPECT_TRUE(m_GL.Has("TexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR}));
    EXPECT_EQ(1, m_GL.Count("TexImage2D"));

    m_GL.Clear();
    chain->AwakeFromLoad(kAwakeFromMainThreadLoad);
    // One call per level: 4 x 4, 2 x 2 and 1 x 1.
    EXPECT_EQ(3, m_GL.Count("TexImage2D"));
    EXPECT_TRUE(m_GL.Has("TexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST}));

    // A count of 0 still filters with mip maps; its level 0 is what goes up.
    ProceduralTexture* unset = MakeBaked(0, 64);
    m_GL.Clear();
    unset->AwakeFromLoad(kAwakeFromMainThreadLoad);
    EXPECT_EQ(1, m_GL.Count("TexImage2D"));
    EXPECT_TRUE(m_GL.Has("TexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST}));

    // A reload replaces the device texture; destruction deletes it.
    m_GL.Clear();
    // No bytes are supplied again, so the reload depends on the baked data staying in the object
    // after the first upload.
    chain->ReloadToGfxDevice();
    EXPECT_EQ(1, m_GL.Count("DeleteTextures"));
    EXPECT_EQ(3, m_GL.Count("TexImage2D"));
    m_GL.Clear();
    DestroySingleObject(chain);
    // The search compares pointer values and does not touch the destroyed object. Without the
    // removal TearDown would destroy it again.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), chain));
    EXPECT_EQ(1, m_GL.Count("DeleteTextures"));
}

TEST_F(ProceduralTest, BakedDataItsParametersDoNotDescribeIsNotUploaded)
{
    // Each row breaks one rule and has room for the rest, so the label names the real cause. A
    // full 4 x 4 chain needs 84 bytes and gets 83; a width of 10001 needs 10001 * 4 * 4 = 160016
    // bytes and gets 200000; a 4 x 4 image has 3 levels and the last row asks for 4.
    struct Case
    {
        const char* label;
        TextureParameters baked;
        size_t bytes;
    } cases[] = {
        {"too few bytes", {4, 4, 3, kTexFormatRGBA32}, 83},
        {"bad format", {4, 4, 1, 99}, 1000},
        {"too wide", {10001, 4, 1, kTexFormatRGBA32}, 200000},
        {"negative height", {4, -4, 1, kTexFormatRGBA32}, 1000},
        {"more mips than the chain", {4, 4, 4, kTexFormatRGBA32}, 1000},
    };
    for (const Case& c : cases)
    {
        ProceduralTexture* texture = Make<ProceduralTexture>();
        texture->GetBakedParameters() = c.baked;
        texture->GetBakedData().assign(c.bytes, 0);
        m_GL.Clear();
        // A new capture for each row, so the one expected message belongs to this upload.
        LogCapture log;
        texture->UploadBakedTexture();
        EXPECT_FALSE(texture->IsUploaded()) << c.label;
        EXPECT_EQ(0, m_GL.Count("TexImage2D")) << c.label;
        EXPECT_EQ(1u, log.Size()) << c.label;
    }

    // Width 0: nothing to upload, and nothing to report.
    ProceduralTexture* empty = MakeBaked(1, 0, 0);
    LogCapture log;
    empty->AwakeFromLoad(kAwakeFromMainThreadLoad);
    EXPECT_FALSE(empty->IsUploaded());
    EXPECT_EQ(0u, log.Size());
}

} // namespace
