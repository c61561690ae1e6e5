/*
 * Copies a fixture file to a fresh temporary folder, makes that folder the base path and resolves
 * the file's objects through a persistent manager of its own. OpenFixture must run before
 * InstanceID or Load, since both work through that manager, and TearDown undoes its steps. The
 * Mesa variant adds a device and render settings: Draw fills the pixel buffer that Pixel then
 * reads.
 */
#include "Tests/Managed/Kits/Host/KitFixtureTest.h"

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include <cstdlib>
#include <filesystem>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Runtime/Camera/FrontTestCamera.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

// Defined here because the header only forward-declares the persistent manager, and the unique_ptr
// needs the complete type to delete it.
KitFixtureTest::KitFixtureTest() = default;
KitFixtureTest::~KitFixtureTest() = default;

void KitMesaTest::SetUp()
{
    UIKitTest::SetUp();
    std::string error;
    ASSERT_TRUE(m_Mesa.Create(kSize, error)) << error;
    m_Mesa.UseFrontOrthographicView();
    m_Settings = m_Made.Produce<RenderSettings>();
    SetManagerPtrInContext(ManagerContext::kRenderSettings, m_Settings);
}

void KitFixtureTest::OpenFixture(const char* fileName, int objectCount)
{
    // mkdtemp writes the unique name over the X characters, so this must be a writable array and
    // not a literal.
    char folder[] = "/tmp/kestrom-uikit-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    m_Folder = folder;
    m_FileName = fileName;
    m_ObjectCount = objectCount;
    std::filesystem::copy_file(std::string(KESTROM_UIKIT_FIXTURE_DIR) + "/" + fileName,
                               m_Folder + "/" + fileName);
    m_PreviousBasePath = GetBasePath();
    SetBasePath(m_Folder);
    m_Persistent.reset(new PathNamePersistentManager(2));
}

void KitFixtureTest::TearDown()
{
    UIKitTest::TearDown();
    // Null when the test opened no fixture; then there is no folder or base path to undo.
    if (m_Persistent)
    {
        // File IDs start at 1, so a count of 4 visits 1, 2, 3 and 4. The loop needs the manager to
        // map them to instance IDs and so runs before the reset. IDs without a live object are
        // skipped.
        for (int fileID = 1; fileID <= m_ObjectCount; ++fileID)
        {
            if (Object* loaded = Object::IDToPointer(InstanceID(fileID)))
                DestroySingleObject(loaded);
        }
        m_Persistent.reset();
        SetBasePath(m_PreviousBasePath);
        std::error_code error;
        // With an error code the call reports a failed removal there instead of throwing out of
        // TearDown.
        std::filesystem::remove_all(m_Folder, error);
    }
}

void KitMesaTest::TearDown()
{
    // The fixture's objects go first and the device last, after the shader cleanup.
    KitFixtureTest::TearDown();
    SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
    Shader::StaticCleanup();
    m_Mesa.Destroy();
}

int KitFixtureTest::InstanceID(int fileID)
{
    return m_Persistent->GetInstanceIDFromPathAndFileID(m_FileName, fileID);
}

Object* KitFixtureTest::Load(int fileID)
{
    return PPtr<Object>::FromInstanceID(InstanceID(fileID)).Resolve();
}

Renderer* KitMesaTest::DrawnRenderer(const char* checks)
{
    MonoObject* id = ScriptingTestRuntime::Get().InvokeTestMethod(checks, "DrawnObject", nullptr);
    if (id == nullptr)
        return nullptr;
    // The script returns a boxed instance ID. The cast gives null both for an ID without an object
    // and for an object that is no GameObject.
    auto* owner = dynamic_cast<GameObject*>(Object::IDToPointer(*static_cast<int*>(mono_object_unbox(id))));
    return owner != nullptr ? owner->QueryComponent<Renderer>() : nullptr;
}

void KitMesaTest::Draw(const char* checks)
{
    Renderer* renderer = DrawnRenderer(checks);
    ASSERT_NE(nullptr, renderer);
    m_Pixels = DrawOneRendererFromFront(m_Mesa.Device(), *renderer, kSize);
}

std::vector<int> KitMesaTest::Pixel(int column, int row) const
{
    // Four bytes a pixel, rows of 64: column 32 of row 32 starts at (32 * 64 + 32) * 4 = 8320.
    // Draw must have run first, and nothing checks the range of column and row.
    const UInt8* p = &m_Pixels[size_t((row * kSize + column) * 4)];
    return {p[0], p[1], p[2]};
}
