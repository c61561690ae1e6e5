#pragma once
// The kit's Mesa tests: a 64 x 64 pbuffer seen orthographically over
// [-1, 1]^2, and the fixture file built by the data tool
// (Fixtures/sprites.json) read by a persistent manager of the test's own:
// the atlas (1), the vertex-coloured sprite shader (2) and material (3), the
// four-cell strip (4) and its material (5).

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Managed/Kits/Host/UIKitHost.h"
#include "Tests/Runtime/Camera/FrontTestCamera.h"
#include "Tests/Runtime/Camera/MesaDeviceSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

const int kSpriteMesaSize = 64;

// The fixture: the Mesa context and the fixture file, set up and torn down per test.
class SpriteMesaTest : public UIKitTest
{
protected:
    void SetUp() override
    {
        UIKitTest::SetUp();
        std::string error;
        ASSERT_TRUE(m_Mesa.Create(kSpriteMesaSize, error)) << error;
        m_Mesa.UseFrontOrthographicView();
        m_Settings = m_Made.Produce<RenderSettings>();
        SetManagerPtrInContext(ManagerContext::kRenderSettings, m_Settings);
        // The fixture file in a folder of the test's own, read by a persistent manager.
        char folder[] = "/tmp/kestrom-uikit-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Folder = folder;
        std::filesystem::copy_file(std::string(KESTROM_UIKIT_FIXTURE_DIR) + "/sprites.assets", m_Folder + "/sprites.assets");
        m_PreviousBasePath = GetBasePath();
        SetBasePath(m_Folder);
        m_Persistent.reset(new PathNamePersistentManager(2));
    }
    void TearDown() override
    {
        UIKitTest::TearDown();
        for (int fileID = 1; fileID <= 5; ++fileID)
        {
            if (Object* loaded = Object::IDToPointer(InstanceID(fileID)))
                DestroySingleObject(loaded);
        }
        m_Persistent.reset();
        SetBasePath(m_PreviousBasePath);
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        Shader::StaticCleanup();
        m_Mesa.Destroy();
    }

    // The fixture's atlas (1), shader (2) and material (3), and the
    // four-cell strip (4) with its material (5).
    int InstanceID(int fileID) { return m_Persistent->GetInstanceIDFromPathAndFileID("sprites.assets", fileID); }
    Object* Load(int fileID) { return PPtr<Object>::FromInstanceID(InstanceID(fileID)).Resolve(); }

    // The renderer on the object that the checks' DrawnObject names.
    static Renderer* DrawnRenderer(const char* checks)
    {
        MonoObject* id = ScriptingTestRuntime::Get().InvokeTestMethod(checks, "DrawnObject", nullptr);
        if (id == nullptr)
            return nullptr;
        auto* owner = dynamic_cast<GameObject*>(Object::IDToPointer(*static_cast<int*>(mono_object_unbox(id))));
        return owner != nullptr ? owner->QueryComponent<Renderer>() : nullptr;
    }

    // One frame of that renderer through the render loop, read back.
    void Draw(const char* checks = "SpriteDrawChecks")
    {
        Renderer* renderer = DrawnRenderer(checks);
        ASSERT_NE(nullptr, renderer);
        m_Pixels = DrawOneRendererFromFront(m_Mesa.Device(), *renderer, kSpriteMesaSize);
    }

    // The pixel at the column, on the middle row.
    std::vector<int> Pixel(int column, int row = kSpriteMesaSize / 2) const
    {
        const UInt8* p = &m_Pixels[size_t((row * kSpriteMesaSize + column) * 4)];
        return {p[0], p[1], p[2]};
    }

    MesaDevice m_Mesa;
    Object* m_Settings = nullptr;
    std::string m_Folder;
    std::string m_PreviousBasePath;
    std::unique_ptr<PathNamePersistentManager> m_Persistent;
    std::vector<UInt8> m_Pixels;
};

inline void ExpectColourNear(const std::vector<int>& expected, const std::vector<int>& actual, const std::string& what)
{
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(expected[size_t(channel)], actual[size_t(channel)], 2) << what << ", channel " << channel;
}
