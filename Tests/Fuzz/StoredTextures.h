#pragma once
// The stored form of Texture2D for the texture fuzz targets: an input read
// into a fresh texture, and the seeds' textures (of a size, format and init
// flags, their pixels 0x5A) written. The texture classes must be registered.

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <algorithm>
#include <cstdint>
#include <vector>

inline Texture2D* NewTexture()
{
    return static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, nullptr, CreateNormal));
}

// A new texture read from the bytes, not yet woken.
inline Texture2D* ReadStoredTexture(const uint8_t* data, size_t size)
{
    std::vector<UInt8> bytes(data, data + size);
    Texture2D* texture = NewTexture();
    MemoryCacher cache(bytes, UInt32(bytes.size()));
    BinaryReadTransfer transfer;
    transfer.GetCacheReader().InitRead(cache, 0, UInt32(bytes.size()));
    texture->TransferRead(transfer);
    transfer.GetCacheReader().End();
    return texture;
}

inline std::vector<uint8_t> StoredTextureBytes(int width, int height, int format, int flags)
{
    Texture2D* texture = NewTexture();
    std::vector<UInt8> bytes;
    if (texture->InitTexture(width, height, format, flags, 1))
    {
        std::fill(texture->GetRawImageData(), texture->GetRawImageData() + texture->GetCompleteImageSize(), 0x5A);
        MemoryCacher cache(bytes, 0);
        BinaryWriteTransfer transfer(kNoTransferInstructionFlags);
        transfer.GetCacheWriter().InitWrite(cache);
        texture->TransferWrite(transfer);
        transfer.GetCacheWriter().CompleteWriting();
    }
    DestroySingleObject(texture);
    return bytes;
}
