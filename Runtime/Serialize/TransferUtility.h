#pragma once
// Serializing single objects: into and out of byte arrays, from one object
// onto another, describing them as type trees, and walking or rewriting
// their object references through the two reference functors.

#include <set>
#include <utility>
#include <vector>

#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/TypeTree.h"

class LoadAllowance;
class Object;

// (old instance ID, new instance ID), sorted by the old ID, unique.
typedef std::vector<std::pair<SInt32, SInt32>> InstanceIDRemapTable;

// The value paired with key in a table of pairs sorted by their first
// member; false, with outValue untouched, when key is absent.
bool FindInSortedTable(const std::vector<std::pair<SInt32, SInt32>>& table, SInt32 key, SInt32& outValue);

// Reads the object from the whole array; a read that ends past the array is
// reported as "Error while reading serialized data.".
// With load, the read takes from that load's allowance (LoadAllowance.h) as
// a read of a stored file does.
void ReadObjectFromVector(Object& object, const std::vector<UInt8>& data, UInt32 options = kNoTransferInstructionFlags,
                          LoadAllowance* load = nullptr);
// Replaces the array's contents with the object's stream.
void WriteObjectToVector(Object& object, std::vector<UInt8>& data, UInt32 options = kNoTransferInstructionFlags);
// The destination takes the source's serialized state, then clears its
// transient state and wakes as a copy.
void CopySerialized(Object& source, Object& destination);
// Rewrites every reference of the object through a RemapFunctorVectorMap.
void RemapPPtrs(Object& object, const InstanceIDRemapTable& table, UInt32 remapOptions);
// The instance IDs of the object and of everything reachable from it through
// references that carry kFollowReferenceMask.
void CollectPPtrs(Object& object, std::set<SInt32>& collected);
// The same through every reference except the links back to an owner (a
// component's game object, a transform's father): what a kept object needs
// to stay whole across a level load, without keeping its parents.
void CollectPPtrsExceptOwners(Object& object, std::set<SInt32>& collected);
// Resets root and describes the object's fields under it.
void GenerateTypeTree(Object& object, TypeTree& root, UInt32 options = kNoTransferInstructionFlags);

// Collects the IDs of the objects reachable through followed references, each
// once; IDs that resolve to nothing are left out. Walks a worklist, never
// nesting per reference.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    // followUnflagged: also follow references without kFollowReferenceMask,
    // except owner back-links (kOwnerReferenceMask alone).
    explicit IDCollectorFunctor(std::set<SInt32>& collected, bool followUnflagged = false)
        : m_Collected(&collected), m_FollowUnflagged(followUnflagged)
    {
    }
    SInt32 GenerateInstanceID(SInt32 oldInstanceID, TransferMetaFlags metaFlags) override;

private:
    bool ShouldFollow(TransferMetaFlags metaFlags) const;

    std::set<SInt32>* m_Collected;
    bool m_FollowUnflagged;
    std::vector<SInt32> m_Pending;
    bool m_Walking = false;
};

// Options of RemapFunctorVectorMap.
enum RemapFunctorOptions : UInt32
{
    // References carrying kClearReferenceMask become null.
    kRemapClearFlaggedReferences = 0x4,
};

// Replaces the IDs found in a remap table, unless the reference's flags keep
// it or clear it.
class RemapFunctorVectorMap : public GenerateIDFunctor
{
public:
    RemapFunctorVectorMap(const InstanceIDRemapTable& table, UInt32 options) : m_Table(&table), m_Options(options) {}
    SInt32 GenerateInstanceID(SInt32 oldInstanceID, TransferMetaFlags metaFlags) override;

private:
    const InstanceIDRemapTable* m_Table;
    UInt32 m_Options;
};
