// The metrics and tables the connector offers at each level (observer,
// observation point, host), with the capability each one needs.
#include "ntopng.h"

#include <cwchar>

namespace
{
// Holds one static list of what can be collected and turns the rows of the requested level into
// new definition objects. Rows are chosen by their level number alone and copied in the order they
// stand in, so a position within a level is part of the result. Nothing is requested from ntopng
// here: each definition carries the capability bits it needs. The names must agree with those the
// value and table readers compare against, where a host metric goes by its bare name, "BytesIn"
// for "Host.BytesIn({instance})".
struct Definition
{
   uint32_t level;
   const wchar_t *name;
   const wchar_t *displayName;
   const wchar_t *units;
   const wchar_t *description;
   bool table;
   uint64_t requiredMask;
};

// The connector test counts the rows of each level (2, 13 and 10) and reads host rows by position,
// so a row added or moved here has to be followed there.
const Definition s_definitions[] = {
    {0, L"Version", L"Version", L"", L"Backend software version", false, 0},
    {0, L"Uptime", L"Uptime", L"s", L"Backend process uptime", false, 0},
    {1, L"ThroughputIn", L"Throughput (in)", L"bps", L"Download throughput relative to monitored network", false, 0},
    {1, L"ThroughputOut", L"Throughput (out)", L"bps", L"Upload throughput relative to monitored network", false, 0},
    {1, L"PacketsIn", L"Packets (in)", L"", L"Cumulative download packets", false, 0},
    {1, L"PacketsOut", L"Packets (out)", L"", L"Cumulative upload packets", false, 0},
    {1, L"BytesIn", L"Bytes (in)", L"B", L"Cumulative download bytes", false, 0},
    {1, L"BytesOut", L"Bytes (out)", L"B", L"Cumulative upload bytes", false, 0},
    {1, L"ActiveHosts", L"Active hosts", L"", L"Number of active hosts", false, 0},
    {1, L"ActiveFlows", L"Active flows", L"", L"Number of active flows", false, 0},
    {1, L"Drops", L"Drops", L"", L"Dropped packets", false, 0},
    {1, L"TcpRetransmits", L"TCP retransmits", L"", L"TCP retransmissions", false, 0},
    {1, L"L7Breakdown", L"L7 breakdown", L"", L"Per-application traffic breakdown", true, 0x04},
    {1, L"TopTalkers", L"Top talkers", L"", L"Top hosts by traffic", true, 0x08},
    {1, L"DSCPBreakdown", L"DSCP breakdown", L"", L"Traffic by DSCP class", true, 0x10},
    {2, L"Host.BytesIn({instance})", L"Bytes (in)", L"B", L"Bytes received by host", false, 0},
    {2, L"Host.BytesOut({instance})", L"Bytes (out)", L"B", L"Bytes sent by host", false, 0},
    {2, L"Host.PacketsIn({instance})", L"Packets (in)", L"", L"Packets received by host", false, 0},
    {2, L"Host.PacketsOut({instance})", L"Packets (out)", L"", L"Packets sent by host", false, 0},
    {2, L"Host.ActiveFlows({instance})", L"Active flows", L"", L"Active flows for host", false, 0},
    {2, L"Host.TcpRetransmits({instance})", L"TCP retransmits", L"", L"TCP retransmissions for host", false, 0},
    {2, L"Host.Alerts({instance})", L"Alerts", L"", L"Engaged alerts for host", false, 0},
    {2, L"Host.Present({instance})", L"Present", L"", L"1 if host is in the active table, 0 otherwise", false, 0x80},
    {2, L"Host.L7Breakdown({instance})", L"L7 breakdown", L"", L"Per-application breakdown for host", true, 0x01},
    {2, L"Host.Peers({instance})", L"Peers", L"", L"Top peers for host", true, 0x02},
};
} // namespace

ObjectArray<TrafficMetricDefinition> *NtopngGetMetricDefinitions(uint32_t level, json_t *)
{
   // An unknown level gives null, not an empty list. The credentials are ignored, so the result is
   // the same for every backend and a null pointer is accepted for them.
   if (level > 2)
      return nullptr;
   // The array owns its definitions, and the caller owns the array.
   auto definitions = new ObjectArray<TrafficMetricDefinition>(16, 16, Ownership::True);
   for (const Definition &source : s_definitions)
   {
      if (source.level != level)
         continue;
      auto definition = new TrafficMetricDefinition();
      CopyText(definition->name, source.name);
      CopyText(definition->displayName, source.displayName);
      CopyText(definition->units, source.units);
      CopyText(definition->description, source.description);
      // Type 1 marks a table and 0 a single value.
      definition->type = source.table ? 1 : 0;
      definition->requiredCapabilities = source.requiredMask;
      definitions->add(definition);
   }
   return definitions;
}
