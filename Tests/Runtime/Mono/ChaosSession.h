#pragma once
// The chaos harness's network session: a network manager serving on a
// loopback port of its own (127.0.0.1, port 0) in the case's process, so the
// session's messages reach the scripts of the scene on the server's side.
// A kit peer plays the relay (proxy) server, whose reply raises
// OnServerInitialized; another plays a player that joins and leaves every
// few frames (OnPlayerConnected, OnPlayerDisconnected); a listed prefab
// with a network view and a script is instantiated over the session every
// few frames (OnNetworkInstantiate) and its older copies destroyed over it;
// ending the session raises OnDisconnectedFromServer. The peers run on the
// calling thread (the kit has none of its own), and every wait for a packet
// is bounded by wall-clock time.
//
// A client manager does not share the process: the manager is one per
// process (its context slot), and a second one's copies would join the
// first one's view lists with the same view IDs.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/NetKit/NetKit.h"

class GameObject;
class NetworkManager;
class ScriptScene;

class ChaosSession
{
public:
    // The listed prefab's name in the scene.
    static const char* const kPrefabName;

    ChaosSession();
    ~ChaosSession();

    // A manager in the context, serving on loopback, its clock the scene's.
    // False (with a failed check) when the server could not start.
    bool Install(std::function<double()> clock);
    // Ends the session if it runs, shuts the peers down (no port stays
    // bound) and takes the manager out of the context.
    void Remove();

    // The prefab, listed in the manager, with its network view.
    GameObject* MakePrefab(ScriptScene& scene);
    // A frame of the session: the proxy joined on the first, the player
    // joining or leaving, a copy of the prefab made or an old one
    // destroyed, the manager's update.
    void Frame(ScriptScene& scene, int frame);
    // Disconnects (the scripts hear it); the manager stays until Remove.
    void End();

private:
    bool Pump(const std::function<bool()>& done);
    void JoinProxy();
    void JoinPlayer();
    void LeavePlayer();
    void InstantiatePrefab(ScriptScene& scene);
    void DestroyOldCopies(size_t keep);
    void DrainPeers();

    NetworkManager* m_Manager = nullptr;
    std::unique_ptr<netkit::Peer> m_Proxy;
    std::unique_ptr<netkit::Peer> m_Player;
    netkit::SystemAddress m_ServerOfPlayer;
    bool m_PlayerJoined = false;
    bool m_ProxyJoined = false;
    // The network copies still alive, by their game objects' instance IDs.
    std::vector<int> m_Copies;
};
