/*
 * Builds the pairs of fields within one object that are to be changed together, each graded by how
 * likely its two values are to be used together. PairsOfObject walks the object's index range and
 * treats each field in turn as a possible count; IsCountField accepts it by kind or by name, while
 * words pair only with nearby words. The helpers compare dotted paths and lower-cased last names
 * to choose the tier. Pairs come out in field order, not sorted by tier.
 */
#include "Tools/StoredFieldMutator/StoredFieldPairs.h"

#include <algorithm>
#include <cctype>

namespace
{

const char kArraySize[] = ".Array.size";
const size_t kWordPartners = 3;

std::string LowerLastName(const std::string& path)
{
    const size_t dot = path.rfind('.');
    std::string name = dot == std::string::npos ? path : path.substr(dot + 1);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return name;
}

bool NameHasAny(const std::string& name, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (name.find(word) != std::string::npos)
            return true;
    return false;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string ParentOf(const std::string& path)
{
    const size_t dot = path.rfind('.');
    // A path without a dot gives an empty parent, so an object's top-level fields all share one
    // record.
    return dot == std::string::npos ? std::string() : path.substr(0, dot);
}

bool IsWord(const StoredField& field)
{
    return field.kind == StoredKind::Word;
}

// A field whose name says it sizes what a count counts.
bool IsSizingField(const StoredField& field)
{
    return NameHasAny(LowerLastName(field.path), {"bit", "stride", "dimension", "width", "height", "depth",
                                                  "resolution", "size", "count", "num", "length", "channel",
                                                  "format", "range", "offset", "level", "capacity", "grow", "tab"});
}

// The count's record: for an array's size, the record holding the array
// (its elements are in the record too); for a count field, its parent.
bool InCountsRecord(const StoredField& count, const StoredField& partner)
{
    if (count.kind == StoredKind::Count && EndsWith(count.path, kArraySize))
    {
        // For m_Data.m_Items.Array.size this leaves m_Data.m_Items, so m_Data.m_BitSize beside it
        // matches by parent below.
        const std::string array = count.path.substr(0, count.path.size() - (sizeof(kArraySize) - 1));
        // The added dot keeps m_Items from also claiming m_ItemsExtra.
        if (partner.path.compare(0, array.size() + 1, array + ".") == 0)
            return true; // the array's elements
        return ParentOf(partner.path) == ParentOf(array);
    }
    return ParentOf(partner.path) == ParentOf(count.path);
}

} // namespace

bool IsCountField(const StoredField& field)
{
    if (field.kind == StoredKind::Count)
        return true;
    const bool integer = field.kind == StoredKind::SignedInt || field.kind == StoredKind::UnsignedInt;
    // One-byte integers are left out, and the words match anywhere in the last name, so m_Number
    // passes through "num".
    return integer && field.byteSize >= 2 && NameHasAny(LowerLastName(field.path), {"num", "count", "length"});
}

std::vector<StoredFieldPair> PairsOfObject(const std::vector<StoredField>& fields, size_t first, size_t end)
{
    std::vector<StoredFieldPair> pairs;
    for (size_t count = first; count < end; ++count)
    {
        if (IsWord(fields[count]))
        {
            // Looking only forward yields each two words once; the window counts indices, so a
            // non-word inside it uses up a place.
            for (size_t partner = count + 1; partner < end && partner <= count + kWordPartners; ++partner)
                if (IsWord(fields[partner]))
                    pairs.push_back({count, partner, 1});
            continue;
        }
        if (!IsCountField(fields[count]))
            continue;
        // Starts at first, not after count, so two count fields pair both ways round.
        for (size_t partner = first; partner < end; ++partner)
        {
            if (partner == count || IsWord(fields[partner]))
                continue;
            const int tier = InCountsRecord(fields[count], fields[partner]) ? 0
                             : IsSizingField(fields[partner])                ? 1
                                                                             : 2;
            pairs.push_back({count, partner, tier});
        }
    }
    return pairs;
}
