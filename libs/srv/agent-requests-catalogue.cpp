// The agent's catalogue: the metrics, lists and tables it can read and the
// actions it can run.
#include "ovsrv-agent-catalogue.h"
#include "ovsrv-agent-connection.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>

#include <cwchar>
#include <memory>

#define PARAMETERS_BASE     0x10000000
#define PARAMETERS_STRIDE   3
#define LISTS_BASE          0x20000000
#define LISTS_STRIDE        2
#define TABLES_BASE         0x40000000
#define TABLES_STRIDE       3
#define ACTIONS_BASE        0x50000000
#define ACTIONS_STRIDE      4

// count records read from the message at base, one every stride ids.
template <typename T> static ObjectArray<T> *ReadDefinitions(const OVCPMessage &msg, int count, uint32_t base, uint32_t stride)
{
   auto definitions = new ObjectArray<T>(count, 16, Ownership::True);
   for (int i = 0; i < count; i++, base += stride)
      definitions->add(new T(msg, base));
   return definitions;
}

uint32_t AgentConnection::getSupportedParameters(ObjectArray<AgentParameterDefinition> **parameters, ObjectArray<AgentListDefinition> **lists,
                                                 ObjectArray<AgentTableDefinition> **tables)
{
   *parameters = nullptr;
   *tables = nullptr;
   OVCPMessage *msg = createRequest(CMD_GET_PARAMETER_LIST);
   OVCPMessage *reply;
   uint32_t rcc = executeRequest(msg, &reply);
   delete msg;
   debugPrintf(6, L"AgentConnection::getSupportedParameters(): RCC=%d", rcc);
   if (rcc != ERR_SUCCESS)
      return rcc;

   *parameters = ReadDefinitions<AgentParameterDefinition>(*reply, ReadListCount(*reply, VID_NUM_PARAMETERS), PARAMETERS_BASE,
                                                           PARAMETERS_STRIDE);
   debugPrintf(6, L"AgentConnection::getSupportedParameters(): %d parameters received from agent", (*parameters)->size());
   *lists = ReadDefinitions<AgentListDefinition>(*reply, ReadListCount(*reply, VID_NUM_LISTS), LISTS_BASE, LISTS_STRIDE);
   debugPrintf(6, L"AgentConnection::getSupportedLists(): %d lists received from agent", (*lists)->size());
   *tables = ReadDefinitions<AgentTableDefinition>(*reply, ReadListCount(*reply, VID_NUM_TABLES), TABLES_BASE, TABLES_STRIDE);
   debugPrintf(6, L"AgentConnection::getSupportedParameters(): %d tables received from agent", (*tables)->size());
   delete reply;
   return ERR_SUCCESS;
}

uint32_t AgentConnection::getActionList(ObjectArray<AgentActionDefinition> **actions)
{
   *actions = nullptr;
   OVCPMessage *msg = createRequest(CMD_GET_ACTION_LIST);
   OVCPMessage *reply;
   uint32_t rcc = executeRequest(msg, &reply);
   delete msg;
   debugPrintf(6, L"AgentConnection::getActionList(): RCC=%u", rcc);
   if (rcc == ERR_UNKNOWN_COMMAND)
      return getActionListFromList(actions);
   if (rcc != ERR_SUCCESS)
      return rcc;

   *actions = ReadDefinitions<AgentActionDefinition>(*reply, ReadListCount(*reply, VID_NUM_ACTIONS), ACTIONS_BASE, ACTIONS_STRIDE);
   debugPrintf(6, L"AgentConnection::getActionList(): %u actions received from agent", static_cast<uint32_t>((*actions)->size()));
   delete reply;
   return ERR_SUCCESS;
}

// One line "name type command": an unquoted command line, and an action
// that is external when the type is a leading part of "external".
static AgentActionDefinition *ParseActionLine(const String &line)
{
   ssize_t nameEnd = line.find(L' ');
   if (nameEnd == String::npos)
      return nullptr;
   String name = line.left(nameEnd);
   ssize_t typeEnd = line.find(L' ', nameEnd + 1);
   if (typeEnd == String::npos)
      return new AgentActionDefinition(name, String(), String(), false);
   String type = line.substring(nameEnd + 1, typeEnd - nameEnd - 1);
   String cmdLine = line.substring(typeEnd + 1);
   if ((cmdLine.length() > 1) && cmdLine.startsWith(L"\"") && cmdLine.endsWith(L"\""))
      cmdLine = cmdLine.substring(1, cmdLine.length() - 2);
   return new AgentActionDefinition(name, String(), cmdLine, wcsncmp(type.cstr(), L"external", type.length()) == 0);
}

uint32_t AgentConnection::getActionListFromList(ObjectArray<AgentActionDefinition> **actions)
{
   StringList *lines;
   uint32_t rcc = getList(L"Agent.ActionList", &lines);
   if (rcc != ERR_SUCCESS)
      return rcc;
   std::unique_ptr<StringList> owner(lines);
   *actions = new ObjectArray<AgentActionDefinition>(lines->size(), 16, Ownership::True);
   for (int i = 0; i < lines->size(); i++)
   {
      AgentActionDefinition *action = ParseActionLine(lines->get(i));
      if (action != nullptr)
         (*actions)->add(action);
   }
   debugPrintf(6, L"AgentConnection::getActionList(): %d actions received via Agent.ActionList fallback", (*actions)->size());
   return ERR_SUCCESS;
}
