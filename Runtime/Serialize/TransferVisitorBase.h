#pragma once
// What the visitors share: the queries a class's routine uses to tell them
// apart (constant, so `if constexpr` may pick visitor-only calls); for the
// two streamed visitors, the field operations that ignore names; and for the
// two that keep no layout, the layout operations that do nothing.

#include "Runtime/Serialize/SerializeTraits.h"

template<bool kReading, bool kWriting, bool kRemapPPtr, bool kTypeTree>
struct TransferVisitorKind
{
    static constexpr bool IsReading() { return kReading; }
    static constexpr bool IsWriting() { return kWriting; }
    static constexpr bool IsRemapPPtrTransfer() { return kRemapPPtr; }
    static constexpr bool IsTypeTreeTransfer() { return kTypeTree; }
};

// The stream holds values only: names, type names, meta flags and versions
// belong to the type tree.
template<class Visitor, bool kReading>
class StreamedTransferBase : public TransferVisitorKind<kReading, !kReading, false, false>
{
public:
    template<class T>
    void Transfer(T& data, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        SerializeTraits<T>::Transfer(data, static_cast<Visitor&>(*this));
    }

    template<class T>
    void TransferWithTypeName(T& data, const char*, const char*, TransferMetaFlags = kNoTransferFlags)
    {
        SerializeTraits<T>::Transfer(data, static_cast<Visitor&>(*this));
    }

    void SetVersion(SInt32) {}
    void AddMetaFlag(TransferMetaFlags) {}
};

// Reading a text source and remapping references go field by field through
// the visitor's own Transfer; they keep no layout, so type names, alignment,
// versions and meta flags change nothing.
template<class Visitor, bool kReading, bool kRemapPPtr>
class LayoutlessTransferBase : public TransferVisitorKind<kReading, false, kRemapPPtr, false>
{
public:
    template<class T>
    void TransferWithTypeName(T& data, const char* name, const char*, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        static_cast<Visitor&>(*this).Transfer(data, name, metaFlags);
    }

    void Align() {}
    void SetVersion(SInt32) {}
    void AddMetaFlag(TransferMetaFlags) {}
};
