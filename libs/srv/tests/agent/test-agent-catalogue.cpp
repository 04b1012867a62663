// The test agent's catalogue of metrics, lists and tables, and its list of
// actions. Without an action list request (TestAgentConfig::unknownCommands)
// the server falls back to the list "Agent.ActionList" of test-agent-metrics.
#include "test-agent.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsrv-agent-errors.h>

#include <vector>

namespace
{
struct TestAgentCatalogueEntry
{
   const wchar_t *name;
   const wchar_t *second; // description; of tables the instance columns
   const wchar_t *third;  // metrics: data type code; tables: description
};

const std::vector<TestAgentCatalogueEntry> s_testAgentParameters = {
   { L"Agent.Version", L"Agent's version", L"4" },
   { L"System.Uptime", L"", L"1" },
};
const std::vector<TestAgentCatalogueEntry> s_testAgentListDefinitions = {
   { L"Net.ArpCache", L"ARP cache", nullptr },
   { L"Net.InterfaceList", nullptr, nullptr },
};
const std::vector<TestAgentCatalogueEntry> s_testAgentTableDefinitions = {
   { L"Net.Interfaces", L"INDEX", L"Network interfaces" },
   { L"System.ActiveUserSessions", L"ID|USER_NAME", L"User sessions" },
};

void TestAgentGetCatalogue(TestAgentSession &session, OVCPMessage *request)
{
   session.reply(*request, ERR_SUCCESS, [](OVCPMessage &reply) {
      uint32_t fieldId = 0x10000000;
      for (const TestAgentCatalogueEntry &p : s_testAgentParameters)
      {
         reply.setField(fieldId++, p.name);
         reply.setField(fieldId++, p.second);
         reply.setField(fieldId++, static_cast<int16_t>(wcstol(p.third, nullptr, 10)));
      }
      reply.setField(VID_NUM_PARAMETERS, static_cast<uint32_t>(s_testAgentParameters.size()));
      fieldId = 0x20000000;
      for (const TestAgentCatalogueEntry &l : s_testAgentListDefinitions)
      {
         reply.setField(fieldId++, l.name);
         if (l.second != nullptr)
            reply.setField(fieldId, l.second);
         fieldId++;
      }
      reply.setField(VID_NUM_LISTS, static_cast<uint32_t>(s_testAgentListDefinitions.size()));
      fieldId = 0x40000000;
      for (const TestAgentCatalogueEntry &t : s_testAgentTableDefinitions)
      {
         reply.setField(fieldId++, t.name);
         reply.setField(fieldId++, t.second);
         reply.setField(fieldId++, t.third);
      }
      reply.setField(VID_NUM_TABLES, static_cast<uint32_t>(s_testAgentTableDefinitions.size()));
   });
}
TestAgentHandlerRegistration s_catalogueHandler(CMD_GET_PARAMETER_LIST, TestAgentGetCatalogue);

void TestAgentGetActions(TestAgentSession &session, OVCPMessage *request)
{
   session.reply(*request, ERR_SUCCESS, [](OVCPMessage &reply) {
      reply.setField(VID_NUM_ACTIONS, static_cast<uint32_t>(2));
      reply.setField(0x50000000, L"Test.Output");
      reply.setField(0x50000001, L"Writes its arguments");
      reply.setField(0x50000002, static_cast<int16_t>(0));
      reply.setField(0x50000003, L"echo");
      reply.setField(0x50000004, L"Test.Hang");
      reply.setField(0x50000006, static_cast<int16_t>(1));
      reply.setField(0x50000007, L"sleep");
   });
}
TestAgentHandlerRegistration s_actionsHandler(CMD_GET_ACTION_LIST, TestAgentGetActions);
} // namespace
