// Creations through the web API one at a time over one connection: data
// collection items on the collector that holds the last-value items, beside
// containers, five runs alternating which goes first. The items a run made
// are deleted after it, outside the timing, so every run creates on a node
// of the same size.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

struct CreationSetting
{
   uint16_t port;
   std::string token;
   uint32_t collectorId;
   uint32_t parentId;
   int runs;
   int creationsPerRun;
   // The server's user and system CPU seconds so far.
   std::function<double()> serverCpu;
};

// Prints each run and the medians; false when a creation failed.
bool RunCreations(const CreationSetting &setting);
