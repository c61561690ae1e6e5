#pragma once
// The GL side of texture formats: which GL format each engine format uploads
// as, and what an upload falls back to when the GL lacks it. Private to the
// device (and its tests).

#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

struct GLTextureFormat
{
    GLenum internalFormat; // 0 = no GL equivalent
    GLenum format;
    GLenum type;
};

struct TextureUploadFormat
{
    int format;      // what goes to GL
    bool compressed; // uploaded with glCompressedTexImage2D
    bool decompress; // a compressed source must be decoded in software first
};

// Format 0-36; all zero outside the table.
GLTextureFormat GetGLFormat(int format);
// Prints the console warning when a compressed format must be decoded.
TextureUploadFormat ChooseUploadFormat(int format);
