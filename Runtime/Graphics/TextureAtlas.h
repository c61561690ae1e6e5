#pragma once
// Texture atlas packing: places textures side by side in one Texture2D and
// reports each one's rectangle in the atlas's UV space. The atlas is sized
// from the total area and grows up to a maximum; inputs that still do not
// fit are shrunk. All-DXT1/DXT5 inputs with matching mip settings keep
// their blocks; anything else packs as ARGB32. Placement is a binary tree of
// free rectangles. Main thread only.

#include "Runtime/Math/Rect.h"

#include <memory>

class Texture2D;

class PackerNode
{
public:
    PackerNode(float x, float y, float width, float height) : x(x), y(y), width(width), height(height) {}

    // The leaf that receives a w x h rectangle, or null when none can.
    PackerNode* Insert(int w, int h, int spacing, bool alignTo4);

    float x, y, width, height;
    bool used = false;
    std::unique_ptr<PackerNode> left;
    std::unique_ptr<PackerNode> right;
};

// Packs count textures (null entries allowed, repeats share one place) into
// atlas. With upload, the atlas's mip levels are rebuilt (uncompressed
// formats) and it goes to the device; makeNoLongerReadable then drops its
// pixels. False, with the atlas and the rectangles of non-null inputs
// untouched, when the textures do not fit after a hundred shrinks.
bool PackTextures(Texture2D& atlas, int maximumSize, int count, Texture2D* const* textures, Rectf* outRects,
                  int spacing, bool upload, bool makeNoLongerReadable);

// The core over distinct, non-null textures; initFlags go to InitTexture.
bool PackTexturesToAtlas(Texture2D& atlas, int maximumSize, int count, Texture2D* const* textures, Rectf* outRects,
                         int spacing, int initFlags);
