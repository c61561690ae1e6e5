#pragma once
// Cubemap: six square faces, stored as the six images of a Texture2D in the
// order the importer wrote them. Uploaded only on a device with cube maps.

#include "Runtime/Graphics/Texture2D.h"

class Cubemap : public Texture2D
{
    DECLARE_OBJECT_CLASS(Cubemap, Texture2D)
    DECLARE_OBJECT_SERIALIZE()

public:
    Cubemap(BaseAllocator* allocator, ObjectCreationMode mode);

    int GetDimension() const override { return kTexDimCube; }
    void UploadTexture(bool dontReuseTextures) override;
    // Square power-of-two faces only; imageCount is always 6.
    bool InitTexture(int width, int height, int format, int flags, int imageCount = 6) override;

protected:
    ~Cubemap() override;
    int GetMinimumImageCount() const override { return 6; }
};
