#pragma once
// The visitor that reads back what BinaryWriteTransfer wrote, through a
// CacheReader, with no byte swapping. Arrays may instead take their elements
// from the file's resource image: a class arms one image right before such a
// field and the next array-like read consumes it.
//
// Stored counts are untrusted: a count below 0, or one whose elements could
// not fit in the bytes left in the object's range, is reported as corrupted
// data and leaves the container empty, so nothing is sized from it. Arrays of
// elements with no fixed stored size grow as their elements are read.

#include <algorithm>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/LoadAllowance.h"
#include "Runtime/Serialize/TransferVisitorBase.h"

#include <memory>

// Where streamed data lives in a streaming resource image.
struct StreamedResource
{
    UInt32 offset = 0;
    UInt32 size = 0;
    std::string path;
};

class BinaryReadTransfer : public StreamedTransferBase<BinaryReadTransfer, true>
{
public:
    BinaryReadTransfer() : m_ActiveResourceImage(nullptr), m_LoadAllowance(nullptr), m_Options(kNoTransferInstructionFlags) {}

    // Bind with GetCacheReader().InitRead(cache, position, length) and end
    // with GetCacheReader().End().
    CacheReader& GetCacheReader() { return m_Cache; }
    void SetResourceImageGroup(const ResourceImageGroup& group) { m_ResourceImageGroup = group; }
    void SetFlags(UInt32 options) { m_Options = options; }

    UInt32 GetFlags() const { return m_Options; }
    // What the load this read belongs to may still make beyond its bytes
    // (LoadAllowance.h); null for a read of no stored file (a clone, a test).
    void SetLoadAllowance(LoadAllowance* allowance) { m_LoadAllowance = allowance; }
    LoadAllowance* GetLoadAllowance() const { return m_LoadAllowance; }
    // The same, kept by an object whose load steps after the read make more
    // (a terrain's atlas and copies); null when the read's allowance is not
    // a stored file's.
    void SetSharedLoadAllowance(const std::shared_ptr<LoadAllowance>& allowance)
    {
        m_SharedLoadAllowance = allowance;
        m_LoadAllowance = allowance.get();
    }
    std::shared_ptr<LoadAllowance> ShareLoadAllowance() const { return m_SharedLoadAllowance; }
    void Align() { m_Cache.Align(); }

    // size comes from the stream: 0 when it is negative or larger than the
    // bytes left, so the caller may size memory from it.
    void TransferTypelessData(SInt32& size, const char*, TransferMetaFlags = kNoTransferFlags);
    // Null data skips the bytes.
    void TransferTypelessDataBytes(SInt32 size, void* data);

    void ReadDirect(void* data, size_t size) { m_Cache.Read(data, size); }

    // ---- Resource images ---------------------------------------------------------

    // The next array-like field takes its elements from this image of the
    // file's group; an empty slot arms nothing.
    void SetActiveResourceImage(ResourceImageKind kind)
    {
        m_ActiveResourceImage = kind >= 0 && kind < kResourceImageKindCount ? m_ResourceImageGroup.resourceImages[kind] : nullptr;
    }
    bool HasActiveResourceImage() const { return m_ActiveResourceImage != nullptr; }
    // The active image's bytes [offset, offset + size), or null (reported as
    // corrupted data) when they are not all inside the image.
    void* GetResourceImageData(UInt32 offset, uint64_t size);
    // For data streamed from the image as it plays: reads "ri_size" and
    // "ri_offset" and records them with the image's path instead of loading
    // anything. False (nothing read) when no image is armed.
    bool TransferStreamedResource(StreamedResource& resource);

    // ---- Element operations of the shared transfers --------------------------

    template<class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same<T, bool>::value)
        {
            UInt8 stored;
            m_Cache.Read(stored);
            data = stored != 0;
        }
        else
        {
            m_Cache.Read(data);
        }
    }

    template<class Reference>
    void TransferPPtr(Reference& reference)
    {
        LocalSerializedObjectIdentifier identifier;
        m_Cache.Read(identifier.localSerializedFileIndex);
        m_Cache.Read(identifier.localIdentifierInFile);
        int instanceID = identifier.localSerializedFileIndex;
        if (m_Options & kReadWriteFromSerializedFile)
            LocalIdentifierToInstanceID(identifier, instanceID);
        reference.SetInstanceID(instanceID);
    }

    template<class Container>
    void TransferSTLStyleArray(Container& container, TransferMetaFlags)
    {
        if (m_ActiveResourceImage != nullptr)
        {
            ReadArrayFromResourceImage(container);
            return;
        }
        typedef SerializeContainerTraits<Container> ContainerTraits;
        typedef typename ContainerTraits::Element Element;
        constexpr bool kPlain = SerializeTraits<Element>::kIsPlainMemory;

        SInt32 size;
        m_Cache.Read(size);
        // Every element takes at least one byte of the stream.
        if (!m_Cache.ValidateCount(size, kPlain ? sizeof(Element) : 1))
            size = 0;

        if constexpr (ContainerTraits::kIsContiguous && kPlain)
        {
            ContainerTraits::Resize(container, size_t(size));
            if (size != 0)
                ReadDirect(&container[0], size_t(size) * sizeof(Element));
        }
        else if constexpr (ContainerTraits::kIsContiguous)
        {
            ReadElementsAsTheyCome(container, size_t(size));
        }
        else
        {
            container.clear();
            for (SInt32 i = 0; i < size; ++i)
            {
                Element element = Element();
                Transfer(element, "data");
                container.insert(container.end(), std::move(element));
            }
        }
    }

private:
    // An element of no fixed stored size may take as little as one byte, and
    // far more memory than that: the array grows with the elements read
    // (doubling, never below what it held), so a count its bytes cannot hold
    // ends at the first element read past them, with nothing sized for the
    // rest.
    template<class Container>
    void ReadElementsAsTheyCome(Container& container, size_t count)
    {
        typedef SerializeContainerTraits<Container> ContainerTraits;
        const size_t kFirstBatch = 64;
        size_t read = 0;
        size_t target = std::min(count, std::max(kFirstBatch, size_t(container.size())));
        while (read < count && !m_Cache.IsOutOfBounds())
        {
            ContainerTraits::Resize(container, target);
            for (; read < target && !m_Cache.IsOutOfBounds(); ++read)
                Transfer(container[read], "data");
            target = std::min(count, target * 2);
        }
        if (read < count)
            ContainerTraits::Resize(container, read);
        else if (container.size() != count)
            ContainerTraits::Resize(container, count);
    }

    // Reads "ri_size" and "ri_offset" and disarms the image; the image's
    // address of the elements, or null.
    void* ConsumeResourceImage(size_t elementSize, UInt32& count);

    template<class Container>
    void ReadArrayFromResourceImage(Container& container)
    {
        typedef SerializeContainerTraits<Container> ContainerTraits;
        typedef typename ContainerTraits::Element Element;
        UInt32 count = 0;
        void* elements = ConsumeResourceImage(sizeof(Element), count);
        if constexpr (ContainerTraits::kCanReferToExternalMemory)
        {
            // The array refers to the image without copying and never frees it.
            Element* first = static_cast<Element*>(elements);
            if (first != nullptr)
                container.assign_external(first, first + count);
            else
                container.clear();
        }
        // Strings and owning containers keep their contents.
    }

    CacheReader m_Cache;
    ResourceImage* m_ActiveResourceImage;
    LoadAllowance* m_LoadAllowance;
    std::shared_ptr<LoadAllowance> m_SharedLoadAllowance;
    ResourceImageGroup m_ResourceImageGroup;
    UInt32 m_Options;
};
