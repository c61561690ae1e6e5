#pragma once
// Pairs of fields of one stored object, for faults that need two values at
// once: a count claimed at its largest together with a field that sizes
// what is counted (a bit size, a stride, a dimension) at 0 or a hostile
// value. A reader that checks each field alone accepts both; the code that
// multiplies them does not expect the pair.
//
// A count is an array's stored size, or an integer field named as a count
// (m_NumItems, vertexCount, ...). Its partners are every other numeric
// field of the same object, in tiers, so that a short run tries the likely
// pairs first:
//   0: the count's own record (the fields beside it, or those of its array's
//      elements), as a packed vector's item count and its bit size;
//   1: elsewhere in the object, a field whose name says it sizes something;
//      and for a script's words, which no tree names, each word as a count
//      with the three words after it;
//   2: every other numeric field of the object.

#include <cstddef>
#include <string>
#include <vector>

#include "Tools/StoredFieldMutator/StoredFields.h"

struct StoredFieldPair
{
    size_t count;    // index into the fields
    size_t partner;  // index into the fields
    int tier;        // 0, 1 or 2, as above
};

// True for an array's stored size and an integer field named as a count.
bool IsCountField(const StoredField& field);

// The pairs of the object whose fields are fields[first, end) (the
// enumeration keeps an object's fields together).
std::vector<StoredFieldPair> PairsOfObject(const std::vector<StoredField>& fields, size_t first, size_t end);
