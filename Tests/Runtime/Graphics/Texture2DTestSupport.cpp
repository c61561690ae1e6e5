#include "Tests/Runtime/Graphics/Texture2DTestSupport.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Graphics/RegisterGfxClasses.h"
#include "Runtime/Utilities/Allocator.h"

void RegisterTextureClassesOnce()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    RegisterGfxClasses();
    RegisterAllClasses();
    BuildClassRegistry();
}

void TextureDeviceTest::SetUp()
{
    RegisterTextureClassesOnce();
    m_GL.integers[GL_MAX_TEXTURE_SIZE] = 4096;
    CreateDevice("", 2);
}

void TextureDeviceTest::TearDown()
{
    m_Made.DestroySurvivors();
    RecordedDeviceTest::TearDown();
}

Texture3D* TextureDeviceTest::MakeVolumeTexture()
{
    Object* object = ProduceObject<Texture3D>(&GetKestromDefaultAllocator(), CreateNormal);
    object->AllocateAndAssignInstanceID();
    m_Made.Keep(object->GetInstanceID());
    return static_cast<Texture3D*>(object);
}
