/*
 * Reads raw byte runs and the count and offset pairs that point array-like fields into a resource
 * image. A pair reaching outside the image's bytes marks the stream corrupted and yields no data.
 * An armed image serves one such field.
 */
#include "Runtime/Serialize/BinaryReadTransfer.h"

void BinaryReadTransfer::TransferTypelessData(SInt32& size, const char*, TransferMetaFlags)
{
    m_Cache.Read(size);
    if (!m_Cache.ValidateCount(size, 1))
        size = 0;
}

void BinaryReadTransfer::TransferTypelessDataBytes(SInt32 size, void* data)
{
    if (size <= 0)
        return;
    if (data != nullptr)
        ReadDirect(data, size_t(size));
    else
        m_Cache.Skip(UInt32(size));
    m_Cache.Align();
}

void* BinaryReadTransfer::GetResourceImageData(UInt32 offset, uint64_t size)
{
    ResourceImage* image = m_ActiveResourceImage;
    // A streamed image holds no bytes in memory: nothing to hand out.
    if (image == nullptr || image->GetData() == nullptr)
        return nullptr;
    // The sum is 64 bits wide: offset 0xFFFFFFF0 with 32 bytes fails here instead of wrapping to
    // 16.
    if (uint64_t(offset) + size > image->GetSize())
    {
        m_Cache.ReportCorruptedData();
        return nullptr;
    }
    return image->GetData() + offset;
}

void* BinaryReadTransfer::ConsumeResourceImage(size_t elementSize, UInt32& count)
{
    UInt32 offset = 0;
    m_Cache.Read(count);
    m_Cache.Read(offset);
    void* data = GetResourceImageData(offset, uint64_t(count) * elementSize);
    // Disarmed even on failure, so the next array-like field reads from the stream again.
    m_ActiveResourceImage = nullptr;
    if (data == nullptr)
        count = 0;
    return data;
}

bool BinaryReadTransfer::TransferStreamedResource(StreamedResource& resource)
{
    if (m_ActiveResourceImage == nullptr)
        return false;
    m_Cache.Read(resource.size);
    m_Cache.Read(resource.offset);
    resource.path = m_ActiveResourceImage->GetPath();
    m_ActiveResourceImage = nullptr;
    return true;
}
