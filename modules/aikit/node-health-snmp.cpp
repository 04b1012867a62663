// The live health sections read over SNMP for a node whose agent cannot
// be used: uptimes, processor load and the storage table of the host
// resources MIB, and the interface error counters sampled twice; what only
// the agent knows is marked as not supported.
#include "aikit.h"
#include "node-health.h"

#include <ovcore-nodes-node.h>
#include <ovcore-objects-collection-error.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-oid.h>
#include <ovsnmp-pdu.h>
#include <ovsnmp-request.h>
#include <ovsnmp-transport.h>
#include <ovsnmp-variable.h>
#include <ovtime.h>
#include <ovunicode-string.h>

#include <algorithm>
#include <cinttypes>
#include <cwchar>
#include <map>
#include <strings.h>

namespace
{
constexpr uint32_t MAX_PROCESSOR_VALUES = 4096;
constexpr uint32_t MAX_STORAGE_VARIABLES = 2048;
constexpr size_t DESCRIPTION_SIZE = 128;
// Each processor has one row below this column, holding its load in percent.
const uint32_t HR_PROCESSOR_LOAD[] = {1, 3, 6, 1, 2, 1, 25, 3, 3, 1, 2};
// Ten elements; a value's full name adds the column and the row index, the twelve that
// AddStorageVariable expects.
const uint32_t HR_STORAGE_ENTRY[] = {1, 3, 6, 1, 2, 1, 25, 2, 3, 1};
const uint32_t HR_STORAGE_TYPES[] = {1, 3, 6, 1, 2, 1, 25, 2, 1};

// The values are the last element of the type identifiers below HR_STORAGE_TYPES, so they can't be
// renumbered.
enum StorageType : uint32_t
{
   STORAGE_OTHER = 1,
   STORAGE_RAM = 2,
   STORAGE_VIRTUAL_MEMORY = 3,
   STORAGE_FIXED_DISK = 4,
   STORAGE_NETWORK_DISK = 10
};

// One row of the storage table, put together from separate variables. A column that never arrives
// leaves its zero: without units or size the total is zero and the row is skipped, and a type of 0
// matches no case.
struct StorageEntry
{
   uint32_t type = 0;
   std::wstring description;
   uint64_t allocationUnits = 0;
   uint64_t size = 0;
   uint64_t used = 0;
};

bool IsUsable(const SNMP_Variable *variable)
{
   return (variable != nullptr) && (variable->getType() != ASN_NO_SUCH_OBJECT) && (variable->getType() != ASN_NO_SUCH_INSTANCE) &&
          (variable->getType() != ASN_NULL);
}

const char *WalkErrorName(uint32_t code)
{
   switch (code)
   {
   // Callers also come here when the walk succeeded but found no values, which means the device
   // doesn't offer the table.
   case SNMP_ERR_SUCCESS:
   case SNMP_ERR_NO_OBJECT:
      return "NOT_SUPPORTED";
   case SNMP_ERR_TIMEOUT:
      return "COMM_ERROR";
   default:
      return "COLLECTION_ERROR";
   }
}

json_t *WalkError(uint32_t code, const char *reason)
{
   return json_pack("{s:s,s:s}", "error", WalkErrorName(code), "reason", reason);
}

int64_t TimeTicksSeconds(const SNMP_Variable *variable)
{
   // TimeTicks are hundredths of a second, so 360000 gives 3600. The result -1 stands for unknown,
   // as AddUptimeFindings expects.
   return IsUsable(variable) ? static_cast<int64_t>(variable->getValueAsUInt() / 100) : -1;
}

// The uptime request; false when it timed out.
bool UptimeSection(SNMP_Transport &transport, json_t *document, Findings &findings)
{
   SNMP_PDU request(SNMP_GET_REQUEST, SnmpNewRequestId(), transport.getSnmpVersion());
   // The host's uptime goes first and the SNMP agent's own second; the answers are read back by
   // these positions.
   request.bindVariable(new SNMP_Variable(L".1.3.6.1.2.1.25.1.1.0", ASN_NULL));
   request.bindVariable(new SNMP_Variable(L".1.3.6.1.2.1.1.3.0", ASN_NULL));
   SNMP_PDU *response = nullptr;
   uint32_t code = transport.doRequest(&request, &response);
   std::unique_ptr<SNMP_PDU> owned(response);
   // Only a timeout gives false, and nothing has been written to the document by then. Any other
   // failure shows that something answered, so it is recorded as this section's error and the
   // remaining sections still get their turn.
   if (code == SNMP_ERR_TIMEOUT)
      return false;
   if (code != SNMP_ERR_SUCCESS)
   {
      json_object_set_new(document, "uptime", SectionError((code == SNMP_ERR_NO_OBJECT) ? DCE_NOT_SUPPORTED : DCE_COLLECTION_ERROR));
      return true;
   }
   // Either value may be missing on its own; the section is an error only if both are.
   int64_t host = -1, agent = -1;
   if ((owned != nullptr) && (owned->getErrorCode() == 0) && (owned->getNumVariables() == 2))
   {
      host = TimeTicksSeconds(owned->getVariable(0));
      agent = TimeTicksSeconds(owned->getVariable(1));
   }
   if ((host < 0) && (agent < 0))
   {
      json_object_set_new(document, "uptime", SectionError(DCE_NOT_SUPPORTED));
      return true;
   }
   json_t *section = json_object();
   if (host >= 0)
   {
      json_object_set_new(section, "systemUptimeSec", json_integer(host));
      json_object_set_new(section, "bootTime", BootTime(host));
   }
   if (agent >= 0)
      json_object_set_new(section, "snmpAgentUptimeSec", json_integer(agent));
   json_object_set_new(section, "note", json_string("SNMP TimeTicks wrap after 497 days"));
   json_object_set_new(document, "uptime", section);
   // Passing true is fine even for a missing agent uptime, because the negative value is ruled out
   // there by its own test.
   AddUptimeFindings(findings, host, agent, true, "SNMP agent");
   return true;
}

// Averages the load of all processors: 90, 95, 100 and 99 add up to 384, and 384 / 4 = 96 is a
// critical finding.
json_t *SNMPCPUSection(SNMP_Transport &transport, Findings &findings)
{
   int64_t sum = 0;
   uint32_t count = 0;
   uint32_t code = SnmpWalk(&transport, HR_PROCESSOR_LOAD, sizeof(HR_PROCESSOR_LOAD) / sizeof(HR_PROCESSOR_LOAD[0]),
                            [&](SNMP_Variable *variable) -> uint32_t
                            {
                               sum += variable->getValueAsInt();
                               return (++count >= MAX_PROCESSOR_VALUES) ? SNMP_ERR_COMPLETED : SNMP_ERR_SUCCESS;
                            });
   // Also keeps the division below from running with a count of zero.
   if ((code != SNMP_ERR_SUCCESS) || (count == 0))
      return WalkError(code, "HOST-RESOURCES-MIB hrProcessorLoad not readable");
   double load = static_cast<double>(sum) / count;
   json_t *section = json_object();
   SetRounded(section, "usagePerc", load);
   json_object_set_new(section, "count", json_integer(count));
   json_object_set_new(section, "note", json_string("average of hrProcessorLoad (1 minute average per processor)"));
   if (const char *level = LevelAtOrAbove(load, 95, 90))
      findings.add(level, "cpu", "CPU usage %.1f%%", load);
   return section;
}

// Files one walked variable under its row. The walk delivers the table column by column, so a
// row's values arrive far apart and meet in the map.
void AddStorageVariable(std::map<uint32_t, StorageEntry> &entries, const SNMP_Variable &variable)
{
   const SNMP_ObjectId &name = variable.getName();
   if (name.length() != 12)
      return;
   // In a name ending in 5.7, element 10 is column 5, the size, and element 11 is row 7. The entry
   // is created on first sight.
   StorageEntry &entry = entries[name.getElement(11)];
   switch (name.getElement(10))
   {
   case 2:
   {
      SNMP_ObjectId type = variable.getValueAsObjectId();
      // Accepts only identifiers exactly one element below HR_STORAGE_TYPES, so that the last
      // element can be compared with StorageType.
      if ((type.length() == 10) &&
          (type.compare(HR_STORAGE_TYPES, sizeof(HR_STORAGE_TYPES) / sizeof(HR_STORAGE_TYPES[0])) == SNMP_OID_LONGER))
         entry.type = type.getLastElement();
      break;
   }
   case 3:
   {
      wchar_t description[DESCRIPTION_SIZE];
      entry.description = variable.getValueAsString(description, DESCRIPTION_SIZE);
      break;
   }
   case 4:
      entry.allocationUnits = variable.getValueAsUInt();
      break;
   case 5:
      entry.size = variable.getValueAsUInt();
      break;
   case 6:
      entry.used = variable.getValueAsUInt();
      break;
   default:
      break;
   }
}

json_t *StorageRecord(const std::string &description, uint64_t total)
{
   return json_pack("{s:s,s:I}", "description", description.c_str(), "totalBytes", static_cast<json_int_t>(total));
}

// Walks the storage table once and fills both "memory" and "disks" from it. Each path sets both
// keys, so a failed walk shows up as an error in both.
void SNMPStorageSections(SNMP_Transport &transport, json_t *document, Findings &findings)
{
   std::map<uint32_t, StorageEntry> entries;
   uint32_t calls = 0;
   uint32_t code = SnmpWalk(&transport, HR_STORAGE_ENTRY, sizeof(HR_STORAGE_ENTRY) / sizeof(HR_STORAGE_ENTRY[0]),
                            [&](SNMP_Variable *variable) -> uint32_t
                            {
                               if (calls++ > MAX_STORAGE_VARIABLES)
                                  return SNMP_ERR_COMPLETED;
                               AddStorageVariable(entries, *variable);
                               return SNMP_ERR_SUCCESS;
                            });
   if ((code != SNMP_ERR_SUCCESS) || entries.empty())
   {
      json_object_set_new(document, "memory", WalkError(code, "HOST-RESOURCES-MIB hrStorageTable not readable"));
      json_object_set_new(document, "disks", WalkError(code, "HOST-RESOURCES-MIB hrStorageTable not readable"));
      return;
   }

   json_t *virtualMemory = json_array(), *filesystems = json_array();
   uint64_t bufferBytes = 0, cacheBytes = 0, physicalTotal = 0, physicalUsed = 0;
   bool hasPhysical = false;
   for (const auto &indexed : entries)
   {
      const StorageEntry &entry = indexed.second;
      // Units and size are multiplied as 64-bit numbers: 4096 times 2000000 is 8192000000 bytes,
      // too much for 32 bits.
      uint64_t total = entry.allocationUnits * entry.size;
      // An empty drive or an incomplete row has no total, and the percentage below would divide by
      // zero.
      if (total == 0)
         continue;
      uint64_t used = entry.allocationUnits * entry.used;
      double usedPerc = static_cast<double>(used) * 100 / static_cast<double>(total);
      std::string description = CutText(entry.description.c_str(), 255);
      switch (entry.type)
      {
      case STORAGE_OTHER:
         // Buffers and cache have no storage type of their own, so they are recognised by their
         // description, ignoring case. They are only remembered here and used after the loop.
         if (wcscasecmp(entry.description.c_str(), L"Memory buffers") == 0)
            bufferBytes = used;
         else if (wcscasecmp(entry.description.c_str(), L"Cached memory") == 0)
            cacheBytes = used;
         break;
      case STORAGE_RAM:
         // The map is ordered by row index, so the RAM row with the lowest index wins and later
         // ones are ignored.
         if (!hasPhysical)
         {
            hasPhysical = true;
            physicalTotal = total;
            physicalUsed = used;
         }
         break;
      case STORAGE_VIRTUAL_MEMORY:
      {
         json_t *record = StorageRecord(description, total);
         SetRounded(record, "usedPerc", usedPerc);
         json_array_append_new(virtualMemory, record);
         // Each virtual memory row is listed, but only one described as swap can raise a finding.
         if (strcasestr(description.c_str(), "swap") != nullptr)
            if (const char *level = LevelAtOrAbove(usedPerc, 80, 50))
               findings.add(level, "memory", "swap %.1f%% used", usedPerc);
         break;
      }
      case STORAGE_FIXED_DISK:
      case STORAGE_NETWORK_DISK:
      {
         // A used value above the total gives 0, where the unsigned subtraction would wrap to a
         // huge number.
         uint64_t available = (used > total) ? 0 : total - used;
         json_t *record = StorageRecord(description, total);
         json_object_set_new(record, "availableBytes", json_integer(static_cast<json_int_t>(available)));
         SetRounded(record, "usedPerc", usedPerc);
         json_array_append_new(filesystems, record);
         if (const char *level = LevelAtOrAbove(usedPerc, 95, 90))
            findings.add(level, "disks", "%s %.1f%% used (%" PRIu64 " MB available)", description.c_str(), usedPerc, available / 1048576);
         break;
      }
      default:
         break;
      }
   }

   json_t *memory = json_object();
   if (hasPhysical)
   {
      json_object_set_new(memory, "physicalTotalBytes", json_integer(static_cast<json_int_t>(physicalTotal)));
      SetRounded(memory, "physicalUsedPerc", static_cast<double>(physicalUsed) * 100 / static_cast<double>(physicalTotal));
      // Without buffer and cache figures it is unclear how much of the used memory could be freed,
      // so there is a note instead of an available percentage, and no finding.
      if ((bufferBytes == 0) && (cacheBytes == 0))
      {
         json_object_set_new(memory, "note", json_string("physicalUsedPerc may include file system cache depending on SNMP agent"));
      }
      else
      {
         uint64_t free = (physicalUsed > physicalTotal) ? 0 : physicalTotal - physicalUsed;
         // Buffers and cache count as available together with free memory: of 16 GB with 15 used,
         // 1 in buffers and 6 cached, (1 + 6 + 1) / 16 gives 50 percent. The cap at 100 covers
         // devices whose used figure doesn't include buffers and cache, where the sum can exceed
         // the total.
         double available =
             std::min(100.0, static_cast<double>(bufferBytes + cacheBytes + free) * 100 / static_cast<double>(physicalTotal));
         SetRounded(memory, "physicalAvailablePerc", available);
         if (const char *level = LevelAtOrBelow(available, 5, 10))
            findings.add(level, "memory", "only %.1f%% of physical memory available", available);
      }
   }
   else
   {
      json_object_set_new(memory, "error", json_string("NOT_SUPPORTED"));
   }
   // Added even when physical memory is reported as an error, so swap rows aren't lost and the
   // array always gets an owner.
   json_object_set_new(memory, "virtualMemory", virtualMemory);
   json_object_set_new(document, "memory", memory);
   json_object_set_new(document, "disks", json_pack("{s:o}", "filesystems", filesystems));
}

json_t *RequiresAgent()
{
   return SectionError(DCE_NOT_SUPPORTED, "requires Orvane agent");
}
} // namespace

// Runs the SNMP sections in order, with the uptime request also serving as the test that the
// device answers. False means no transport or a timeout there, and the document is then unchanged;
// after that point failures stay within their sections.
bool SNMPHealthSections(Node &node, json_t *document, Findings &findings)
{
   std::unique_ptr<SNMP_Transport> transport = node.createSnmpTransport(0, SNMP_VERSION_DEFAULT, nullptr, nullptr);
   if (transport == nullptr)
      return false;
   if (!UptimeSection(*transport, document, findings))
      return false;
   // Pacing counts from before the first sample, while the reported interval starts at its end,
   // hence two clock readings.
   int64_t start = GetMonotonicClockTime();
   InterfaceSamples samples = CollectSampledInterfaces(node);
   SampleInterfaceCountersFromSNMP(*transport, samples, 0);
   int64_t firstSampleEnd = GetMonotonicClockTime();
   // The processor and storage walks sit between the two samples so that their duration fills the
   // waiting time.
   json_object_set_new(document, "cpu", SNMPCPUSection(*transport, findings));
   SNMPStorageSections(*transport, document, findings);
   // A fresh object is made for each key, because json_object_set_new takes over the reference it
   // is given.
   for (const char *section : {"services", "topProcesses", "clock", "agentProblems"})
      json_object_set_new(document, section, RequiresAgent());
   WaitForPacing(start);
   SampleInterfaceCountersFromSNMP(*transport, samples, 1);
   // The clock is read after the second sample, so the interval runs from the end of one sample to
   // the end of the other.
   json_object_set_new(document, "interfaces", InterfaceCountersSection(samples, GetMonotonicClockTime() - firstSampleEnd, findings));
   return true;
}
