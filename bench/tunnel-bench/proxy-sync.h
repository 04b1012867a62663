// The data collection sync of many proxies at once: nodes whose SNMP items
// the agents of proxy nodes collect and cache, each proxy's agent a test
// agent on an agent tunnel attached by a certificate of the internal CA.
// Every tunnel drops and all come back at once; each proxy's sync is
// scheduled as its tunnel is back, and the figures are the time until every
// proxy has its configuration, the messages and bytes sent and the CPU,
// beside building the same messages without sending them.
#pragma once

#include <cstdint>
#include <string>

struct ProxySyncOptions
{
   int proxies = 100;
   int nodes = 50000;
   int reconnections = 3;
};

// Runs against the tunnel listener already listening on tunnelPort and
// prints the figures; false when a proxy did not get its configuration.
bool RunProxySyncBench(const std::string &certificateFolder, uint16_t tunnelPort, const ProxySyncOptions &options);
