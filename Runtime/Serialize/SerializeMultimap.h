#pragma once
// Ordered multimaps as serialized containers. Stored exactly like a "map":
// a count, then "pair" elements in key order. Reading inserts every pair at
// the end of its key's range, so equal keys survive in their stored order.

#include <map>

#include "Runtime/Serialize/SerializeTraits.h"

template<class Key, class Value, class Compare, class Allocator>
struct SerializeContainerTraits<std::multimap<Key, Value, Compare, Allocator>>
{
    typedef std::pair<Key, Value> Element;  // the element without the const key
    static constexpr bool kIsContiguous = false;
    static constexpr bool kCanReferToExternalMemory = false;
};

template<class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::multimap<Key, Value, Compare, Allocator>>
    : SerializeTraitsForContainer<std::multimap<Key, Value, Compare, Allocator>, MapTypeName>
{
};

// Remapping an associative field reports every reference but leaves the
// stored entries as they are: the visit goes through a copy.
template<class Container, class TransferFunction>
void TransferAssociativeKeepingEntries(Container& container, const char* name, TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        Container copy = container;
        transfer.Transfer(copy, name);
    }
    else
    {
        transfer.Transfer(container, name);
    }
}
