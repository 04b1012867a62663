// The agent methods of the script class "Node": actions run on the node's
// agent under the control right, with or without their output and each
// audited, metrics, lists and tables read under the readAgentData right,
// and metrics of the node's device driver.
#include "../script-objects/dctarget-methods.h"
#include "../script-objects/node-methods.h"
#include "node-agent-script.h"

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

void AppendActionOutput(ActionCallbackEvent event, const void *text, void *output)
{
   if ((event == ACE_DATA) && (text != nullptr))
      static_cast<StringBuffer *>(output)->append(static_cast<const wchar_t *>(text));
}

// executeAgentCommand(action[, arguments ...]): true when the agent ran it.
// executeAgentCommandWithOutput(action[, arguments ...]): the output, or
// null when the action failed, whatever it wrote before.
template <bool withOutput, const wchar_t *caller>
int ExecuteAgentCommand(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Node &node = ScriptNodeOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_CONTROL, node))
      return withOutput ? ReturnNull(vm, result) : Refuse(vm, result);
   if (argc < 1)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   StringList arguments;
   int rc = ScriptActionArguments(argc, argv, 1, MAX_ACTION_ARGUMENTS, &arguments);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   *result = RunScriptAction(vm, node, caller, argv[0]->getValueAsCString(), arguments, withOutput);
   return OVSL_ERR_SUCCESS;
}

constexpr wchar_t EXECUTE_AGENT_COMMAND[] = L"OVSL: Node::executeAgentCommand";
constexpr wchar_t EXECUTE_AGENT_COMMAND_WITH_OUTPUT[] = L"OVSL: Node::executeAgentCommandWithOutput";

// A read of the named item under the readAgentData right (none for the
// driver's metrics, which the node's own polls read anyway).
template <OVSL_Value *(*read)(Node &, const wchar_t *, OVSL_VM *), bool needsAgentRight>
int ReadFromNode(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Node &node = ScriptNodeOf(object);
   if (needsAgentRight && !IsAllowed(vm, OBJECT_ACCESS_READ_AGENT, node))
      return ReturnNull(vm, result);
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   *result = read(node, argv[0]->getValueAsCString(), vm);
   return OVSL_ERR_SUCCESS;
}

OVSL_Value *MetricValue(OVSL_VM *vm, DataCollectionError rc, const wchar_t *buffer)
{
   return (rc == DCE_SUCCESS) ? vm->createValue(buffer) : vm->createValue();
}

const NetObjMethod s_nodeAgentMethods[] = {
    {"executeAgentCommand", ExecuteAgentCommand<false, EXECUTE_AGENT_COMMAND>, -1},
    {"executeAgentCommandWithOutput", ExecuteAgentCommand<true, EXECUTE_AGENT_COMMAND_WITH_OUTPUT>, -1},
    {"readAgentList", ReadFromNode<AgentListForScript, true>, 1},
    {"readAgentParameter", ReadFromNode<AgentParameterForScript, true>, 1},
    {"readAgentTable", ReadFromNode<AgentTableForScript, true>, 1},
    {"readDriverParameter", ReadFromNode<DriverParameterForScript, false>, 1},
};
} // namespace

int ScriptActionArguments(int argc, OVSL_Value **argv, int first, int max, StringList *arguments)
{
   for (int i = first - 1; i < argc; i++)
      if (!IsText(argv[i]))
         return OVSL_ERR_NOT_STRING;
   int end = std::min(argc, first + max);
   for (int i = first; i < end; i++)
      arguments->add(argv[i]->getValueAsCString());
   return OVSL_ERR_SUCCESS;
}

OVSL_Value *RunScriptAction(OVSL_VM *vm, Node &node, const wchar_t *caller, const wchar_t *action, const StringList &arguments,
                            bool withOutput)
{
   std::shared_ptr<AgentConnectionEx> connection = node.createAgentConnection(false);
   if (connection == nullptr)
      return withOutput ? vm->createValue() : vm->createValue(false);
   StringBuffer output;
   uint32_t rcc = connection->executeCommand(action, arguments, withOutput, withOutput ? AppendActionOutput : nullptr, &output, false);
   connection->disconnect();
   ovlog_debug_tag(AGENT_DEBUG_TAG, 5, L"%ls: command \"%ls\" on node %ls [%u]: RCC=%u", caller, action, node.getName(), node.getId(), rcc);
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, rcc == ERR_SUCCESS, node.getId(), L"Executed agent action %ls on node %ls by script", action,
                     node.getName());
   if (withOutput)
      return (rcc == ERR_SUCCESS) ? vm->createValue(output.cstr()) : vm->createValue();
   return vm->createValue(rcc == ERR_SUCCESS);
}

OVSL_Value *AgentParameterForScript(Node &node, const wchar_t *name, OVSL_VM *vm)
{
   wchar_t buffer[METRIC_BUFFER_SIZE];
   return MetricValue(vm, node.getMetricFromAgent(name, buffer, METRIC_BUFFER_SIZE), buffer);
}

OVSL_Value *AgentListForScript(Node &node, const wchar_t *name, OVSL_VM *vm)
{
   StringList *list = nullptr;
   if (node.getListFromAgent(name, &list) != DCE_SUCCESS)
      return vm->createValue();
   std::unique_ptr<StringList> owned(list);
   return vm->createValue(new OVSL_Array(vm, *owned));
}

OVSL_Value *AgentTableForScript(Node &node, const wchar_t *name, OVSL_VM *vm)
{
   std::shared_ptr<Table> table;
   if (node.getTableFromAgent(name, &table) != DCE_SUCCESS)
      return vm->createValue();
   return OVSL_TableClass::createValue(vm, table);
}

OVSL_Value *DriverParameterForScript(Node &node, const wchar_t *name, OVSL_VM *vm)
{
   wchar_t buffer[METRIC_BUFFER_SIZE];
   return MetricValue(vm, node.getMetricFromDeviceDriver(name, buffer, METRIC_BUFFER_SIZE), buffer);
}

NetObjMethodGroup NodeAgentMethods()
{
   return GroupOf(s_nodeAgentMethods);
}
