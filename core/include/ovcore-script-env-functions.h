// The server's own script functions as fixed sets that every server script
// environment links: the general set, the container management set (while
// container functions are enabled) and the SQL set (for the environments
// that offer SQL queries). The sets are filled when the core library loads
// and never change; the records are looked up by exact name in table order.
//
// A handler that reads a subsystem above the script environment lives with
// that subsystem and is declared here, so the table needs no upward include.
//
// Thread-safety: the tables are constant; the handlers run on the thread of
// the VM that calls them.
#pragma once

#include <ovsl-environment.h>

#include <cstdint>

extern const OVSL_ExtFunction g_serverScriptFunctions[];
extern const uint64_t g_serverScriptFunctionCount;
extern const OVSL_ExtFunction g_containerScriptFunctions[];
extern const uint64_t g_containerScriptFunctionCount;
extern const OVSL_ExtFunction g_sqlScriptFunctions[];
extern const uint64_t g_sqlScriptFunctionCount;

// The active alarm with this identifier, key or key pattern as an Alarm
// object that owns a copy, or null (core/events).
int F_FindAlarmById(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_FindAlarmByKey(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_FindAlarmByKeyRegex(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

// The names of the server's internal queues as an array (core/server).
int F_GetServerQueueNames(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

// A counter of the named rule of the syslog parser, -1 without a parser or
// such a rule; an optional object or object identifier follows the name
// (core/comm).
int F_GetSyslogRuleCheckCount(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetSyslogRuleMatchCount(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

// The object property and state functions: rename, manage, unmanage, end
// maintenance, an interface's expected state and a custom attribute
// (core/classes).
int F_RenameObject(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_ManageObject(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_UnmanageObject(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_LeaveMaintenance(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_SetInterfaceExpectedState(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_SetCustomAttribute(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

// The container management set: binding, unbinding, creating containers
// and nodes, deleting objects (core/nodes).
int F_BindObject(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_UnbindObject(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_CreateContainer(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_CreateNode(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_DeleteObject(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

// The custom attribute and navigation functions: reading and deleting
// custom attributes, an object's parents, children, interfaces and
// templates (core/nodes).
int F_GetCustomAttribute(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_DeleteCustomAttribute(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetInterfaceName(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetInterfaceObject(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetNodeInterfaces(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetNodeParents(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetNodeTemplates(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetObjectParents(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetObjectChildren(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

// Maintenance, scheduled tasks by key, downtime and user support
// notifications (core/script-objects).
int F_EnterMaintenance(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_CancelScheduledTasksByKey(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_CountScheduledTasksByKey(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_CalculateDowntime(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_CreateUserAgentNotification(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

// Event names and codes, event parameters and text expansion
// (core/classes).
int F_EventNameFromCode(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_EventCodeFromName(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetEventParameter(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_ExpandString(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

// Country and currency codes and configuration variables (core/script-env),
// the vendor of a MAC address (core/topology), the agent packages
// (core/comm) and the AI operators (core/script-objects).
int F_CountryAlphaCode(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_CountryName(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_CurrencyAlphaCode(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_CurrencyExponent(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_CurrencyName(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetConfigurationVariable(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_FindVendorByMACAddress(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetAvailablePackages(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetAIOperator(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetAIOperators(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

// The server's node, markdown comments and the poller trace
// (core/script-env), the AI assistant's questions and tasks
// (core/script-objects) and the SQL set's SQLQuery (core/script-env).
int F_GetServerNodeId(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_IsMarkdownComment(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_PollerTrace(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_QueryAIAssistant(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_RegisterAITask(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_SQLQuery(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
