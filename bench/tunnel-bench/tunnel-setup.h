// Agents connecting at once to the server's tunnel listener, beside raw TLS
// handshakes to `openssl s_server` with the same key, and the CPU the
// tunnels cost while idle.
#pragma once

#include <string>

struct TunnelSetupOptions
{
   int agents = 5000;
   int idleSeconds = 10;
   int clientThreads = 4;
};

// Prints the figures; false when a part could not run.
bool RunTunnelSetupBench(const std::string &certificateFolder, const TunnelSetupOptions &options);
