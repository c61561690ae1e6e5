#pragma once
// A device on the GL recorder with the texture classes registered and a
// generous texture size, and the textures a test makes, destroyed at its end.

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Runtime/GfxDevice/GfxTestFixtures.h"
#include "Tests/Runtime/Graphics/TextureClassesSupport.h"

class TextureDeviceTest : public RecordedDeviceTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    Texture2D* MakeTexture() { return m_Made.Produce<Texture2D>(); }
    // Volume textures are not registered: made directly.
    Texture3D* MakeVolumeTexture();

    MadeObjects m_Made;
};
