// The texture base class and its settings, on a device that records GL:
// what reaches the device, the users' notifications and the global limits.

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/PersistentObjectProvider.h"
#include "Runtime/Graphics/RegisterGfxClasses.h"
#include "Runtime/Graphics/Texture.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Runtime/GfxDevice/GfxTestFixtures.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <gtest/gtest.h>

namespace
{
// A concrete texture standing in for the 2D texture's class ID; it counts
// what the base class asks of it.
class TextureDouble : public Texture
{
public:
    typedef Texture Super;
    // Sharing the 2D texture's ID lets Object::Produce(ClassID(Texture2D)) make this double, which
    // StoredTextureProvider relies on.
    static int GetClassIDStatic() { return ClassID(Texture2D); }
    static const char* GetClassStringStatic() { return "Texture2D"; }
    int GetClassIDVirtual() const override { return ClassID(Texture2D); }
    TextureDouble(BaseAllocator* allocator, ObjectCreationMode mode) : Texture(allocator, mode) {}

    int GetDimension() const override { return kTexDim2D; }
    bool ExtractImage(ImageReference*, int) const override { return false; }
    int GetDataWidth() const override { return 4; }
    int GetDataHeight() const override { return 4; }
    bool HasMipMap() const override { return false; }
    // Counts and then runs the base version, so the GL calls still reach the recording device.
    void ApplySettings() override
    {
        ++applied;
        Texture::ApplySettings();
    }
    // Counts only. Nothing is uploaded, so a test that needs a device texture has to bind the name
    // itself.
    void ReloadToGfxDevice() override { ++reloaded; }

    int applied = 0;
    int reloaded = 0;
};

class RecordingUser : public TextureUser
{
public:
    void SetMipBias(float bias) override { mipBias = bias; }
    void SetUVScale(float x, float y) override
    {
        uvScaleX = x;
        uvScaleY = y;
    }
    // The starting values differ from what the texture sends, a bias of -0.5 and a scale of 1, so
    // a missed notification fails the test.
    float mipBias = -1.0f;
    float uvScaleX = 0.0f;
    float uvScaleY = 0.0f;
};

// One stored texture that is not loaded until asked for.
class StoredTextureProvider : public PersistentObjectProvider
{
public:
    static constexpr int kStoredID = 424242;
    // Makes the object on request under the stored ID and hands it to made, so the test can
    // destroy it. Other IDs give null.
    Object* LoadObject(int instanceID) override
    {
        if (instanceID != kStoredID)
            return nullptr;
        Object* object = Object::Produce(ClassID(Texture2D), instanceID, nullptr, CreateNormal);
        made.Keep(instanceID);
        return object;
    }
    Object* LoadObjectThreaded(int) override { return nullptr; }
    bool IsObjectAvailable(int instanceID) override { return instanceID == kStoredID; }
    void MakeObjectUnpersistent(int, int) override {}
    void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier&, int&) override {}
    void InstanceIDToLocalSerializedObjectIdentifier(int, LocalSerializedObjectIdentifier&) override {}
    // Answers only a query for the base class Texture, the type that a reload of all textures has
    // to ask for.
    void FindStoredInstanceIDsOfType(int classID, std::vector<int>& instanceIDs) override
    {
        if (classID == ClassID(Texture))
            instanceIDs.push_back(kStoredID);
    }
    MadeObjects made;
};

// Gives each test a fresh recording device and removes its textures afterwards. The class registry
// and the global texture limits are shared by the whole process, so they need the care taken in
// SetUp and TearDown.
class TextureTest : public RecordedDeviceTest
{
protected:
    void SetUp() override
    {
        // SetUp runs for every test, but classes are registered once per process. The double is
        // added before the registry is built.
        static bool s_Registered = false;
        if (!s_Registered)
        {
            s_Registered = true;
            RegisterGfxClasses();
            RegisterClassImplementation<TextureDouble>();
            RegisterAllClasses();
            BuildClassRegistry();
        }
        CreateDevice("GL_EXT_texture_filter_anisotropic", 2);
        // The recorded GL reports this as its maximum, which matches the top of the range the
        // anisotropy tests expect.
        m_GL.integers[GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT] = 16;
    }
    // Textures go first, while their device still exists, and so the resets below have none of
    // them left to reapply. The limits are static and would leak into the next test.
    void TearDown() override
    {
        m_Made.DestroySurvivors();
        Texture::SetAnisoLimit(kAnisoPerTexture);
        Texture::SetMasterTextureLimit(0, false);
        RecordedDeviceTest::TearDown();
    }
    TextureDouble* MakeTexture() { return m_Made.Produce<TextureDouble>(); }

    MadeObjects m_Made;
};

TEST_F(TextureTest, ConstructionTakesADeviceNameAndDefaults)
{
    TextureDouble* first = MakeTexture();
    TextureDouble* second = MakeTexture();
    ASSERT_NE(first, nullptr);
    EXPECT_GT(first->GetTextureID(), 0);
    EXPECT_NE(first->GetTextureID(), second->GetTextureID());
    EXPECT_EQ(first->GetLightmapFormat(), 0);
    EXPECT_EQ(first->GetUVScaleX(), 1.0f);
    EXPECT_EQ(first->GetTexelSizeY(), 1.0f);
    EXPECT_EQ(first->GetSettings().m_FilterMode, kTexFilterBilinear);
    EXPECT_EQ(first->GetSettings().m_Aniso, 1);
    EXPECT_EQ(first->GetSettings().m_WrapMode, kTexWrapRepeat);
    // Texture is known to the registry as a base class, yet it cannot be produced itself.
    EXPECT_TRUE(first->IsDerivedFrom(ClassID(Texture)));
    EXPECT_EQ(Object::Produce(ClassID(Texture), 0, nullptr, CreateNormal), nullptr) << "abstract";
}

// A plain TEST, since describing the settings needs no device. Names, types and order are all
// compared, because stored data depends on them.
TEST(TextureSettings, StoredFormIsFourFieldsUnderTheirNames)
{
    TextureSettings settings;
    TypeTree root;
    TypeTreeTransfer transfer(root, 0, &settings, SInt32(sizeof(settings)));
    transfer.Transfer(settings, "m_TextureSettings");
    EXPECT_EQ(root.typeName, "GLTextureSettings");
    const std::pair<const char*, const char*> fields[] = {
        {"m_FilterMode", "int"}, {"m_Aniso", "int"}, {"m_MipBias", "float"}, {"m_WrapMode", "int"}};
    // Stops here on a wrong count, so the walk below cannot step past the last child.
    ASSERT_EQ(root.children.size(), 4u);
    auto child = root.children.begin();
    for (const auto& [name, type] : fields)
    {
        EXPECT_EQ(child->fieldName, name);
        EXPECT_EQ(child->typeName, type);
        ++child;
    }
}

TEST_F(TextureTest, ConsistencyCheckClampsModes)
{
    struct Case
    {
        int filter, wrap, expectedFilter, expectedWrap;
    };
    // Values outside the range move to the nearest end: filter 5 becomes 2 and -3 becomes 0, wrap
    // 4 becomes 1 and -1 becomes 0. The last case shows that valid values stay.
    const Case cases[] = {{5, -1, 2, 0}, {-3, 4, 0, 1}, {1, 1, 1, 1}};
    TextureDouble* texture = MakeTexture();
    for (const Case& c : cases)
    {
        texture->GetSettings().m_FilterMode = c.filter;
        texture->GetSettings().m_WrapMode = c.wrap;
        texture->CheckConsistency();
        EXPECT_EQ(texture->GetSettings().m_FilterMode, c.expectedFilter);
        EXPECT_EQ(texture->GetSettings().m_WrapMode, c.expectedWrap);
    }
}

TEST_F(TextureTest, EffectiveAnisotropyFollowsTheUserRange)
{
    struct Case
    {
        int mode, aniso, filter, expected;
    };
    // Nearest filtering and a level of 0 give 1 whatever the mode. Otherwise the level is clamped
    // to the user range: forced mode raises 4 to 9, per-texture mode cuts 32 to 16 and keeps 4,
    // and disabled mode cuts 8 to 1.
    const Case cases[] = {{kAnisoPerTexture, 0, kTexFilterTrilinear, 1},  {kAnisoPerTexture, 4, kTexFilterNearest, 1},
                          {kAnisoForceEnabled, 4, kTexFilterBilinear, 9}, {kAnisoForceEnabled, 0, kTexFilterBilinear, 1},
                          {kAnisoPerTexture, 32, kTexFilterBilinear, 16}, {kAnisoDisabled, 8, kTexFilterBilinear, 1},
                          {kAnisoPerTexture, 4, kTexFilterBilinear, 4}};
    for (const Case& c : cases)
    {
        Texture::SetAnisoLimit(c.mode);
        TextureSettings settings;
        settings.m_Aniso = c.aniso;
        settings.m_FilterMode = c.filter;
        EXPECT_EQ(settings.GetEffectiveAniso(), c.expected) << "mode " << c.mode << " aniso " << c.aniso;
    }
}

TEST_F(TextureTest, AnisotropyLimitsOutsideTheRangeAreReportedAndKept)
{
    LogCapture log;
    // Bad limits are logged but still stored, so a caller cannot count on the globals staying
    // within 1 to 16.
    TextureSettings::SetAnisoLimits(0, 17);
    EXPECT_TRUE(log.Contains("gUserMinAniso < 1"));
    EXPECT_TRUE(log.Contains("gUserMaxAniso > 16"));
    EXPECT_EQ(gUserMinAniso, 0);
    EXPECT_EQ(gUserMaxAniso, 17);
    // Puts a valid range back by hand, because TearDown sets only the mode, and setting the mode
    // already in force may change nothing.
    TextureSettings::SetAnisoLimits(1, 16);
}

// The setters compare with the current value first. A change calls ApplySettings, and GL calls
// follow only if the device already has a texture of that name.
TEST_F(TextureTest, SettingsReachTheDeviceOnlyOnAChangeAndOnlyForLiveTextures)
{
    TextureDouble* texture = MakeTexture();
    texture->SetFilterMode(kTexFilterNearest);
    EXPECT_EQ(texture->applied, 1);
    EXPECT_EQ(m_GL.Count("TexParameteri"), 0) << "no device texture of that name yet";

    // Binding creates the device texture. The log is cleared next, so that the calls found below
    // come from SetWrapMode alone.
    m_Device->BindTexture(0, texture->GetTextureID(), kTexDim2D);
    m_GL.Clear();
    texture->SetWrapMode(kTexWrapClamp);
    EXPECT_TRUE(m_GL.Has("TexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE}));
    // Changing the wrap mode sends all the settings, so the filter chosen before the texture
    // existed on the device arrives now.
    EXPECT_TRUE(m_GL.Has("TexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST}));
    EXPECT_TRUE(m_GL.Has("TexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1}));

    m_GL.Clear();
    texture->SetFilterMode(kTexFilterNearest);
    texture->SetWrapMode(kTexWrapClamp);
    // Still 2, one for each real change above; repeating the same values adds nothing.
    EXPECT_EQ(texture->applied, 2);
    EXPECT_EQ(m_GL.Calls().size(), 0u);
}

TEST_F(TextureTest, UsersGetMipBiasAndUVScaleAndOutliveTheTexture)
{
    // Declared outside the block so that it outlives the texture, whose destruction must unlink it
    // from the user list.
    RecordingUser user;
    {
        TextureDouble* texture = MakeTexture();
        texture->AddTextureUser(user);
        // Writing through GetSettings notifies nobody; the user hears of the bias when
        // ApplySettings runs.
        texture->GetSettings().m_MipBias = -0.5f;
        texture->ApplySettings();
        EXPECT_EQ(user.mipBias, -0.5f);
        texture->NotifyUVScaleChanged();
        EXPECT_EQ(user.uvScaleX, 1.0f);
        EXPECT_EQ(user.uvScaleY, 1.0f);
        m_Made.DestroySurvivors();
    }
    EXPECT_FALSE(user.GetTextureUserNode().IsInList());
}

TEST_F(TextureTest, AnisotropyModeChangesReapplyEveryLoadedTexture)
{
    TextureDouble* first = MakeTexture();
    TextureDouble* second = MakeTexture();
    Texture::SetAnisoLimit(kAnisoPerTexture);
    EXPECT_EQ(first->applied, 0) << "the same mode changes nothing";
    // A new mode sets the global range and then applies the settings of each loaded texture, once
    // per change.
    Texture::SetAnisoLimit(kAnisoForceEnabled);
    EXPECT_EQ(first->applied, 1);
    EXPECT_EQ(second->applied, 1);
    EXPECT_EQ(gUserMinAniso, 9);
    EXPECT_EQ(gUserMaxAniso, 16);
    Texture::SetAnisoLimit(kAnisoDisabled);
    EXPECT_EQ(gUserMaxAniso, 1);
}

// A reload has to reach textures that are still only in storage. The provider names the stored ID,
// the object is loaded through it and then reloaded like the others.
TEST_F(TextureTest, MasterTextureLimitReloadsLoadedAndStoredTexturesOnAChange)
{
    StoredTextureProvider provider;
    PersistentObjectProvider* previous = GetPersistentObjectProvider();
    SetPersistentObjectProvider(&provider);
    TextureDouble* loaded = MakeTexture();

    Texture::SetMasterTextureLimit(0, true);
    EXPECT_EQ(loaded->reloaded, 0) << "the same limit reloads nothing";
    // The stored texture must not be loaded either when the limit stays the same.
    EXPECT_EQ(Object::IDToPointer(StoredTextureProvider::kStoredID), nullptr);

    // With false the limit changes but no texture reloads; the caller takes that on.
    Texture::SetMasterTextureLimit(2, false);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 2);
    EXPECT_EQ(loaded->reloaded, 0);

    Texture::SetMasterTextureLimit(1, true);
    EXPECT_EQ(loaded->reloaded, 1);
    auto* stored = dynamic_pptr_cast<TextureDouble>(Object::IDToPointer(StoredTextureProvider::kStoredID));
    ASSERT_NE(stored, nullptr) << "the stored texture was loaded to reload it";
    EXPECT_EQ(stored->reloaded, 1);

    // Destroys the stored texture while its provider is still in place. The provider is a local of
    // this test, so the previous one is put back before it goes out of scope.
    provider.made.DestroySurvivors();
    SetPersistentObjectProvider(previous);
}
} // namespace
