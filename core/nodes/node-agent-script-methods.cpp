// The agent methods of the script class "Node": actions run on the node's
// agent under the control right, with or without their output and each
// audited, metrics, lists and tables read under the readAgentData right,
// and metrics of the node's device driver.
#include "../script-objects/dctarget-methods.h"
#include "../script-objects/node-methods.h"

#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"

#include <ovlog.h>
#include <ovsl-array.h>
#include <ovsl-errors.h>
#include <ovsl-table.h>
#include <ovsl-vm.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovstrlist.h>

#include <algorithm>
#include <memory>

#define AGENT_DEBUG_TAG L"ovsl.agent"

namespace
{
// Arguments an action gets after its name; the rest are dropped.
constexpr int MAX_ACTION_ARGUMENTS = 127;
// Characters of a metric read as text.
constexpr size_t METRIC_BUFFER_SIZE = 256;

// The action's arguments after its name, or error 17.
int ActionArguments(int argc, OVSL_Value **argv, StringList *arguments)
{
   for (int i = 0; i < argc; i++)
      if (!IsText(argv[i]))
         return OVSL_ERR_NOT_STRING;
   int count = std::min(argc - 1, MAX_ACTION_ARGUMENTS);
   for (int i = 1; i <= count; i++)
      arguments->add(argv[i]->getValueAsCString());
   return OVSL_ERR_SUCCESS;
}

void AppendActionOutput(ActionCallbackEvent event, const void *text, void *output)
{
   if ((event == ACE_DATA) && (text != nullptr))
      static_cast<StringBuffer *>(output)->append(static_cast<const wchar_t *>(text));
}

// Runs the action on a connection of its own, writes the debug line and the
// audit record, and gives the agent's code; ERR_CONNECT_FAILED, unaudited,
// when the agent cannot be reached.
uint32_t RunScriptAction(OVSL_VM *vm, Node &node, const wchar_t *method, const wchar_t *action, const StringList &arguments,
                   StringBuffer *output)
{
   std::shared_ptr<AgentConnectionEx> connection = node.createAgentConnection(false);
   if (connection == nullptr)
      return ERR_CONNECT_FAILED;
   uint32_t rcc = connection->executeCommand(action, arguments, output != nullptr, (output != nullptr) ? AppendActionOutput : nullptr, output,
                                             false);
   connection->disconnect();
   ovlog_debug_tag(AGENT_DEBUG_TAG, 5, L"OVSL: Node::%ls: command \"%ls\" on node %ls [%u]: RCC=%u", method, action, node.getName(),
                   node.getId(), rcc);
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, rcc == ERR_SUCCESS, node.getId(), L"Executed agent action %ls on node %ls by script", action,
                     node.getName());
   return rcc;
}

// executeAgentCommand(action[, arguments ...]): true when the agent ran it.
// executeAgentCommandWithOutput(action[, arguments ...]): the output, or
// null when the action failed, whatever it wrote before.
template <bool withOutput, const wchar_t *method>
int ExecuteAgentCommand(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Node &node = ScriptNodeOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_CONTROL, node))
      return withOutput ? ReturnNull(vm, result) : Refuse(vm, result);
   if (argc < 1)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   StringList arguments;
   int rc = ActionArguments(argc, argv, &arguments);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   StringBuffer output;
   uint32_t rcc = RunScriptAction(vm, node, method, argv[0]->getValueAsCString(), arguments, withOutput ? &output : nullptr);
   if (withOutput)
      *result = (rcc == ERR_SUCCESS) ? vm->createValue(output.cstr()) : vm->createValue();
   else
      *result = vm->createValue(rcc == ERR_SUCCESS);
   return OVSL_ERR_SUCCESS;
}

constexpr wchar_t EXECUTE_AGENT_COMMAND[] = L"executeAgentCommand";
constexpr wchar_t EXECUTE_AGENT_COMMAND_WITH_OUTPUT[] = L"executeAgentCommandWithOutput";

OVSL_Value *AgentMetricValue(OVSL_VM *vm, DataCollectionError rc, const wchar_t *buffer)
{
   return (rc == DCE_SUCCESS) ? vm->createValue(buffer) : vm->createValue();
}

int ReadAgentParameter(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Node &node = ScriptNodeOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_READ_AGENT, node))
      return ReturnNull(vm, result);
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   wchar_t buffer[METRIC_BUFFER_SIZE];
   *result = AgentMetricValue(vm, node.getMetricFromAgent(argv[0]->getValueAsCString(), buffer, METRIC_BUFFER_SIZE), buffer);
   return OVSL_ERR_SUCCESS;
}

int ReadAgentList(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Node &node = ScriptNodeOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_READ_AGENT, node))
      return ReturnNull(vm, result);
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   StringList *list = nullptr;
   if (node.getListFromAgent(argv[0]->getValueAsCString(), &list) != DCE_SUCCESS)
      return ReturnNull(vm, result);
   std::unique_ptr<StringList> owned(list);
   *result = vm->createValue(new OVSL_Array(vm, *owned));
   return OVSL_ERR_SUCCESS;
}

int ReadAgentTable(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Node &node = ScriptNodeOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_READ_AGENT, node))
      return ReturnNull(vm, result);
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   std::shared_ptr<Table> table;
   if (node.getTableFromAgent(argv[0]->getValueAsCString(), &table) != DCE_SUCCESS)
      return ReturnNull(vm, result);
   *result = OVSL_TableClass::createValue(vm, table);
   return OVSL_ERR_SUCCESS;
}

int ReadDriverParameter(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   wchar_t buffer[METRIC_BUFFER_SIZE];
   DataCollectionError rc = ScriptNodeOf(object).getMetricFromDeviceDriver(argv[0]->getValueAsCString(), buffer, METRIC_BUFFER_SIZE);
   *result = AgentMetricValue(vm, rc, buffer);
   return OVSL_ERR_SUCCESS;
}

const NetObjMethod s_nodeAgentMethods[] = {
    {"executeAgentCommand", ExecuteAgentCommand<false, EXECUTE_AGENT_COMMAND>, -1},
    {"executeAgentCommandWithOutput", ExecuteAgentCommand<true, EXECUTE_AGENT_COMMAND_WITH_OUTPUT>, -1},
    {"readAgentList", ReadAgentList, 1},
    {"readAgentParameter", ReadAgentParameter, 1},
    {"readAgentTable", ReadAgentTable, 1},
    {"readDriverParameter", ReadDriverParameter, 1},
};
} // namespace

NetObjMethodGroup NodeAgentMethods()
{
   return GroupOf(s_nodeAgentMethods);
}
