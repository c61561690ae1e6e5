// Remote procedure calls of the network manager: script calls addressed to
// a network view, the server's relaying and buffering, the built-in calls
// that instantiate and destroy objects over the network and hand out
// view-ID batches, and the senders of all of them.
//
// A remote peer touches only what it owns. A server takes calls only from
// listed players and a client only from its server (ProcessPacket); a
// server instantiates only with unused IDs of the sender's own batches,
// destroys only the sender's views, removes only the sender's buffered
// calls and hands out a bounded number of batches. A refused call is
// neither run, relayed nor buffered.

#include "Runtime/Network/NetworkManager.h"

#include "Platform/NetKit/NetKit.h"
#include "Platform/NetKit/RemoteCall.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkStreams.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/RemoteCalls.h"
#include "Runtime/Utilities/CloneObject.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <set>

namespace
{

// The built-in calls are registered and sent under these names, so both ends of a connection must
// use the same spelling.
const char* const kInstantiateCall = "__RPCNetworkInstantiate";
const char* const kReceiveBatchCall = "__RPCReceiveViewIDBatch";
const char* const kRequestBatchCall = "__RPCRequestViewIDBatch";
const char* const kDestroyCall = "__RPCNetworkDestroy";
// Stands in for a component index and means the prefab itself. It is the largest value the
// payload's eight index bits hold, so component 255 of a prefab cannot be addressed.
const uint32_t kWholePrefab = 255;

netkit::BitStream ArgumentsOf(const netkit::RemoteCall& call)
{
    // The returned stream reads from the first bit, whatever another one has consumed. Handlers
    // rely on this to parse one stream and still buffer or relay the complete arguments from a
    // second.
    return netkit::BitStream::FromBits(call.data, call.bitCount);
}

// Each game object of a hierarchy, depth first in child order; a child
// transform without a game object is left out with everything below it.
// Collecting runs no script, so the walk may hold pointers.
template <class Visit> void VisitHierarchyGameObjects(GameObject& root, Visit visit)
{
    Transform* rootTransform = root.QueryComponent<Transform>();
    // An object without a transform has no hierarchy to walk, so it is visited alone.
    if (rootTransform == nullptr)
    {
        visit(root);
        return;
    }
    rootTransform->VisitSubtreeDepthFirst(
        [&](Transform& transform)
        {
            // The root is matched by its transform and taken from the caller; a game object is
            // looked up only for the transforms below it.
            GameObject* gameObject = &transform == rootTransform ? &root : transform.GetGameObject();
            if (gameObject == nullptr)
                return false;
            visit(*gameObject);
            return true;
        });
}

// The network views of a hierarchy: each game object's in component order,
// then its children's, depth first in child order.
void CollectViews(GameObject& root, std::vector<NetworkView*>& out)
{
    VisitHierarchyGameObjects(
        root,
        [&](GameObject& gameObject)
        {
            for (int i = 0; i < gameObject.GetComponentCount(); ++i)
                if (gameObject.GetComponentClassIDAtIndex(i) == ClassID(NetworkView))
                    out.push_back(static_cast<NetworkView*>(gameObject.GetComponentPtrAtIndex(i)));
        });
}

// Every component of a hierarchy in the same order, as references: a
// script called on the way may destroy any of them.
void CollectComponents(GameObject& root, std::vector<PPtr<Component>>& out)
{
    VisitHierarchyGameObjects(root,
                              [&](GameObject& gameObject)
                              {
                                  for (int i = 0; i < gameObject.GetComponentCount(); ++i)
                                      out.push_back(PPtr<Component>(gameObject.GetComponentPtrAtIndex(i)));
                              });
}

// An instantiation's payload as it travels.
struct InstantiatePayload
{
    int32_t group = 0;
    NetworkPrefabGUID guid;
    uint32_t componentIndex = 0;
    Vector3f position;
    Quaternionf rotation;
    std::vector<NetworkViewID> viewIDs;
};

// False, with the reason, for a payload that is truncated, holds unusable
// values or names more, or repeated, view IDs than an instantiation may.
bool ReadInstantiatePayload(netkit::BitStream& stream, InstantiatePayload& out, const char*& outWhy)
{
    int32_t count = 0;
    bool ok = ReadIntBE(stream, out.group);
    for (uint32_t& word : out.guid.data)
    {
        // The words travel as signed integers and are cast back bit for bit, so -1 becomes
        // 0xFFFFFFFF. Once a read fails, the && skips the remaining reads and the leftover words
        // become 0; the check below then refuses the payload.
        int32_t value = 0;
        ok = ok && ReadIntBE(stream, value);
        word = uint32_t(value);
    }
    // The order must match what NetworkInstantiate writes: eight index bits, position x to z,
    // rotation x to w, then the number of view IDs. Nothing in the stream marks the fields, so a
    // change on one side must be made on the other.
    ok = ok && stream.ReadBits(out.componentIndex, 8) && ReadFloatBE(stream, out.position.x) &&
         ReadFloatBE(stream, out.position.y) && ReadFloatBE(stream, out.position.z) &&
         ReadFloatBE(stream, out.rotation.x) && ReadFloatBE(stream, out.rotation.y) &&
         ReadFloatBE(stream, out.rotation.z) && ReadFloatBE(stream, out.rotation.w) && ReadIntBE(stream, count);
    // The count is checked before the resize below, so a received number cannot make the vector
    // larger than kMaxInstantiatedViews. Positions that are not finite and unusable rotations stop
    // here too, before any object is made from them.
    if (!ok || count < 0 || count > NetworkManager::kMaxInstantiatedViews || !IsFinite(out.position) ||
        !IsUsableRotation(out.rotation))
    {
        outWhy = "its payload is truncated or holds unusable values";
        return false;
    }
    out.viewIDs.resize(static_cast<size_t>(count));
    std::set<NetworkViewID> seen;
    for (NetworkViewID& viewID : out.viewIDs)
    {
        // The insertion reports false for an ID already in the set: of the IDs A, B, A the third
        // ends the read. Two views of one instance would otherwise share an ID, and FindView could
        // not tell them apart.
        if (!viewID.Read(stream) || !seen.insert(viewID).second)
        {
            outWhy = "its view IDs are truncated or repeated";
            return false;
        }
    }
    return true;
}

// The script call header: view ID, mode bits and, for mode 3, the target.
void WriteCallHeader(netkit::BitStream& stream, const NetworkViewID& viewID, int mode, bool withTarget, int target)
{
    viewID.Write(stream);
    // Three bits hold the whole mode: the low two choose the recipients and the remaining one is
    // left for the buffered flag. ReceiveScriptCall reads the same three bits.
    stream.WriteBits(uint32_t(mode) & 7u, 3);
    if ((mode & 3) == NetworkManager::kRPCTarget)
    {
        // The flag is written for target calls even when no player number follows, because the
        // receiver reads it for each call of that mode. Set, it asks the server to pass the call
        // on; clear, it tells the receiver to run the call itself.
        stream.WriteBit(withTarget);
        if (withTarget)
            WriteIntBE(stream, target);
    }
}

} // namespace

// ---- The call table ------------------------------------------------------------------------------------

void NetworkManager::RegisterBuiltinCalls()
{
    // A new table forgets all earlier registrations, the script names included. That is why the
    // count of taken names goes back to 0 below: the next TakeScriptRPCNames then registers them
    // all again.
    m_Calls.reset(new netkit::RemoteCallTable);
    // The manager is handed over as the context pointer, which the static handlers cast back to
    // reach their member function. The table is owned by the manager it points to.
    m_Calls->Register(kInstantiateCall, &InstantiateHandler, this);
    m_Calls->Register(kReceiveBatchCall, &ReceiveBatchHandler, this);
    m_Calls->Register(kRequestBatchCall, &RequestBatchHandler, this);
    m_Calls->Register(kDestroyCall, &DestroyHandler, this);
    m_ScriptNamesTaken = 0;
}

// Registers the script call names that have appeared since the last time. The count of names
// already taken says where copying resumes: with 5 taken and 7 known, two are copied and
// registered and the count becomes 7.
void NetworkManager::TakeScriptRPCNames()
{
    std::vector<std::string> names;
    CopyScriptRPCNames(m_ScriptNamesTaken, names);
    m_ScriptNamesTaken += names.size();
    for (const std::string& name : names)
        m_Calls->Register(name, &ScriptRPCHandler, this);
}

bool NetworkManager::IsRPCRegistered(const std::string& function)
{
    // Names are taken first, so that a script call added since the last lookup is found as well.
    TakeScriptRPCNames();
    return m_Calls->IsRegistered(function);
}

// Entry point for remote calls. It settles whether the sender may call at all, brings the name
// table up to date and lets the table decode the frame and run the handler registered for its
// name. What a particular call may do is checked in that handler.
void NetworkManager::OnRemoteCall(const netkit::Packet& packet)
{
    const NetworkAddress sender = FromKitAddress(packet.sender);
    // FindPlayerID gives -1 for an address that is not a listed player. As a server and a client
    // use different tests, a peer that is neither accepts no call.
    const bool fromPlayer = m_PeerType == kServer && FindPlayerID(sender) != -1;
    const bool fromServer = m_PeerType == kClient && sender == m_ServerAddress;
    if (!fromPlayer && !fromServer)
    {
        DropMalformed(packet, "a remote call from a system that may not call here");
        return;
    }
    // Must come before Handle, or a call to a script function registered since the last lookup
    // would be dropped as unknown.
    TakeScriptRPCNames();
    std::string error;
    const netkit::RemoteCallTable::Outcome outcome =
        m_Calls->Handle(packet.data.data(), packet.data.size(), packet.sender, error);
    if (outcome == netkit::RemoteCallTable::kHandled)
        return;
    // A call this system does not know may come from an honest peer whose
    // scripts differ: only a malformed frame counts against the sender.
    LogError(__LINE__, "Dropped %s from %s.", error.c_str(), sender.ToString().c_str());
    if (outcome == netkit::RemoteCallTable::kMalformed)
        m_Peer->ReportMalformed(packet.sender);
}

// Used when the content of a call breaks the rules. Besides logging, it reports the sender to the
// kit as it would be for a malformed frame, so it does not suit conditions an honest peer can run
// into, such as a view that is already gone. It does not stop the handler; the caller has to
// return.
void NetworkManager::RefuseCall(const netkit::RemoteCall& call, const char* why)
{
    LogError(__LINE__, "Refused the call '%s' from %s: %s.", call.name.c_str(), call.sender.ToString().c_str(), why);
    m_Peer->ReportMalformed(call.sender);
}

// ---- Script calls --------------------------------------------------------------------------------------

void NetworkManager::ScriptRPCHandler(const netkit::RemoteCall& call, void* context)
{
    // The context is the manager that RegisterBuiltinCalls or TakeScriptRPCNames passed at
    // registration.
    static_cast<NetworkManager*>(context)->ReceiveScriptCall(call);
}

// Parses the header, then takes one of two paths. A call flagged for another target is forwarded
// by the server and ends there. Any other call needs a local view and an enabled group, and is
// then buffered if asked, relayed if its mode says so and run here.
void NetworkManager::ReceiveScriptCall(const netkit::RemoteCall& call)
{
    const NetworkAddress sender = FromKitAddress(call.sender);
    // Reading the header moves this stream forward, so that it stands at the script's own
    // arguments when it reaches the relay or InvokeLocally.
    netkit::BitStream stream = ArgumentsOf(call);
    NetworkViewID viewID;
    uint32_t mode = 0;
    if (!viewID.Read(stream) || !stream.ReadBits(mode, 3))
    {
        RefuseCall(call, "the call header is truncated");
        return;
    }
    LogFull(__LINE__, "Received RPC '%s'- mode %d - sender %s", call.name.c_str(), int(mode),
            sender.ToString().c_str());
    if ((mode & 3) == kRPCTarget)
    {
        bool hasTarget = false;
        if (!stream.ReadBit(hasTarget))
        {
            RefuseCall(call, "the target flag is missing");
            return;
        }
        if (hasTarget)
        {
            int32_t target = 0;
            if (!ReadIntBE(stream, target))
            {
                RefuseCall(call, "the target player is missing");
                return;
            }
            // Only a server relays; its relay arrives with the flag clear.
            if (m_PeerType != kServer)
            {
                RefuseCall(call, "a call for another target reached a client");
                return;
            }
            LogFull(__LINE__, "Relay RPC to specifc target - player ID %s", std::to_string(target).c_str());
            // The size charged is the name plus the unread argument bits in whole bytes: a name of
            // 10 characters and 84 unread bits count as 20. The old header is left out, as it is
            // not passed on.
            if (!MayRelay(call.name, sender, call.name.size() + stream.GetNumberOfUnreadBits() / 8))
                return;
            netkit::BitStream relayed;
            // The header is written anew with the target flag clear, so that the receiving client
            // runs the call. With the flag still set it would refuse it as a call for somebody
            // else. The mode is kept, and the unread arguments follow bit for bit.
            WriteCallHeader(relayed, viewID, int(mode), false, 0);
            relayed.WriteUnreadBitsOf(stream);
            RelayRPCToTarget(call.name, relayed, target);
            return;
        }
    }
    // A missing view is logged but not held against the sender, since the view may have been
    // destroyed while the call was under way. The call is then neither buffered nor relayed.
    NetworkView* view = FindView(viewID);
    if (view == nullptr)
    {
        LogError(__LINE__, "Could't invoke RPC function '%s' because the networkView '%s' doesn't exist",
                 call.name.c_str(), viewID.ToString().c_str());
        return;
    }
    if (!IsReceiveGroupEnabled(sender, view->GetGroup()))
    {
        LogInfo(__LINE__, "RPC %s is ignored since the group of the network view is disabled.", call.name.c_str());
        return;
    }
    // Unlike the stream above, this one still contains the header. Players who get the call by
    // relay or from the buffer parse it with this same method and need the view ID and mode.
    const netkit::BitStream whole = ArgumentsOf(call);
    // Buffering comes first because it can fail: when the buffer is full the call ends here,
    // before anyone has run it. On a client the first condition is false and nothing is buffered.
    if (m_PeerType == kServer && (mode & kRPCBuffered) != 0 &&
        !AddToRPCBuffer(call.name, viewID, FindPlayerID(sender), view->GetGroup(), whole))
        return;
    // The buffered bit is removed because the call was stored just above; left in, RouteRPC would
    // store it a second time.
    RouteRPC(call.name, int(mode) & ~kRPCBuffered, viewID, view->GetGroup(), call.timestamp, sender, whole);
    // Runs for each mode that gets this far. With kRPCOthers the receiving server is itself one of
    // the sender's others, and with kRPCServer it is the sole recipient.
    InvokeLocally(*view, call.name, stream, FindPlayerID(sender), call.timestamp);
}

void NetworkManager::InvokeLocally(NetworkView& view, const std::string& function, netkit::BitStream& stream,
                                   int senderID, uint64_t timestamp)
{
    // The scripting side supplies the invoker, which is null when there is none. The view must
    // also still belong to a game object, as the function is looked for on that object.
    NetworkRPCInvoker invoker = GetNetworkRPCInvoker();
    GameObject* gameObject = view.GetGameObject();
    if (invoker == nullptr || gameObject == nullptr)
    {
        LogError(__LINE__, "RPC call '%s' failed because no scripting runtime can run it.", function.c_str());
        return;
    }
    NetworkMessageInfo info;
    // Call times are counted in thousandths of a second and scripts get seconds: 12500 becomes
    // 12.5. A call sent without a timestamp arrives with whatever the decoder put there.
    info.timestamp = double(timestamp) / 1000.0;
    info.sender = senderID;
    info.viewID = view.GetViewID();
    invoker(*gameObject, function, stream, info, &view);
}

void NetworkManager::RouteRPC(const std::string& function, int mode, const NetworkViewID& viewID, int group,
                              uint64_t timestamp, const NetworkAddress& sender, const netkit::BitStream& arguments)
{
    // The sender is formatted only when the line is printed: this runs for every call.
    if (m_DebugLevel >= 2)
        LogFull(__LINE__, "Relay RPC - name: %s - mode %d - sender %s", function.c_str(), mode,
                sender.ToString().c_str());
    // A client only runs what it receives; passing calls on is the server's work.
    if (m_PeerType != kServer)
        return;
    const int target = mode & 3;
    const bool relayed = target == kRPCOthers || target == kRPCAll;
    // One charge covers both relaying and buffering, and a call over the sender's share gets
    // neither. A mode that needs neither skips the question and costs the sender nothing.
    if ((relayed || (mode & kRPCBuffered) != 0) &&
        !MayRelay(function, sender, function.size() + arguments.GetNumberOfBytesUsed()))
        return;
    // The sender is excluded so that its own call does not come back to it. A timestamp of 0
    // stands for none, and the relayed call then carries none either.
    if (relayed)
        RelayRPC(function, arguments, sender, timestamp != 0, timestamp, group);
    if ((mode & kRPCBuffered) != 0)
        AddToRPCBuffer(function, viewID, FindPlayerID(sender), group, arguments);
}

// Decides whether a player may have this many bytes passed on now. The bytes count once per call,
// however many players will receive it. A refusal is logged, but not reported to the kit.
bool NetworkManager::MayRelay(const std::string& function, const NetworkAddress& sender, size_t bytes)
{
    PlayerRecord* player = FindPlayer(sender);
    // An address that is not a listed player has no share to draw on, so it is not limited.
    if (player == nullptr)
        return true;
    const double now = ClockSeconds();
    // Counts the other players whose shares are in demand at this moment, since the relay rate is
    // divided among those who ask. The lambda lets the helper reach the share inside each player
    // record.
    const int others = netkit::RelayShare::OthersAsking(m_Players, player->relayShare, now,
                                                        [](const PlayerRecord& other) { return &other.relayShare; });
    const netkit::RelayRate rate{kRelayBytesPerSecond, kRelayBurstBytes};
    if (player->relayShare.Take(bytes, now, others, rate))
        return true;
    LogError(__LINE__, "The call '%s' of player %d was not relayed: the player calls for others faster than its share "
             "of %.0f bytes a second.",
             function.c_str(), player->playerID, netkit::RelayShare::ShareOf(rate, others));
    return false;
}

bool NetworkManager::SendCall(const std::string& function, const netkit::BitStream& arguments,
                              const PlayerRecord& player, bool withTimestamp, uint64_t timestamp)
{
    // The frame is empty when the call cannot be encoded. That is returned as a failed send, so
    // callers have one result to test.
    const std::vector<uint8_t> frame = netkit::EncodeRemoteCall(function, arguments, withTimestamp, timestamp);
    return !frame.empty() && SendBytes(frame.data(), frame.size(), true, player.address, false);
}

// Sends a call to the connected players except the excluded one, those whose send mask lacks the
// group and those being disconnected. For calls that start on the server, the callers pass a
// default address to exclude nobody. A failed send is logged and the remaining players are still
// served.
void NetworkManager::RelayRPC(const std::string& function, const netkit::BitStream& arguments,
                              const NetworkAddress& excluded, bool withTimestamp, uint64_t timestamp, int group)
{
    for (const PlayerRecord& player : m_Players)
    {
        // The group is cut to its low five bits so that the shift stays within the 32-bit mask.
        // Group 33 gives 33 & 31 = 1 and so shares bit 1 with group 1.
        if (player.address == excluded || (player.sendGroupMask & (1u << (group & 31))) == 0 || player.disconnecting)
            continue;
        if (!SendCall(function, arguments, player, withTimestamp, timestamp))
            LogError(__LINE__, "Couldn't send RPC function '%s'\n", function.c_str());
    }
}

// Unlike RelayRPC this looks at neither the group mask nor the disconnecting flag: the one player
// named gets the call if it is listed. The call is stamped with this system's current time, not
// with the time the first sender gave.
void NetworkManager::RelayRPCToTarget(const std::string& function, const netkit::BitStream& arguments,
                                      int targetPlayerID)
{
    PlayerRecord* player = FindPlayer(targetPlayerID);
    if (player == nullptr)
    {
        LogError(__LINE__, "Couldn't relay RPC call '%s' because the player %d is not connected", function.c_str(),
                 targetPlayerID);
        return;
    }
    if (!SendCall(function, arguments, *player, true, GetKitTime()))
        LogError(__LINE__, "Couldn't relay RPC call '%s'", function.c_str());
}

// Stores a call for players who join later, and returns false without storing it when a limit is
// reached. Four limits apply: number and bytes, each for the sender and for the whole buffer. They
// are totalled anew from the entries on each call, so no running counters have to follow removals.
bool NetworkManager::AddToRPCBuffer(const std::string& function, const NetworkViewID& viewID, int senderID, int group,
                                    const netkit::BitStream& arguments)
{
    const size_t size = function.size() + arguments.GetNumberOfBytesUsed();
    size_t ofSender = 0, bytesOfSender = 0, bytes = 0;
    for (const RPCBufferEntry& entry : m_RPCBuffer)
    {
        const size_t entryBytes = entry.name.size() + entry.arguments.size();
        ofSender += entry.senderID == senderID ? 1 : 0;
        bytesOfSender += entry.senderID == senderID ? entryBytes : 0;
        bytes += entryBytes;
    }
    // The counts are compared with >= because the new entry is not in them yet, the byte sums with
    // > because its size is already added. With a limit of 100 bytes and 90 held, a call of 10
    // still fits and one of 11 does not.
    if (ofSender >= kMaxBufferedCallsPerPlayer || m_RPCBuffer.size() >= kMaxBufferedCalls ||
        bytesOfSender + size > kMaxBufferedBytesPerPlayer || bytes + size > kMaxBufferedBytes)
    {
        LogError(__LINE__, "The RPC buffer is full for player %d; the call '%s' is dropped.", senderID,
                 function.c_str());
        return false;
    }
    RPCBufferEntry entry;
    entry.name = function;
    entry.viewID = viewID;
    entry.senderID = senderID;
    entry.group = group;
    // The entry keeps its own copy of the bytes, as it outlives the packet or stream they came
    // from.
    entry.arguments.assign(arguments.GetData(), arguments.GetData() + arguments.GetNumberOfBytesUsed());
    // Arguments may end inside a byte, so the exact bit count is stored as well. SendBufferedRPCs
    // rebuilds the stream from it without adding stray bits.
    entry.bitCount = arguments.GetNumberOfBitsUsed();
    m_RPCBuffer.push_back(std::move(entry));
    LogInfo(__LINE__, "Added RPC '%s' to buffer.", function.c_str());
    return true;
}

// Replays the buffer to one player in the order the calls were added, so an instantiation arrives
// before later calls on the views it creates. The calls carry the time of this replay, not the
// time they were first made.
void NetworkManager::SendBufferedRPCs(const PlayerRecord& player)
{
    for (const RPCBufferEntry& entry : m_RPCBuffer)
    {
        const netkit::BitStream arguments = netkit::BitStream::FromBits(entry.arguments.data(), entry.bitCount);
        if (!SendCall(entry.name, arguments, player, true, GetKitTime()))
            LogError(__LINE__, "Couldn't send buffered RPCs to client");
    }
}

// Removes the buffered calls that match all three filters. The buffer is kept by the server, so a
// client sends the filters there and changes nothing locally.
void NetworkManager::RemoveRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (m_PeerType == kClient)
    {
        netkit::BitStream stream;
        // The message number takes the first byte; OnRemoveBufferedCalls skips it and reads the
        // other fields in this order.
        stream.WriteBits(kRemoveBufferedCalls, 8);
        WriteIntBE(stream, playerID);
        viewID.Write(stream);
        WriteIntBE(stream, int32_t(groupMask));
        if (Send(stream, true, m_ServerAddress, false))
            LogInfo(__LINE__, "Sent remove RPCs player command to server");
        else
            LogError(__LINE__, "Failed to send remove RPCs command to network");
        return;
    }
    int removed = 0;
    for (auto entry = m_RPCBuffer.begin(); entry != m_RPCBuffer.end();)
    {
        // A zero view ID matches any view and player -1 any sender, while the group has to be in
        // the mask. With mask 6, an entry of group 33 is tested as bit 1 (value 2) and matches;
        // one of group 3 (value 8) stays.
        const bool match = (groupMask & (1u << (entry->group & 31))) != 0 &&
                           (viewID.IsZero() || entry->viewID == viewID) &&
                           (playerID == -1 || entry->senderID == playerID);
        if (!match)
        {
            ++entry;
            continue;
        }
        LogInfo(__LINE__, "RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", entry->name.c_str(),
                entry->viewID.ToString().c_str(), entry->senderID, entry->group);
        // Erasing invalidates the iterator, so the loop goes on from the one erase returns, which
        // already stands at the next entry. Advancing it as well would skip that entry.
        entry = m_RPCBuffer.erase(entry);
        ++removed;
    }
    LogInfo(__LINE__, "%d RPC function were removed with RemoveRPC", removed);
}

void NetworkManager::OnRemoveBufferedCalls(const netkit::Packet& packet)
{
    // Looked up from the packet's address, not taken from its content. The player number inside
    // the request must then equal this one, which also rules out -1, the value RemoveRPCs takes
    // for calls of all players.
    const int senderID = FindPlayerID(FromKitAddress(packet.sender));
    if (m_PeerType != kServer || senderID == -1)
    {
        DropMalformed(packet, "a remove-calls request that only a player of this server may send");
        return;
    }
    netkit::BitStream stream(packet.data.data(), packet.data.size());
    // Skips the message number, which is still at the front of the packet data.
    stream.IgnoreBytes(1);
    int32_t playerID = 0, groupMask = 0;
    NetworkViewID viewID;
    if (!ReadIntBE(stream, playerID) || !viewID.Read(stream) || !ReadIntBE(stream, groupMask))
    {
        DropMalformed(packet, "a truncated remove-calls request");
        return;
    }
    // A player removes its own calls only.
    if (playerID != senderID)
    {
        DropMalformed(packet, "a remove-calls request for calls of another player");
        return;
    }
    RemoveRPCs(senderID, viewID, uint32_t(groupMask));
}

// ---- Instantiation -------------------------------------------------------------------------------------

void NetworkManager::InstantiateHandler(const netkit::RemoteCall& call, void* context)
{
    static_cast<NetworkManager*>(context)->ReceiveInstantiate(call);
}

// Handles an instantiation from another peer: tests the group, makes the objects here, then stores
// the call and passes it on. A payload refused by InstantiateReceived is therefore neither
// buffered nor relayed.
void NetworkManager::ReceiveInstantiate(const netkit::RemoteCall& call)
{
    const NetworkAddress sender = FromKitAddress(call.sender);
    netkit::BitStream payload = ArgumentsOf(call);
    // The group is the first field of the payload and is read ahead, so that a disabled group is
    // turned away before the rest is parsed.
    int32_t group = 0;
    if (!ReadIntBE(payload, group))
    {
        RefuseCall(call, "the instantiation is truncated");
        return;
    }
    if (!IsReceiveGroupEnabled(sender, group))
    {
        LogInfo(__LINE__, "Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    // InstantiateReceived reads the payload from its first field, so the group just read has to be
    // made readable again.
    payload.ResetReadPointer();
    PPtr<GameObject> made;
    if (!InstantiateReceived(payload, FindPlayerID(sender), call.timestamp, made))
        return;
    const netkit::BitStream whole = ArgumentsOf(call);
    // The call is stored under a default view ID because it concerns several views at once. Their
    // IDs are in the payload, where ReclaimViewIDBatches looks for them.
    if (m_PeerType == kServer && !AddToRPCBuffer(call.name, NetworkViewID(), FindPlayerID(sender), group, whole))
        return;
    RouteRPC(call.name, kRPCAll, NetworkViewID(), group, call.timestamp, sender, whole);
}

// Makes the instance for calls from remote peers and for this system's own, so both pass the same
// checks. The payload, the IDs and the prefab are checked before anything is cloned, so a refusal
// on those grounds leaves no object behind. The result can be true with an empty outRoot, when the
// copy's scripts destroyed it on waking.
bool NetworkManager::InstantiateReceived(netkit::BitStream& payload, int senderID, uint64_t timestamp,
                                         PPtr<GameObject>& outRoot)
{
    InstantiatePayload read;
    const char* why = "";
    if (!ReadInstantiatePayload(payload, read, why))
    {
        LogError(__LINE__, "Network.Instantiate was refused: %s.", why);
        return false;
    }
    const int32_t group = read.group;
    const uint32_t componentIndex = read.componentIndex;
    const std::vector<NetworkViewID>& viewIDs = read.viewIDs;
    for (const NetworkViewID& viewID : viewIDs)
    {
        // Only unused IDs of the sender's own batches (a client trusts its
        // server, which checked them, but never reuses a live ID).
        const bool owned = m_PeerType != kServer || senderID == m_PlayerID ||
                           (!viewID.IsScene() && m_Allocator.FindOwner(viewID) == senderID);
        // Looking the ID up also protects a client, which accepts its server's word on ownership:
        // giving a live ID to a second view would make later calls for it ambiguous.
        if (!owned || FindView(viewID) != nullptr)
        {
            LogError(__LINE__, "Network.Instantiate was refused: view ID %s is in use or not the sender's.",
                     viewID.ToString().c_str());
            return false;
        }
    }

    // The GUID is resolved through this system's own prefab list, so a peer can name just those
    // prefabs that are listed here.
    auto found = m_AssetToPrefab.find(read.guid);
    if (found == m_AssetToPrefab.end())
    {
        LogError(__LINE__, "Network.Instantiate on the receiving client failed because the asset couldn't be found in "
                           "the project");
        return false;
    }
    GameObject* prefab = found->second;
    if (prefab == nullptr)
    {
        LogError(__LINE__, "Network.Instantiate sent component but found asset is not a prefab.");
        return false;
    }
    Object* source = prefab;
    // The payload may name one component of the prefab instead of the whole. The index is compared
    // with the local prefab's component count, as the two projects may differ.
    if (componentIndex != kWholePrefab)
    {
        if (int(componentIndex) >= prefab->GetComponentCount())
        {
            LogError(__LINE__, "Network.Instantiate component index is out of bounds.");
            return false;
        }
        source = prefab->GetComponentPtrAtIndex(int(componentIndex));
    }
    std::vector<NetworkView*> prefabViews;
    CollectViews(*prefab, prefabViews);
    // IDs are matched to views by position alone, so the numbers must agree. A prefab with three
    // views here and two IDs in the payload means that the peers' prefabs differ.
    if (prefabViews.size() != viewIDs.size())
    {
        LogError(__LINE__, "Network.Instantiate received non-matching number of view id's as contained in prefab");
        return false;
    }

    InstanceIDRemapTable table;
    // Cloning and waking are separate steps. The table filled here records which copy belongs to
    // which original, and the waking step uses it to find the root copy again.
    Object* copy = InstantiateObject(*source, read.position, read.rotation, table);
    if (copy == nullptr)
        return false;
    // The copy's scripts may destroy it as it wakes: then it was made and is
    // gone, as on every peer that runs the same scripts.
    copy = AwakeClonedObjectsAndFindCopy(table, copy);
    if (copy == nullptr)
        return true;
    // When a single component was cloned, the copy is that component, and the object it sits on is
    // taken as the root.
    GameObject* root = dynamic_pptr_cast<GameObject>(copy);
    if (root == nullptr)
        root = static_cast<Component*>(copy)->GetGameObject();
    std::vector<NetworkView*> views;
    CollectViews(*root, views);
    // The views are collected from the copy in the order used for the prefab, so the first view
    // gets the first ID on each peer. Both lengths bound the loop because scripts that ran on
    // waking may have added or removed views.
    for (size_t i = 0; i < views.size() && i < viewIDs.size(); ++i)
    {
        views[i]->SetViewID(viewIDs[i]);
        views[i]->SetGroup(group);
    }

    NetworkMessageInfo info;
    info.timestamp = double(timestamp) / 1000.0;
    info.sender = senderID;
    info.viewID = NetworkViewID();
    // Stored as a reference, not as a plain pointer, because the scripts notified below may
    // destroy the object before the caller looks at it.
    outRoot = root;
    std::vector<PPtr<Component>> components;
    CollectComponents(*root, components);
    if (NetworkInstantiateNotifier notify = GetNetworkInstantiateNotifier())
    {
        // The list was completed before the first notification, so components that scripts add
        // during the loop are not notified.
        for (const PPtr<Component>& reference : components)
        {
            Component* component = reference;
            if (component == nullptr)
                continue; // destroyed by a script called before it
            if (notify(*component, info) < 0)
                LogError(__LINE__, "Network instantiated object, %s, has a missing script component attached",
                         component->GetName());
        }
    }
    return true;
}

// Creates the instance here first and sends the call afterwards, so a payload this system itself
// refuses does not go out. The local copy is made from the same bytes the others receive. Null
// comes back on failure, and also when the new object's scripts destroyed it at once.
GameObject* NetworkManager::NetworkInstantiate(GameObject& prefab, const Vector3f& position,
                                               const Quaternionf& rotation, int group)
{
    NetworkPrefabGUID guid;
    if (m_PeerType == kDisconnected || !FindPrefabGUID(prefab, guid))
    {
        LogError(__LINE__, "Network.Instantiate needs a connection and a prefab listed in the network manager.");
        return nullptr;
    }
    std::vector<NetworkView*> prefabViews;
    // The receivers count their prefab's views with this same walk, which makes the order of the
    // IDs written below agree with theirs.
    CollectViews(prefab, prefabViews);
    netkit::BitStream payload;
    WriteIntBE(payload, group);
    for (uint32_t word : guid.data)
        WriteIntBE(payload, int32_t(word));
    payload.WriteBits(kWholePrefab, 8);
    for (float value : {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w})
        WriteFloatBE(payload, value);
    WriteIntBE(payload, int32_t(prefabViews.size()));
    for (size_t i = 0; i < prefabViews.size(); ++i)
    {
        // Each view of the prefab needs its own ID. If the allocator has none left, the call ends
        // before anything is made or sent.
        const NetworkViewID viewID = AllocateViewID();
        if (viewID.IsZero() || !viewID.Write(payload))
            return nullptr;
    }
    const uint64_t now = GetKitTime();
    netkit::BitStream local(payload.GetData(), payload.GetNumberOfBytesUsed());
    PPtr<GameObject> made;
    if (!InstantiateReceived(local, m_PlayerID, now, made))
        return nullptr;
    if (m_PeerType == kServer)
    {
        // The server sends the call out only once it is stored, so that players who join later get
        // the same object as those connected now.
        if (AddToRPCBuffer(kInstantiateCall, NetworkViewID(), m_PlayerID, group, payload))
            RelayRPC(kInstantiateCall, payload, NetworkAddress(), true, now, group);
    }
    else if (!m_Players.empty() && !SendCall(kInstantiateCall, payload, m_Players.front(), true, now))
    {
        LogError(__LINE__, "Couldn't send RPC function '%s'\n", kInstantiateCall);
    }
    // Converted from a reference, this is null if a script has destroyed the object in the
    // meantime.
    return made;
}

// ---- Destruction ---------------------------------------------------------------------------------------

void NetworkManager::DestroyHandler(const netkit::RemoteCall& call, void* context)
{
    static_cast<NetworkManager*>(context)->ReceiveDestroy(call);
}

// Destroys the object a view belongs to on behalf of a remote peer. The server first checks that
// the sender owns the view, and afterwards passes the call to the other players.
void NetworkManager::ReceiveDestroy(const netkit::RemoteCall& call)
{
    const NetworkAddress sender = FromKitAddress(call.sender);
    netkit::BitStream stream = ArgumentsOf(call);
    NetworkViewID viewID;
    if (!viewID.Read(stream))
    {
        RefuseCall(call, "the view ID is missing");
        return;
    }
    // A server destroys a view only for its owner; a client takes the call
    // only from its server (ProcessPacket).
    if (m_PeerType == kServer && (viewID.IsScene() || m_Allocator.FindOwner(viewID) != FindPlayerID(sender)))
    {
        RefuseCall(call, "the sender does not own the view");
        return;
    }
    LogFull(__LINE__, "Network destroying view ID '%s'", viewID.ToString().c_str());
    int group = 0;
    if (NetworkView* view = FindView(viewID))
    {
        // Read before the destruction, since the view goes with its object and the relay below
        // still needs the group.
        group = view->GetGroup();
        DestroyObjectHighLevel(view->GetGameObject(), true);
    }
    else
    {
        LogError(__LINE__, "Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                 viewID.ToString().c_str());
    }
    // The relay takes place even if the view was not found here, as other players may still have
    // it; the group is then 0. The sender is left out because NetworkDestroy has already destroyed
    // its own copy.
    if (m_PeerType == kServer)
        RelayRPC(call.name, ArgumentsOf(call), sender, false, 0, group);
}

bool NetworkManager::NetworkDestroy(const NetworkViewID& which)
{
    // The caller may hand us the view's own ID, which goes with the view.
    const NetworkViewID viewID = which;
    NetworkView* view = FindView(viewID);
    // A client may destroy just the views that are its own, matching the ownership check its
    // server makes. The server itself may destroy any view it finds.
    if (view == nullptr || m_PeerType == kDisconnected || (m_PeerType == kClient && !IsViewIDMine(viewID)))
    {
        LogError(__LINE__, "Network.Destroy of %s refused: the view is missing or not this system's.",
                 viewID.ToString().c_str());
        return false;
    }
    const int group = view->GetGroup();
    DestroyObjectHighLevel(view->GetGameObject(), true);
    netkit::BitStream stream;
    viewID.Write(stream);
    // The server tells the players directly. A client sends the call to its server, which checks
    // it and relays it, so a true result there means that it was sent, not that others have acted
    // on it.
    if (m_PeerType == kServer)
        RelayRPC(kDestroyCall, stream, NetworkAddress(), false, 0, group);
    else if (!m_Players.empty())
        return SendCall(kDestroyCall, stream, m_Players.front(), false, 0);
    return true;
}

// ---- View-ID batches -----------------------------------------------------------------------------------

void NetworkManager::ReclaimViewIDBatches()
{
    // Batches are handed out by the server, so there is nothing to take back anywhere else.
    if (m_PeerType != kServer)
        return;
    // A batch is in use while a view, or a buffered call that later players
    // will run, names one of its identifiers.
    std::set<uint32_t> inUse;
    auto note = [&](const NetworkViewID& viewID) {
        // Zero and scene IDs do not come from a batch and would mark the wrong one as in use.
        if (!viewID.IsZero() && !viewID.IsScene())
            inUse.insert(m_Allocator.BatchOf(viewID));
    };
    for (ListNode<NetworkView>& node : m_AllViews)
        note(node->GetViewID());
    for (const RPCBufferEntry& entry : m_RPCBuffer)
    {
        note(entry.viewID);
        // An instantiation is buffered under a default view ID, so noting the entry's own ID is
        // not enough. The IDs it will give to its views are read out of the payload.
        if (entry.name != kInstantiateCall)
            continue;
        netkit::BitStream payload = netkit::BitStream::FromBits(entry.arguments.data(), entry.bitCount);
        InstantiatePayload read;
        const char* why = "";
        if (ReadInstantiatePayload(payload, read, why))
            for (const NetworkViewID& viewID : read.viewIDs)
                note(viewID);
    }
    // The predicate tells which owners are still here: this system or a listed player. If a batch
    // went back while still named by a view or a buffered call, its next owner could create views
    // with IDs that are already taken.
    const size_t released = m_Allocator.ReleaseBatches(
        [this](int playerID) { return playerID == m_PlayerID || FindPlayer(playerID) != nullptr; }, inUse);
    if (released > 0)
        LogFull(__LINE__, "%d view ID batches of players who left went back to the pool", int(released));
}

void NetworkManager::RequestBatchHandler(const netkit::RemoteCall& call, void* context)
{
    static_cast<NetworkManager*>(context)->ReceiveBatchRequest(call);
}

// Gives the calling player one more batch of view IDs. The batch is recorded under the player
// number found from the sender's address, and InstantiateReceived and ReceiveDestroy later check
// ownership against that record.
void NetworkManager::ReceiveBatchRequest(const netkit::RemoteCall& call)
{
    PlayerRecord* player = m_PeerType == kServer ? FindPlayer(FromKitAddress(call.sender)) : nullptr;
    if (player == nullptr)
    {
        LogError(__LINE__, "Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    // The limit is on batches held at one time, so a player whose count goes down may ask again.
    // At the limit the request counts against the sender, as RefuseCall reports it.
    if (m_Allocator.CountBatchesOf(player->playerID) >= kMaxHeldBatchesPerPlayer)
    {
        RefuseCall(call, "the player holds the most batches allowed");
        return;
    }
    const uint32_t batch = m_Allocator.AllocateBatch(player->playerID);
    if (batch == ViewIDAllocator::kNoBatch)
    {
        LogError(__LINE__, "No view ID batches are left for player %d.", player->playerID);
        return;
    }
    netkit::BitStream reply;
    // The batch number is all that travels; the client's allocator derives the IDs from it.
    WriteIntBE(reply, int32_t(batch));
    if (SendCall(kReceiveBatchCall, reply, *player, false, 0))
        LogFull(__LINE__, "Sent batch %d of size %d to %d\n", int(batch), int(m_Allocator.GetBatchSize()),
                player->playerID);
    else
        LogError(__LINE__, "Failed to send RPC batch to client!");
}

void NetworkManager::ReceiveBatchHandler(const netkit::RemoteCall& call, void* context)
{
    static_cast<NetworkManager*>(context)->ReceiveBatch(call);
}

void NetworkManager::ReceiveBatch(const netkit::RemoteCall& call)
{
    netkit::BitStream stream = ArgumentsOf(call);
    int32_t batch = 0;
    // The tests run from left to right and FeedBatch comes last, so the allocator is changed only
    // when the batch is readable, not negative, from our server and asked for. After two requests
    // two batches are accepted and a third is turned away.
    if (!ReadIntBE(stream, batch) || batch < 0 || FromKitAddress(call.sender) != m_ServerAddress ||
        m_OutstandingBatchRequests <= 0 || !m_Allocator.FeedBatch(uint32_t(batch)))
    {
        LogError(__LINE__, "Failed receiving RPC batch index");
        return;
    }
    --m_OutstandingBatchRequests;
}

bool NetworkManager::RequestViewIDBatch()
{
    // A client keeps its server as the first entry of the player list, so an empty list means
    // there is nobody to ask.
    if (m_PeerType != kClient || m_Players.empty())
        return false;
    if (!SendCall(kRequestBatchCall, netkit::BitStream(), m_Players.front(), false, 0))
        return false;
    // Counted once the request has gone out. Each count lets ReceiveBatch accept one batch, so a
    // failed send must not raise it.
    ++m_OutstandingBatchRequests;
    return true;
}

// ---- Script calls sent from here -----------------------------------------------------------------------

bool NetworkManager::SendRPC(const NetworkViewID& viewID, const std::string& function, int mode, int target,
                             const netkit::BitStream& arguments)
{
    // The view is needed even for a call that runs elsewhere: it supplies the group for relaying
    // and the object for a local run.
    NetworkView* view = FindView(viewID);
    if (view == nullptr || m_PeerType == kDisconnected || !netkit::IsValidRemoteCallName(function))
    {
        LogError(__LINE__, "Couldn't send RPC function '%s': no connection, no view %s or an invalid name.",
                 function.c_str(), viewID.ToString().c_str());
        return false;
    }
    const int to = mode & 3;
    // A call to this system's own player number skips the network and is run directly.
    const bool forMe = to == kRPCTarget && target == m_PlayerID;
    const bool serverOnlyHere = m_PeerType == kServer && to == kRPCServer;
    // On a server, kRPCAll is relayed and run, kRPCOthers just relayed and kRPCServer just run. On
    // a client, kRPCServer is sent and not run here.
    const bool runHere = to == kRPCAll || serverOnlyHere || forMe;
    const uint64_t now = GetKitTime();
    bool sent = true;
    if (!serverOnlyHere && !forMe)
    {
        // A client's call for another target is relayed by the server; one
        // for the server itself goes plain, as every server's call does.
        const bool viaServer = m_PeerType == kClient && to == kRPCTarget && target != m_Players.front().playerID;
        netkit::BitStream stream;
        // When client 3 calls player 5, the header carries the flag and the number 5; the server
        // then forwards the call with the flag clear. A target call made by the server has the
        // flag clear from the start.
        WriteCallHeader(stream, viewID, mode, viaServer, target);
        // The arguments are appended bit by bit, since the header need not end on a byte boundary
        // and copying whole bytes would shift or pad them.
        netkit::BitStream rest = netkit::BitStream::FromBits(arguments.GetData(), arguments.GetNumberOfBitsUsed());
        stream.WriteUnreadBitsOf(rest);
        if (m_PeerType == kClient)
        {
            // A client sends to its server alone. Buffering and relaying follow there, in
            // ReceiveScriptCall, from the mode in the header.
            sent = SendCall(function, stream, m_Players.front(), true, now);
            if (!sent)
                LogError(__LINE__, "Couldn't send RPC function '%s'\n", function.c_str());
        }
        else
        {
            // With a full buffer the call stops before it is sent or run, just as the server
            // treats a player's call it cannot store.
            if ((mode & kRPCBuffered) != 0 && !AddToRPCBuffer(function, viewID, m_PlayerID, view->GetGroup(), stream))
                return false;
            // Failures in these two are logged but do not change the result; sent turns false only
            // when a client's send fails.
            if (to == kRPCTarget)
                RelayRPCToTarget(function, stream, target);
            else
                RelayRPC(function, stream, NetworkAddress(), true, now, view->GetGroup());
        }
    }
    if (runHere)
    {
        // A new stream without the header, because InvokeLocally expects to start at the script's
        // arguments, as it does for a received call.
        netkit::BitStream local = netkit::BitStream::FromBits(arguments.GetData(), arguments.GetNumberOfBitsUsed());
        InvokeLocally(*view, function, local, m_PlayerID, now);
    }
    return sent;
}

// ---- The prefab map ------------------------------------------------------------------------------------

void NetworkManager::RebuildPrefabMap()
{
    // The reverse map is rebuilt from nothing, so prefabs that are no longer listed drop out. If
    // two GUIDs name the same prefab, the one visited last is kept.
    m_PrefabToAsset.clear();
    for (const auto& entry : m_AssetToPrefab)
        m_PrefabToAsset[entry.second.GetInstanceID()] = entry.first;
}

void NetworkManager::SetAssetToPrefab(const NetworkPrefabGUID& guid, GameObject* prefab)
{
    // Replaces the prefab of a GUID already listed. The reverse map has to be rebuilt afterwards,
    // or FindPrefabGUID would still find the old prefab. A null prefab leaves the GUID listed, and
    // InstantiateReceived then refuses it.
    m_AssetToPrefab[guid] = PPtr<GameObject>(prefab);
    RebuildPrefabMap();
}

bool NetworkManager::FindPrefabGUID(const GameObject& prefab, NetworkPrefabGUID& outGUID) const
{
    // Looks the prefab up by instance ID, the key RebuildPrefabMap uses. If it is not listed,
    // outGUID is left untouched.
    auto found = m_PrefabToAsset.find(prefab.GetInstanceID());
    if (found == m_PrefabToAsset.end())
        return false;
    outGUID = found->second;
    return true;
}
