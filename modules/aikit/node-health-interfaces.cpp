// The "interfaces" section: the last values of the node's interface error
// and discard items when it collects them, otherwise two samples of the
// error and drop counters of its interfaces that are up, read through the
// agent or over SNMP, reported as totals and as the change between them.
#include "aikit.h"
#include "node-health.h"

#include <ovcore-classes-interface.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-collection-error.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-pdu.h>
#include <ovsnmp-request.h>
#include <ovsnmp-transport.h>
#include <ovsnmp-variable.h>
#include <ovsrvndd.h>
#include <ovtext.h>
#include <ovunicode-string.h>

#include <cinttypes>
#include <cstring>
#include <cwchar>
#include <strings.h>

namespace
{
constexpr size_t MAX_SAMPLED_INTERFACES = 32;
constexpr int MAX_ITEM_FINDINGS = 10;
// The arrays below and the counter arrays of a sample share one index: input errors, output
// errors, input drops, output drops. Changing the order in one place would put values under the
// wrong names, and the severity test in InterfaceCountersSection relies on the first two being
// errors.
constexpr int COUNTERS = 4;
const char *const COUNTER_NAMES[COUNTERS] = {"inErrors", "outErrors", "inDrops", "outDrops"};
const wchar_t *const AGENT_COUNTERS[COUNTERS] = {L"Net.Interface.InErrors", L"Net.Interface.OutErrors", L"Net.Interface.InDrops",
                                                 L"Net.Interface.OutDrops"};
// ifInErrors, ifOutErrors, ifInDiscards, ifOutDiscards of ifEntry.
const uint32_t IF_ENTRY[] = {1, 3, 6, 1, 2, 1, 2, 2, 1};
const uint32_t SNMP_COUNTER_COLUMNS[COUNTERS] = {14, 20, 13, 19};

const char *DeltaUnit(int deltaCalculation)
{
   switch (deltaCalculation)
   {
   case DCM_AVERAGE_PER_MINUTE:
      return "per minute";
   case DCM_AVERAGE_PER_SECOND:
      return "per second";
   // CollectsDeltas lets through just three methods, so here the default stands for DCM_SIMPLE,
   // the plain difference between two polls.
   default:
      return "per poll interval";
   }
}

bool CollectsDeltas(const DCItem &item)
{
   // An item without delta calculation may hold a running total, which stays above zero long after
   // the last error. Only with a delta does a non-zero last value speak of recent errors.
   int method = item.getDeltaCalculation();
   return (method == DCM_SIMPLE) || (method == DCM_AVERAGE_PER_SECOND) || (method == DCM_AVERAGE_PER_MINUTE);
}

bool IsErrorCounter(const std::string &name)
{
   // Expects a name that passed the expression in InterfaceErrorItemsSection. Columns 14 and 20
   // are the SNMP error counters, so what is left, the drops and columns 13 and 19, counts as
   // discards.
   return (strcasestr(name.c_str(), "Errors") != nullptr) || (name.find("1.3.6.1.2.1.2.2.1.14.") != std::string::npos) ||
          (name.find("1.3.6.1.2.1.2.2.1.20.") != std::string::npos);
}

bool IsPlaceholder(const Interface &interface)
{
   // All three marks must match; a real interface that merely has index 1 or the name "unknown" is
   // still sampled.
   return (interface.getIfIndex() == 1) && (interface.getIfType() == 1) && (wcscmp(interface.getName(), L"unknown") == 0);
}

json_t *CountersToJson(const uint64_t counters[COUNTERS])
{
   json_t *object = json_object();
   for (int c = 0; c < COUNTERS; c++)
      json_object_set_new(object, COUNTER_NAMES[c], json_integer(static_cast<json_int_t>(counters[c])));
   return object;
}

bool IsUsableVariable(const SNMP_Variable *variable)
{
   // An SNMP agent can answer a request successfully and still mark a single object as missing
   // through its type, so each variable is tested before its value is read.
   return (variable != nullptr) && (variable->getType() != ASN_NO_SUCH_OBJECT) && (variable->getType() != ASN_NO_SUCH_INSTANCE) &&
          (variable->getType() != ASN_NULL);
}

// Reads the four counters of one interface in a single request. On false the array may be partly
// filled, so callers must go by the result and not by the values.
bool ReadSnmpCounters(SNMP_Transport &transport, uint32_t ifIndex, uint64_t counters[COUNTERS])
{
   SNMP_PDU request(SNMP_GET_REQUEST, SnmpNewRequestId(), transport.getSnmpVersion());
   for (uint32_t column : SNMP_COUNTER_COLUMNS)
   {
      // Builds column and row onto the table entry: for input errors of interface 3 the name ends
      // in 2.2.1.14.3.
      SNMP_ObjectId oid(IF_ENTRY, sizeof(IF_ENTRY) / sizeof(IF_ENTRY[0]));
      oid.extend(column);
      oid.extend(ifIndex);
      request.bindVariable(new SNMP_Variable(oid, ASN_NULL));
   }
   SNMP_PDU *response = nullptr;
   uint32_t code = transport.doRequest(&request, &response);
   // Takes ownership at once, so that each return below frees the response.
   std::unique_ptr<SNMP_PDU> owned(response);
   // The loop below matches values to counters by position alone, hence the demand for exactly
   // four variables.
   if ((code != SNMP_ERR_SUCCESS) || (owned == nullptr) || (owned->getErrorCode() != 0) || (owned->getNumVariables() != COUNTERS))
      return false;
   for (int c = 0; c < COUNTERS; c++)
   {
      if (!IsUsableVariable(owned->getVariable(c)))
         return false;
      counters[c] = owned->getVariable(c)->getValueAsUInt64();
   }
   return true;
}
} // namespace

// Lists items that already collect error or discard deltas, without asking the node itself. Null
// means that no item qualified, and then no finding was added either.
json_t *InterfaceErrorItemsSection(Node &node, uint32_t userId, Findings &findings)
{
   // Matches the agent metrics, with or without the 64 suffix, and the four SNMP columns, with or
   // without a leading dot.
   std::unique_ptr<SharedObjectArray<DCObject>> objects(node.getDCObjectsByRegex(
       L"^(Net\\.Interface\\.(In|Out)(Errors|Drops)(64)?\\(|\\.?1\\.3\\.6\\.1\\.2\\.1\\.2\\.2\\.1\\.(13|14|19|20)\\.)", true, userId));
   if (objects == nullptr)
      return nullptr;
   json_t *list = json_array();
   int errors = 0, discards = 0, listed = 0;
   for (int i = 0; i < objects->size(); i++)
   {
      DCObject *object = objects->get(i);
      // A zero timestamp marks an item that has no collected value yet.
      if ((object->getType() != DCO_TYPE_ITEM) || (object->getStatus() != ITEM_STATUS_ACTIVE) || (object->getLastValueTimestamp() == 0))
         continue;
      auto item = static_cast<DCItem *>(object);
      if (!CollectsDeltas(*item))
         continue;
      const char *unit = DeltaUnit(item->getDeltaCalculation());
      std::string name = CutText(item->getName().cstr(), 255);
      std::string description = CutText(item->getDescription().cstr(), 255);
      SharedString lastValue = item->getLastValue();
      std::string value = CutText(lastValue.cstr(), 63);
      json_array_append_new(list, json_pack("{s:I,s:s,s:s,s:s,s:s,s:s}", "dciId", static_cast<json_int_t>(item->getId()), "name",
                                            name.c_str(), "description", description.c_str(), "value", value.c_str(), "unit", unit,
                                            "timestamp", FormatISO8601TimestampMs(item->getLastValueTimestamp()).c_str()));
      // The item is in the list by now; only a finding needs a value above zero. Text that doesn't
      // start with a number parses as 0 and adds none.
      if (wcstod(lastValue.cstr(), nullptr) <= 0)
         continue;
      bool error = IsErrorCounter(name);
      (error ? errors : discards)++;
      // Counting goes on past the limit, so that the summary below can give full totals.
      if (listed < MAX_ITEM_FINDINGS)
      {
         findings.add(error ? "warning" : "info", "interfaces", "%s = %s %s (DCI \"%s\")", description.c_str(), value.c_str(), unit,
                      name.c_str());
         listed++;
      }
   }
   if (json_array_size(list) == 0)
   {
      json_decref(list);
      return nullptr;
   }
   // With 8 error and 5 discard items, 10 findings are listed and, as 13 is more than 10, a
   // summary names both totals. If nothing was left out, there is no summary.
   if (errors + discards > listed)
      findings.add((errors > 0) ? "warning" : "info", "interfaces",
                   "%d interface error and %d discard DCIs have non-zero last values in total (first %d listed above, full list in "
                   "'interfaces' section)",
                   errors, discards, listed);
   // The "o" format hands the list's reference to the new object, so it isn't released here.
   return json_pack("{s:s,s:s,s:o}", "source", "dci", "note", "values are last collected delta values of existing error/discard DCIs",
                    "dcis", list);
}

InterfaceSamples CollectSampledInterfaces(Node &node)
{
   InterfaceSamples samples;
   std::unique_ptr<SharedObjectArray<NetObj>> children(node.getChildren(OBJECT_INTERFACE));
   // The limit applies to interfaces that pass the filter, not to children looked at.
   for (int i = 0; (children != nullptr) && (i < children->size()) && (samples.size() < MAX_SAMPLED_INTERFACES); i++)
   {
      auto interface = std::static_pointer_cast<Interface>(children->getShared(i));
      if (((interface->getFlags() & IF_LOOPBACK) != 0) || (interface->getIfIndex() == 0) || IsPlaceholder(*interface) ||
          (interface->getOperState() != IF_OPER_STATE_UP))
         continue;
      InterfaceCounterSample sample;
      // The shared pointer keeps the interface object alive between the two samples, even if the
      // node drops it meanwhile.
      sample.interface = interface;
      samples.push_back(sample);
   }
   return samples;
}

void SampleInterfaceCountersFromAgent(Node &node, InterfaceSamples &samples, int sample)
{
   for (InterfaceCounterSample &entry : samples)
   {
      // Assumed valid until a read fails. One failure spoils the whole sample, so the remaining
      // counters aren't requested.
      entry.valid[sample] = true;
      for (int c = 0; c < COUNTERS; c++)
      {
         wchar_t name[128];
         // Gives names such as Net.Interface.InErrors(3).
         swprintf(name, 128, L"%ls(%u)", AGENT_COUNTERS[c], entry.interface->getIfIndex());
         double value;
         if (ReadAgentNumber(node, name, &value) != DCE_SUCCESS)
         {
            entry.valid[sample] = false;
            break;
         }
         entry.counters[sample][c] = static_cast<uint64_t>(value);
      }
   }
}

void SampleInterfaceCountersFromSNMP(SNMP_Transport &transport, InterfaceSamples &samples, int sample)
{
   // The parameter sample is 0 for the first pass and 1 for the second. Both passes must run over
   // the same list, since the change is computed within each entry.
   for (InterfaceCounterSample &entry : samples)
      entry.valid[sample] = ReadSnmpCounters(transport, entry.interface->getIfIndex(), entry.counters[sample]);
}

json_t *InterfaceCountersSection(const InterfaceSamples &samples, int64_t intervalMs, Findings &findings)
{
   json_t *section = json_pack("{s:s,s:I,s:s}", "source", "live", "sampleIntervalMs", static_cast<json_int_t>(intervalMs), "note",
                               "'total' values are cumulative since interface counter reset (usually boot); 'delta' is the change during "
                               "the sample interval; interfaces with all counters zero are omitted");
   json_t *list = json_array();
   int unreadable = 0;
   for (const InterfaceCounterSample &entry : samples)
   {
      // A change needs both reads, so an interface that failed in either is only counted as
      // unreadable.
      if (!entry.valid[0] || !entry.valid[1])
      {
         unreadable++;
         continue;
      }
      const uint64_t *first = entry.counters[0], *second = entry.counters[1];
      // The combined bits are zero only if all four counters are. Such an interface is left out of
      // the list but still counts as sampled.
      if ((second[0] | second[1] | second[2] | second[3]) == 0)
         continue;
      uint64_t deltas[COUNTERS];
      json_t *delta = json_object();
      for (int c = 0; c < COUNTERS; c++)
      {
         // A counter that went down was reset or wrapped, and its real change is unknown: 100 to
         // 150 gives 50, while 150 to 20 gives null in the output and 0 for the findings. Without
         // this test the unsigned subtraction would yield a huge number.
         bool wentDown = second[c] < first[c];
         deltas[c] = wentDown ? 0 : second[c] - first[c];
         json_object_set_new(delta, COUNTER_NAMES[c], wentDown ? json_null() : json_integer(static_cast<json_int_t>(deltas[c])));
      }
      std::string name = CutText(entry.interface->getName(), 255);
      // New errors make a warning; new drops alone are only informational.
      if ((deltas[0] | deltas[1] | deltas[2] | deltas[3]) != 0)
         findings.add(((deltas[0] > 0) || (deltas[1] > 0)) ? "warning" : "info", "interfaces",
                      "interface %s: %" PRIu64 " input errors, %" PRIu64 " output errors, %" PRIu64 " input drops, %" PRIu64
                      " output drops during %d s sample",
                      name.c_str(), deltas[0], deltas[1], deltas[2], deltas[3], static_cast<int>(intervalMs / 1000));
      json_array_append_new(list, json_pack("{s:s,s:I,s:o,s:o}", "name", name.c_str(), "ifIndex",
                                            static_cast<json_int_t>(entry.interface->getIfIndex()), "total", CountersToJson(second),
                                            "delta", delta));
   }
   // With 32 interfaces chosen and 2 unreadable this reports 30.
   json_object_set_new(section, "sampledInterfaces", json_integer(static_cast<json_int_t>(samples.size()) - unreadable));
   json_object_set_new(section, "interfaces", list);
   if (unreadable > 0)
      json_object_set_new(section, "unreadableInterfaces", json_integer(unreadable));
   return section;
}
