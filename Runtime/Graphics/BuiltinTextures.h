#pragma once
// The textures that always exist: the flat normal, white, black, red, grey,
// the grey ramp, the halo falloff, the light attenuation lookup and the
// neutral defaults of each texture dimension. They are made once, in code,
// as hidden textures that are never saved. The shader system binds the
// first ones to the built-in texture names (InitializeBuiltinTextures).

#include <cstdint>

class Texture;
class Texture2D;

// Rows of the built-in texture name table each texture of CreateBuiltinTextures
// is bound to.
enum BuiltinTextureKind
{
    kBuiltinTextureBump = 0,
    kBuiltinTextureWhite,
    kBuiltinTextureBlack,
    kBuiltinTextureRed,
    kBuiltinTextureGray,
    kBuiltinTextureGrayscaleRamp,
    kBuiltinTextureKindCount
};

// fill gets each pixel's first byte, its x and y and the image size.
typedef void (*BuiltinTextureFill)(uint8_t* pixel, int x, int y, int width, int height);

// A hidden texture filled pixel by pixel and uploaded; null (logged) when
// the size or format is refused.
Texture2D* CreateBuiltinTexture(int width, int height, int format, BuiltinTextureFill fill, bool mipmaps);

// Makes every built-in texture the first time; later calls return at once.
void CreateBuiltinTextures();
Texture2D* GetBuiltinTexture(BuiltinTextureKind kind);
Texture2D* GetWhiteTexture();
Texture2D* GetHaloFalloffTexture();
Texture2D* GetAttenuationTexture();
// Device name of the black texture (the default indirect lightmap).
int GetBlackTextureID();
// Device name of the default texture of a dimension; 0 where none is made.
int GetDefaultTextureID(int dimension);
