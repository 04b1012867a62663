// The columns of a node's row that change while it runs (the last agent
// contact, the counts of received messages, the SNMP engine identifiers
// and since when it is down), as one value: a save of the node's runtime
// data compares them with those of the last committed write and writes the
// row only when they differ.
//
// Thread-safety: a plain value; the node's mutex guards its copies.
#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

struct NodeRuntimeRow
{
   time_t lastAgentCommTime = 0;
   int64_t syslogMessageCount = 0;
   int64_t snmpTrapCount = 0;
   std::vector<uint8_t> snmpEngineId;
   std::vector<uint8_t> snmpContextEngineId;
   time_t downSince = 0;

   bool operator==(const NodeRuntimeRow &other) const = default;
};
