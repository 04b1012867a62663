// Agents connecting at once to the server's tunnel listener, beside raw TLS
// handshakes to `openssl s_server` with the same key, and the CPU the
// tunnels cost while idle; then one pass of the scheduled handling of
// unbound tunnels over a smaller set.
#pragma once

#include <cstdint>
#include <string>

struct TunnelSetupOptions
{
   int agents = 5000;
   int unboundTunnels = 1000;
   int idleSeconds = 10;
   int clientThreads = 4;
};

// Starts the server's tunnel listener on tunnelPort, which stays up for
// the cases after this one, and prints the figures; false when a part
// could not run.
bool RunTunnelSetupBench(const std::string &certificateFolder, const TunnelSetupOptions &options, uint16_t tunnelPort);
// Closes the server's tunnels; the listener only stops once the process
// shuts down.
void StopTunnelServer();
