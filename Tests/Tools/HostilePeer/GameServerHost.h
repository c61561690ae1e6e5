#pragma once
// A game server for the hostile-peer driver: the network manager as a
// server on 127.0.0.1 (any port) with one scene view, updated every 2 ms
// until SIGTERM or the driver's end. Runs in a child process of the driver.

namespace hostile
{

// Writes the bound port (2 bytes) to portPipe once listening; the exit status.
int RunGameServerHost(int portPipe, int maxConnections);

} // namespace hostile
