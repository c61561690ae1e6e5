/*
 * Replicates the state of one observed component between peers and keeps the view's identity and
 * per-player bits. SendState sorts the players into those due an update and those due an initial
 * state, PackState writes the message header, and PackObserved picks the packing function for the
 * component's class. ReceiveState runs the same packing functions with a reading packer, so both
 * directions share one layout. In reliable mode m_SentState and m_ReceivedState hold the baselines
 * that the next update is packed or read against. A script may destroy the view during packing, so
 * both paths look it up again by instance ID before touching members.
 */
#include "Runtime/Network/NetworkView.h"

#include "Platform/NetKit/NetKit.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/NetworkStreams.h"
#include "Runtime/Network/RemoteCalls.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

namespace
{

const TransferMetaFlags kViewIDFlag = 16;
const float kPositionTolerance = 0.00001f;
const float kRotationTolerance = 0.0001f;
const float kAnimationTolerance = 0.01f;

NetworkScriptPacker s_ScriptPacker = nullptr;

// Each kind packs its values through temporaries: when reading, they are
// applied only if the whole read succeeded and every value is usable.
bool PackTransform(Transform& transform, StatePacker& packer)
{
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    // The order of these calls is the message layout for sender and receiver alike, so a change
    // here breaks exchange with peers that lack it.
    packer.PackVector3(position, kPositionTolerance);
    packer.PackQuaternion(rotation, kRotationTolerance);
    packer.PackVector3(scale, kPositionTolerance);
    // When writing, the temporaries still hold the component's own values, so there is nothing to
    // apply.
    if (!packer.IsReading())
        return true;
    if (!packer.IsOk() || !IsFinite(position) || !IsUsableRotation(rotation) || !IsFinite(scale))
        return false;
    transform.SetLocalTRS(position, rotation, scale);
    return true;
}

bool PackRigidbody(Rigidbody& body, StatePacker& packer)
{
    Vector3f position = body.GetPosition();
    Quaternionf rotation = body.GetRotation();
    Vector3f velocity = body.GetVelocity();
    Vector3f angularVelocity = body.GetAngularVelocity();
    packer.PackVector3(position, kPositionTolerance);
    packer.PackQuaternion(rotation, kRotationTolerance);
    packer.PackVector3(velocity, kPositionTolerance);
    packer.PackVector3(angularVelocity, kPositionTolerance);
    if (!packer.IsReading())
        return true;
    // All four values are tested before the first setter runs, so a bad angular velocity cannot
    // leave the body moved but with its old velocity.
    if (!packer.IsOk() || !IsFinite(position) || !IsUsableRotation(rotation) || !IsFinite(velocity) ||
        !IsFinite(angularVelocity))
        return false;
    body.SetPosition(position);
    body.SetRotation(rotation);
    body.SetVelocity(velocity);
    body.SetAngularVelocity(angularVelocity);
    return true;
}

bool PackAnimation(Animation& animation, StatePacker& packer)
{
    struct StateValues
    {
        bool enabled;
        float weight;
        float time;
    };
    // An animation whose states are not built yet would otherwise pack nothing.
    if (animation.GetStates().empty())
        animation.BuildAnimationStates();
    const Animation::States& states = animation.GetStates();
    // No state count goes into the stream: the reader takes as many entries as it has states
    // itself. Both peers therefore need the same states in the same order; with 3 states each, 9
    // values travel.
    std::vector<StateValues> values(states.size());
    for (size_t i = 0; i < states.size(); ++i)
    {
        values[i].enabled = states[i]->GetEnabled();
        values[i].weight = states[i]->GetWeight();
        values[i].time = float(states[i]->GetTime());
        packer.PackBool(values[i].enabled);
        packer.PackFloat(values[i].weight, kAnimationTolerance);
        packer.PackFloat(values[i].time, kAnimationTolerance);
    }
    if (!packer.IsReading())
        return true;
    if (!packer.IsOk())
        return false;
    // A single NaN or infinity in the last state must keep the first from being changed, so this
    // loop finishes before applying starts.
    for (const StateValues& value : values)
        if (!std::isfinite(value.weight) || !std::isfinite(value.time))
            return false;
    // The states may have changed under a handler: apply by index to what is there.
    for (size_t i = 0; i < values.size() && i < animation.GetStates().size(); ++i)
    {
        AnimationState* state = animation.GetStates()[i];
        state->SetEnabled(values[i].enabled);
        state->SetWeightDirect(values[i].weight);
        state->SetTime(values[i].time);
    }
    return true;
}

} // namespace

void NetworkView::InitializeClass()
{
    SetRPCNameRegistrationHook(&RegisterScriptRPCName);
}

void NetworkView::CleanupClass()
{
    SetRPCNameRegistrationHook(nullptr);
}

void SetNetworkScriptPacker(NetworkScriptPacker packer)
{
    // While this is null, an observed MonoBehaviour counts as unsupported in PackObserved.
    s_ScriptPacker = packer;
}

NetworkView::NetworkView(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_ManagerNode(this), m_AllViewsNode(this)
{
}

NetworkView::~NetworkView()
{
    // The nodes live inside this object, so the manager's lists must let go of them before its
    // memory goes.
    m_ManagerNode.RemoveFromList();
    m_AllViewsNode.RemoveFromList();
}

template <class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    transfer.Transfer(m_ViewID, "m_ViewID", kViewIDFlag);
}

IMPLEMENT_OBJECT_SERIALIZE(NetworkView)

void NetworkView::Reset()
{
    Super::Reset();
    // Covers both an unset reference and one that no longer resolves to a component; a working
    // choice is kept.
    if (m_Observed.IsNull() || static_cast<Component*>(m_Observed) == nullptr)
    {
        if (GameObject* gameObject = GetGameObject())
            m_Observed = gameObject->QueryComponent<Transform>();
    }
}

void NetworkView::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    NetworkManager* manager = GetNetworkManagerPtr();
    // Awake can run more than once for a view, and the node must be linked only once.
    if (manager != nullptr && !m_AllViewsNode.IsInList())
        manager->AddToAllViews(m_AllViewsNode);
    // The order of the next three steps matters: a scene ID is repaired first, then given the
    // current level prefix, and a prefab's ID is cleared last, so that a prefab ends with a
    // default ID whatever the earlier steps did.
    if (IsActive())
        SetupSceneViewID();
    if ((mode & kAwakeFromMainThreadLoad) && m_ViewID.IsScene() && manager != nullptr)
        m_ViewID.levelPrefix = uint32_t(manager->GetLevelPrefix());
    if (IsPrefabParent())
        m_ViewID = NetworkViewID();
}

void NetworkView::SetupSceneViewID()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    // Scene IDs are only assigned outside play; changing one in a running world would part it from
    // the ID that peers use.
    if (manager == nullptr || IsWorldPlaying())
        return;
    bool fix = false;
    if (m_ViewID.IsZero())
    {
        if (manager->GetDebugLevel() > 0)
            LogString("Allocating scene view ID to new object");
        fix = true;
    }
    else
    {
        NetworkView* other = manager->FindView(m_ViewID);
        // An ID is kept only if it is a scene ID, is not number 0 and belongs to no other view.
        // Finding this view itself is no conflict; a duplicated object finds the original and gets
        // a new ID.
        if (!m_ViewID.IsScene() || m_ViewID.id == 0 || (other != nullptr && other != this))
        {
            LogString(FormatString("Fixing invalid scene view ID %s", m_ViewID.ToString().c_str()));
            fix = true;
        }
    }
    if (fix)
        m_ViewID = NetworkViewID::Scene(manager->GetLargestSceneID() + 1, 0);
}

void NetworkView::AddToManager()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    // The view has one node for both lists, so it is in the sending or the non-sending list, not
    // both.
    if (m_StateSynchronization != kSyncOff)
        manager->AddToSendingViews(m_ManagerNode);
    else
        manager->AddToNonSendingViews(m_ManagerNode);
}

void NetworkView::RemoveFromManager()
{
    m_ManagerNode.RemoveFromList();
}

void NetworkView::SetStateSynchronization(int mode)
{
    const bool added = IsAddedToManager();
    // The list depends on the mode, so the view leaves before the mode changes and rejoins after.
    // A view that was not added stays out.
    if (added)
        RemoveFromManager();
    m_StateSynchronization = mode;
    // Baselines made under the old mode must not serve as the comparison for the new one.
    m_SentState.clear();
    m_ReceivedState.clear();
    if (added)
        AddToManager();
}

Component* NetworkView::GetObserved() const
{
    return m_Observed;
}

void NetworkView::SetObserved(Component* observed)
{
    m_Observed = observed;
    // The stored bytes describe the previous component, whose values may have another layout.
    m_SentState.clear();
    m_ReceivedState.clear();
}

// ---- Identity -------------------------------------------------------------------------------------------

void NetworkView::SetViewID(const NetworkViewID& viewID)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
    {
        // Without a manager neither the owner nor the number of players is known, so only the ID
        // is stored.
        m_ViewID = viewID;
        return;
    }
    manager->LogFull(__LINE__, "Assigning a view ID: old view ID '%s', new view ID '%s'\n", m_ViewID.ToString().c_str(),
                     viewID.ToString().c_str());
    if (manager->IsViewIDMine(viewID))
    {
        m_OwnerAddress = manager->GetOwnAddress();
    }
    else if (manager->GetPeerType() == NetworkManager::kServer)
    {
        // The server resolves the ID to a player and the player to an address; an ID with no known
        // owner gets a default address.
        const PlayerRecord* owner = manager->FindPlayer(manager->GetViewIDAllocator().FindOwner(viewID));
        m_OwnerAddress = owner != nullptr ? owner->address : NetworkAddress();
    }
    else
    {
        // A client records no address for a view that it does not own.
        m_OwnerAddress = NetworkAddress::Zero();
    }
    // The vector only grows, and the added players start in scope: with 2 bits stored and an init
    // index count of 5, indexes 2 to 4 become true while 0 and 1 keep their values.
    if (m_Scope.size() < size_t(manager->GetInitIndexCount()))
        m_Scope.resize(size_t(manager->GetInitIndexCount()), true);
    m_ViewID = viewID;
}

// ---- Per-player bits ------------------------------------------------------------------------------------

void NetworkView::SetInitialStateSent(int index, bool sent)
{
    if (index < 0)
        return;
    if (size_t(index) < m_InitialStateSent.size())
    {
        m_InitialStateSent[index] = sent;
        if (NetworkManager* manager = GetNetworkManagerPtr())
            manager->LogInfo(__LINE__, "Initial state being sent to index %d", index);
    }
    else if (sent)
    {
        // Growing fills the gap with false: index 3 on an empty vector gives four bits with only
        // the last set. Clearing a bit past the end needs no storage, because WasInitialStateSent
        // reads a missing bit as false.
        m_InitialStateSent.resize(size_t(index) + 1, false);
        m_InitialStateSent[index] = true;
    }
}

bool NetworkView::WasInitialStateSent(int index) const
{
    return index >= 0 && size_t(index) < m_InitialStateSent.size() && m_InitialStateSent[index];
}

void NetworkView::SetScope(int index, bool inScope)
{
    if (index < 0)
        return;
    NetworkManager* manager = GetNetworkManagerPtr();
    const char* state = inScope ? "in" : "out of";
    if (size_t(index) < m_Scope.size())
    {
        m_Scope[index] = inScope;
        if (manager != nullptr)
            manager->LogInfo(__LINE__, "Scope index %d is now %s scope for %s", index, state, m_ViewID.ToString().c_str());
    }
    else
    {
        m_Scope.resize(size_t(index) + 1, false);
        m_Scope[index] = inScope;
        if (manager != nullptr)
            manager->LogInfo(__LINE__, "New scope index %d is now %s scope for %s", index, state,
                             m_ViewID.ToString().c_str());
    }
}

bool NetworkView::GetScope(int index) const
{
    // An index without a stored bit is in scope, the opposite default to WasInitialStateSent, so a
    // player nobody has restricted receives state.
    return index < 0 || size_t(index) >= m_Scope.size() || m_Scope[index];
}

void NetworkView::ForgetPlayers()
{
    // With the bits gone, the next SendState gives every qualifying player an initial state again.
    m_InitialStateSent.clear();
    m_OwnerAddress = NetworkAddress::Zero();
}

// ---- State ----------------------------------------------------------------------------------------------

bool NetworkView::PackObserved(StatePacker& packer, const NetworkMessageInfo& info, bool& outSupported)
{
    // Stays true when nothing is observed, so callers can tell a missing component from a class
    // that has no packing function.
    outSupported = true;
    Component* observed = m_Observed;
    if (observed == nullptr)
        return false;
    if (Rigidbody* body = dynamic_pptr_cast<Rigidbody>(observed))
        return PackRigidbody(*body, packer);
    if (Transform* transform = dynamic_pptr_cast<Transform>(observed))
        return PackTransform(*transform, packer);
    if (Animation* animation = dynamic_pptr_cast<Animation>(observed))
        return PackAnimation(*animation, packer);
    // The script packer's own result is not enough: a read that ran past the data also counts as
    // failed.
    if (observed->IsDerivedFrom(ClassID(MonoBehaviour)) && s_ScriptPacker != nullptr)
        return s_ScriptPacker(*observed, packer, info) && packer.IsOk();
    outSupported = false;
    return false;
}

bool NetworkView::PackState(netkit::BitStream& stream, const std::vector<uint8_t>* previous,
                            std::vector<uint8_t>* newState, int messageNumber, bool& outOk)
{
    // Set first so that each early return reports failure; callers must test this as well as the
    // return value, which only says whether the state changed.
    outOk = false;
    stream.Reset();
    NetworkManager* manager = GetNetworkManagerPtr();
    // The header is a fixed 80 bits, made of an 8-bit marker, the 64-bit time and the 8-bit
    // message number; the view ID and the state follow.
    stream.WriteBits(netkit::kTimestamp, 8);
    WriteTimeBE(stream, manager != nullptr ? manager->GetKitTime() : 0);
    stream.WriteBits(uint32_t(messageNumber), 8);
    if (!m_ViewID.Write(stream))
    {
        ErrorString(FormatString("The network view ID %s has no compact form; its state is not sent.",
                                 m_ViewID.ToString().c_str()));
        return false;
    }
    Component* observed = m_Observed;
    if (observed == nullptr)
        return false;
    NetworkMessageInfo info;
    // No message was received here, so the time and the sender are set to -1.
    info.timestamp = -1.0;
    info.sender = -1;
    info.viewID = m_ViewID;
    bool supported = true;
    bool changed = false;
    // With both buffers the packer works against the previous state and records the new one;
    // without them it has no baseline and the state stands alone.
    if (previous != nullptr && newState != nullptr)
    {
        StatePacker packer(stream, false, previous->data(), previous->size(), *newState);
        PackObserved(packer, info, supported);
        changed = packer.HasChanged();
        outOk = packer.IsOk() && supported;
    }
    else
    {
        StatePacker packer(stream, false);
        PackObserved(packer, info, supported);
        changed = packer.HasChanged();
        outOk = packer.IsOk() && supported;
    }
    if (!supported)
    {
        ErrorString(FormatString("Network View synchronization of  %s is not supported. Pack the state manually from "
                                 "a script.",
                                 observed->GetName()));
        return false;
    }
    return changed;
}

void NetworkView::SendTo(const std::vector<int>& playerIndices, const netkit::BitStream& stream, bool reliable,
                         const char* failure)
{
    // The manager is not tested here, so callers must have done so.
    NetworkManager& manager = *GetNetworkManagerPtr();
    for (int index : playerIndices)
    {
        // The indices are positions in the player list, not the init indexes that scope and
        // initial-state bits use.
        const PlayerRecord& player = manager.GetPlayers()[size_t(index)];
        // A failed send is logged and the loop goes on, so one player cannot hold up the rest.
        if (!manager.Send(stream, reliable, player.address, false))
            manager.LogError(__LINE__, "%s", failure);
    }
}

void NetworkView::SendState(const NetworkAddress& address, bool broadcast)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    const bool onClient = manager->GetPeerType() == NetworkManager::kClient;
    // The mask keeps the shift below 32, beyond which it would be undefined; group 5 gives 0x20.
    const uint32_t groupBit = 1u << (m_Group & 31);
    std::vector<int> updates, initials;
    const std::vector<PlayerRecord>& players = manager->GetPlayers();
    for (size_t i = 0; i < players.size(); ++i)
    {
        const PlayerRecord& player = players[i];
        // On a client every player in the list qualifies, and the address and group mask are
        // ignored.
        bool qualifies = onClient;
        // The address has two meanings: with broadcast it is the one player left out, without it
        // the only one served.
        if (!onClient && broadcast)
            qualifies = player.address != address && (player.sendGroupMask & groupBit) != 0;
        else if (!onClient)
            qualifies = player.address == address && (player.sendGroupMask & groupBit) != 0;
        if (!qualifies || !GetScope(player.initIndex))
            continue;
        // Each player lands in one list only: the first call queues the initial state and sets the
        // bit, and later calls queue updates.
        if (WasInitialStateSent(player.initIndex))
            updates.push_back(int(i));
        else
        {
            initials.push_back(int(i));
            SetInitialStateSent(player.initIndex, true);
        }
    }
    const char* broadcastText = broadcast ? "on" : "off";
    // A script's OnSerializeNetworkView may destroy this view's game object.
    const int instanceID = GetInstanceID();
    netkit::BitStream stream;
    if (!updates.empty())
    {
        std::vector<uint8_t> newState;
        // The packer compares with a local: the view's own may go with it.
        std::vector<uint8_t> sent;
        sent.swap(m_SentState);
        bool ok = false;
        // Passing null buffers in unreliable mode makes each update complete in itself, so a lost
        // one does no harm to the next.
        const bool changed = IsReliable() ? PackState(stream, &sent, &newState, NetworkManager::kStateUpdate, ok)
                                          : PackState(stream, nullptr, nullptr, NetworkManager::kStateUpdate, ok);
        // If the lookup fails, this object is gone, and even putting the baseline back would write
        // to freed memory.
        if (Object::IDToPointer(instanceID) == nullptr)
            return;
        m_SentState.swap(sent);
        if (ok && changed)
        {
            SendTo(updates, stream, IsReliable(), "Failed to send state update");
            manager->LogFull(__LINE__, "Sending generic state update, broadcast %s, view ID '%s'\n", broadcastText,
                             m_ViewID.ToString().c_str());
            // The baseline moves on only when an update was sent. An unchanged state keeps the old
            // one, so small drifts add up against what was last sent instead of being forgotten.
            if (IsReliable())
                m_SentState.swap(newState);
        }
    }
    if (!initials.empty())
    {
        std::vector<uint8_t> newState;
        // An empty baseline stands for a player who has received nothing, so whether the state
        // changed does not matter, only that it packed.
        const std::vector<uint8_t> none;
        bool ok = false;
        if (IsReliable())
            PackState(stream, &none, &newState, NetworkManager::kInitialState, ok);
        else
            PackState(stream, nullptr, nullptr, NetworkManager::kInitialState, ok);
        if (Object::IDToPointer(instanceID) == nullptr)
            return;
        if (ok)
        {
            // The initial state goes out reliably even for an unreliable view, because it is sent
            // once per player.
            SendTo(initials, stream, true, "Failed to send initial update");
            manager->LogFull(__LINE__, "Sending generic initial state update, broadcast %s, view ID '%s'\n",
                             broadcastText, m_ViewID.ToString().c_str());
            // This happens after the updates above were packed, so they still compared with the
            // older baseline; the next update starts from this state.
            if (IsReliable())
                m_SentState.swap(newState);
        }
    }
}

bool NetworkView::ApplyRead(StatePacker& packer, const NetworkMessageInfo& info)
{
    bool supported = true;
    const bool applied = PackObserved(packer, info, supported);
    if (!supported && MayLogAboutRemotePacket())
        ErrorString("Network View synchronization error. Received packet but the observed class is not supported as a "
                    "synchronization type");
    return applied;
}

void NetworkView::ReceiveState(netkit::BitStream& stream, const NetworkMessageInfo& info, int messageNumber)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    const bool initial = messageNumber == NetworkManager::kInitialState;
    // A reliable update is read against earlier state, so without an initial state it has no base.
    // Unreliable updates stand alone and pass.
    if (!initial && IsReliable() && !m_InitialStateReceived)
    {
        if (MayLogAboutRemotePacket())
            ErrorString(FormatString("Received state update for view ID %s but no initial state has ever been "
                                     "sent. Ignoring message.\n",
                                     m_ViewID.ToString().c_str()));
        return;
    }
    if (static_cast<Component*>(m_Observed) == nullptr)
    {
        if (MayLogAboutRemotePacket())
            LogString("Receiving state for an object whose network view exists but the observed object no longer "
                      "exists");
        return;
    }
    // A script's OnSerializeNetworkView may destroy this view's game object.
    const int instanceID = GetInstanceID();
    bool applied = false;
    std::vector<uint8_t> newState;
    // The packer compares with a local: the view's own may go with it.
    std::vector<uint8_t> previous;
    // An initial state is read against an empty baseline, matching the empty one that SendState
    // packs it with.
    if (!initial)
        previous.swap(m_ReceivedState);
    if (IsReliable())
    {
        StatePacker packer(stream, true, previous.data(), previous.size(), newState);
        applied = ApplyRead(packer, info);
    }
    else
    {
        StatePacker packer(stream, true);
        applied = ApplyRead(packer, info);
    }
    if (Object::IDToPointer(instanceID) == nullptr)
        return;
    // The old baseline returns before the result is examined, so a dropped update leaves it as it
    // was. An initial state never took it out.
    if (!initial)
        m_ReceivedState.swap(previous);
    if (!applied)
    {
        if (MayLogAboutRemotePacket())
            ErrorString(FormatString("Dropped a state for view ID %s that did not read whole or held unusable "
                                     "values; nothing changed.",
                                     m_ViewID.ToString().c_str()));
        return;
    }
    // Set only after the values were applied; a dropped initial state leaves reliable updates
    // refused.
    if (initial)
        m_InitialStateReceived = true;
    if (manager != nullptr)
        manager->LogFull(__LINE__, "Received state update for view ID %s\n", m_ViewID.ToString().c_str());
    // Mirrors the sender, which adopts its new state after sending, so both ends hold the same
    // baseline for the next update.
    if (IsReliable())
        m_ReceivedState.swap(newState);
}
