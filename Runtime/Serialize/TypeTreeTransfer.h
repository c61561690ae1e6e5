#pragma once
// The visitor that describes a class's stream as a TypeTree: one node per
// field with its name, type name, byte size (-1 when variable), running
// index and meta flags, and, through byteOffset and dataPointer, where the
// field lives in the object.

#include "Runtime/Serialize/TransferVisitorBase.h"
#include "Runtime/Serialize/TypeTree.h"

class TypeTreeTransfer : public TransferVisitorKind<false, false, false, true>
{
public:
    // objectStart and objectSize bound the object whose fields get a
    // byteOffset; a null start leaves every byteOffset at -1.
    TypeTreeTransfer(TypeTree& root, UInt32 options, void* objectStart, SInt32 objectSize);

    UInt32 GetFlags() const { return m_Options; }

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        TransferWithTypeName(data, name, SerializeTraits<T>::GetTypeString(), metaFlags);
    }

    template<class T>
    void TransferWithTypeName(T& data, const char* name, const char* typeName,
                              TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        BeginField(name, typeName, &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndField();
    }

    // Marks the field just visited as followed by padding to 4 bytes.
    void Align();
    void SetVersion(SInt32 version) { m_Current->version = version; }
    // Flags of the node being visited (and of its children still to come).
    void AddMetaFlag(TransferMetaFlags metaFlags) { m_Current->metaFlags |= metaFlags; }

    // A block of raw bytes whose size the class knows.
    void TransferTypelessData(SInt32& size, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags);
    void TransferTypelessDataBytes(SInt32, void*) {}

    // ---- Element operations of the shared transfers --------------------------

    template<class T>
    void TransferBasicData(T&)
    {
        m_Current->byteSize = SInt32(sizeof(T));
    }

    template<class Reference>
    void TransferPPtr(Reference&)
    {
        // The reference's memory is an instance ID, not this pair.
        SInt32 fileID = 0;
        SInt32 pathID = 0;
        Transfer(fileID, "m_FileID", kHiddenMask);
        Transfer(pathID, "m_PathID", kHiddenMask);
    }

    // The element is described from a default-made temporary, so an empty
    // container still describes its element type.
    template<class Container>
    void TransferSTLStyleArray(Container&, TransferMetaFlags arrayMetaFlags)
    {
        typedef typename SerializeContainerTraits<Container>::Element Element;
        BeginArray("Array", "Array", nullptr, arrayMetaFlags);
        Element element = Element();
        Transfer(element, "data");
        EndArray();
    }

    void BeginField(const char* name, const char* typeName, void* data, TransferMetaFlags metaFlags);
    void EndField();
    void BeginArray(const char* name, const char* typeName, void* countAddress, TransferMetaFlags metaFlags);
    void EndArray();

private:
    TypeTree* m_Root;
    TypeTree* m_Current;  // null before the first field
    UInt32 m_Options;
    const UInt8* m_ObjectStart;
    SInt32 m_ObjectSize;
    SInt32 m_NextIndex;
};
