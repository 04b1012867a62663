// The node flags that switch polls and access methods off, by the member
// names the node's JSON form reads and writes them under.
#pragma once

#include <cstddef>
#include <cstdint>

struct NodePollingFlagName
{
   const char *name;
   uint32_t bit;
};

extern const NodePollingFlagName g_nodePollingFlagNames[17];
