#pragma once
// What a class's Transfer routine is written with. Every visitor offers the
// same operations, so one routine serves type trees, writing, reading and
// reference remapping:
//
//   struct Keyframe
//   {
//       DECLARE_SERIALIZE(Keyframe)
//       float time, value, inSlope, outSlope;
//   };
//   template<class TransferFunction>
//   void Keyframe::Transfer(TransferFunction& transfer)
//   {
//       TRANSFER(time);
//       TRANSFER(value);
//       ...
//   }
//
// transfer.Transfer(field, "m_Name", metaFlags) names a field and passes its
// meta flags; transfer.Align() pads to 4 after a run of bytes or bools;
// transfer.SetVersion(n) goes before the fields; transfer.IsReading() and
// the other queries tell the visitors apart where a class must.

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/JSONReadTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

// The field under its own name ("m_LocalPosition"), with no meta flags.
#define TRANSFER(x) transfer.Transfer(x, #x)

// Inside a structure (not an engine object) that has its own routine: its
// type name, and the routine, defined by the structure and instantiated for
// each visitor where it is used.
#define DECLARE_SERIALIZE(TypeName)                                 \
public:                                                             \
    static const char* GetTypeString() { return #TypeName; }        \
    template<class TransferFunction>                                \
    void Transfer(TransferFunction& transfer);

// As DECLARE_SERIALIZE, for a structure whose memory is exactly its stored
// form (float or 4-byte members in visit order, no references): arrays of it
// are read and written in one copy.
#define DECLARE_SERIALIZE_PLAIN_MEMORY(TypeName) \
    DECLARE_SERIALIZE(TypeName)                  \
    typedef void SerializeAsPlainMemory;

// In the source that defines a structure's routine, when other units visit
// the structure: emits the routine for every visitor.
#define INSTANTIATE_TEMPLATE_TRANSFER(TypeName)                                  \
    template void TypeName::Transfer<TypeTreeTransfer>(TypeTreeTransfer&);       \
    template void TypeName::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&); \
    template void TypeName::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);   \
    template void TypeName::Transfer<PPtrRemapTransfer>(PPtrRemapTransfer&);     \
    template void TypeName::Transfer<JSONReadTransfer>(JSONReadTransfer&);
