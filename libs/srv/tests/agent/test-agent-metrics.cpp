// The test agent's metrics, lists and tables: canned answers of a small
// host with a loopback and an Ethernet interface. An option named after a
// metric, list or table holds the agent error code it is refused with
// (e.g. options["Net.Interfaces"] = "404"); names it does not know are
// answered ERR_UNKNOWN_METRIC. "Test.NoValue" is answered without a value.
#include "test-agent.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsrv-agent-errors.h>
#include <ovstrlist.h>
#include <ovtable.h>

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
};

const std::map<std::wstring, std::vector<const wchar_t *>> s_testAgentLists = {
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
   { L"Net.InterfaceList",
     {
        L"1 127.0.0.1/8 24(65536) 000000000000 lo",
        L"3 10.0.0.1/16 6(1500) 0A0B0C0D0E0F eth 0",
        L"3 10.0.0.2 6(1500) 0A0B0C0D0E0F eth 0",
        L"3 fe80::1 6(1500) 0A0B0C0D0E0F eth 0",
        L"4 0.0.0.0 6 0A0B0C0D0E10 eth1",
     } },
};

Table TestAgentInterfaceTable()
{
   Table table;
   for (const wchar_t *column : { L"INDEX", L"NAME", L"ALIAS", L"TYPE", L"MTU", L"MAC_ADDRESS", L"IP_ADDRESSES", L"SPEED", L"MAX_SPEED" })
      table.addColumn(column);
   const std::vector<std::vector<const wchar_t *>> rows = {
      { L"0", L"ghost", L"", L"6", L"1500", L"0A0B0C0D0E11", L"10.9.9.9/24", L"0", L"0" },
      { L"1", L"lo", L"", L"24", L"65536", L"", L"127.0.0.1/8,::1/128", L"0", L"0" },
      { L"3", L"eth0", L"uplink", L"0", L"1500", L"0A0B0C0D0E0F", L"10.0.0.1/16,fe80::1,10.0.0.2,bogus", L"1000000000",
        L"10000000000" },
   };
   for (const auto &row : rows)
   {
      table.addRow();
      for (size_t c = 0; c < row.size(); c++)
         table.set(static_cast<int>(c), row[c]);
   }
   return table;
}

const std::map<std::wstring, std::function<Table()>> s_testAgentTables = {
   { L"Net.Interfaces", TestAgentInterfaceTable },
};

// The code the option named after the item holds, or ERR_SUCCESS.
uint32_t TestAgentConfiguredRefusal(const TestAgentSession &session, const std::wstring &name)
{
   std::string option = session.config().option(std::string(name.begin(), name.end()));
   return option.empty() ? ERR_SUCCESS : static_cast<uint32_t>(strtoul(option.c_str(), nullptr, 10));
}

// The requested name, or a refusal already sent.
bool TestAgentRequestedName(TestAgentSession &session, OVCPMessage *request, std::wstring *name)
{
   wchar_t buffer[256];
   *name = request->getFieldAsString(VID_PARAMETER, buffer, 256);
   uint32_t refusal = TestAgentConfiguredRefusal(session, *name);
   if (refusal == ERR_SUCCESS)
      return true;
   session.reply(*request, refusal);
   return false;
}

void TestAgentGetMetric(TestAgentSession &session, OVCPMessage *request)
{
   std::wstring name;
   if (!TestAgentRequestedName(session, request, &name))
      return;
   if (name == L"Test.NoValue")
   {
      session.reply(*request, ERR_SUCCESS);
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
   if (!TestAgentRequestedName(session, request, &name))
      return;
   auto list = s_testAgentLists.find(name);
   if (list == s_testAgentLists.end())
   {
      session.reply(*request, ERR_UNKNOWN_METRIC);
      return;
   }
   StringList lines;
   for (const wchar_t *line : list->second)
      lines.add(line);
   session.reply(*request, ERR_SUCCESS, [&](OVCPMessage &reply) { lines.fillMessage(&reply, 0x10000000, VID_NUM_STRINGS); });
}
TestAgentHandlerRegistration s_getListHandler(CMD_GET_LIST, TestAgentGetList);

void TestAgentGetTable(TestAgentSession &session, OVCPMessage *request)
{
   std::wstring name;
   if (!TestAgentRequestedName(session, request, &name))
      return;
   auto table = s_testAgentTables.find(name);
   if (table == s_testAgentTables.end())
   {
      session.reply(*request, ERR_UNKNOWN_METRIC);
      return;
   }
   Table content = table->second();
   session.reply(*request, ERR_SUCCESS, [&](OVCPMessage &reply) { content.fillMessage(&reply, 0, -1); });
}
TestAgentHandlerRegistration s_getTableHandler(CMD_GET_TABLE, TestAgentGetTable);
} // namespace
