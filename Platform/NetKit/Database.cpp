/*
 * Turns database requests and replies into byte frames and back, and gives a client the calls to
 * send requests and recognise their answers. An encoder reports failure by returning an empty
 * frame, a decoder by returning false with a text in outError. Both directions use the same cell
 * and table name checks, so what one side refuses to send the other refuses to accept. On the
 * client, a sent query raises a count kept per server, and a whole answer from that server lowers
 * it again; updates and removals are not counted, as no answer to them is awaited.
 */
#include "Platform/NetKit/Database.h"

#include "Runtime/Utilities/Word.h"

namespace netkit
{

namespace
{

// Reads over one frame; every read checks what is left.
class FrameReader
{
public:
    FrameReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    bool Byte(uint8_t& out)
    {
        if (m_At + 1 > m_Size)
            return false;
        out = m_Data[m_At++];
        return true;
    }
    // Builds the number from its highest byte down: 01 F4 gives 1, then 1 << 8 | 0xF4 = 500. The
    // result holds four bytes at most, and a failed read moves nothing.
    bool UInt(uint32_t& out, int bytes)
    {
        if (m_At + size_t(bytes) > m_Size)
            return false;
        out = 0;
        for (int i = 0; i < bytes; ++i)
            out = out << 8 | m_Data[m_At++];
        return true;
    }
    bool Bytes(std::string& out, size_t count)
    {
        // m_At never passes m_Size, so this subtraction cannot wrap, whereas m_At + count could
        // for a huge count.
        if (count > m_Size - m_At)
            return false;
        out.assign(reinterpret_cast<const char*>(m_Data + m_At), count);
        m_At += count;
        return true;
    }
    bool AtEnd() const { return m_At == m_Size; }

private:
    // Borrowed, not copied: the frame must outlive the reader.
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

void PutUInt(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    // Highest byte first: 500 in two bytes is 01 (shift 8), then F4 (shift 0). Bits above the
    // given width are dropped silently, so callers bound the value first.
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

bool IsValidCell(const DatabaseCell& cell)
{
    switch (cell.type)
    {
    case DatabaseCell::kEmpty:
    case DatabaseCell::kNumeric: return true;
    case DatabaseCell::kText:
        // The length is in bytes, not characters. The search for a zero byte covers the whole
        // string, as std::string may hold one anywhere.
        return cell.bytes.size() <= kMaxCellBytes && cell.bytes.find('\0') == std::string::npos &&
               IsValidUTF8(cell.bytes);
    case DatabaseCell::kBytes: return cell.bytes.size() <= kMaxCellBytes;
    }
    // Reached only by a type value outside the enum, which a cast can produce.
    return false;
}

// A failure partway leaves the cells written so far in out, so the caller must discard the whole
// frame.
bool PutRow(std::vector<uint8_t>& out, const DatabaseRow& cells)
{
    if (cells.size() > kMaxCells)
        return false;
    out.push_back(uint8_t(cells.size()));
    for (const DatabaseCell& cell : cells)
    {
        // Checked before anything of the cell is written: the two-byte length below relies on the
        // size limit.
        if (!IsValidCell(cell))
            return false;
        out.push_back(cell.type);
        // The cast keeps the bit pattern, so -1 travels as FF FF FF FF and ReadRow casts it back
        // to -1.
        if (cell.type == DatabaseCell::kNumeric)
            PutUInt(out, uint32_t(cell.number), 4);
        else if (cell.type != DatabaseCell::kEmpty)
        {
            PutUInt(out, uint32_t(cell.bytes.size()), 2);
            out.insert(out.end(), cell.bytes.begin(), cell.bytes.end());
        }
    }
    return true;
}

// Expects an empty row: resize keeps cells that are already there, and reading an empty cell
// resets neither its number nor its bytes. On failure the row is left partly filled.
bool ReadRow(FrameReader& reader, DatabaseRow& out, std::string& outError)
{
    uint8_t count = 0;
    if (!reader.Byte(count) || count > kMaxCells)
    {
        outError = "a row without a cell count of at most 16";
        return false;
    }
    out.resize(count);
    for (DatabaseCell& cell : out)
    {
        uint8_t type = 0;
        uint32_t value = 0;
        // The range is checked before the cast to the enum; kBytes is its highest value, so a new
        // type added after it must move this bound.
        if (!reader.Byte(type) || type > DatabaseCell::kBytes)
        {
            outError = "a cell of no known type";
            return false;
        }
        cell.type = DatabaseCell::Type(type);
        if (cell.type == DatabaseCell::kNumeric)
        {
            if (!reader.UInt(value, 4))
            {
                outError = "a truncated numeric cell";
                return false;
            }
            cell.number = int32_t(value);
        }
        else if (cell.type != DatabaseCell::kEmpty)
        {
            // The order matters: the limit is tested before Bytes copies, so a claimed length of
            // 65535 is refused without copying anything.
            if (!reader.UInt(value, 2) || value > kMaxCellBytes || !reader.Bytes(cell.bytes, value))
            {
                outError = "a truncated or oversized cell";
                return false;
            }
            // The size is already within its limit, so only a text cell can fail here.
            if (!IsValidCell(cell))
            {
                outError = "a text cell that is not UTF-8 without zero bytes";
                return false;
            }
        }
    }
    return true;
}

// Leaves the kind unjudged, since requests and replies accept different ones; each decoder checks
// it after this call.
bool ReadHeader(FrameReader& reader, uint8_t& outKind, std::string& outError)
{
    uint8_t version = 0;
    if (!reader.Byte(outKind) || !reader.Byte(version))
    {
        outError = "a truncated database frame";
        return false;
    }
    if (version != kDatabaseVersion)
    {
        outError = "a database frame of another version";
        return false;
    }
    return true;
}

} // namespace

// The unused field keeps its default, which matters because operator== compares number and bytes
// whatever the type.
DatabaseCell DatabaseCell::Numeric(int32_t value)
{
    DatabaseCell cell;
    cell.type = kNumeric;
    cell.number = value;
    return cell;
}

DatabaseCell DatabaseCell::Text(const std::string& text)
{
    DatabaseCell cell;
    cell.type = kText;
    cell.bytes = text;
    return cell;
}

// Nothing is checked here: a block that is too long is refused only when PutRow encodes it.
DatabaseCell DatabaseCell::Bytes(const std::string& bytes)
{
    DatabaseCell cell;
    cell.type = kBytes;
    cell.bytes = bytes;
    return cell;
}

bool IsValidTableName(const std::string& table)
{
    if (table.empty() || table.size() > kMaxTableNameBytes || !IsValidUTF8(table))
        return false;
    // The cast matters where char is signed: the UTF-8 byte 0xC3 would be -61 there and be taken
    // for a control character.
    for (char c : table)
        if (uint8_t(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

std::vector<uint8_t> EncodeDatabaseRequest(const DatabaseRequest& request)
{
    std::vector<uint8_t> frame;
    // The range test relies on the three request kinds being consecutive numbers, 75 to 77.
    if (!IsValidTableName(request.table) || request.kind < kDatabaseUpdateRow || request.kind > kDatabaseQueryTable)
        return frame;
    frame.push_back(request.kind);
    frame.push_back(kDatabaseVersion);
    frame.push_back(uint8_t(request.table.size()));
    frame.insert(frame.end(), request.table.begin(), request.table.end());
    if (request.kind != kDatabaseQueryTable)
        PutUInt(frame, request.rowId, 4);
    // PutRow may have failed halfway, so the frame is emptied to give the result that means
    // failure.
    if (request.kind == kDatabaseUpdateRow && !PutRow(frame, request.cells))
        frame.clear();
    return frame;
}

// A bad header or kind leaves out untouched; any later failure leaves it reset and perhaps partly
// filled, so it is usable only after true.
bool DecodeDatabaseRequest(const uint8_t* data, size_t size, DatabaseRequest& out, std::string& outError)
{
    FrameReader reader(data, size);
    uint8_t kind = 0;
    if (!ReadHeader(reader, kind, outError))
        return false;
    if (kind < kDatabaseUpdateRow || kind > kDatabaseQueryTable)
    {
        outError = "a database frame that is no request";
        return false;
    }
    out = DatabaseRequest();
    out.kind = DatabaseMessage(kind);
    uint8_t length = 0;
    // A length of 0 reads an empty name without error, and a length of 65 to 255 may be read
    // whole; IsValidTableName then refuses both.
    if (!reader.Byte(length) || !reader.Bytes(out.table, length) || !IsValidTableName(out.table))
    {
        outError = "a database request without a valid table name";
        return false;
    }
    // A table query carries no row id, so rowId keeps its default, kNewRow.
    if (kind != kDatabaseQueryTable && !reader.UInt(out.rowId, 4))
    {
        outError = "a database request without its row id";
        return false;
    }
    if (kind == kDatabaseUpdateRow && !ReadRow(reader, out.cells, outError))
        return false;
    if (!reader.AtEnd())
    {
        outError = "a database request with bytes left over";
        return false;
    }
    return true;
}

// No rows is a valid reply of four bytes (78, 1, 0, 0), so an empty frame can only mean failure.
std::vector<uint8_t> EncodeDatabaseReply(const std::vector<DatabaseRow>& rows)
{
    std::vector<uint8_t> frame;
    if (rows.size() > kMaxReplyRows)
        return frame;
    frame.push_back(kDatabaseQueryReply);
    frame.push_back(kDatabaseVersion);
    PutUInt(frame, uint32_t(rows.size()), 2);
    for (const DatabaseRow& row : rows)
        if (!PutRow(frame, row))
            return std::vector<uint8_t>();
    return frame;
}

bool DecodeDatabaseReply(const uint8_t* data, size_t size, std::vector<DatabaseRow>& out, std::string& outError)
{
    FrameReader reader(data, size);
    uint8_t kind = 0;
    if (!ReadHeader(reader, kind, outError))
        return false;
    uint32_t count = 0;
    // The count is bounded before it sizes the vector, so a short frame cannot ask for more than
    // 500 rows.
    if (kind != kDatabaseQueryReply || !reader.UInt(count, 2) || count > kMaxReplyRows)
    {
        outError = "a database reply without a row count of at most 500";
        return false;
    }
    // Replaces whatever the caller passed in, giving ReadRow the empty rows it needs.
    out.assign(count, DatabaseRow());
    for (DatabaseRow& row : out)
        if (!ReadRow(reader, row, outError))
            return false;
    if (!reader.AtEnd())
    {
        outError = "a database reply with bytes left over";
        return false;
    }
    return true;
}

std::vector<uint8_t> EncodeDatabaseRefusal(DatabaseMessage kind)
{
    return std::vector<uint8_t>{uint8_t(kind), kDatabaseVersion};
}

// Reliable and ordered, so a query sent after an update to the same server arrives after it. True
// means the peer took the frame, not that the server has acted on it.
bool DatabaseClient::SendRequest(Peer& peer, const SystemAddress& server, const DatabaseRequest& request)
{
    const std::vector<uint8_t> frame = EncodeDatabaseRequest(request);
    return !frame.empty() &&
           peer.Send(frame.data(), frame.size(), kHighPriority, kReliableOrdered, 0, server, false);
}

bool DatabaseClient::UpdateRow(Peer& peer, const SystemAddress& server, const std::string& table, uint32_t rowId,
                               const DatabaseRow& cells)
{
    DatabaseRequest request;
    request.kind = kDatabaseUpdateRow;
    request.table = table;
    request.rowId = rowId;
    request.cells = cells;
    return SendRequest(peer, server, request);
}

bool DatabaseClient::RemoveRow(Peer& peer, const SystemAddress& server, const std::string& table, uint32_t rowId)
{
    DatabaseRequest request;
    request.kind = kDatabaseRemoveRow;
    request.table = table;
    request.rowId = rowId;
    return SendRequest(peer, server, request);
}

bool DatabaseClient::QueryTable(Peer& peer, const SystemAddress& server, const std::string& table)
{
    DatabaseRequest request;
    request.kind = kDatabaseQueryTable;
    request.table = table;
    if (!SendRequest(peer, server, request))
        return false;
    // Counted only once the send succeeded, as a query that never left gets no answer. A missing
    // entry starts at 0.
    ++m_Outstanding[std::make_pair(server.host, server.port)];
    return true;
}

// Decides whether the peer passes a received frame on. In EnetPeer a frame that no plugin admits
// or consumes counts as malformed against its sender, which can end in a ban.
bool DatabaseClient::Admits(const SystemAddress& sender, const uint8_t* data, size_t size)
{
    // The size test comes first because data[0] and data[1] are read below.
    if (size < 2 || data[0] < kDatabaseQueryReply || data[0] > kDatabaseWrongPassword)
        return false;
    auto outstanding = m_Outstanding.find(std::make_pair(sender.host, sender.port));
    if (outstanding == m_Outstanding.end())
        return false;
    std::string error;
    std::vector<DatabaseRow> rows;
    // The decoded rows serve only as proof that the reply is whole and are thrown away; the
    // receiver decodes the frame again. A refusal must be exactly its two header bytes.
    const bool whole = data[0] == kDatabaseQueryReply ? DecodeDatabaseReply(data, size, rows, error)
                                                      : size == 2 && data[1] == kDatabaseVersion;
    if (!whole)
        return false;
    // Each admitted frame settles one query: after two queries, two answers pass and a third finds
    // no entry. A frame that failed above leaves the count as it was.
    if (--outstanding->second == 0)
        m_Outstanding.erase(outstanding);
    return true;
}

} // namespace netkit
