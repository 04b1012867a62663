// The live health sections read from the node's agent: uptime, processors,
// memory, file systems, services, clock and the agent's own problems, with
// the process rankings and interface counters whose two samples the
// sections' reads and a pacing wait space apart.
#include "aikit.h"
#include "logs.h"
#include "node-health.h"

#include <ovcore-nodes-node.h>
#include <ovcore-objects-collection-error.h>
#include <ovtable.h>
#include <ovtext.h>
#include <ovtime.h>
#include <ovunicode-string.h>

#include <cinttypes>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <string>

namespace
{
// Asks the agent on a node for its live state and fills a JSON document with one member per
// section. AgentHealthSections drives it: the uptime read comes first and doubles as the
// connection test, then the first samples of processes and interface counters, then the plain
// sections, and last the second samples. A plain section whose main read fails still puts an error
// in its place, so the others get answered. The sections share one list of findings, to which a
// line is added when a value crosses a threshold.
constexpr size_t MAX_INODE_READS = 32;
constexpr size_t MAX_LISTED_SERVICES = 50;
constexpr int MAX_PROBLEM_FINDINGS = 10;
constexpr size_t METRIC_NAME_SIZE = 256;
const char AGENT_NAME[] = "Orvane agent";

// Read-only images such as squashfs are always full and would otherwise raise disk findings. tmpfs
// is left out of this list because DisksSection judges it by its use.
const wchar_t *const PSEUDO_FILE_SYSTEMS[] = {L"squashfs", L"iso9660", L"udf",     L"overlay", L"nsfs",       L"devtmpfs", L"proc",
                                              L"sysfs",    L"cgroup",  L"cgroup2", L"autofs",  L"fuse.lxcfs", L"efivarfs", L"securityfs",
                                              L"pstore",   L"bpf",     L"tracefs", L"debugfs", L"configfs"};

bool IsPseudoFileSystem(const wchar_t *type)
{
   for (const wchar_t *pseudo : PSEUDO_FILE_SYSTEMS)
      if (wcscasecmp(type, pseudo) == 0)
         return true;
   return false;
}

std::string Utf8(const wchar_t *text)
{
   return WideToUTF8((text != nullptr) ? text : L"");
}

// The caller has already read the uptime, so its code and value come in as arguments; the value
// counts only when the code is DCE_SUCCESS.
json_t *UptimeSection(Node &node, int code, double uptimeValue, Findings &findings)
{
   if (code != DCE_SUCCESS)
      return SectionError(code);
   int64_t uptime = static_cast<int64_t>(uptimeValue);
   json_t *section = json_object();
   json_object_set_new(section, "systemUptimeSec", json_integer(uptime));
   json_object_set_new(section, "bootTime", BootTime(uptime));
   double agentValue;
   bool agentKnown = ReadAgentNumber(node, L"Agent.Uptime", &agentValue) == DCE_SUCCESS;
   // An unknown agent uptime becomes 0, so agentKnown must go along with it to tell it from an
   // agent that has just started.
   int64_t agentUptime = agentKnown ? static_cast<int64_t>(agentValue) : 0;
   if (agentKnown)
      json_object_set_new(section, "agentUptimeSec", json_integer(agentUptime));
   AddUptimeFindings(findings, uptime, agentUptime, agentKnown, AGENT_NAME);
   return section;
}

json_t *CpuSection(Node &node, Findings &findings)
{
   json_t *section = json_object();
   double usage, count = 0, load1, load5, load15, ioWait, steal;
   int usageCode = ReadAgentNumber(node, L"System.CPU.Usage", &usage);
   if (usageCode == DCE_SUCCESS)
   {
      SetRounded(section, "usagePerc", usage);
      // The first threshold is the severer one; a null level means there is nothing to report.
      if (const char *level = LevelAtOrAbove(usage, 95, 90))
         findings.add(level, "cpu", "CPU usage %.1f%%", usage);
   }
   else
   {
      // A failed usage read does not end the section: the error is noted and the other figures are
      // still asked for. Those leave no member behind when they fail.
      json_object_set_new(section, "error", json_string(DataCollectionErrorName(usageCode).c_str()));
   }
   if (ReadAgentNumber(node, L"System.CPU.Count", &count) == DCE_SUCCESS)
      json_object_set_new(section, "count", json_integer(static_cast<json_int_t>(count)));
   else
      count = 0;
   // A count that could not be read is 0 here, which turns off the load check below instead of
   // dividing by zero.
   int cpus = static_cast<int>(count);
   if (ReadAgentNumber(node, L"System.CPU.LoadAvg", &load1) == DCE_SUCCESS)
      SetRounded(section, "loadAvg1", load1);
   if (ReadAgentNumber(node, L"System.CPU.LoadAvg5", &load5) == DCE_SUCCESS)
   {
      SetRounded(section, "loadAvg5", load5);
      // The load is judged per CPU: 8.0 on 4 CPUs gives 2 and a warning, 7.9 gives 1.975 and none.
      // The 1 and 15 minute loads are reported without a finding.
      if ((cpus > 0) && (load5 / cpus >= 2))
         findings.add("warning", "cpu", "5 minute load average %.2f on %d CPUs", load5, cpus);
   }
   if (ReadAgentNumber(node, L"System.CPU.LoadAvg15", &load15) == DCE_SUCCESS)
      SetRounded(section, "loadAvg15", load15);
   if (ReadAgentNumber(node, L"System.CPU.Usage.IoWait", &ioWait) == DCE_SUCCESS)
   {
      SetRounded(section, "ioWaitPerc", ioWait);
      if (ioWait >= 20)
         findings.add("warning", "cpu", "CPU I/O wait %.1f%%", ioWait);
   }
   if (ReadAgentNumber(node, L"System.CPU.Usage.Steal", &steal) == DCE_SUCCESS)
   {
      SetRounded(section, "stealPerc", steal);
      if (steal >= 10)
         findings.add("warning", "cpu", "CPU steal time %.1f%% (hypervisor contention)", steal);
   }
   return section;
}

json_t *MemorySection(Node &node, Findings &findings)
{
   double total;
   int code = ReadAgentNumber(node, L"System.Memory.Physical.Total", &total);
   if (code != DCE_SUCCESS)
      return SectionError(code);
   json_t *section = json_object();
   json_object_set_new(section, "physicalTotalBytes", json_integer(static_cast<json_int_t>(static_cast<uint64_t>(total))));
   double used, available;
   bool usedRead = ReadAgentNumber(node, L"System.Memory.Physical.UsedPerc", &used) == DCE_SUCCESS;
   if (usedRead)
      SetRounded(section, "physicalUsedPerc", used);
   bool availableKnown = ReadAgentNumber(node, L"System.Memory.Physical.AvailablePerc", &available) == DCE_SUCCESS;
   if (availableKnown)
      SetRounded(section, "physicalAvailablePerc", available);
   else if (usedRead)
   {
      // The estimate serves the finding only and is not written as physicalAvailablePerc: 93% used
      // counts as 7% available, which lies between the thresholds 5 and 10.
      available = 100 - used;
      availableKnown = true;
   }
   if (availableKnown)
      if (const char *level = LevelAtOrBelow(available, 5, 10))
         findings.add(level, "memory", "only %.1f%% of physical memory available", available);
   double swapTotal, swapUsed;
   if (ReadAgentNumber(node, L"System.Memory.Swap.Total", &swapTotal) == DCE_SUCCESS)
   {
      json_object_set_new(section, "swapTotalBytes", json_integer(static_cast<json_int_t>(static_cast<uint64_t>(swapTotal))));
      // A node without swap has a total of 0, and the use is then neither asked for nor reported.
      if ((swapTotal > 0) && (ReadAgentNumber(node, L"System.Memory.Swap.UsedPerc", &swapUsed) == DCE_SUCCESS))
      {
         SetRounded(section, "swapUsedPerc", swapUsed);
         if (const char *level = LevelAtOrAbove(swapUsed, 80, 50))
            findings.add(level, "memory", "swap %.1f%% used", swapUsed);
      }
   }
   return section;
}

// A name placed inside the parentheses of a metric must not end them or
// start another argument there.
bool FitsMetricArgument(const wchar_t *text)
{
   return wcspbrk(text, L"),") == nullptr;
}

// Inode use of the first listed file systems; an agent that does not know
// the metric is not asked again.
void AddInodeUsage(Node &node, json_t *filesystems, const std::vector<std::wstring> &mountPoints, Findings &findings)
{
   // Each turn can cost one request to the agent, and file systems after the 32nd carry no inode
   // member. Entry i of the array must describe mount point i, which holds because DisksSection
   // adds to both for the same row.
   for (size_t i = 0; (i < mountPoints.size()) && (i < MAX_INODE_READS); i++)
   {
      json_t *filesystem = json_array_get(filesystems, i);
      if (!FitsMetricArgument(mountPoints[i].c_str()))
      {
         json_object_set_new(filesystem, "inodesError", json_string("mount point contains ')' or ',' and cannot be passed to the agent"));
         continue;
      }
      // A cut name would ask for another file system.
      wchar_t name[METRIC_NAME_SIZE];
      // swprintf returns a negative number when the text does not fit, unlike snprintf, which
      // returns the length needed. The fixed part takes 27 of the 255 usable characters, so mount
      // points of up to 228 fit.
      if (swprintf(name, METRIC_NAME_SIZE, L"FileSystem.UsedInodesPerc(%ls)", mountPoints[i].c_str()) < 0)
      {
         json_object_set_new(filesystem, "inodesError", json_string("mount point is too long to be passed to the agent"));
         continue;
      }
      double used;
      int code = ReadAgentNumber(node, name, &used);
      if (code == DCE_NOT_SUPPORTED)
         return;
      if (code != DCE_SUCCESS)
         continue;
      SetRounded(filesystem, "inodesUsedPerc", used);
      if (const char *level = LevelAtOrAbove(used, 95, 90))
         findings.add(level, "disks", "%s: %.1f%% of inodes used", CutText(mountPoints[i].c_str(), 255).c_str(), used);
   }
}

json_t *DisksSection(Node &node, Findings &findings)
{
   std::shared_ptr<Table> table;
   int code = node.getTableFromAgent(L"FileSystem.Volumes", &table);
   if (code != DCE_SUCCESS)
      return SectionError(code);
   int mountPoint = table->getColumnIndex(L"MOUNTPOINT"), volume = table->getColumnIndex(L"VOLUME"),
       fsType = table->getColumnIndex(L"FSTYPE"), total = table->getColumnIndex(L"SIZE.TOTAL"),
       availableBytes = table->getColumnIndex(L"SIZE.AVAIL"), availablePerc = table->getColumnIndex(L"SIZE.AVAIL.PCT");
   // VOLUME and FSTYPE may be missing; without FSTYPE neither the pseudo file systems nor tmpfs
   // are filtered.
   if ((mountPoint < 0) || (total < 0) || (availableBytes < 0) || (availablePerc < 0))
      return SectionError(DCE_INVALID_DATA, "unexpected structure of FileSystem.Volumes table");

   json_t *filesystems = json_array();
   std::vector<std::wstring> mountPoints;
   int omittedTmpfs = 0;
   for (int row = 0; row < table->getNumRows(); row++)
   {
      uint64_t totalBytes = table->getAsUInt64(row, total);
      if (totalBytes == 0)
         continue;
      const wchar_t *type = (fsType >= 0) ? table->getAsString(row, fsType) : nullptr;
      if ((type != nullptr) && IsPseudoFileSystem(type))
         continue;
      const wchar_t *mount = table->getAsString(row, mountPoint, L"");
      uint64_t available = table->getAsUInt64(row, availableBytes);
      // Taken from the available share, so blocks reserved for the superuser count as used: 4%
      // available reads as 96% used and passes the 95 mark.
      double used = 100 - table->getAsDouble(row, availablePerc);
      // A tmpfs under half full is counted but not listed; from 50% on it is treated like a disk.
      if ((type != nullptr) && (wcscasecmp(type, L"tmpfs") == 0) && (used < 50))
      {
         omittedTmpfs++;
         continue;
      }
      json_t *filesystem = json_object();
      json_object_set_new(filesystem, "mountPoint", json_string(Utf8(mount).c_str()));
      if (volume >= 0)
         json_object_set_new(filesystem, "volume", json_string(Utf8(table->getAsString(row, volume, L"")).c_str()));
      if (type != nullptr)
         json_object_set_new(filesystem, "fsType", json_string(Utf8(type).c_str()));
      json_object_set_new(filesystem, "totalBytes", json_integer(static_cast<json_int_t>(totalBytes)));
      json_object_set_new(filesystem, "availableBytes", json_integer(static_cast<json_int_t>(available)));
      SetRounded(filesystem, "usedPerc", used);
      json_array_append_new(filesystems, filesystem);
      mountPoints.emplace_back(mount);
      if (const char *level = LevelAtOrAbove(used, 95, 90))
         findings.add(level, "disks", "%s %.1f%% used (%" PRIu64 " MB available)", CutText(mount, 255).c_str(), used, available / 1048576);
   }
   AddInodeUsage(node, filesystems, mountPoints, findings);
   json_t *section =
       json_pack("{s:s,s:o}", "note", "usedPerc is computed from space available to unprivileged users", "filesystems", filesystems);
   if (omittedTmpfs > 0)
      json_object_set_new(section, "omittedTmpfsBelow50Perc", json_integer(omittedTmpfs));
   return section;
}

json_t *ServicesSection(Node &node, Findings &findings)
{
   std::shared_ptr<Table> table;
   int code = node.getTableFromAgent(L"System.Services", &table);
   if (code != DCE_SUCCESS)
      return SectionError(code);
   int name = table->getColumnIndex(L"NAME"), displayName = table->getColumnIndex(L"DISPNAME"), state = table->getColumnIndex(L"STATE"),
       startup = table->getColumnIndex(L"STARTUP");
   if ((name < 0) || (state < 0) || (startup < 0))
      return SectionError(DCE_INVALID_DATA, "unexpected structure of System.Services table");
   bool linux = wcsncasecmp(node.getPlatformName().cstr(), L"Linux", 5) == 0;
   json_t *notRunning = json_array();
   int enabledButInactive = 0;
   for (int row = 0; row < table->getNumRows(); row++)
   {
      const wchar_t *stateText = table->getAsString(row, state, L"");
      const wchar_t *startupText = table->getAsString(row, startup, L"");
      bool failed = wcscasecmp(stateText, L"Failed") == 0;
      // The prefix covers longer startup texts such as "Automatic". A service started by a trigger
      // is normally stopped between triggers, so it does not count as automatic.
      bool automatic = (wcsncasecmp(startupText, L"Auto", 4) == 0) && (wcsstr(startupText, L"Trigger") == nullptr);
      bool stopped = wcscasecmp(stateText, L"Stopped") == 0;
      // Failed counts whatever the startup type; stopped counts only with automatic startup, so a
      // service started by hand and now stopped is passed over.
      if (!failed && !(automatic && stopped))
         continue;
      if (linux && !failed)
      {
         enabledButInactive++;
         continue;
      }
      std::string serviceName = CutText(table->getAsString(row, name, L""), 255);
      if (failed)
         findings.add("warning", "services", "service %s failed", serviceName.c_str());
      else
         findings.add("warning", "services", "service %s has automatic startup but is stopped", serviceName.c_str());
      // Placed after the findings, so once the list holds 50 entries a further service still
      // raises its finding and is missing from the list only.
      if (json_array_size(notRunning) >= MAX_LISTED_SERVICES)
         continue;
      json_t *entry = json_object();
      json_object_set_new(entry, "name", json_string(Utf8(table->getAsString(row, name, L"")).c_str()));
      if (displayName >= 0)
         json_object_set_new(entry, "displayName", json_string(Utf8(table->getAsString(row, displayName, L"")).c_str()));
      json_object_set_new(entry, "state", json_string(Utf8(stateText).c_str()));
      json_object_set_new(entry, "startup", json_string(Utf8(startupText).c_str()));
      json_array_append_new(notRunning, entry);
   }
   json_t *section = json_pack("{s:i,s:o}", "serviceCount", table->getNumRows(), "notRunning", notRunning);
   if (linux)
   {
      json_object_set_new(section, "enabledButInactive", json_integer(enabledButInactive));
      json_object_set_new(section, "note",
                          json_string("systemd reports enabled oneshot units that already finished the same way as stopped services, so "
                                      "only failed units are listed; enabledButInactive counts the rest (full list is in agent table "
                                      "System.Services)"));
   }
   return section;
}

// The offset compares wall clocks; the round trip is measured on the
// monotonic clock, which no clock change moves.
json_t *ClockSection(Node &node, Findings &findings)
{
   int64_t before = GetCurrentTimeMs(), started = GetMonotonicClockTime();
   double nodeTime;
   int code = ReadAgentNumber(node, L"System.CurrentTime", &nodeTime);
   int64_t after = GetCurrentTimeMs(), roundTrip = GetMonotonicClockTime() - started;
   if (code != DCE_SUCCESS)
      return SectionError(code);
   // The node's time is compared with the middle of the request: the sum divided by 2 is the mean
   // in milliseconds, and by 1000 more it is seconds. With readings of 1700000000200 and
   // 1700000000600 the middle is 1700000000, so a node at 1700000065 has an offset of 65.
   int64_t offset = static_cast<int64_t>(nodeTime) - (before + after) / 2000;
   // The absolute value makes a clock that is behind count like one that is ahead: -65 gives a
   // finding as 65 does, and the text keeps the sign.
   if (const char *level = LevelAtOrAbove(static_cast<double>(std::llabs(offset)), 300, 60))
      findings.add(level, "clock", "clock offset %d s from server", static_cast<int>(offset));
   return json_pack("{s:I,s:I,s:s}", "offsetSec", static_cast<json_int_t>(offset), "roundTripMs", static_cast<json_int_t>(roundTrip),
                    "note", "positive offset means node clock is ahead of server clock; precision is about 1 second");
}

json_t *AgentProblemsSection(Node &node, Findings &findings)
{
   std::shared_ptr<Table> table;
   int code = node.getTableFromAgent(L"Agent.Problems", &table);
   if (code != DCE_SUCCESS)
      return SectionError(code);
   int key = table->getColumnIndex(L"KEY"), severity = table->getColumnIndex(L"SEVERITY"), message = table->getColumnIndex(L"MESSAGE");
   json_t *problems = json_array();
   for (int row = 0; row < table->getNumRows(); row++)
   {
      // No column is required here. Without SEVERITY a problem gets level 1, which StatusName
      // calls "warning"; without MESSAGE the text is empty.
      int level = (severity >= 0) ? table->getAsInt(row, severity) : 1;
      std::string text = CutText((message >= 0) ? table->getAsString(row, message, L"") : L"", 511);
      json_t *entry = json_object();
      if (key >= 0)
         json_object_set_new(entry, "key", json_string(Utf8(table->getAsString(row, key, L"")).c_str()));
      json_object_set_new(entry, "severity", json_string(WideToUTF8(StatusName(static_cast<uint32_t>(level))).c_str()));
      json_object_set_new(entry, "message", json_string(text.c_str()));
      json_array_append_new(problems, entry);
      // With 25 problems, 10 findings are added here and one more after the loop gives the total.
      // Levels 3 and up count as critical.
      if (row < MAX_PROBLEM_FINDINGS)
         findings.add((level > 2) ? "critical" : "warning", "agentProblems", "agent problem: %s", text.c_str());
   }
   if (table->getNumRows() > MAX_PROBLEM_FINDINGS)
      findings.add("warning", "agentProblems", "%d agent problems registered in total", table->getNumRows());
   return json_pack("{s:o}", "problems", problems);
}
} // namespace

bool AgentHealthSections(Node &node, uint32_t userId, int top, json_t *document, Findings &findings)
{
   double uptime = 0;
   int uptimeCode = ReadAgentNumber(node, L"System.Uptime", &uptime);
   // Only a lost connection ends the whole read, and nothing has been put in the document at that
   // point. Any other code goes on to UptimeSection, which reports it as that section's error.
   if (uptimeCode == DCE_COMM_ERROR)
      return false;
   // Taken before the first samples and handed to WaitForPacing later, so the time the sections
   // use up is part of the spacing.
   int64_t start = GetMonotonicClockTime();
   ProcessRanking processes;
   processes.takeFirstSample(node);
   json_t *interfaceItems = InterfaceErrorItemsSection(node, userId, findings);
   InterfaceSamples samples;
   int64_t firstSampleEnd = 0;
   // A null here means that no section was built from existing items, so the counters are sampled
   // from the agent, once now and once at the end.
   if (interfaceItems == nullptr)
   {
      samples = CollectSampledInterfaces(node);
      SampleInterfaceCountersFromAgent(node, samples, 0);
      // Measured at the end of the first sample and again at the end of the second, so the
      // interval matches the two readings.
      firstSampleEnd = GetMonotonicClockTime();
   }

   json_object_set_new(document, "uptime", UptimeSection(node, uptimeCode, uptime, findings));
   json_object_set_new(document, "cpu", CpuSection(node, findings));
   json_object_set_new(document, "memory", MemorySection(node, findings));
   json_object_set_new(document, "disks", DisksSection(node, findings));
   json_object_set_new(document, "services", ServicesSection(node, findings));
   json_object_set_new(document, "clock", ClockSection(node, findings));
   json_object_set_new(document, "agentProblems", AgentProblemsSection(node, findings));

   // The second samples must come after this wait; taken too soon, the differences would cover too
   // short a time to give useful rates.
   WaitForPacing(start);
   json_object_set_new(document, "topProcesses", processes.section(node, top));
   if (interfaceItems == nullptr)
   {
      // The same samples object as in the first round, now with index 1, so that both readings
      // belong to the same interfaces. The elapsed time is read only after this call returns.
      SampleInterfaceCountersFromAgent(node, samples, 1);
      interfaceItems = InterfaceCountersSection(samples, GetMonotonicClockTime() - firstSampleEnd, findings);
   }
   json_object_set_new(document, "interfaces", interfaceItems);
   return true;
}
