#pragma once
// The definitions of an engine class's four serialization slots, for the
// class's source file, after its Transfer template:
//
//   // Transform.h:   class Transform : public Component
//   //                { DECLARE_OBJECT_CLASS(Transform, Component) DECLARE_OBJECT_SERIALIZE() ... };
//   // Transform.cpp:
//   template <class TransferFunction>
//   void Transform::Transfer(TransferFunction& transfer)
//   {
//       Super::Transfer(transfer);
//       TRANSFER(m_LocalRotation);
//       ...
//   }
//   IMPLEMENT_OBJECT_SERIALIZE(Transform)
//
// Each slot transfers the whole object as one field named "Base" with meta
// flags 0: the type-tree slot opens it as the root node, typed with the class
// name; writing, reading and remapping run the routine directly.

#include "Runtime/Serialize/SerializeUtility.h"

#define IMPLEMENT_OBJECT_SERIALIZE(ClassName)                                               \
    /* Derived classes in other units call these through Super::Transfer: */              \
    /* emitted here for every visitor, whatever the optimiser inlines. */                  \
    template void ClassName::Transfer<TypeTreeTransfer>(TypeTreeTransfer&);                 \
    template void ClassName::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);           \
    template void ClassName::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);             \
    template void ClassName::Transfer<PPtrRemapTransfer>(PPtrRemapTransfer&);               \
    template void ClassName::Transfer<JSONReadTransfer>(JSONReadTransfer&);                 \
    void ClassName::TransferTypeTree(TypeTreeTransfer& transfer)                            \
    {                                                                                       \
        transfer.BeginField("Base", ClassName::GetClassStringStatic(), this, kNoTransferFlags); \
        Transfer(transfer);                                                                 \
        transfer.EndField();                                                                \
    }                                                                                       \
    void ClassName::TransferWrite(BinaryWriteTransfer& transfer)                            \
    {                                                                                       \
        Transfer(transfer);                                                                 \
    }                                                                                       \
    void ClassName::TransferRead(BinaryReadTransfer& transfer)                              \
    {                                                                                       \
        Transfer(transfer);                                                                 \
    }                                                                                       \
    void ClassName::TransferRemapPPtr(PPtrRemapTransfer& transfer)                          \
    {                                                                                       \
        Transfer(transfer);                                                                 \
    }                                                                                       \
    void ClassName::TransferJSONRead(JSONReadTransfer& transfer)                            \
    {                                                                                       \
        Transfer(transfer);                                                                 \
    }
