#pragma once
// A stream of bytes presented as numbered blocks of one fixed size, handed
// out one block at a time. The cached reader and writer walk a CacheBase;
// files, memory blocks and growable byte arrays each implement it.
// Locks nest: a block stays valid until it was unlocked as often as locked.

#include <cstddef>
#include <string>

#include "Runtime/Serialize/SerializeTypes.h"

class CacheBase
{
public:
    virtual ~CacheBase() {}

    // begin is the block's first byte, end one past its last valid byte (the
    // last block may be short; a block beyond the stream is empty).
    virtual void LockCacheBlock(SInt32 block, UInt8** begin, UInt8** end) = 0;
    // Makes the block writable, growing the stream when needed; end = begin + block size.
    virtual void LockCacheBlockForWrite(SInt32 block, UInt8** begin, UInt8** end) = 0;
    virtual void UnlockCacheBlock(SInt32 block) = 0;
    // Fixes the stream's length after writing.
    virtual bool SetFileLength(UInt32 length) = 0;
    virtual UInt32 GetFileLength() const = 0;
    // Copies bytes without going through the blocks.
    virtual void DirectRead(void* destination, UInt32 position, size_t size) = 0;
    virtual UInt32 GetCacheSize() const = 0;
    // A name for messages: the file's path or a fixed text.
    virtual std::string GetPathName() const = 0;
};
