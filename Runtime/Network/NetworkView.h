#pragma once
// The network view: a game object's network identity, and the one
// component of it whose state it keeps in step (a transform, a rigid body,
// an animation component or a script). The manager calls SendState at the
// send rate and hands it the state messages that arrive; reliable views
// send deltas against the last exchanged state and nothing when nothing
// changed, unreliable ones the full values every interval.
//
// Only the view's owner sends its state (the server for scene views): a
// state from anyone else is dropped by the manager, and a state applies
// only when its whole read succeeded with finite values (and a non-zero
// rotation), else nothing changes.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <vector>

class StatePacker;

// What a script's OnSerializeNetworkView receives besides the stream; the
// managed NetworkMessageInfo has this layout.
struct NetworkMessageInfo
{
    double timestamp;
    int32_t sender;
    NetworkViewID viewID;
};

// The script kind's packing, installed by the scripting host: calls the
// script's OnSerializeNetworkView with a stream over the packer. False when
// the component is not a script it can serve.
typedef bool (*NetworkScriptPacker)(Component& script, StatePacker& packer, const NetworkMessageInfo& info);
void SetNetworkScriptPacker(NetworkScriptPacker packer);

class NetworkView : public Behaviour
{
    DECLARE_OBJECT_CLASS(NetworkView, Behaviour)
    DECLARE_OBJECT_SERIALIZE()

public:
    enum
    {
        kSyncOff = 0,
        kSyncReliableDelta = 1,
        kSyncUnreliable = 2,
    };

    NetworkView(BaseAllocator* allocator, ObjectCreationMode mode);
    // Installs the scripting host's RPC-name hook.
    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Sends to every qualifying player (broadcast: all but address) the
    // initial state or an update.
    void SendState(const NetworkAddress& address, bool broadcast);
    void SendToAllButOwner() { SendState(m_OwnerAddress, true); }
    // Clears the stream and packs the state message; the packer's changed
    // flag, and outOk false when the message must not be sent.
    bool PackState(netkit::BitStream& stream, const std::vector<uint8_t>* previous, std::vector<uint8_t>* newState,
                   int messageNumber, bool& outOk);
    void ReceiveState(netkit::BitStream& stream, const NetworkMessageInfo& info, int messageNumber);

    void SetViewID(const NetworkViewID& viewID);
    const NetworkViewID& GetViewID() const { return m_ViewID; }
    const NetworkAddress& GetOwnerAddress() const { return m_OwnerAddress; }
    int GetGroup() const { return m_Group; }
    void SetGroup(int group) { m_Group = group & 31; }
    int GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(int mode);
    Component* GetObserved() const;
    void SetObserved(Component* observed);
    bool IsReliable() const { return m_StateSynchronization == kSyncReliableDelta; }

    void SetInitialStateSent(int index, bool sent);
    bool WasInitialStateSent(int index) const;
    void SetScope(int index, bool inScope);
    bool GetScope(int index) const;
    void ForgetPlayers();

protected:
    ~NetworkView() override;

private:
    void SetupSceneViewID();
    // The observed component's values through the packer; false with
    // nothing packed for a kind that cannot be synchronised.
    bool PackObserved(StatePacker& packer, const NetworkMessageInfo& info, bool& outSupported);
    bool ApplyRead(StatePacker& packer, const NetworkMessageInfo& info);
    void SendTo(const std::vector<int>& playerIndices, const netkit::BitStream& stream, bool reliable,
                const char* failure);

    int m_StateSynchronization = kSyncReliableDelta;
    PPtr<Component> m_Observed;
    NetworkViewID m_ViewID;

    NetworkAddress m_OwnerAddress = NetworkAddress::Zero();
    int m_Group = 0;
    std::vector<uint8_t> m_SentState;
    std::vector<uint8_t> m_ReceivedState;
    std::vector<bool> m_InitialStateSent;
    std::vector<bool> m_Scope;
    bool m_InitialStateReceived = false;
    ListNode<NetworkView> m_ManagerNode;
    ListNode<NetworkView> m_AllViewsNode;
};
