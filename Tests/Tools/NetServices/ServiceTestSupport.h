#pragma once
// Users of the outside servers in their tests: bare kit peers on a loopback
// address that take every kit-level message a service sends them, joined to
// a service run in-process, a pump that services both, and the cells of a
// host registration with the master server.

#include "Platform/NetKit/HostTable.h"
#include "Platform/NetKit/NetKit.h"
#include "Tests/Platform/NetKit/NetKitTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <initializer_list>
#include <memory>
#include <vector>

namespace nettest
{

// The eight cells a game server registers with.
inline netkit::DatabaseRow Registration(const std::string& name, int port = 7777)
{
    using netkit::DatabaseCell;
    std::string block;
    netkit::MakeAddressBlock({"10.0.0.5", "192.168.1.20"}, block);
    return netkit::DatabaseRow{DatabaseCell::Numeric(0),    DatabaseCell::Text(name),   DatabaseCell::Numeric(1),
                               DatabaseCell::Numeric(8),    DatabaseCell::Numeric(0),   DatabaseCell::Bytes(block),
                               DatabaseCell::Numeric(port), DatabaseCell::Text("a comment")};
}

struct ServiceUser : netkit::PeerPlugin
{
    std::unique_ptr<netkit::Peer> peer;
    Inbox inbox;
    netkit::SystemAddress service;

    // Bound to host (another loopback address stands for another system),
    // accepting maxIncoming links (a connection test connects back).
    explicit ServiceUser(int maxIncoming = 0, const char* host = "127.0.0.1") : peer(StartPeer(maxIncoming, host))
    {
        inbox.peer = peer.get();
        peer->AttachPlugin(this);
    }
    ~ServiceUser() override { peer->DetachPlugin(this); }
    bool Admits(const netkit::SystemAddress&, const uint8_t*, size_t) override { return true; }
    bool Send(const std::vector<uint8_t>& bytes)
    {
        return peer->Send(bytes.data(), bytes.size(), netkit::kHighPriority, netkit::kReliableOrdered, 0, service,
                          false);
    }
    uint64_t Id() const { return netkit::HostPeerId(peer->GetOwnAddress()); }
};

// Services the service and the users (and whatever alsoStep services) until done.
template <class Service>
bool PumpServiceUntil(Service& service, std::initializer_list<ServiceUser*> users, const std::function<bool()>& done,
                      const std::function<void()>& alsoStep = std::function<void()>())
{
    return PumpUntil(
        [&] {
            service.Update();
            for (ServiceUser* user : users)
                user->inbox.Drain();
            if (alsoStep)
                alsoStep();
        },
        done);
}

template <class Service>
void JoinService(Service& service, ServiceUser& user,
                 const std::function<void()>& alsoStep = std::function<void()>())
{
    ASSERT_TRUE(user.peer);
    ASSERT_TRUE(user.peer->Connect("127.0.0.1", service.GetPort(), ""));
    ASSERT_TRUE(PumpServiceUntil(
        service, {&user}, [&] { return user.inbox.Has(netkit::kConnectionAccepted); }, alsoStep));
    user.service = user.inbox.Find(netkit::kConnectionAccepted)->sender;
}

} // namespace nettest
