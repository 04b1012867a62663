// The server's script function sets: every name scripts may call beyond the
// language's own library, in the order a lookup walks them, with its
// argument count (checked by the VM before the handler runs) and whether the
// compiler warns that it is deprecated.
#include "ovcore-server-script-functions.h"
#include "ovcore-classes-script-functions.h"
#include "ovcore-comm-script-functions.h"
#include "ovcore-config-tools-mapping-script.h"
#include "ovcore-datacoll-script-functions.h"
#include "ovcore-events-script-functions.h"
#include "ovcore-nodes-lookup-script-functions.h"
#include "ovcore-nodes-script-functions.h"
#include "ovcore-script-env-functions.h"
#include "ovcore-script-env-http-classes.h"
#include "ovcore-script-objects-function-sets.h"
#include "ovcore-script-objects-script-functions.h"
#include "ovcore-topology-script-functions.h"

#include <ovsl-vm.h>

// clang-format off
const OVSL_ExtFunction g_serverScriptFunctions[] = {
   {"map", F_map, OVSL_ANY_ARGUMENT_COUNT, false},
   {"mapList", F_mapList, OVSL_ANY_ARGUMENT_COUNT, false},
   {"__new@HttpRequest", F_NewHttpRequest, OVSL_ANY_ARGUMENT_COUNT, false},
   {"__new@HttpSession", F_NewHttpSession, 0, false},
   {"AgentExecuteCommand", F_AgentExecuteCommand, OVSL_ANY_ARGUMENT_COUNT, true},
   {"AgentExecuteCommandWithOutput", F_AgentExecuteCommandWithOutput, OVSL_ANY_ARGUMENT_COUNT, true},
   {"AgentReadList", F_AgentReadList, 2, true},
   {"AgentReadParameter", F_AgentReadParameter, 2, true},
   {"AgentReadTable", F_AgentReadTable, 2, true},
   {"CancelScheduledTasksByKey", F_CancelScheduledTasksByKey, 1, false},
   {"CalculateDowntime", F_CalculateDowntime, 4, false},
   {"CreateSNMPTransport", F_CreateSNMPTransport, OVSL_ANY_ARGUMENT_COUNT, true},
   {"CountryAlphaCode", F_CountryAlphaCode, 1, false},
   {"CountryName", F_CountryName, 1, false},
   {"CountScheduledTasksByKey", F_CountScheduledTasksByKey, 1, false},
   {"CreateUserAgentNotification", F_CreateUserAgentNotification, OVSL_ANY_ARGUMENT_COUNT, true},
   {"CurrencyAlphaCode", F_CurrencyAlphaCode, 1, false},
   {"CurrencyExponent", F_CurrencyExponent, 1, false},
   {"CurrencyName", F_CurrencyName, 1, false},
   {"DeleteCustomAttribute", F_DeleteCustomAttribute, 2, true},
   {"DriverReadParameter", F_DriverReadParameter, 2, true},
   {"EnterMaintenance", F_EnterMaintenance, OVSL_ANY_ARGUMENT_COUNT, true},
   {"EventNameFromCode", F_EventNameFromCode, 1, true},
   {"EventCodeFromName", F_EventCodeFromName, 1, true},
   {"ExpandString", F_ExpandString, OVSL_ANY_ARGUMENT_COUNT, true},
   {"FindAccessPointByMACAddress", F_FindAccessPointByMACAddress, OVSL_ANY_ARGUMENT_COUNT, false},
   {"FindAlarmById", F_FindAlarmById, 1, false},
   {"FindAlarmByKey", F_FindAlarmByKey, 1, false},
   {"FindAlarmByKeyRegex", F_FindAlarmByKeyRegex, 1, false},
   {"FindNodeByAgentId", F_FindNodeByAgentId, OVSL_ANY_ARGUMENT_COUNT, false},
   {"FindNodeByIPAddress", F_FindNodeByIPAddress, OVSL_ANY_ARGUMENT_COUNT, false},
   {"FindNodeByMACAddress", F_FindNodeByMACAddress, OVSL_ANY_ARGUMENT_COUNT, false},
   {"FindNodeBySysName", F_FindNodeBySysName, OVSL_ANY_ARGUMENT_COUNT, false},
   {"FindNodeObject", F_FindNodeObject, 2, false},
   {"FindObject", F_FindObject, OVSL_ANY_ARGUMENT_COUNT, false},
   {"FindObjectByGUID", F_FindObjectByGUID, OVSL_ANY_ARGUMENT_COUNT, false},
   {"FindVendorByMACAddress", F_FindVendorByMACAddress, 1, false},
   {"GetAIOperator", F_GetAIOperator, 1, false},
   {"GetAIOperators", F_GetAIOperators, 0, false},
   {"GetAllNodes", F_GetAllNodes, OVSL_ANY_ARGUMENT_COUNT, false},
   {"GetAvailablePackages", F_GetAvailablePackages, OVSL_ANY_ARGUMENT_COUNT, false},
   {"GetConfigurationVariable", F_GetConfigurationVariable, OVSL_ANY_ARGUMENT_COUNT, false},
   {"GetCustomAttribute", F_GetCustomAttribute, 2, true},
   {"GetEventParameter", F_GetEventParameter, 2, true},
   {"GetInterfaceName", F_GetInterfaceName, 2, true},
   {"GetInterfaceObject", F_GetInterfaceObject, 2, true},
   {"GetMappingTableKeys", F_GetMappingTableKeys, 1, false},
   {"GetNodeInterfaces", F_GetNodeInterfaces, 1, true},
   {"GetNodeParents", F_GetNodeParents, 1, true},
   {"GetNodeTemplates", F_GetNodeTemplates, 1, true},
   {"GetObjectChildren", F_GetObjectChildren, 1, true},
   {"GetObjectParents", F_GetObjectParents, 1, true},
   {"GetServerNode", F_GetServerNode, OVSL_ANY_ARGUMENT_COUNT, false},
   {"GetServerNodeId", F_GetServerNodeId, 0, false},
   {"GetServerQueueNames", F_GetServerQueueNames, 0, false},
   {"GetSyslogRuleCheckCount", F_GetSyslogRuleCheckCount, OVSL_ANY_ARGUMENT_COUNT, false},
   {"GetSyslogRuleMatchCount", F_GetSyslogRuleMatchCount, OVSL_ANY_ARGUMENT_COUNT, false},
   {"IsMarkdownComment", F_IsMarkdownComment, 1, false},
   {"LeaveMaintenance", F_LeaveMaintenance, 1, true},
   {"LoadEvent", F_LoadEvent, 1, false},
   {"ManageObject", F_ManageObject, 1, true},
   {"PollerTrace", F_PollerTrace, 1, false},
   {"PostEvent", F_PostEvent, OVSL_ANY_ARGUMENT_COUNT, false},
   {"PostEventEx", F_PostEventEx, OVSL_ANY_ARGUMENT_COUNT, false},
   {"QueryAIAssistant", F_QueryAIAssistant, OVSL_ANY_ARGUMENT_COUNT, false},
   {"RegisterAITask", F_RegisterAITask, 2, false},
   {"RenameObject", F_RenameObject, 2, true},
   {"SendMail", F_SendMail, OVSL_ANY_ARGUMENT_COUNT, true},
   {"SendNotification", F_SendNotification, OVSL_ANY_ARGUMENT_COUNT, false},
   {"SetCustomAttribute", F_SetCustomAttribute, 3, true},
   {"SetEventParameter", F_SetEventParameter, 3, true},
   {"SetInterfaceExpectedState", F_SetInterfaceExpectedState, 2, true},
   {"SNMPGet", F_SNMPGet, 2, true},
   {"SNMPGetValue", F_SNMPGetValue, 2, true},
   {"SNMPSet", F_SNMPSet, OVSL_ANY_ARGUMENT_COUNT, true},
   {"SNMPWalk", F_SNMPWalk, 2, true},
   {"UnmanageObject", F_UnmanageObject, 1, true},
};

const OVSL_ExtFunction g_containerScriptFunctions[] = {
   {"BindObject", F_BindObject, 2, true},
   {"CreateContainer", F_CreateContainer, 2, true},
   {"CreateNode", F_CreateNode, OVSL_ANY_ARGUMENT_COUNT, true},
   {"DeleteObject", F_DeleteObject, 1, true},
   {"UnbindObject", F_UnbindObject, 2, true},
};

const OVSL_ExtFunction g_sqlScriptFunctions[] = {
   {"SQLQuery", F_SQLQuery, OVSL_ANY_ARGUMENT_COUNT, false},
};
// clang-format on

const uint64_t g_serverScriptFunctionCount = sizeof(g_serverScriptFunctions) / sizeof(g_serverScriptFunctions[0]);
const uint64_t g_containerScriptFunctionCount = sizeof(g_containerScriptFunctions) / sizeof(g_containerScriptFunctions[0]);
const uint64_t g_sqlScriptFunctionCount = sizeof(g_sqlScriptFunctions) / sizeof(g_sqlScriptFunctions[0]);

void InstallServerScriptFunctionSets()
{
   size_t dataCollectionCount;
   const OVSL_ExtFunction *dataCollection = DCIScriptFunctions(&dataCollectionCount);
   SetServerScriptFunctionSets({{g_serverScriptFunctions, static_cast<size_t>(g_serverScriptFunctionCount)},
                                {dataCollection, dataCollectionCount},
                                {g_containerScriptFunctions, static_cast<size_t>(g_containerScriptFunctionCount)},
                                {g_sqlScriptFunctions, static_cast<size_t>(g_sqlScriptFunctionCount)}});
}
