// The script functions that find monitored objects: by name or identifier,
// GUID, MAC or IP address, agent ID or SNMP system name, the server's own
// node and every node.
//
// A found object reaches the script only when the VM's security context
// grants "read" on it and, while the trusted-objects check is on, only when
// it trusts the object the script names as its own; otherwise the result is
// null (or the node is left out of the list). Argument faults stop the
// script with their error codes; a search value that names nothing is null.
//
// Thread-safety: the handlers run on the thread of the VM that calls them
// and read the object indexes through their own locks.
#pragma once

class OVSL_Value;
class OVSL_VM;

int F_FindAccessPointByMACAddress(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_FindNodeByAgentId(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_FindNodeByIPAddress(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_FindNodeByMACAddress(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_FindNodeBySysName(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_FindObject(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_FindObjectByGUID(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_FindNodeObject(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetServerNode(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetAllNodes(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
