// The server's script functions that work on nodes: agent actions, agent and
// driver metrics and SNMP transports of a node, the container management set,
// and custom attributes and navigation. Argument faults are script errors;
// refused rights and failures of the device are ordinary null or false
// results.
//
// Thread-safety: the handlers run on the thread of the VM that calls them
// and block it for the whole exchange.
#pragma once

class OVSL_Value;
class OVSL_VM;

// AgentExecuteCommand[WithOutput](node, action, arguments...),
// AgentReadParameter/AgentReadList/AgentReadTable/DriverReadParameter(node,
// name), CreateSNMPTransport(node[, port[, community[, context]]]).
int F_AgentExecuteCommand(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_AgentExecuteCommandWithOutput(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_AgentReadList(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_AgentReadParameter(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_AgentReadTable(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_DriverReadParameter(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_CreateSNMPTransport(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

// The container management set: binding, unbinding, creating containers
// and nodes, deleting objects.
int F_BindObject(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_UnbindObject(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_CreateContainer(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_CreateNode(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_DeleteObject(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

// The custom attribute and navigation functions: reading and deleting
// custom attributes, an object's parents, children, interfaces and
// templates.
int F_GetCustomAttribute(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_DeleteCustomAttribute(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetInterfaceName(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetInterfaceObject(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetNodeInterfaces(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetNodeParents(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetNodeTemplates(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetObjectParents(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetObjectChildren(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
