// Internal addresses from an interface table, the echo request's bytes, and
// the ping worker through a scripted socket: every path ends done, once
// released, and a record the requester lets go of outlives the worker.

#include "Platform/Device/Device.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Tests/Common/LogCapture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace
{

NetworkInterfaceFact Interface(const char* name, bool up, std::vector<std::string> addresses)
{
    // One flag fills both the second and third fields, and the fourth is true only when the name
    // is "lo", so a test gets a loopback entry just by naming it so.
    NetworkInterfaceFact facts{name, up, up, std::string(name) == "lo", true};
    facts.ipv4Addresses = std::move(addresses);
    return facts;
}

TEST(NetworkUtility, InternalAddressesSkipLoopbackDownInterfacesAndStopAtTen)
{
    InternalAddressBuffer buffer;
    EXPECT_EQ(1, InternalAddressesFromInterfaces({Interface("lo", true, {"127.0.0.1"}),
                                                  Interface("eth0", true, {"192.168.1.20"})},
                                                 buffer));
    EXPECT_STREQ("192.168.1.20", buffer[0]);
    EXPECT_EQ(0, buffer[1][0]);

    EXPECT_EQ(1, InternalAddressesFromInterfaces({Interface("eth0", false, {"10.0.0.1"}),
                                                  Interface("wlan0", true, {"10.0.0.2"})},
                                                 buffer));
    EXPECT_STREQ("10.0.0.2", buffer[0]);

    std::vector<std::string> many;
    for (int i = 0; i < 12; ++i)
        many.push_back("10.1.0." + std::to_string(i + 1));
    EXPECT_EQ(10, InternalAddressesFromInterfaces({Interface("eth0", true, many)}, buffer));
    EXPECT_STREQ("10.1.0.10", buffer[9]);
}

TEST(NetworkUtility, EchoRequestBytes)
{
    uint8_t request[kEchoRequestSize];
    BuildEchoRequest(request);
    EXPECT_EQ(8, request[0]);
    EXPECT_EQ(0, request[1]);
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(0, request[i]);
    for (size_t i = 8; i < 63; ++i)
        EXPECT_EQ('X', request[i]) << i;
    EXPECT_EQ(0, request[63]);
    // The checksum over 55 'X' (0x5858 pairs and 0x5800) and the type word.
    EXPECT_EQ(0x4EAE, request[2] << 8 | request[3]);
    // The sum is 27 pairs of 0x5858, then 0x5800 and 0x0800, or 0x9B148; folding the carry gives
    // 0xB151, whose complement is 0x4EAE. With that stored in bytes 2 and 3 the words add up to
    // 0xFFFF, so a second pass returns 0.
    EXPECT_EQ(0, InternetChecksum(request, sizeof(request)));
}

// A socket whose steps succeed or fail as the test says; Receive can wait
// for the test's go.
struct ScriptedSocket : PingSocket
{
    bool open = true, timeout = true, connect = true, close = true;
    long sent = 64, received = 64;
    uint64_t clock = 1000;
    std::mutex mutex;
    std::condition_variable changed;
    bool holdReceive = false;
    bool receiving = false;

    bool Open() override { return open; }
    // Any wait other than 1000 ms counts as a failure, so the answered case also proves which
    // time-out the worker asks for.
    bool SetReceiveTimeout(int ms) override { return timeout && ms == 1000; }
    bool Connect(const std::string&) override { return connect; }
    long Send(const uint8_t*, size_t) override { return sent; }
    long Receive(uint8_t*, size_t) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        receiving = true;
        changed.notify_all();
        changed.wait(lock, [&] { return !holdReceive; });
        // The clock moves only here: from a start at 1000 to an end at 1035, the time recorded is
        // 35.
        clock += 35;
        return received;
    }
    bool Close() override { return close; }
    uint64_t Now() override { return clock; }
};

TEST(NetworkUtility, EveryWorkerPathEndsDoneWithTheRecordReleasedOnce)
{
    struct Case
    {
        const char* name;
        void (*script)(ScriptedSocket&);
        int time;
    };
    const Case cases[] = {
        {"answered", [](ScriptedSocket&) {}, 35},
        {"no socket", [](ScriptedSocket& s) { s.open = false; }, -1},
        {"no time-out", [](ScriptedSocket& s) { s.timeout = false; }, -1},
        {"no connect", [](ScriptedSocket& s) { s.connect = false; }, -1},
        {"short send", [](ScriptedSocket& s) { s.sent = 10; }, -1},
        {"no answer within 1 s", [](ScriptedSocket& s) { s.received = -1; }, -1},
        {"nothing received", [](ScriptedSocket& s) { s.received = 0; }, -1},
        {"close fails after an answer", [](ScriptedSocket& s) { s.close = false; }, 35},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        ScriptedSocket socket;
        c.script(socket);
        PingTime* ping = new PingTime("10.0.0.9");
        ping->Retain(); // the worker's
        // RunPing gives up the reference taken above, while the test's own keeps the record alive
        // for the two checks that follow.
        RunPing(*ping, socket);
        EXPECT_TRUE(ping->GetIsDone()) << c.name;
        EXPECT_EQ(c.time, ping->GetTime()) << c.name;
        ping->Release();
    }
    PingTime* empty = new PingTime("");
    empty->Retain();
    ScriptedSocket unused;
    // This socket would answer in 35, so the -1 below shows that the empty address alone ended the
    // ping.
    RunPing(*empty, unused);
    EXPECT_TRUE(empty->GetIsDone());
    EXPECT_EQ(-1, empty->GetTime());
    EXPECT_TRUE(log.Contains("No IP present in PingTime structure."));
    empty->Release();
}

TEST(NetworkUtility, ARecordReleasedByTheRequesterOutlivesTheWorker)
{
    ScriptedSocket socket;
    socket.holdReceive = true;
    PingTime* ping = new PingTime("10.0.0.9");
    ping->Retain();
    std::thread worker([&] { RunPing(*ping, socket); });
    {
        std::unique_lock<std::mutex> lock(socket.mutex);
        // Waits until the worker is inside Receive; otherwise the release below could come before
        // the ping began and would not test an overlap. The predicate also covers a notification
        // sent before this wait.
        socket.changed.wait(lock, [&] { return socket.receiving; });
    }
    EXPECT_FALSE(ping->GetIsDone());
    ping->Release(); // the requester gives up while the worker waits
    {
        // The flag changes under the mutex so the worker cannot check it, miss the notification
        // and then sleep for good.
        std::lock_guard<std::mutex> lock(socket.mutex);
        socket.holdReceive = false;
    }
    socket.changed.notify_all();
    worker.join(); // the worker's release deletes it: a leak or a double free shows under the sanitizers
}

} // namespace
