#pragma once
// Helpers shared by the serialization tests: round trips of a value through
// a memory stream, and small structures written in the engine's style.

#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/SerializeUtility.h"

// The value as one "Base" field, written into a fresh byte array.
template<class T>
std::vector<UInt8> WriteToBytes(T& value, UInt32 options = kNoTransferInstructionFlags)
{
    std::vector<UInt8> bytes;
    MemoryCacher cache(bytes, 0);
    BinaryWriteTransfer transfer(options);
    transfer.GetCacheWriter().InitWrite(cache);
    transfer.Transfer(value, "Base");
    transfer.GetCacheWriter().CompleteWriting();
    return bytes;
}

// Reads the value from all of bytes; returns the reader's end position.
template<class T>
UInt32 ReadFromBytes(std::vector<UInt8>& bytes, T& value, const ResourceImageGroup& images = ResourceImageGroup(),
                     UInt32 options = kNoTransferInstructionFlags)
{
    MemoryCacher cache(bytes, UInt32(bytes.size()));
    BinaryReadTransfer transfer;
    transfer.GetCacheReader().InitRead(cache, 0, UInt32(bytes.size()));
    transfer.SetResourceImageGroup(images);
    transfer.SetFlags(options);
    transfer.Transfer(value, "Base");
    return transfer.GetCacheReader().End();
}

// An object's own stored fields, as its file entry holds them.
inline std::vector<UInt8> WriteObjectToBytes(Object& object)
{
    std::vector<UInt8> bytes;
    MemoryCacher cache(bytes, 0);
    BinaryWriteTransfer transfer(kNoTransferInstructionFlags);
    transfer.GetCacheWriter().InitWrite(cache);
    object.TransferWrite(transfer);
    transfer.GetCacheWriter().CompleteWriting();
    return bytes;
}

inline void ReadObjectFromBytes(std::vector<UInt8>& bytes, Object& object)
{
    MemoryCacher cache(bytes, UInt32(bytes.size()));
    BinaryReadTransfer transfer;
    transfer.GetCacheReader().InitRead(cache, 0, UInt32(bytes.size()));
    object.TransferRead(transfer);
    transfer.GetCacheReader().End();
}

// Little-endian bytes of 32-bit values, to build streams by hand.
inline void AppendSInt32(std::vector<UInt8>& bytes, SInt32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(UInt8(UInt32(value) >> (8 * i)));
}

// The fields of a named asset: one string carrying kHiddenMask.
struct TestNamedObject
{
    DECLARE_SERIALIZE(NamedObject)
    std::string m_Name;
};
template<class TransferFunction>
void TestNamedObject::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name", kHiddenMask);
}
