/*
 * Keeps the registered game hosts in memory and answers updates, removals and queries of them over
 * the peer. HandlePacket sorts packets by their first byte; OnRequest decodes a request and takes
 * a token before UpdateRow, RemoveRow or Query may act on it. These share m_Rows, where a row
 * belongs to the connection that registered it and goes with it, on its event or in AfterPackets.
 * Refusals run through RefuseRequest, which may erase the sender's rows too.
 */
#include "Tools/NetServices/MasterServer.h"

#include "Platform/NetKit/HostTable.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace netservices
{

MasterServer::MasterServer(std::unique_ptr<netkit::Peer> peer, ServiceClock clock, const MasterServerLimits& limits)
    : ServiceHost("master server", "Tools/NetServices/MasterServer", std::move(peer), std::move(clock), limits.guard),
      m_Limits(limits)
{
    AttachPlugin(this);
}

size_t MasterServer::GetRowCount(const std::string& table) const
{
    return size_t(std::count_if(m_Rows.begin(), m_Rows.end(), [&](const Row& row) { return row.table == table; }));
}

bool MasterServer::Admits(const netkit::SystemAddress&, const uint8_t* data, size_t size)
{
    netkit::DatabaseRequest request;
    std::string error;
    return netkit::DecodeDatabaseRequest(data, size, request, error);
}

// Runs from the back so that an erase moves only rows already checked: with rows 0 to 4 and row 2
// erased, old rows 3 and 4 slide down and the loop goes on with row 1.
void MasterServer::AfterPackets()
{
    // A row whose connection went without its event goes now.
    for (size_t i = m_Rows.size(); i-- > 0;)
        if (!GetPeer().IsConnected(m_Rows[i].owner))
            m_Rows.erase(m_Rows.begin() + i);
}

void MasterServer::HandlePacket(const netkit::Packet& packet)
{
    if (packet.data.empty())
        return;
    switch (packet.data[0])
    {
    case netkit::kNewIncomingConnection:
        LogAbout(packet.sender, __LINE__, "Connection from " + packet.sender.ToString(), kLogInfo);
        break;
    case netkit::kDisconnectionNotification:
    case netkit::kConnectionLost: RemoveRowsOf(packet.sender); break;
    case netkit::kDatabaseUpdateRow:
    case netkit::kDatabaseRemoveRow:
    case netkit::kDatabaseQueryTable: OnRequest(packet); break;
    default: DropUnknown(packet, __LINE__); break;
    }
}

// Bytes that do not decode are reported without taking a token; a whole request that gets no token
// is refused. Joined and the row methods are reached only past both checks.
void MasterServer::OnRequest(const netkit::Packet& packet)
{
    netkit::DatabaseRequest request;
    std::string error;
    if (!netkit::DecodeDatabaseRequest(packet.data.data(), packet.data.size(), request, error))
    {
        LogAbout(packet.sender, __LINE__, "Dropped " + error + " from " + packet.sender.ToString() + ".", kLogModeError);
        GetPeer().ReportMalformed(packet.sender);
        return;
    }
    if (!TakeToken(packet.sender))
    {
        RefuseRequest(packet.sender, __LINE__, "too many requests, slow down");
        return;
    }
    Joined(packet.sender);
    switch (request.kind)
    {
    case netkit::kDatabaseUpdateRow: UpdateRow(packet.sender, request); break;
    case netkit::kDatabaseRemoveRow: RemoveRow(packet.sender, request); break;
    default: Query(packet.sender, request.table); break;
    }
}

// An id other than kNewRow must name a row of this connection in this table. With kNewRow the
// connection's row in the table is reused if there is one, so registering twice leaves one row.
// The reply carries the id, which the client needs to remove the row later.
void MasterServer::UpdateRow(const netkit::SystemAddress& sender, const netkit::DatabaseRequest& request)
{
    std::string reason;
    if (!netkit::CheckRegistrationCells(request.cells, reason))
    {
        RefuseRequest(sender, __LINE__, reason);
        return;
    }
    Row* row = nullptr;
    if (request.rowId != netkit::kNewRow)
    {
        row = FindRow(request.rowId);
        if (row == nullptr || row->owner != sender || row->table != request.table)
        {
            RefuseRequest(sender, __LINE__, "an update of a row this connection does not own");
            return;
        }
    }
    else if ((row = FindRow(sender, request.table)) == nullptr)
    {
        // A new row; a connection that has one in the table updates it instead.
        if (RowsOfHost(sender.host) >= m_Limits.rowsPerAddress)
        {
            RefuseRequest(sender, __LINE__, "too many hosts registered from this address");
            return;
        }
        if (m_Rows.size() >= m_Limits.maxRows)
        {
            RefuseRequest(sender, __LINE__, "the host table is full");
            return;
        }
        // Adding may move the whole vector, so the pointer is taken afterwards, and no older Row
        // pointer may be used past this point.
        m_Rows.emplace_back();
        row = &m_Rows.back();
        row->id = m_NextRowId++;
        row->table = request.table;
        row->owner = sender;
    }
    row->cells = request.cells;
    row->updated = Now();
    std::vector<uint8_t> reply{kMasterServerRowId};
    for (int shift = 24; shift >= 0; shift -= 8)
        reply.push_back(uint8_t(row->id >> shift));
    SendBytes(sender, reply);
}

void MasterServer::RemoveRow(const netkit::SystemAddress& sender, const netkit::DatabaseRequest& request)
{
    Row* row = FindRow(request.rowId);
    if (row == nullptr || row->owner != sender || row->table != request.table)
    {
        RefuseRequest(sender, __LINE__, "a removal of a row this connection does not own");
        return;
    }
    m_Rows.erase(m_Rows.begin() + (row - m_Rows.data()));
}

// The pointers returned lead into m_Rows and hold only until a row is added or removed; Query uses
// them up at once.
std::vector<const MasterServer::Row*> MasterServer::RowsToAnswer(const std::string& table)
{
    // Each address's rows, oldest first; the addresses in the order they first registered.
    std::vector<std::vector<const Row*>> byHost;
    std::map<uint32_t, size_t> hostIndex;
    for (const Row& row : m_Rows)
    {
        if (row.table != table)
            continue;
        // emplace gives a new host the next index, which equals the size of byHost until its list
        // is added; a known host keeps its index, which is below the size.
        auto found = hostIndex.emplace(row.owner.host, byHost.size()).first;
        if (found->second == byHost.size())
            byHost.emplace_back();
        byHost[found->second].push_back(&row);
    }
    std::vector<const Row*> answer;
    if (byHost.empty())
        return answer;
    // m_QueryStart is shared by all tables, so it may lie past this table's addresses. The
    // remainder brings it into range and relies on the check for an empty byHost above.
    const size_t first = m_QueryStart % byHost.size();
    size_t last = first;
    // Turn 0 takes the oldest row of each address, turn 1 the second, and so on. Say the limit
    // were 4, A had three rows and B and C one each, starting at A: the answer is A1, B1, C1, A2,
    // last is 0 and the next query starts at B.
    for (size_t turn = 0; answer.size() < netkit::kMaxReplyRows; ++turn)
    {
        bool took = false;
        for (size_t i = 0; i < byHost.size() && answer.size() < netkit::kMaxReplyRows; ++i)
        {
            const std::vector<const Row*>& rows = byHost[(first + i) % byHost.size()];
            if (turn < rows.size())
            {
                answer.push_back(rows[turn]);
                last = first + i;
                took = true;
            }
        }
        if (!took)
            break;
    }
    // The next answer starts after the last address this one served: when
    // the cut falls within a later turn, the addresses it left out of that
    // turn come first next time.
    m_QueryStart = (last + 1) % byHost.size();
    return answer;
}

// An answered row is the id, the host, the port, the seconds since the last update (capped at 1e9
// to fit an int32_t), the registered cells and the peer identifier. That last is 64-bit, too wide
// for a numeric cell, so it travels as text.
void MasterServer::Query(const netkit::SystemAddress& sender, const std::string& table)
{
    std::vector<netkit::DatabaseRow> rows;
    const double now = Now();
    for (const Row* answered : RowsToAnswer(table))
    {
        const Row& row = *answered;
        netkit::SystemAddress publicAddress = row.owner;
        publicAddress.port = 0;
        std::string host = publicAddress.ToString();
        host = host.substr(0, host.rfind(':'));
        netkit::DatabaseRow cells{netkit::DatabaseCell::Numeric(int32_t(row.id)), netkit::DatabaseCell::Text(host),
                                  netkit::DatabaseCell::Numeric(row.owner.port),
                                  netkit::DatabaseCell::Numeric(int32_t(std::min(now - row.updated, 1e9)))};
        cells.insert(cells.end(), row.cells.begin(), row.cells.end());
        cells.push_back(netkit::DatabaseCell::Text(std::to_string(netkit::HostPeerId(row.owner))));
        rows.push_back(std::move(cells));
    }
    // A table exists only through its rows, so an empty one and an unknown one get the same
    // refusal.
    if (rows.empty())
        SendBytes(sender, netkit::EncodeDatabaseRefusal(netkit::kDatabaseNoSuchTable));
    else
        SendBytes(sender, netkit::EncodeDatabaseReply(rows));
}

void MasterServer::RemoveRowsOf(const netkit::SystemAddress& owner)
{
    m_Rows.erase(std::remove_if(m_Rows.begin(), m_Rows.end(), [&](const Row& row) { return row.owner == owner; }),
                 m_Rows.end());
}

// When Refuse returns true the sender's rows are erased here, so a caller must not touch a Row
// pointer afterwards; the callers all return at once.
void MasterServer::RefuseRequest(const netkit::SystemAddress& sender, int line, const std::string& reason)
{
    SendText(sender, "The master server refused the request: " + reason + ".");
    if (Refuse(sender, line, reason))
        RemoveRowsOf(sender);
}

void MasterServer::SendText(const netkit::SystemAddress& to, const std::string& text)
{
    std::vector<uint8_t> bytes{kMasterServerText};
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(uint8_t(text.size() >> shift));
    bytes.insert(bytes.end(), text.begin(), text.end());
    SendBytes(to, bytes);
}

void MasterServer::SendBytes(const netkit::SystemAddress& to, const std::vector<uint8_t>& bytes)
{
    if (!bytes.empty())
        GetPeer().Send(bytes.data(), bytes.size(), netkit::kHighPriority, netkit::kReliableOrdered, 0, to, false);
}

MasterServer::Row* MasterServer::FindRow(uint32_t id)
{
    for (Row& row : m_Rows)
        if (row.id == id)
            return &row;
    return nullptr;
}

MasterServer::Row* MasterServer::FindRow(const netkit::SystemAddress& owner, const std::string& table)
{
    for (Row& row : m_Rows)
        if (row.owner == owner && row.table == table)
            return &row;
    return nullptr;
}

size_t MasterServer::RowsOfHost(uint32_t host) const
{
    return size_t(std::count_if(m_Rows.begin(), m_Rows.end(), [&](const Row& row) { return row.owner.host == host; }));
}

} // namespace netservices
