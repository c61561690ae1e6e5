#include "Tools/NetServices/MasterServer.h"

#include "Platform/NetKit/HostTable.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <chrono>

namespace netservices
{

namespace
{

const char* const kLogFile = "Tools/NetServices/MasterServer";

void LogLine(int line, const std::string& message, int mode = kLogInfo)
{
    LogAssertMessageString(message, 0, kLogFile, line, mode);
}

} // namespace

double SteadySeconds()
{
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

MasterServer::MasterServer(std::unique_ptr<netkit::Peer> peer, ServiceClock clock, const MasterServerLimits& limits)
    : m_Peer(std::move(peer)), m_Clock(std::move(clock)), m_Limits(limits), m_Guard(limits.guard)
{
    if (m_Peer)
        m_Peer->AttachPlugin(this);
}

MasterServer::~MasterServer()
{
    if (m_Peer)
    {
        m_Peer->DetachPlugin(this);
        m_Peer->Shutdown(0);
    }
}

bool MasterServer::Start(const std::string& bindHost, uint16_t port)
{
    if (!m_Peer || !m_Peer->Startup(m_Limits.maxConnections, bindHost, port))
    {
        LogLine(__LINE__, "The master server could not start.", kLogModeError);
        return false;
    }
    LogLine(__LINE__, "Master server listening on " + m_Peer->GetOwnAddress().ToString());
    return true;
}

uint16_t MasterServer::GetPort() const
{
    return m_Peer ? m_Peer->GetOwnAddress().port : 0;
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

void MasterServer::Update()
{
    if (!m_Peer)
        return;
    while (std::unique_ptr<netkit::Packet> packet = m_Peer->Receive())
        HandlePacket(*packet);
    // A row whose connection went without its event goes now.
    for (size_t i = m_Rows.size(); i-- > 0;)
        if (!m_Peer->IsConnected(m_Rows[i].owner))
            m_Rows.erase(m_Rows.begin() + i);
    m_Guard.Sweep(m_Clock());
}

void MasterServer::HandlePacket(const netkit::Packet& packet)
{
    if (packet.data.empty())
        return;
    switch (packet.data[0])
    {
    case netkit::kNewIncomingConnection:
        LogLine(__LINE__, "Connection from " + packet.sender.ToString());
        break;
    case netkit::kDisconnectionNotification:
    case netkit::kConnectionLost: RemoveRowsOf(packet.sender); break;
    case netkit::kDatabaseUpdateRow:
    case netkit::kDatabaseRemoveRow:
    case netkit::kDatabaseQueryTable: OnRequest(packet); break;
    default:
        LogLine(__LINE__,
                "Dropped message " + std::to_string(packet.data[0]) + " from " + packet.sender.ToString() + ".",
                kLogModeError);
        m_Peer->ReportMalformed(packet.sender);
        break;
    }
}

void MasterServer::OnRequest(const netkit::Packet& packet)
{
    netkit::DatabaseRequest request;
    std::string error;
    if (!netkit::DecodeDatabaseRequest(packet.data.data(), packet.data.size(), request, error))
    {
        LogLine(__LINE__, "Dropped " + error + " from " + packet.sender.ToString() + ".", kLogModeError);
        m_Peer->ReportMalformed(packet.sender);
        return;
    }
    if (!m_Guard.TakeToken(packet.sender.host, m_Clock()))
    {
        Refuse(packet.sender, __LINE__, "too many requests, slow down");
        return;
    }
    switch (request.kind)
    {
    case netkit::kDatabaseUpdateRow: UpdateRow(packet.sender, request); break;
    case netkit::kDatabaseRemoveRow: RemoveRow(packet.sender, request); break;
    default: Query(packet.sender, request.table); break;
    }
}

void MasterServer::UpdateRow(const netkit::SystemAddress& sender, const netkit::DatabaseRequest& request)
{
    std::string reason;
    if (!netkit::CheckRegistrationCells(request.cells, reason))
    {
        Refuse(sender, __LINE__, reason);
        return;
    }
    Row* row = nullptr;
    if (request.rowId != netkit::kNewRow)
    {
        row = FindRow(request.rowId);
        if (row == nullptr || row->owner != sender || row->table != request.table)
        {
            Refuse(sender, __LINE__, "an update of a row this connection does not own");
            return;
        }
    }
    else if ((row = FindRow(sender, request.table)) == nullptr)
    {
        // A new row; a connection that has one in the table updates it instead.
        if (RowsOfHost(sender.host) >= m_Limits.rowsPerAddress)
        {
            Refuse(sender, __LINE__, "too many hosts registered from this address");
            return;
        }
        if (m_Rows.size() >= m_Limits.maxRows)
        {
            Refuse(sender, __LINE__, "the host table is full");
            return;
        }
        m_Rows.emplace_back();
        row = &m_Rows.back();
        row->id = m_NextRowId++;
        row->table = request.table;
        row->owner = sender;
    }
    row->cells = request.cells;
    row->updated = m_Clock();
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
        Refuse(sender, __LINE__, "a removal of a row this connection does not own");
        return;
    }
    m_Rows.erase(m_Rows.begin() + (row - m_Rows.data()));
}

void MasterServer::Query(const netkit::SystemAddress& sender, const std::string& table)
{
    std::vector<netkit::DatabaseRow> rows;
    const double now = m_Clock();
    for (const Row& row : m_Rows)
    {
        if (row.table != table)
            continue;
        if (rows.size() == netkit::kMaxReplyRows)
            break;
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

void MasterServer::Refuse(const netkit::SystemAddress& sender, int line, const std::string& reason)
{
    LogLine(line, "Refused a request from " + sender.ToString() + ": " + reason + ".", kLogModeError);
    SendText(sender, "The master server refused the request: " + reason + ".");
    if (m_Guard.Abused(sender.host))
    {
        LogLine(__LINE__, "Banned " + sender.ToString() + " for " +
                              std::to_string(m_Limits.guard.banMilliseconds / 1000) + " s.",
                kLogModeError);
        RemoveRowsOf(sender);
        m_Peer->Ban(sender.host, m_Limits.guard.banMilliseconds);
    }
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
        m_Peer->Send(bytes.data(), bytes.size(), netkit::kHighPriority, netkit::kReliableOrdered, 0, to, false);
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
