#pragma once
// Texture3D: a volume texture whose slices are the images of a Texture2D.
// Never entered in the class registry, so no data can create one; the
// built-in textures make it in code. This device has no volume textures and
// reports the upload.

#include "Runtime/Graphics/Texture2D.h"

constexpr int ClassID_Texture3D = 117;

class Texture3D : public Texture2D
{
    DECLARE_OBJECT_CLASS(Texture3D, Texture2D)
    DECLARE_OBJECT_SERIALIZE()

public:
    Texture3D(BaseAllocator* allocator, ObjectCreationMode mode);

    int GetDimension() const override { return kTexDim3D; }
    void UploadTexture(bool dontReuseTextures) override;
    // Every side, depth (imageCount) included, must be a power of two.
    bool InitTexture(int width, int height, int format, int flags, int depth) override;

protected:
    ~Texture3D() override;
};
