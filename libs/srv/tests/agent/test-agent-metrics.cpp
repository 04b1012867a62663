// The test agent's metrics, lists and tables: canned answers of a small
// host with a loopback and an Ethernet interface, two volumes and two user
// sessions. An
// option named "metric:", "list:" or "table:" and the name holds the agent
// error code that item is refused with (e.g. options["table:Net.Interfaces"]
// = "404"); an option "value:" and a metric's name holds its value
// ("value:System.PlatformName" = "linux-x64"); names it does not know are
// answered ERR_UNKNOWN_METRIC. After an upgrade with the option
// "upgrade-version" the agent drops the link, as a restarting agent does,
// and answers "Agent.Version" with that version.
// "Test.NoValue" is answered without a value. "PDH.Objects" lists three
// Windows performance objects, of which "Broken" has no counter list. The
// list "Test.Instances" holds "mail" twice and "web" once;
// "Test.NoInstances" is empty. Names of a registered metric family
// (TestAgentMetricFamilyRegistration) are answered by the family.
// With the option "sessionAgents" "inline" the session table has the agent
// columns itself. The hardware metrics and tables describe a small server;
// with the option "hardware" "replaced" its processor, a memory module and a
// disk were swapped, another disk moved and the network adapters renumbered.
// "System.InstalledProducts" lists three packages (one row repeated); with
// the option "packages" "described" each has a description; with
// the option "packages" "upgraded" one of them is upgraded, one removed and
// another installed. "LLDP.Neighbors" describes the host's neighbours
// (TestAgentLLDPNeighborTable). "Test.ToolRows" and "Test.ToolRows(eth0)"
// are lines for table tools to cut into columns (one of them a long run of
// "a" that ends in "!", on which a backtracking expression gives up);
// "Test.TypedTable" has columns of the integer, float and text types.
// The health of a small host: "System.CurrentTime" is the agent's clock
// (offset by clockOffsetMs), "System.Processes" lists a process that keeps
// half a core busy since the agent's process started, an idle one and one
// whose command line holds a password, "System.Services" a failed, a
// running and a stopped automatic service, and "Agent.Problems" twelve
// problems; with the option "volumes" "usage" the volume table has the
// usage columns of a real agent: "/" 97 % used, "/a)b", a mount point of
// 301 characters, a small tmpfs and /proc.
#include "test-agent.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsrv-agent-errors.h>
#include <ovstrlist.h>
#include <ovtable.h>
#include <ovtime.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
const std::map<std::wstring, std::wstring> s_testAgentMetrics = {
   { L"Agent.Version", L"3.1.0" },
   { L"System.Hostname", L"test-host" },
   { L"Test.Long", std::wstring(300, L'x') },
   { L"Hardware.Baseboard.Type", L"Motherboard" },
   { L"Hardware.Baseboard.Manufacturer", L"ACME" },
   { L"Hardware.Baseboard.Product", L"X570" },
   { L"Hardware.Baseboard.SerialNumber", L"  BB-1   " },
};

const std::map<std::wstring, std::vector<const wchar_t *>> s_testAgentLists = {
   { L"PDH.Objects", { L"Processor", L"Broken", L"Memory" } },
   { L"PDH.ObjectCounters(\"Processor\")", { L"% Processor Time", L"% User Time", L"% Idle Time", L"Interrupts/sec", L"DPC Rate" } },
   { L"PDH.ObjectInstances(\"Processor\")", { L"0", L"_Total" } },
   { L"PDH.ObjectCounters(\"Memory\")", { L"Available Bytes", L"Pages/sec" } },
   { L"PDH.ObjectInstances(\"Memory\")", {} },
   { L"Net.ArpCache",
     {
        L"0A0B0C0D0E0F 10.0.0.1 2",
        L"0A0B0C0D0E1",
        L"A0B0C0D0E0F1   10.0.0.2",
        L"A0B0C0D0E0F2 fe80::2 3",
     } },
   { L"Net.IP.RoutingTable",
     {
        L"0.0.0.0/0 10.0.0.254 2 4 100 3",
        L"10.1.0.0/16 10.0.0.1 2 4",
        L"10.2.0.0 10.0.0.1 3",
        L"10.3.0.0/-5 10.0.0.1 2 3 10 2 99",
        L"10.4.0.0/40 10.0.0.1 2 3 10 2",
        L"10.5.0.0/24 10.0.0.1 2 3 10 2",
        L"10.6.0.0/24 10.0.0.1 2 3 10 2",
        L"10.7.0.0/24 10.0.0.1 2 3 10 2",
        L"10.8.0.0/24 10.0.0.1 2 3 10 2",
        L"2001:db8::/200 fe80::1 2 3 10 2",
        L"7",
     } },
   { L"Agent.ActionList",
     {
        L"Test.Output ext \"/bin/echo hello\"",
        L"NoSpace",
        L"Test.Hang internal sleep 1",
        L"Test.Bare exter",
        L"Test.Quote action \"",
     } },
   { L"System.ActiveUserSessions",
     {
        L"\"alice\" \"console\" \"\"",
        L"\"bob\" \"rdp\" \"10.0.0.7\"",
        L"bad line",
        L"\"x\" \"y\"",
        L"\"carol\" \"pts/0\" \"10.0.0.8\" ",
     } },
   { L"Test.ToolRows",
     {
        L"eth0 up 1500",
        L"lo unknown 65536",
        L"no columns here",
        L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!",
     } },
   { L"Test.ToolRows(eth0)", { L"eth0 up 1500" } },
   { L"Net.InterfaceList",
     {
        L"1 127.0.0.1/8 24(65536) 000000000000 lo",
        L"3 10.0.0.1/16 6(1500) 0A0B0C0D0E0F eth 0",
        L"3 10.0.0.2 6(1500) 0A0B0C0D0E0F eth 0",
        L"3 fe80::1 6(1500) 0A0B0C0D0E0F eth 0",
        L"4 0.0.0.0 6 0A0B0C0D0E10 eth1",
     } },
   { L"Test.Instances", { L"mail", L"web", L"mail" } },
   { L"Test.NoInstances", {} },
};

Table TestAgentTable(std::initializer_list<const wchar_t *> columns, const std::vector<std::vector<const wchar_t *>> &rows)
{
   Table table;
   for (const wchar_t *column : columns)
      table.addColumn(column);
   for (const auto &row : rows)
   {
      table.addRow();
      for (size_t c = 0; c < row.size(); c++)
         table.set(static_cast<int>(c), row[c]);
   }
   return table;
}

Table TestAgentTypedTable(const TestAgentSession &)
{
   Table table;
   table.addColumn(L"PACKETS", 8); // counter64
   table.addColumn(L"NAME", 4);    // string
   table.addColumn(L"LOAD", 5);    // float
   table.addColumn(L"ERRORS", 0);  // int32
   table.addRow();
   table.set(0, L"1234567890123");
   table.set(1, L"eth0");
   table.set(2, L"0.25");
   table.set(3, L"-1");
   return table;
}

Table TestAgentSessionTable(const TestAgentSession &session)
{
   if (session.config().option("sessionAgents") == "inline")
      return TestAgentTable({ L"ID", L"USER_NAME", L"TERMINAL", L"STATE", L"AGENT_TYPE", L"AGENT_PID" },
                            { { L"1", L"alice", L"console", L"Active", L"0", L"4242" } });
   return TestAgentTable({ L"ID", L"USER_NAME", L"TERMINAL", L"STATE", L"CLIENT_NAME", L"CLIENT_ADDRESS", L"CLIENT_DISPLAY",
                           L"CONNECT_TIMESTAMP", L"LOGON_TIMESTAMP", L"IDLE_TIME" },
                         {
                            { L"1", L"alice", L"console", L"Active", L"", L"", L"1920x1080x24", L"1700000000", L"1700000100", L"5" },
                            { L"2", L"bob", L"rdp-tcp#1", L"disconnected", L"bobpc", L"10.0.0.7", L"1280x1024", L"1700000200",
                              L"1700000300", L"60" },
                            { L"3", L"carol", L"pts/0", L"ACTIVE", L"", L"", L"1024x0x32", L"0", L"0", L"0" },
                         });
}

Table TestAgentSessionAgentsTable(const TestAgentSession &)
{
   return TestAgentTable({ L"SESSION_ID", L"SESSION_NAME", L"AGENT_TYPE", L"AGENT_PID", L"SCREEN_WIDTH", L"SCREEN_HEIGHT", L"SCREEN_BPP" },
                         {
                            { L"2", L"RDP-Tcp#1", L"1", L"777", L"1600", L"900", L"32" },
                            { L"1", L"Console", L"0", L"555", L"0", L"0", L"0" },
                            { L"9", L"ghost", L"1", L"1", L"1", L"1", L"1" },
                         });
}

Table TestAgentInterfaceTable(const TestAgentSession &)
{
   return TestAgentTable({ L"INDEX", L"NAME", L"ALIAS", L"TYPE", L"MTU", L"MAC_ADDRESS", L"IP_ADDRESSES", L"SPEED", L"MAX_SPEED" },
                         {
                            { L"0", L"ghost", L"", L"6", L"1500", L"0A0B0C0D0E11", L"10.9.9.9/24", L"0", L"0" },
                            { L"1", L"lo", L"", L"24", L"65536", L"", L"127.0.0.1/8,::1/128", L"0", L"0" },
                            { L"3", L"eth0", L"uplink", L"0", L"1500", L"0A0B0C0D0E0F", L"10.0.0.1/16,fe80::1,10.0.0.2,bogus",
                              L"1000000000", L"10000000000" },
                         });
}

Table TestAgentVolumeUsageTable()
{
   static const std::wstring longMountPoint = L"/" + std::wstring(300, L'm');
   return TestAgentTable({L"MOUNTPOINT", L"VOLUME", L"FSTYPE", L"SIZE.TOTAL", L"SIZE.AVAIL", L"SIZE.AVAIL.PCT"},
                         {
                            {L"/", L"/dev/sda1", L"ext4", L"107374182400", L"3221225472", L"3"},
                            {L"/a)b", L"/dev/sdb1", L"ext4", L"1073741824", L"536870912", L"50"},
                            {longMountPoint.c_str(), L"/dev/sdc1", L"xfs", L"1073741824", L"536870912", L"50"},
                            {L"/run", L"tmpfs", L"tmpfs", L"104857600", L"94371840", L"90"},
                            {L"/proc", L"proc", L"proc", L"1", L"0", L"0"},
                         });
}

// Mounted volumes keyed by their mount point, an instance column.
Table TestAgentVolumeTable(const TestAgentSession &session)
{
   if (session.config().option("volumes") == "usage")
      return TestAgentVolumeUsageTable();
   Table table;
   table.addColumn(L"MOUNT_POINT", Table::STRING_DATA_TYPE, L"Mount point", true);
   table.addColumn(L"LABEL");
   for (const auto &volume : {std::make_pair(L"/", L"root"), std::make_pair(L"/var", L"")})
   {
      table.addRow();
      table.set(0, volume.first);
      table.set(1, volume.second);
   }
   return table;
}

bool TestAgentHardwareReplaced(const TestAgentSession &session)
{
   return session.config().option("hardware") == "replaced";
}

Table TestAgentProcessorTable(const TestAgentSession &session)
{
   return TestAgentTable({ L"HANDLE", L"TYPE", L"FAMILY", L"VERSION", L"MANUFACTURER", L"SERIAL_NUMBER", L"CURR_SPEED" },
                         { { L"4", L"Central Processor", L"Xeon", L"Xeon E-2236", L"Intel",
                             TestAgentHardwareReplaced(session) ? L"CPU-2" : L"CPU-1", L"3400" } });
}

Table TestAgentMemoryTable(const TestAgentSession &session)
{
   std::vector<std::vector<const wchar_t *>> rows = {
      { L"16", L"DIMM A1", L"DIMM", L"DDR4", L"17179869184", L"Samsung", L"M391A2K43BB1", L"MEM-1" },
      { L"17", L"DIMM B1", L"DIMM", L"DDR4", L"17179869184", L"Samsung", L"M391A2K43BB1", L"MEM-2" },
   };
   if (TestAgentHardwareReplaced(session))
      rows.pop_back();
   return TestAgentTable({ L"HANDLE", L"LOCATION", L"FORM_FACTOR", L"TYPE", L"SIZE", L"MANUFACTURER", L"PART_NUMBER", L"SERIAL_NUMBER" },
                         rows);
}

Table TestAgentStorageTable(const TestAgentSession &session)
{
   std::initializer_list<const wchar_t *> columns = { L"NUMBER", L"TYPE", L"TYPE_DESCRIPTION", L"SIZE", L"MANUFACTURER", L"PRODUCT",
                                                      L"SERIAL_NUMBER" };
   if (TestAgentHardwareReplaced(session))
      return TestAgentTable(columns, {
                                        { L"0", L"1", L"HDD", L"2000398934016", L"WDC", L"WD20EZRZ", L"DISK-2" },
                                        { L"1", L"0", L"SSD", L"1000204886016", L"Samsung", L"SSD 980", L"DISK-3" },
                                     });
   return TestAgentTable(columns, {
                                     { L"0", L"0", L"SSD", L"512110190592", L"Samsung", L"SSD 970", L"DISK-1" },
                                     { L"1", L"1", L"HDD", L"2000398934016", L"WDC", L"WD20EZRZ", L"DISK-2" },
                                  });
}

Table TestAgentBatteryTable(const TestAgentSession &)
{
   return TestAgentTable({ L"NAME", L"LOCATION", L"CAPACITY", L"CHEMISTRY", L"MANUFACTURER", L"SERIAL_NUMBER" }, {});
}

Table TestAgentNetworkAdapterTable(const TestAgentSession &session)
{
   bool renumbered = TestAgentHardwareReplaced(session);
   return TestAgentTable({ L"INDEX", L"PRODUCT", L"MANUFACTURER", L"TYPE", L"MAC_ADDRESS", L"SPEED" },
                         {
                            { renumbered ? L"1" : L"0", L"I350", L"Intel", L"Ethernet 802.3", L"00:1B:21:00:00:01", L"1000000000" },
                            { renumbered ? L"0" : L"1", L"I350", L"Intel", L"Ethernet 802.3", L"00:1B:21:00:00:02", L"1000000000" },
                         });
}

Table TestAgentPackageTable(const TestAgentSession &session)
{
   std::initializer_list<const wchar_t *> columns = {L"NAME", L"VERSION", L"VENDOR", L"DATE", L"URL", L"DESCRIPTION"};
   if (session.config().option("packages") == "upgraded")
      return TestAgentTable(columns, {
                                         {L"curl", L"7.88.1", L"Debian", L"1700000000", L"", L""},
                                         {L"libssl3", L"3.0.13", L"Debian", L"1700000000", L"", L""},
                                         {L"zsh", L"5.9", L"Debian", L"1700000000", L"", L""},
                                     });
   if (session.config().option("packages") == "described")
      return TestAgentTable(columns, {
                                         {L"curl", L"7.88.1", L"Debian", L"1700000000", L"", L"Command line tool for transferring data"},
                                         {L"libssl3", L"3.0.11", L"Debian", L"1700000000", L"", L"Secure Sockets Layer toolkit"},
                                         {L"vim", L"9.0", L"Debian", L"1700000000", L"", L"Vi IMproved, an enhanced vi editor"},
                                     });
   return TestAgentTable(columns, {
                                      {L"curl", L"7.88.1", L"Debian", L"1700000000", L"", L""},
                                      {L"libssl3", L"3.0.11", L"Debian", L"1700000000", L"", L""},
                                      {L"vim", L"9.0", L"Debian", L"1700000000", L"", L""},
                                      {L"curl", L"7.88.1", L"Debian", L"1700000000", L"", L""},
                                  });
}

// The host's LLDP neighbours: a switch by its MAC chassis ID as text and
// its port by name on eth0 (ifIndex 3); a switch known by its system name
// and port description on "eth1", named without an index; a port of an
// interface the host does not have; an access point by its system name on
// ifIndex 5. With the option "lldp" "partial" the table lacks PORT_ID.
Table TestAgentLLDPNeighborTable(const TestAgentSession &session)
{
   std::vector<std::vector<const wchar_t *>> rows = {
      {L"3", L"eth0", L"4", L"02:00:00:00:aa:01", L"switch-a", L"5", L"port7", L""},
      {L"0", L"eth1", L"7", L"switch-b", L"switch-b", L"7", L"no-such-port", L"Port 4"},
      {L"9", L"ghost", L"7", L"switch-c", L"switch-c", L"5", L"port1", L""},
      {L"5", L"wlan0", L"7", L"ap-1", L"ap-1", L"5", L"radio0", L""},
   };
   if (session.config().option("lldp") == "partial")
      return TestAgentTable({L"LOCAL_IF_INDEX", L"LOCAL_IF_NAME", L"CHASSIS_ID_SUBTYPE", L"CHASSIS_ID", L"SYS_NAME", L"PORT_ID_SUBTYPE"},
                            {{L"3", L"eth0", L"4", L"02:00:00:00:aa:01", L"switch-a", L"5"}});
   return TestAgentTable({L"LOCAL_IF_INDEX", L"LOCAL_IF_NAME", L"CHASSIS_ID_SUBTYPE", L"CHASSIS_ID", L"SYS_NAME", L"PORT_ID_SUBTYPE",
                          L"PORT_ID", L"PORT_DESCRIPTION"},
                         rows);
}

// CPU times in milliseconds grow with the time the test process has run,
// so two reads a few seconds apart differ.
Table TestAgentProcessTable(const TestAgentSession &)
{
   static const int64_t started = GetMonotonicClockTime();
   std::wstring busyTime = std::to_wstring((GetMonotonicClockTime() - started) / 4);
   return TestAgentTable({L"PID", L"NAME", L"USER", L"THREADS", L"KTIME", L"UTIME", L"RSS", L"MEMORY_USAGE", L"CMDLINE"},
                         {
                            {L"1", L"init", L"root", L"1", L"100", L"200", L"4194304", L"0.1", L"/sbin/init"},
                            {L"200", L"worker", L"app", L"4", busyTime.c_str(), busyTime.c_str(), L"104857600", L"2.5",
                             L"/usr/bin/worker --threads 4"},
                            {L"300", L"dbclient", L"app", L"1", L"10", L"10", L"52428800", L"1.25",
                             L"/usr/bin/dbclient --password=x --host db"},
                         });
}

Table TestAgentServiceTable(const TestAgentSession &)
{
   return TestAgentTable({L"NAME", L"DISPNAME", L"STATE", L"STARTUP"},
                         {
                            {L"nginx", L"Web server", L"Failed", L"Auto"},
                            {L"cron", L"Scheduler", L"Running", L"Auto"},
                            {L"backup", L"Backup", L"Stopped", L"Automatic"},
                            {L"updater", L"Updater", L"Stopped", L"Auto (Trigger Start)"},
                         });
}

Table TestAgentProblemTable(const TestAgentSession &)
{
   Table table;
   for (const wchar_t *column : {L"KEY", L"SEVERITY", L"MESSAGE"})
      table.addColumn(column);
   for (int i = 1; i <= 12; i++)
   {
      table.addRow();
      table.set(0, (L"problem-" + std::to_wstring(i)).c_str());
      table.set(1, (i <= 2) ? L"4" : L"1");
      table.set(2, (L"problem number " + std::to_wstring(i)).c_str());
   }
   return table;
}

const std::map<std::wstring, std::function<Table(const TestAgentSession &)>> s_testAgentTables = {
    {L"System.Processes", TestAgentProcessTable},           {L"System.Services", TestAgentServiceTable},
    {L"Agent.Problems", TestAgentProblemTable},
    {L"LLDP.Neighbors", TestAgentLLDPNeighborTable},        {L"Test.TypedTable", TestAgentTypedTable},
    {L"System.InstalledProducts", TestAgentPackageTable},  {L"FileSystem.Volumes", TestAgentVolumeTable},
    {L"Net.Interfaces", TestAgentInterfaceTable},          {L"System.ActiveUserSessions", TestAgentSessionTable},
    {L"Agent.SessionAgents", TestAgentSessionAgentsTable}, {L"Hardware.Processors", TestAgentProcessorTable},
    {L"Hardware.MemoryDevices", TestAgentMemoryTable},     {L"Hardware.StorageDevices", TestAgentStorageTable},
    {L"Hardware.Batteries", TestAgentBatteryTable},        {L"Hardware.NetworkAdapters", TestAgentNetworkAdapterTable},
};

std::map<std::wstring, TestAgentMetricFamily> &TestAgentMetricFamilies()
{
   static std::map<std::wstring, TestAgentMetricFamily> families;
   return families;
}

// The family whose prefix the name starts with, or null.
const TestAgentMetricFamily *TestAgentFamilyOf(const std::wstring &name)
{
   for (const auto &family : TestAgentMetricFamilies())
      if (name.compare(0, family.first.size(), family.first) == 0)
         return &family.second;
   return nullptr;
}

// The code the option named after the item holds, or ERR_SUCCESS.
uint32_t TestAgentConfiguredRefusal(const TestAgentSession &session, const char *kind, const std::wstring &name)
{
   std::string option = session.config().option(kind + std::string(name.begin(), name.end()));
   return option.empty() ? ERR_SUCCESS : static_cast<uint32_t>(strtoul(option.c_str(), nullptr, 10));
}

// A value a test gave the metric, the version an upgrade left behind, or
// empty for the canned answers.
std::wstring TestAgentConfiguredValue(TestAgentSession &session, const std::wstring &name)
{
   std::string option = session.config().option("value:" + std::string(name.begin(), name.end()));
   if (!option.empty())
      return std::wstring(option.begin(), option.end());
   return (name == L"Agent.Version") ? session.agent().upgradedVersion() : std::wstring();
}

// The requested name, or a refusal already sent.
bool TestAgentRequestedName(TestAgentSession &session, OVCPMessage *request, const char *kind, std::wstring *name)
{
   wchar_t buffer[256];
   *name = request->getFieldAsString(VID_PARAMETER, buffer, 256);
   uint32_t refusal = TestAgentConfiguredRefusal(session, kind, *name);
   if (refusal == ERR_SUCCESS)
      return true;
   session.reply(*request, refusal);
   return false;
}

void TestAgentGetMetric(TestAgentSession &session, OVCPMessage *request)
{
   std::wstring name;
   if (!TestAgentRequestedName(session, request, "metric:", &name))
      return;
   if (name == L"Test.NoValue")
   {
      session.reply(*request, ERR_SUCCESS);
      return;
   }
   if (const TestAgentMetricFamily *family = TestAgentFamilyOf(name))
   {
      std::wstring value;
      uint32_t rcc = family->metric(session, name, &value);
      session.reply(*request, rcc,
                    [&](OVCPMessage &reply)
                    {
                       if (rcc == ERR_SUCCESS)
                          reply.setField(VID_VALUE, value.c_str());
                    });
      return;
   }
   std::wstring value = TestAgentConfiguredValue(session, name);
   if (value.empty() && (name == L"System.CurrentTime"))
      value = std::to_wstring((GetCurrentTimeMs() + session.config().clockOffsetMs) / 1000);
   if (!value.empty())
   {
      session.reply(*request, ERR_SUCCESS, [&](OVCPMessage &reply) { reply.setField(VID_VALUE, value.c_str()); });
      return;
   }
   auto metric = s_testAgentMetrics.find(name);
   if (metric == s_testAgentMetrics.end())
   {
      session.reply(*request, ERR_UNKNOWN_METRIC);
      return;
   }
   session.reply(*request, ERR_SUCCESS, [&](OVCPMessage &reply) { reply.setField(VID_VALUE, metric->second.c_str()); });
}
TestAgentHandlerRegistration s_getParameterHandler(CMD_GET_PARAMETER, TestAgentGetMetric);

void TestAgentGetList(TestAgentSession &session, OVCPMessage *request)
{
   std::wstring name;
   if (!TestAgentRequestedName(session, request, "list:", &name))
      return;
   StringList lines;
   uint32_t rcc = ERR_SUCCESS;
   if (const TestAgentMetricFamily *family = TestAgentFamilyOf(name))
   {
      rcc = family->list(session, name, &lines);
   }
   else
   {
      auto list = s_testAgentLists.find(name);
      if (list == s_testAgentLists.end())
      {
         session.reply(*request, ERR_UNKNOWN_METRIC);
         return;
      }
      for (const wchar_t *line : list->second)
         lines.add(line);
   }
   session.reply(*request, rcc, [&](OVCPMessage &reply) { lines.fillMessage(&reply, 0x10000000, VID_NUM_STRINGS); });
}
TestAgentHandlerRegistration s_getListHandler(CMD_GET_LIST, TestAgentGetList);

void TestAgentGetTable(TestAgentSession &session, OVCPMessage *request)
{
   std::wstring name;
   if (!TestAgentRequestedName(session, request, "table:", &name))
      return;
   auto table = s_testAgentTables.find(name);
   if (table == s_testAgentTables.end())
   {
      session.reply(*request, ERR_UNKNOWN_METRIC);
      return;
   }
   Table content = table->second(session);
   session.reply(*request, ERR_SUCCESS, [&](OVCPMessage &reply) { content.fillMessage(&reply, 0, -1); });
}
TestAgentHandlerRegistration s_getTableHandler(CMD_GET_TABLE, TestAgentGetTable);
} // namespace

TestAgentMetricFamilyRegistration::TestAgentMetricFamilyRegistration(const wchar_t *prefix, TestAgentMetricFamily family)
{
   TestAgentMetricFamilies()[prefix] = std::move(family);
}
