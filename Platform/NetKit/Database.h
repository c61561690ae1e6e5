#pragma once
// The kit's lightweight database: a client sends row updates, removals and
// table queries to a database server (the master server), which answers
// queries with rows of typed cells. Frames, all integers big-endian:
//
//   75 update row   version, table, 32-bit row id (kNewRow for a new row),
//                   cell count (<= kMaxCells), cells
//   76 remove row   version, table, 32-bit row id
//   77 query table  version, table
//   78 reply        version, 16-bit row count (<= kMaxReplyRows), each row:
//                   cell count, cells
//   79 no table     version
//   80 wrong table password   version
//
// A table name is one length byte (1..kMaxTableNameBytes) and its bytes,
// which may not include control characters. A cell is a type byte, then
// a 32-bit number (numeric), a 16-bit length (<= kMaxCellBytes) and the
// bytes (text: UTF-8 without zero bytes; byte block: anything), or nothing
// (empty). Decoding checks every length against the frame and refuses a
// frame with bytes left over, so nothing is read past it.
//
// Frames 75-80 are below the engine's messages: a peer passes them on only
// through an attached plugin that admits them (DatabaseClient below for
// replies, the database server for requests).

#include "Platform/NetKit/NetKit.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace netkit
{

enum DatabaseMessage : uint8_t
{
    kDatabaseUpdateRow = 75,
    kDatabaseRemoveRow = 76,
    kDatabaseQueryTable = 77,
    kDatabaseQueryReply = 78,
    kDatabaseNoSuchTable = 79,
    kDatabaseWrongPassword = 80,
};

const uint8_t kDatabaseVersion = 1;
const size_t kMaxTableNameBytes = 64;
const size_t kMaxCells = 16;
const size_t kMaxCellBytes = 160;
const size_t kMaxReplyRows = 500;
const uint32_t kNewRow = 0xFFFFFFFFu;

struct DatabaseCell
{
    enum Type : uint8_t
    {
        kEmpty = 0,
        kNumeric = 1,
        kText = 2,
        kBytes = 3,
    };
    Type type = kEmpty;
    int32_t number = 0;
    std::string bytes;

    static DatabaseCell Numeric(int32_t value);
    static DatabaseCell Text(const std::string& text);
    static DatabaseCell Bytes(const std::string& bytes);
    bool operator==(const DatabaseCell& o) const { return type == o.type && number == o.number && bytes == o.bytes; }
    bool operator!=(const DatabaseCell& o) const { return !(*this == o); }
};

typedef std::vector<DatabaseCell> DatabaseRow;

// A decoded request (75-77).
struct DatabaseRequest
{
    DatabaseMessage kind = kDatabaseQueryTable;
    std::string table;
    uint32_t rowId = kNewRow;
    DatabaseRow cells;
};

// Empty for a request that cannot travel (bad table name, too many or too
// large cells).
std::vector<uint8_t> EncodeDatabaseRequest(const DatabaseRequest& request);
bool DecodeDatabaseRequest(const uint8_t* data, size_t size, DatabaseRequest& out, std::string& outError);
std::vector<uint8_t> EncodeDatabaseReply(const std::vector<DatabaseRow>& rows);
bool DecodeDatabaseReply(const uint8_t* data, size_t size, std::vector<DatabaseRow>& out, std::string& outError);
// 79 or 80.
std::vector<uint8_t> EncodeDatabaseRefusal(DatabaseMessage kind);
bool IsValidTableName(const std::string& table);

// The client side, attached to the peer whose connection to the database
// server it uses. A reply is admitted only from a server this client has a
// query outstanding with, and only when it decodes whole.
class DatabaseClient : public PeerPlugin
{
public:
    bool UpdateRow(Peer& peer, const SystemAddress& server, const std::string& table, uint32_t rowId,
                   const DatabaseRow& cells);
    bool RemoveRow(Peer& peer, const SystemAddress& server, const std::string& table, uint32_t rowId);
    bool QueryTable(Peer& peer, const SystemAddress& server, const std::string& table);

    bool Admits(const SystemAddress& sender, const uint8_t* data, size_t size) override;

private:
    bool SendRequest(Peer& peer, const SystemAddress& server, const DatabaseRequest& request);
    // Queries sent and not yet answered, by server.
    std::map<std::pair<uint32_t, uint16_t>, int> m_Outstanding;
};

} // namespace netkit
