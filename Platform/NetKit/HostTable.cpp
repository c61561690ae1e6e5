/*
 * Vets and converts the cells of the host table at both of its ends. CheckRegistrationCells judges
 * what a registrant sends and IsWellFormedHostRow what a client gets back, each by comparing cell
 * types with a table by position. MakeAddressBlock and ReadAddressBlock turn a list of IPv4 texts
 * into the fixed-width block that one cell carries and back, under the same limits. Nothing here
 * keeps state between calls.
 */
#include "Platform/NetKit/HostTable.h"

#include <arpa/inet.h>

namespace netkit
{

namespace
{

const DatabaseCell::Type kRegistrationTypes[kRegistrationCellCount] = {
    DatabaseCell::kNumeric, DatabaseCell::kText, DatabaseCell::kNumeric, DatabaseCell::kNumeric,
    DatabaseCell::kNumeric, DatabaseCell::kBytes, DatabaseCell::kNumeric, DatabaseCell::kText};

// Entries 4 to 11 repeat kRegistrationTypes in the same order, so a change to one table has to be
// made in the other.
const DatabaseCell::Type kHostTypes[kHostColumnCount] = {
    DatabaseCell::kNumeric, DatabaseCell::kText,    DatabaseCell::kNumeric, DatabaseCell::kNumeric,
    DatabaseCell::kNumeric, DatabaseCell::kText,    DatabaseCell::kNumeric, DatabaseCell::kNumeric,
    DatabaseCell::kNumeric, DatabaseCell::kBytes,   DatabaseCell::kNumeric, DatabaseCell::kText,
    DatabaseCell::kText};

bool IsDottedIPv4(const std::string& text)
{
    in_addr parsed;
    return !text.empty() && text.size() < kHostAddressEntryBytes && inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}

bool InRange(const DatabaseCell& cell, int32_t low, int32_t high)
{
    // Looks at the number alone, so the cell's type has to be checked first.
    return cell.number >= low && cell.number <= high;
}

} // namespace

uint64_t HostPeerId(const SystemAddress& address)
{
    return uint64_t(address.host) << 16 | address.port;
}

bool MakeAddressBlock(const std::vector<std::string>& addresses, std::string& outBlock)
{
    outBlock.clear();
    if (addresses.size() > kMaxHostAddresses)
        return false;
    for (const std::string& address : addresses)
    {
        if (!IsDottedIPv4(address))
            return false;
        std::string entry = address;
        entry.resize(kHostAddressEntryBytes, '\0');
        outBlock += entry;
    }
    return true;
}

bool ReadAddressBlock(const std::string& block, std::vector<std::string>& outAddresses)
{
    outAddresses.clear();
    // An empty block passes and yields an empty list.
    if (block.size() % kHostAddressEntryBytes != 0 || block.size() > kMaxHostAddresses * kHostAddressEntryBytes)
        return false;
    for (size_t at = 0; at < block.size(); at += kHostAddressEntryBytes)
    {
        const std::string entry = block.substr(at, kHostAddressEntryBytes);
        // Without a zero byte the text is all 16 bytes, which IsDottedIPv4 then refuses for its
        // length.
        const std::string text = entry.substr(0, entry.find('\0'));
        if (text.empty())
            break;
        if (entry.find_first_not_of('\0', text.size()) != std::string::npos || !IsDottedIPv4(text))
        {
            outAddresses.clear();
            return false;
        }
        outAddresses.push_back(text);
    }
    return true;
}

bool CheckRegistrationCells(const DatabaseRow& cells, std::string& outReason)
{
    if (cells.size() != kRegistrationCellCount)
    {
        outReason = "a registration needs exactly 8 cells";
        return false;
    }
    for (size_t i = 0; i < kRegistrationCellCount; ++i)
        if (cells[i].type != kRegistrationTypes[i])
        {
            outReason = "a registration cell of the wrong type";
            return false;
        }
    std::vector<std::string> addresses;
    // The type loop above has to come first, since these tests read only the numbers.
    if (!InRange(cells[0], 0, 1) || !InRange(cells[4], 0, 1) || !InRange(cells[2], 0, 65535) ||
        !InRange(cells[3], 0, 65535) || !InRange(cells[6], 1, 65535))
    {
        outReason = "a registration value out of range";
        return false;
    }
    if (cells[1].bytes.empty())
    {
        outReason = "a registration without a game name";
        return false;
    }
    if (!ReadAddressBlock(cells[5].bytes, addresses))
    {
        outReason = "a registration whose IP addresses are not dotted IPv4 entries of 16 bytes";
        return false;
    }
    return true;
}

bool IsWellFormedHostRow(const DatabaseRow& row)
{
    // Columns past the thirteenth are accepted and not looked at.
    if (row.size() < kHostColumnCount)
        return false;
    for (size_t i = 0; i < kHostColumnCount; ++i)
        if (row[i].type != kHostTypes[i])
            return false;
    return true;
}

} // namespace netkit
