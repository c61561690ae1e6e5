#pragma once
// The honest users the hostile-peer driver watches while an attack runs,
// each from loopback addresses outside the attackers' blocks (127.0.*.*):
// - a client that comes, asks the server's join request and goes, once a
//   second (a fresh system each time, 127.0.3.*): served at least once;
// - an idle host, alone in its block (127.0.10.2 onwards), that joined
//   before the attack and then only services its socket: it keeps its link;
// - a reader (127.0.2.*) that keeps getting answers (its own requests
//   every 0.6 s, or what a partner, 127.0.1.*, sends it through the
//   server: calls of a player on the game server, messages of a relayed
//   server on the proxy) and reads them all: it keeps its link and is
//   answered in the attack's second half.
// Set up and judged on the driver's main thread, stepped on a thread of
// their own while the attackers are stepped.

#include "Tests/Tools/HostilePeer/HostileBehaviours.h"

#include <atomic>
#include <memory>
#include <string>

namespace hostile
{

class HonestUsers
{
public:
    // Each round (a behaviour's) has addresses of its own.
    HonestUsers(ServerKind server, uint16_t port, int round);
    ~HonestUsers();
    // Joins the idle host, the reader and its partner; false when they
    // are not all served within the time (SetUpWrong says which was not).
    bool SetUp(double seconds);
    const std::string& SetUpWrong() const { return m_SetUpWrong; }
    // Steps every user; seconds of the attack so far.
    void Step(double seconds);
    // Whether a client was served and the reader answered in the attack's
    // second half (of an attack of attackSeconds) so far; any thread.
    bool Served(double attackSeconds) const;
    // Lets a client attempt still under way finish (within a few seconds),
    // then tells what went wrong, empty when nothing did.
    std::string Judge(double attackSeconds);

private:
    struct User;
    bool Linked(const User& user) const;
    void StepClient(double seconds);
    void StepReader(double seconds);
    void StepPartner(double seconds);

    ServerKind m_Server;
    uint16_t m_Port;
    int m_Round;
    std::unique_ptr<User> m_Client, m_Idle, m_Reader, m_Partner;
    int m_ClientAttempts = 0;
    std::atomic<int> m_ClientServed{0};
    double m_ClientStartedAt = -1e9, m_LastAsk = -1.0, m_LastTalk = -1.0;
    int m_ReaderAnswers = 0;
    bool m_ReaderAwaiting = false;
    std::atomic<double> m_ReaderAnsweredAt{-1.0};
    std::string m_SetUpWrong;
};

} // namespace hostile
