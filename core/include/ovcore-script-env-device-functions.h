// The server functions through which scripts reach devices and people: SNMP
// requests through a transport the script holds (core/comm, beside the MIB
// tree's display hints), agent actions, agent and driver metrics and SNMP
// transports of a node (core/nodes), and messages through the notification
// channels (core/events). Each lives with the subsystem it calls and is
// declared here, so the function table needs no upward include. Argument
// faults are script errors; refused rights and failures of the device or
// channel are ordinary null or false results.
//
// Thread-safety: the handlers run on the thread of the VM that calls them
// and block it for the whole exchange.
#pragma once

class OVSL_Value;
class OVSL_VM;

// SNMPGet(transport, oid), SNMPGetValue(transport, oid),
// SNMPSet(transport, oid, value[, dataType]), SNMPWalk(transport, root).
int F_SNMPGet(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_SNMPGetValue(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_SNMPSet(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_SNMPWalk(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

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

// SendNotification(channel, recipients, subject, text[, markdown[, location]]),
// SendMail(recipients, subject, text[, html]).
int F_SendNotification(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_SendMail(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
