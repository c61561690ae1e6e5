#pragma once
// The visitor that writes a class's fields as a little-endian stream through a
// CacheWriter: leaves at their natural width, structures as their members
// with nothing between, containers and strings as an SInt32 count followed
// by the elements, references as two SInt32.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/TransferVisitorBase.h"

class BinaryWriteTransfer : public StreamedTransferBase<BinaryWriteTransfer, false>
{
public:
    // Option kReadWriteFromSerializedFile writes references as identifiers of
    // the serialized file being written; without it as (instance ID, 0).
    explicit BinaryWriteTransfer(UInt32 options = kNoTransferInstructionFlags) : m_Options(options) {}

    // Bind with GetCacheWriter().InitWrite(cache) and end with CompleteWriting().
    CacheWriter& GetCacheWriter() { return m_Cache; }

    UInt32 GetFlags() const { return m_Options; }
    void Align() { m_Cache.Align(); }

    void TransferTypelessData(SInt32& size, const char*, TransferMetaFlags = kNoTransferFlags) { m_Cache.Write(size); }
    void TransferTypelessDataBytes(SInt32 size, void* data)
    {
        if (size > 0)
            m_Cache.Write(data, size_t(size));
        m_Cache.Align();
    }

    // ---- Element operations of the shared transfers --------------------------

    template<class T>
    void TransferBasicData(T& data)
    {
        m_Cache.Write(data);
    }

    template<class Reference>
    void TransferPPtr(Reference& reference)
    {
        LocalSerializedObjectIdentifier identifier;
        if (m_Options & kReadWriteFromSerializedFile)
        {
            InstanceIDToLocalIdentifier(reference.GetInstanceID(), identifier);
        }
        else
        {
            identifier.localSerializedFileIndex = reference.GetInstanceID();
            identifier.localIdentifierInFile = 0;
        }
        m_Cache.Write(SInt32(identifier.localSerializedFileIndex));
        m_Cache.Write(SInt32(identifier.localIdentifierInFile));
    }

    template<class Container>
    void TransferSTLStyleArray(Container& container, TransferMetaFlags)
    {
        typedef SerializeContainerTraits<Container> ContainerTraits;
        typedef typename ContainerTraits::Element Element;
        SInt32 size = SInt32(container.size());
        m_Cache.Write(size);
        if constexpr (ContainerTraits::kIsContiguous && SerializeTraits<Element>::kIsPlainMemory)
        {
            // The same bytes as element by element, in one copy.
            m_Cache.Write(container.data(), container.size() * sizeof(Element));
        }
        else if constexpr (ContainerTraits::kIsContiguous)
        {
            for (Element& element : container)
                Transfer(element, "data");
        }
        else
        {
            for (const auto& stored : container)
            {
                // Keys of sets and maps are const: each element goes through a copy.
                Element element = stored;
                Transfer(element, "data");
            }
        }
    }

private:
    CacheWriter m_Cache;
    UInt32 m_Options;
};
