#pragma once
// The serialization vocabulary shared by every class's Transfer routine: the
// fixed-width types whose names appear in type trees, the meta flags a field
// passes, and the option words of the visitors.

#include <cstdint>

typedef int8_t SInt8;
typedef uint8_t UInt8;
typedef int16_t SInt16;
typedef uint16_t UInt16;
typedef int32_t SInt32;
typedef uint32_t UInt32;
typedef uint64_t UInt64;

// The 32-bit meta-flag word of a field. A field's flags apply to everything
// inside it (see TypeTreeTransfer and PPtrRemapTransfer).
typedef UInt32 TransferMetaFlags;

enum : UInt32
{
    kNoTransferFlags = 0,
    // Kept in the type tree only: "m_FileID"/"m_PathID", the "Array" node of
    // every string, "m_Name", curve members and assorted class fields.
    kHiddenMask = 0x1,
    // RemapFunctorVectorMap never changes a reference carrying this bit.
    kKeepReferenceMask = 0x2,
    // RemapFunctorVectorMap clears such a reference when made with option 0x4.
    kClearReferenceMask = 0x4,
    // Kept in the type tree only (texture sizes, audio format fields).
    kNotEditableMask = 0x10,
    // IDCollectorFunctor follows only references carrying this bit.
    kFollowReferenceMask = 0x40,
    // RemapFunctorVectorMap clears such a reference when its ID is not remapped.
    kClearUnmappedReferenceMask = 0x80,
    // With the type-tree option kTypeTreeSkipFlaggedIndices the node takes no index.
    kSkipIndexMask = 0x1000,
    // Set by the type-tree visitor on the nodes of Vector3f, Quaternionf, ColorRGBA.
    kVectorLikeMask = 0x2000,
    // Align was called right after this field: padding to 4 follows it.
    kAlignBytesFlag = 0x4000,
    // Some field inside this node is followed by padding; passed up, never down.
    kAnyChildUsesAlignBytesFlag = 0x8000,
    // Kept in the type tree only (Component's "m_GameObject").
    kOwnerReferenceMask = 0x10000,
};

// Option words of the visitors.
enum TransferInstructionFlags : UInt32
{
    kNoTransferInstructionFlags = 0,
    // Write and read references as (file ID, path ID) of the serialized file
    // being written or read instead of raw instance IDs.
    kReadWriteFromSerializedFile = 0x1,
    // Type tree: a node flagged kSkipIndexMask gets index -1.
    kTypeTreeSkipFlaggedIndices = 0x20,
    // The stored data is in the other byte order (TransferReadSwapped is used).
    kSwapEndianess = 0x200,
    // The object is being read on the loading thread.
    kThreadedSerialization = 0x800000,
};

// The three resource-image slots of a serialized file.
enum ResourceImageKind
{
    kGPUResourceImage = 0,        // "gpuResourceImage"
    kResourceImage = 1,           // "resourceImage"
    kStreamingResourceImage = 2,  // "streamingResourceImage"
    kResourceImageKindCount = 3,
};
