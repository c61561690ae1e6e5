#pragma once
// The master server's host table: the rows game servers register through
// the database client and game clients query. A registrant sends the eight
// registration cells; the master server stores them behind four columns of
// its own and adds the registrant's peer identifier:
//
//   0 row id (numeric)          4 NAT (numeric 0/1)        8 password protected (numeric 0/1)
//   1 public address (text)     5 game name (text)         9 IP addresses (byte block)
//   2 public port (numeric)     6 connected players        10 port (numeric)
//   3 seconds since the update  7 player limit             11 comment (text)
//                                                          12 peer identifier (text)
//
// The IP block holds up to kMaxHostAddresses entries of 16 bytes, each a
// dotted IPv4 text padded with zero bytes; the first all-zero entry ends
// the list. The peer identifier is the decimal text of HostPeerId.

#include "Platform/NetKit/Database.h"

#include <cstdint>
#include <string>
#include <vector>

namespace netkit
{

enum HostColumn
{
    kHostRowId = 0,
    kHostPublicAddress = 1,
    kHostPublicPort = 2,
    kHostAge = 3,
    kHostUseNat = 4,
    kHostGameName = 5,
    kHostConnectedPlayers = 6,
    kHostPlayerLimit = 7,
    kHostPasswordProtected = 8,
    kHostAddresses = 9,
    kHostPort = 10,
    kHostComment = 11,
    kHostPeerId = 12,
    kHostColumnCount = 13,
};

const size_t kRegistrationCellCount = 8;
const size_t kHostAddressEntryBytes = 16;
const size_t kMaxHostAddresses = 10;

// The identifier a registrant's address gives it on the master server and
// the facilitator: host << 16 | port.
uint64_t HostPeerId(const SystemAddress& address);

// Zero-padded 16-byte entries; false for more than kMaxHostAddresses or a
// text that is not dotted IPv4.
bool MakeAddressBlock(const std::vector<std::string>& addresses, std::string& outBlock);
// False when the block is not a multiple of 16 bytes, holds more than
// kMaxHostAddresses entries, or an entry before the first empty one is not
// dotted IPv4 followed only by zero bytes.
bool ReadAddressBlock(const std::string& block, std::vector<std::string>& outAddresses);

// The eight registration cells a registrant sends, checked for count,
// types and ranges; the reason when refused.
bool CheckRegistrationCells(const DatabaseRow& cells, std::string& outReason);
// A reply row as a client accepts it: the 13 columns of the right types.
bool IsWellFormedHostRow(const DatabaseRow& row);

} // namespace netkit
