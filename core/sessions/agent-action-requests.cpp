// Agent actions a client runs on a node: the command goes to the node's
// agent over a connection of the request's own, its output relayed to the
// client when asked for. A macro-expanded action is split from the stored
// text first and each word expanded alone, as server commands are, so an
// input value can neither add an argument nor change the action.
#include "command-output-relay.h"

#include "ovcore-config-tools-commandline.h"
#include "ovcore-config-tools-server-commands.h"
#include "ovcore-events-alarms.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-sessions.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsrv-agent-errors.h>
#include <ovstrlist.h>
#include <ovstrmap.h>

#include <memory>

namespace
{
const int MAX_ACTION_ARGUMENTS = 64;
const size_t MAX_AGENT_ACTION_NAME = 255;

uint32_t ActionResultToRCC(uint32_t agentResult)
{
   switch (agentResult)
   {
      case ERR_SUCCESS:
         return RCC_SUCCESS;
      case ERR_ACCESS_DENIED:
         return RCC_ACCESS_DENIED;
      case ERR_IO_FAILURE:
         return RCC_IO_ERROR;
      case ERR_EXEC_FAILED:
         return RCC_EXEC_FAILED;
      case ERR_EXECUTION_TIME_LIMIT_EXCEEDED:
         return RCC_EXECUTION_TIME_LIMIT_EXCEEDED;
      default:
         return RCC_COMM_FAILURE;
   }
}

// An action as the agent receives it: its name and arguments.
struct AgentAction
{
   String name;
   StringList arguments;

   // The first word names the action, the rest are its arguments.
   explicit AgentAction(const StringList &words)
   {
      const wchar_t *first = words.first();
      name = String(first != nullptr ? first : L"").substring(0, MAX_AGENT_ACTION_NAME);
      for (int i = 1; i < words.size(); i++)
         arguments.add(words.get(i));
   }
   AgentAction(const wchar_t *actionName, StringList args) : name(actionName), arguments(std::move(args)) {}

   // ", with arguments: a, b" or nothing.
   String argumentText() const
   {
      if (arguments.isEmpty())
         return String();
      return String(L", with arguments: ") + arguments.join(L", ");
   }
};

StringList RequestArguments(const OVCPMessage &request, ClientSession *session)
{
   StringList arguments;
   int count = ReadListCount(request, VID_NUM_ARGS);
   if (count > MAX_ACTION_ARGUMENTS)
   {
      session->debugPrintf(4, L"executeAction: too many arguments (%d)", count);
      count = MAX_ACTION_ARGUMENTS;
   }
   for (int i = 0; i < count; i++)
   {
      wchar_t *value = request.getFieldAsString(VID_LIST_BASE + i);
      arguments.add(value != nullptr ? value : L"");
      MemFree(value);
   }
   return arguments;
}
} // namespace

void ClientSession::executeAction(const OVCPMessage &request)
{
   uint32_t objectId = request.getFieldAsUInt32(VID_OBJECT_ID);
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   if (object == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   if (object->getObjectClass() != OBJECT_NODE)
   {
      sendResult(request.getId(), RCC_INCOMPATIBLE_OPERATION);
      return;
   }
   wchar_t actionText[MAX_AGENT_ACTION_NAME + 1];
   request.getFieldAsString(VID_ACTION_NAME, actionText, MAX_AGENT_ACTION_NAME + 1);
   if (!object->checkAccessRights(getUserId(), OBJECT_ACCESS_CONTROL))
   {
      writeAuditLog(L"OBJECTS", false, objectId, L"Access denied on executing agent action %ls", actionText);
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   std::shared_ptr<AgentConnectionEx> connection = static_cast<Node &>(*object).createAgentConnection();
   if (connection == nullptr)
   {
      sendResult(request.getId(), RCC_COMM_FAILURE);
      return;
   }

   bool expandMacros = request.getFieldAsBoolean(VID_EXPAND_MACROS);
   StringMap inputFields;
   StringList maskedNames;
   std::unique_ptr<Alarm> alarm;
   if (expandMacros)
   {
      if (request.getFieldAsInt16(VID_NUM_INPUT_FIELDS) > 0)
         inputFields.addAllFromMessage(request, VID_LIST_BASE_2, VID_NUM_INPUT_FIELDS);
      if (request.getFieldAsInt16(VID_NUM_MASKED_FIELDS) > 0)
         maskedNames.addAllFromMessage(request, VID_LIST_BASE, VID_NUM_MASKED_FIELDS);
      alarm.reset(FindAlarmById(request.getFieldAsUInt32(VID_ALARM_ID)));
      if ((alarm != nullptr) && (!object->checkAccessRights(getUserId(), OBJECT_ACCESS_READ_ALARMS) || !alarm->checkCategoryAccess(this)))
      {
         sendResult(request.getId(), RCC_ACCESS_DENIED);
         return;
      }
   }
   AgentAction action = expandMacros ? AgentAction(ExpandCommandLine(actionText, object, alarm.get(), getLoginName(), &inputFields))
                                     : AgentAction(actionText, RequestArguments(request, this));

   uint32_t agentResult;
   if (request.getFieldAsBoolean(VID_RECEIVE_OUTPUT))
   {
      CommandOutputRelay relay(this, request.getId());
      agentResult = connection->executeCommand(action.name, action.arguments, true, CommandOutputRelay::callback, &relay);
      relay.finish(agentResult);
   }
   else
   {
      agentResult = connection->executeCommand(action.name, action.arguments);
   }
   debugPrintf(4, L"executeAction: rcc=%d", agentResult);

   uint32_t rcc = ActionResultToRCC(agentResult);
   if ((rcc == RCC_SUCCESS) || (rcc == RCC_EXECUTION_TIME_LIMIT_EXCEEDED))
   {
      StringMap maskedFields(inputFields);
      for (const wchar_t *name : maskedNames)
         maskedFields.set(name, L"******");
      AgentAction audited = expandMacros ? AgentAction(ExpandCommandLine(actionText, object, alarm.get(), getLoginName(), &maskedFields))
                                         : AgentAction(action.name, action.arguments);
      writeAuditLog(L"OBJECTS", true, objectId, L"Executed agent action %ls%ls%ls%ls", audited.name.cstr(), audited.argumentText().cstr(),
                    BuildAuditInputFieldsString(inputFields, &maskedNames).cstr(),
                    (rcc == RCC_SUCCESS) ? L"" : L" (terminated after exceeding execution time limit)");
   }
   sendResult(request.getId(), rcc);
}
