/*
 * Gives the terrain tests a started engine, objects to work on and their clean-up. What the
 * fixture makes is noted in m_Made or, for game objects, in m_GameObjects, and TearDown destroys
 * both groups. Textures that a load creates are unknown to it until the test passes the terrain to
 * KeepAlphaTextures. Shader support is optional: StartShaders installs a device over a GL
 * recorder, and TearDown undoes that only if it was done. Messages sent to listeners end up in one
 * static list, which SetUp empties.
 */
#include "Tests/Runtime/Terrain/TerrainTestSupport.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/GLRecorder.h"
#include "Tests/Runtime/Serialize/SerializeTestUtility.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ScriptMapper.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/WindZone.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

#include <algorithm>
#include <cstring>

namespace
{
// Registration takes a plain function pointer, so this template supplies one per class, built from
// the class's own static ID, parent ID, name and size.
template <class T>
void RegisterUnlistedClassNow()
{
    Object::RegisterClass(T::GetClassIDStatic(), T::Super::GetClassIDStatic(), T::GetClassStringStatic(), sizeof(T),
                          &ProduceObject<T>, false);
}
} // namespace

// The engine's registry holds only its listed classes: the terrain classes
// are entered here for the tests alone, under their own class IDs.
void BindDataToolTestDoubles()
{
    RegisterClassCallbacks(ClassID(TerrainData), &RegisterUnlistedClassNow<TerrainData>, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(Tree), &RegisterUnlistedClassNow<Tree>, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(WindZone), &RegisterUnlistedClassNow<WindZone>, nullptr, nullptr);
    // The listener passes an initializer as well, because its message handler has to be registered
    // with the class before any message can reach it.
    RegisterClassCallbacks(ClassID(TerrainListener), &RegisterUnlistedClassNow<TerrainListener>,
                           &TerrainListener::InitializeClass, nullptr);
}

void TerrainListener::InitializeClass()
{
    REGISTER_MESSAGE(TerrainListener, kOnTerrainChanged, TerrainChanged, int, kMessageDataInt);
}

std::vector<int>& TerrainListener::Heard()
{
    // A function-local static outlives each test, so values from one test would show up in the
    // next if SetUp did not clear them.
    static std::vector<int> s_Heard;
    return s_Heard;
}

TerrainTest::TerrainTest() = default;
TerrainTest::~TerrainTest() = default;

void TerrainTest::SetUp()
{
    EnsureDataToolEngineStarted();
    TerrainListener::Heard().clear();
}

void TerrainTest::TearDown()
{
    for (GameObject* gameObject : m_GameObjects)
        DestroyGameObjectHierarchy(*gameObject);
    m_Made.DestroySurvivors();
    // The device goes before the recorder it was created over, the reverse of StartShaders. The
    // capabilities are reset so that later tests do not see this device's limits.
    if (m_Device)
    {
        SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
        Shader::StaticCleanup();
        g_GfxDevice = nullptr;
        m_Device.reset();
        m_GL.reset();
        g_GraphicsCaps = GraphicsCaps();
    }
}

void TerrainTest::StartShaders()
{
    m_GL.reset(new GLRecorder());
    // The recorder and its texture unit limit are in place before GfxDevice::Create runs, so the
    // device never starts without them.
    m_GL->integers[GL_MAX_TEXTURE_UNITS] = 2;
    m_Device.reset(GfxDevice::Create());
    g_GfxDevice = m_Device.get();
    ShaderKit::InitShaderKit();
    SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Made.Produce<ScriptMapper>());
}

TerrainData& TerrainTest::MakeTerrain()
{
    return *m_Made.Produce<TerrainData>();
}

// The same record is stored under the IDs 1 to count in one in-memory file, then each is read back
// as an object of its own. A failed read ends the loop, so callers must check the length of the
// result.
std::vector<TerrainData*> TerrainTest::ReadFromOneStoredFile(TerrainData& model, int count)
{
    const std::vector<UInt8> record = WriteObjectToBytes(model);
    SerializedFileWriter writer;
    for (int i = 1; i <= count; ++i)
        writer.AddObject(i, ClassID(TerrainData), record);
    std::vector<UInt8> file;
    EXPECT_TRUE(writer.WriteToMemory(file));
    // Only one block pointer is passed below, so the whole file has to fit in a single block.
    EXPECT_LT(file.size(), size_t(MemoryCacherReadBlocks::kBlockSize));
    UInt8* blocks[] = {file.data()};
    SerializedFile stored;
    EXPECT_TRUE(stored.InitializeReadFromMemoryBlocks(blocks, UInt32(file.size()), 0, 0));
    std::vector<TerrainData*> terrains;
    for (int i = 1; i <= count; ++i)
    {
        // Gives each object its own ID: 5000002 for the first, 5000032 for the sixteenth.
        const int instanceID = 5000000 + 2 * i;
        Object* object = nullptr;
        stored.ReadObject(i, instanceID, CreateNormal, true, &object);
        if (object == nullptr)
            break;
        m_Made.Keep(instanceID);
        terrains.push_back(static_cast<TerrainData*>(object));
    }
    return terrains;
}

// The colour is written highest byte first, so 0xC8643280 becomes C8 64 32 80 in memory on any
// host. The fill covers the complete image size, mip levels included, and suits formats with four
// bytes per texel.
Texture2D& TerrainTest::MakeSolidTexture(int width, int height, uint32_t rgba, bool mipmap, int format)
{
    Texture2D* texture = Texture2D::CreateForScript(width, height, format, mipmap);
    EXPECT_NE(nullptr, texture);
    m_Made.Keep(texture->GetInstanceID());
    const uint8_t bytes[4] = {uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)};
    uint8_t* data = texture->GetRawImageData();
    const int64_t size = texture->GetCompleteImageSize();
    for (int64_t i = 0; i + 4 <= size; i += 4)
        std::memcpy(data + i, bytes, 4);
    return *texture;
}

GameObject& TerrainTest::MakeGameObject(const char* name, const char* first, const char* second, const char* third)
{
    // The component names end at the first null, so leaving out second or third simply shortens
    // the list.
    GameObject* gameObject = CreateGameObject(name, "Transform", first, second, third, nullptr);
    m_GameObjects.push_back(gameObject);
    return *gameObject;
}

void TerrainTest::KeepAlphaTextures(TerrainData& terrain)
{
    // Missing maps past the first share one created texture: kept once.
    const std::vector<int>& kept = m_Made.GetInstanceIDs();
    for (const PPtr<Texture2D>& alpha : terrain.GetSplatDatabase().GetAlphaTextures())
        if (alpha.GetInstanceID() != 0 && std::find(kept.begin(), kept.end(), alpha.GetInstanceID()) == kept.end())
            m_Made.Keep(alpha.GetInstanceID());
}

std::vector<uint32_t> PixelsOf(const Texture2D& texture)
{
    // Widening to size_t before multiplying keeps a large map's texel count from overflowing an
    // int. Only mip level 0 is read, at four bytes per pixel.
    std::vector<uint32_t> pixels(size_t(texture.GetDataWidth()) * texture.GetDataHeight());
    texture.GetPixels32Decompressed(0, reinterpret_cast<uint8_t*>(pixels.data()));
    return pixels;
}
