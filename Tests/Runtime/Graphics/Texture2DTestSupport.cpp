/*
 * Sets up a GL-recording device with a texture limit of 4096 for each test, and destroys the
 * test's textures before the base fixture tears down.
 */
#include "Tests/Runtime/Graphics/Texture2DTestSupport.h"

#include "Runtime/Utilities/Allocator.h"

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
    // Keep tracks by instance ID, so one is assigned first.
    m_Made.Keep(object->GetInstanceID());
    return static_cast<Texture3D*>(object);
}
