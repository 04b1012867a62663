// The server functions that reach the devices behind a node given as first
// argument: agent actions with and without output, agent metrics, lists and
// tables, device driver metrics and SNMP transports. They run through the
// same code as the "Node" methods of the same kind, with the functions' own
// order of checks: argument faults first, then the rights.
#include "../script-objects/netobj-methods.h"
#include "node-agent-script.h"

#include "ovcore-nodes-node.h"
#include "ovcore-nodes-script-functions.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-script-objects-node.h"
#include "ovcore-script-objects-snmp-transport.h"

#include <ovsl-errors.h>
#include <ovsl-vm.h>
#include <ovsnmp.h>
#include <ovstrlist.h>

#include <memory>

namespace
{
// Action arguments the functions pass: the third to the 128th argument.
constexpr int MAX_ACTION_ARGUMENTS = 126;

// The node of a script object that passed the class test; null once the
// native node is gone.
Node *NodeOf(OVSL_Value *value)
{
   return static_cast<Node *>(OVSL_NetObjClass::objectOf(value->getValueAsObject()).get());
}

bool IsNodeObject(OVSL_Value *value)
{
   return value->isObject(g_ovslNodeClass.getName());
}

template <bool withOutput, const wchar_t *caller> int ExecuteCommand(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc < 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isObject())
      return OVSL_ERR_NOT_OBJECT;
   StringList arguments;
   int rc = ScriptActionArguments(argc, argv, 2, MAX_ACTION_ARGUMENTS, &arguments);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   if (!IsNodeObject(argv[0]))
      return OVSL_ERR_BAD_CLASS;
   Node *node = NodeOf(argv[0]);
   if (node == nullptr || !vm->validateAccess(0, OBJECT_ACCESS_CONTROL, node))
      return withOutput ? ReturnNull(vm, result) : Refuse(vm, result);
   *result = RunScriptAction(vm, *node, caller, argv[1]->getValueAsCString(), arguments, withOutput);
   return OVSL_ERR_SUCCESS;
}

constexpr wchar_t AGENT_EXECUTE_COMMAND[] = L"F_AgentExecuteCommand";
constexpr wchar_t AGENT_EXECUTE_COMMAND_WITH_OUTPUT[] = L"F_AgentExecuteCommandWithOutput";

template <OVSL_Value *(*read)(Node &, const wchar_t *, OVSL_VM *), uint64_t right>
int ReadFromNode(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isObject())
      return OVSL_ERR_NOT_OBJECT;
   if (!IsText(argv[1]))
      return OVSL_ERR_NOT_STRING;
   if (!IsNodeObject(argv[0]))
      return OVSL_ERR_BAD_CLASS;
   Node *node = NodeOf(argv[0]);
   if (node == nullptr || !vm->validateAccess(0, right, node))
      return ReturnNull(vm, result);
   *result = read(*node, argv[1]->getValueAsCString(), vm);
   return OVSL_ERR_SUCCESS;
}
} // namespace

int F_AgentExecuteCommand(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return ExecuteCommand<false, AGENT_EXECUTE_COMMAND>(argc, argv, result, vm);
}

int F_AgentExecuteCommandWithOutput(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return ExecuteCommand<true, AGENT_EXECUTE_COMMAND_WITH_OUTPUT>(argc, argv, result, vm);
}

int F_AgentReadList(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return ReadFromNode<AgentListForScript, OBJECT_ACCESS_READ_AGENT>(argc, argv, result, vm);
}

int F_AgentReadParameter(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return ReadFromNode<AgentParameterForScript, OBJECT_ACCESS_READ_AGENT>(argc, argv, result, vm);
}

int F_AgentReadTable(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return ReadFromNode<AgentTableForScript, OBJECT_ACCESS_READ_AGENT>(argc, argv, result, vm);
}

int F_DriverReadParameter(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return ReadFromNode<DriverParameterForScript, OBJECT_ACCESS_READ>(argc, argv, result, vm);
}

int F_CreateSNMPTransport(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc < 1 || argc > 4)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isObject())
      return OVSL_ERR_NOT_OBJECT;
   if (argc > 1 && !argv[1]->isNull() && !argv[1]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   if ((argc > 2 && !IsOptionalText(argv[2])) || (argc > 3 && !IsOptionalText(argv[3])))
      return OVSL_ERR_NOT_STRING;
   if (!IsNodeObject(argv[0]))
      return OVSL_ERR_BAD_CLASS;
   Node *node = NodeOf(argv[0]);
   if (node == nullptr || !vm->validateAccess(0, OBJECT_ACCESS_READ_SNMP, node))
      return ReturnNull(vm, result);
   // 0 stands for the node's own port.
   auto port = static_cast<uint16_t>((argc > 1 && !argv[1]->isNull()) ? argv[1]->getValueAsInt32() : 0);
   std::unique_ptr<SNMP_Transport> transport =
       node->createSnmpTransport(port, SNMP_VERSION_DEFAULT, OptionalMBTextOf(argc, argv, 3), OptionalMBTextOf(argc, argv, 2));
   *result = (transport != nullptr) ? CreateSnmpTransportScriptObject(vm, transport.release(), node->getId()) : vm->createValue();
   return OVSL_ERR_SUCCESS;
}
