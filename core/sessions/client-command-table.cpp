// The command table as one dense array indexed by code (1 to 569), with
// the report definition upload (0x1109) kept beside it.
#include "client-command-table.h"

#include "address-search-requests.h"
#include "ai-assistant-requests.h"
#include "ai-memory-requests.h"
#include "ai-message-requests.h"
#include "ai-operator-requests.h"
#include "ai-skill-requests.h"
#include "ai-task-requests.h"
#include "alarm-category-requests.h"
#include "alarm-helpdesk-requests.h"
#include "anonymous-access-request.h"
#include "background-task-request.h"
#include "business-service-requests.h"
#include "chat-bot-requests.h"
#include "client-event-requests.h"
#include "client-session-script-library.h"
#include "client-session-server-stats.h"
#include "connection-history-request.h"
#include "dci-data-export-requests.h"
#include "dci-information-requests.h"
#include "dci-search-request.h"
#include "device-backup-requests.h"
#include "device-table-requests.h"
#include "discovery-requests.h"
#include "event-forwarder-requests.h"
#include "event-policy-chain-requests.h"
#include "event-template-requests.h"
#include "incident-requests.h"
#include "interface-peer-requests.h"
#include "last-value-requests.h"
#include "maintenance-journal-requests.h"
#include "mapping-table-requests.h"
#include "mib-compile-request.h"
#include "mib-file-requests.h"
#include "network-credential-requests.h"
#include "network-map-requests.h"
#include "node-detail-requests.h"
#include "node-information-requests.h"
#include "notification-channel-requests.h"
#include "notification-request.h"
#include "object-annotation-requests.h"
#include "object-binding-requests.h"
#include "object-creation-request.h"
#include "object-deletion-requests.h"
#include "object-modify-requests.h"
#include "object-query-requests.h"
#include "persistent-storage-requests.h"
#include "physical-link-requests.h"
#include "pushed-dci-values.h"
#include "repository-requests.h"
#include "server-address-list-requests.h"
#include "ssh-requests.h"
#include "summary-table-requests.h"
#include "topology-requests.h"
#include "traffic-requests.h"
#include "trap-mapping-requests.h"
#include "two-factor-requests.h"
#include "user-agent-notification-requests.h"
#include "user-db-requests.h"
#include "user-variable-requests.h"
#include "zone-change-request.h"

#include "ovcore-sessions.h"

#include <ovcp-codes.h>

#include <array>

namespace
{
// Every row of the protocol: ROW(code, handler name, method) or
// ROW_ARG(code, handler name, method, argument) for a handler that is a
// session method, FN(code, handler name, function) or FN_ARG(code, handler
// name, function, argument) for one that takes the session.
// clang-format off
#define CLIENT_COMMANDS(ROW, ROW_ARG, FN, FN_ARG) \
   ROW(CMD_LOGIN, login, login) \
   FN(CMD_OPEN_HELPDESK_ISSUE, openHelpdeskIssue, HandleOpenHelpdeskIssue) \
   ROW(CMD_GET_OBJECTS, getObjects, getObjects) \
   FN(CMD_DELETE_OBJECT, deleteObject, HandleDeleteObject) \
   FN(CMD_MODIFY_OBJECT, modifyObject, HandleModifyObject) \
   ROW(CMD_RECALCULATE_DCI_VALUES, recalculateDCIValues, recalculateDCIValues) \
   ROW(CMD_GET_CONFIGURATION_VARIABLES, getConfigurationVariables, getConfigurationVariables) \
   ROW(CMD_SET_CONFIGURATION_VARIABLE, setConfigurationVariable, setConfigurationVariable) \
   ROW(CMD_GET_OBJECT_TOOLS, getObjectTools, getObjectTools) \
   ROW(CMD_EXECUTE_ACTION, executeAction, executeAction) \
   ROW(CMD_DELETE_CONFIGURATION_VARIABLE, deleteConfigurationVariable, deleteConfigurationVariable) \
   FN(CMD_TRAP, onTrap, HandleOnTrap) \
   ROW(CMD_GET_EVENT_PROCESSING_POLICY, getEventProcessingPolicy, getEventProcessingPolicy) \
   ROW(CMD_SAVE_EVENT_PROCESSING_POLICY, saveEventProcessingPolicy, saveEventProcessingPolicy) \
   ROW(CMD_EPP_RECORD, processEventProcessingPolicyRecord, processEventProcessingPolicyRecord) \
   ROW(CMD_EXPLAIN_EVENT_PROCESSING_POLICY_RULE, explainEventProcessingPolicyRule, explainEventProcessingPolicyRule) \
   FN(CMD_MODIFY_EVENT_TEMPLATE, modifyEventTemplate, HandleModifyEventTemplate) \
   FN(CMD_REQUEST_AI_ASSISTANT_COMMENT, requestAiAssistantComment, HandleRequestAiAssistantComment) \
   FN(CMD_GET_EVENT_TEMPLATES, getEventTemplates, HandleGetEventTemplates) \
   FN(CMD_GET_USER_DB, sendUserDB, HandleSendUserDB) \
   FN(CMD_UPDATE_USER, updateUser, HandleUpdateUser) \
   FN(CMD_DELETE_USER, deleteUser, HandleDeleteUser) \
   FN(CMD_CREATE_USER, createUser, HandleCreateUser) \
   FN(CMD_GET_2FA_DRIVERS, get2FADrivers, HandleGet2FADrivers) \
   FN(CMD_RENAME_2FA_METHOD, rename2FAMethod, HandleRename2FAMethod) \
   FN(CMD_SET_PASSWORD, setPassword, HandleSetPassword) \
   ROW(CMD_OPEN_NODE_DCI_LIST, openNodeDCIList, openNodeDCIList) \
   ROW(CMD_GET_SERVER_LOG_QUERY_DATA, getServerLogQueryData, getServerLogQueryData) \
   ROW(CMD_DELETE_NODE_DCI, modifyNodeDCI, modifyNodeDCI) \
   ROW(CMD_MODIFY_NODE_DCI, modifyNodeDCI, modifyNodeDCI) \
   ROW(CMD_CLOSE_NODE_DCI_LIST, closeNodeDCIList, closeNodeDCIList) \
   FN(CMD_CHANGE_OBJECT_MGMT_STATUS, changeObjectMgmtStatus, HandleChangeObjectMgmtStatus) \
   ROW(CMD_GET_COLLECTED_DATA, getCollectedData, getCollectedData) \
   FN(CMD_GET_MIB_TIMESTAMP, getMIBTimestamp, HandleGetMIBTimestamp) \
   FN(CMD_GET_MIB_FILE, getMIBFile, HandleGetMIBFile) \
   ROW(CMD_TEST_DCI_TRANSFORMATION, testDCITransformation, testDCITransformation) \
   FN(CMD_QUERY_IP_TOPOLOGY, queryIPTopology, HandleQueryIPTopology) \
   FN(CMD_CREATE_OBJECT, createObject, HandleCreateObject) \
   FN_ARG(CMD_BIND_OBJECT, changeObjectBinding, HandleChangeObjectBinding, true) \
   FN_ARG(CMD_UNBIND_OBJECT, changeObjectBinding, HandleChangeObjectBinding, false) \
   ROW(CMD_OPEN_SERVER_LOG, openServerLog, openServerLog) \
   ROW(CMD_CLOSE_SERVER_LOG, closeServerLog, closeServerLog) \
   ROW(CMD_QUERY_SERVER_LOG, queryServerLog, queryServerLog) \
   ROW(CMD_RESIZE_SSH_TERMINAL, resizeSshTerminal, resizeSshTerminal) \
   ROW(CMD_SETUP_SSH_TERMINAL, setupSshTerminal, setupSshTerminal) \
   ROW(CMD_GET_ALARMS, getAlarms, getAlarms) \
   ROW(CMD_GET_ALARM_COMMENTS, getAlarmComments, getAlarmComments) \
   ROW(CMD_ACKNOWLEDGE_ALARM, acknowledgeAlarm, acknowledgeAlarm) \
   ROW(CMD_DELETE_ALARM, deleteAlarm, deleteAlarm) \
   FN(CMD_ADD_CLUSTER_NODE, addClusterNode, HandleAddClusterNode) \
   ROW(CMD_GET_ACTIONS, sendAllActions, sendAllActions) \
   ROW(CMD_UPDATE_ACTION, updateAction, updateAction) \
   ROW(CMD_CREATE_ACTION, createAction, createAction) \
   ROW(CMD_DELETE_ACTION, deleteAction, deleteAction) \
   ROW(CMD_EXECUTE_LIBRARY_SCRIPT, executeLibraryScript, executeLibraryScript) \
   ROW(CMD_GET_SUMMARY_TABLE_SCRIPT_LIST, getSummaryTableScriptList, getSummaryTableScriptList) \
   ROW(CMD_GET_SCRIPT_DEPENDENCIES, getScriptDependencies, getScriptDependencies) \
   ROW(CMD_STOP_SERVER_COMMAND, stopServerCommand, stopServerCommand) \
   ROW(CMD_FORCE_OBJECT_POLL, forcedObjectPoll, forcedObjectPoll) \
   ROW(CMD_COPY_DCI, copyDCI, copyDCI) \
   FN(CMD_WAKEUP_NODE, onWakeUpNode, HandleOnWakeUpNode) \
   FN(CMD_DELETE_EVENT_TEMPLATE, deleteEventTemplate, HandleDeleteEventTemplate) \
   FN(CMD_GENERATE_EVENT_CODE, generateEventCode, HandleGenerateEventCode) \
   FN(CMD_FIND_NODE_CONNECTION, findNodeConnection, HandleFindNodeConnection) \
   FN(CMD_FIND_MAC_ADDRESS, findMacAddress, HandleFindMacAddress) \
   FN_ARG(CMD_CREATE_TRAP, editTrap, HandleEditTrap, 1) \
   FN_ARG(CMD_MODIFY_TRAP, editTrap, HandleEditTrap, 2) \
   FN_ARG(CMD_DELETE_TRAP, editTrap, HandleEditTrap, 3) \
   FN(CMD_GET_ALL_TRAPS, sendAllTraps, HandleSendAllTraps) \
   ROW(CMD_QUERY_METRIC, queryMetric, queryMetric) \
   ROW(CMD_GET_SERVER_INFO, sendServerInfo, sendServerInfo) \
   ROW(CMD_CHANGE_DCI_STATUS, changeDCIStatus, changeDCIStatus) \
   ROW(CMD_GET_INSTALLED_PACKAGES, getInstalledPackages, getInstalledPackages) \
   ROW(CMD_REMOVE_PACKAGE, removePackage, removePackage) \
   ROW(CMD_INSTALL_PACKAGE, installPackage, installPackage) \
   FN(CMD_GET_SELECTED_USERS, getSelectedUsers, HandleGetSelectedUsers) \
   ROW_ARG(CMD_READ_AGENT_CONFIG_FILE, readAgentConfiguration, readAgentConfiguration, false) \
   ROW(CMD_WRITE_AGENT_CONFIG_FILE, writeAgentConfigFile, writeAgentConfigFile) \
   ROW(CMD_GET_PARAMETER_LIST, getParametersList, getParametersList) \
   ROW(CMD_DEPLOY_PACKAGE, deployPackage, deployPackage) \
   FN(CMD_GET_DATA_COLLECTION_SUMMARY, getDataCollectionSummary, HandleGetDataCollectionSummary) \
   ROW(CMD_ISSUE_AUTH_TOKEN, issueAuthToken, issueAuthToken) \
   FN(CMD_SET_USER_VARIABLE, setUserVariable, HandleSetUserVariable) \
   FN(CMD_GET_USER_VARIABLE, getUserVariable, HandleGetUserVariable) \
   FN(CMD_ENUM_USER_VARIABLES, enumUserVariables, HandleEnumUserVariables) \
   FN(CMD_DELETE_USER_VARIABLE, deleteUserVariable, HandleDeleteUserVariable) \
   ROW(CMD_CONSOLE_COMMAND, processConsoleCommand, processConsoleCommand) \
   FN(CMD_GET_NETWORK_PATH, getNetworkPath, HandleGetNetworkPath) \
   ROW(CMD_REQUEST_ENCRYPTION, setupEncryption, setupEncryption) \
   FN(CMD_GET_ROUTING_TABLE, getRoutingTable, HandleGetRoutingTable) \
   ROW(CMD_EXEC_TABLE_TOOL, execTableTool, execTableTool) \
   FN(CMD_START_DEVICE_CONFIG_BACKUP, startDeviceConfigBackup, HandleStartDeviceConfigBackup) \
   ROW(CMD_CHANGE_SUBSCRIPTION, changeSubscription, changeSubscription) \
   ROW(CMD_SET_DEFAULT_CONFIGURATION_VARIABLE_VALUES, setDefaultConfigurationVariableValues, setDefaultConfigurationVariableValues) \
   FN(CMD_GET_LAST_DEVICE_CONFIG_BACKUP, getLastDeviceConfigBackup, HandleGetLastDeviceConfigBackup) \
   ROW(CMD_GET_OBJECT_TOOL_DETAILS, getObjectToolDetails, getObjectToolDetails) \
   ROW(CMD_EXECUTE_SERVER_COMMAND, executeServerCommand, executeServerCommand) \
   ROW(CMD_UPLOAD_FILE_TO_AGENT, uploadFileToAgent, uploadFileToAgent) \
   ROW(CMD_UPDATE_OBJECT_TOOL, updateObjectTool, updateObjectTool) \
   ROW(CMD_DELETE_OBJECT_TOOL, deleteObjectTool, deleteObjectTool) \
   ROW(CMD_GENERATE_OBJECT_TOOL_ID, generateObjectToolId, generateObjectToolId) \
   FN(CMD_GET_SERVER_STATS, sendServerStats, HandleSendServerStats) \
   FN(CMD_GET_SCRIPT_LIST, sendScriptList, HandleSendScriptList) \
   FN(CMD_GET_SCRIPT, sendScript, HandleSendScript) \
   FN(CMD_UPDATE_SCRIPT, updateScript, HandleUpdateScript) \
   FN(CMD_DELETE_SCRIPT, deleteScript, HandleDeleteScript) \
   FN(CMD_RENAME_SCRIPT, renameScript, HandleRenameScript) \
   ROW(CMD_START_SNMP_WALK, startSnmpWalk, startSnmpWalk) \
   ROW(CMD_GET_ASSET_MANAGEMENT_SCHEMA, getAssetManagementSchema, getAssetManagementSchema) \
   ROW(CMD_CREATE_ASSET_ATTRIBUTE, createAssetAttribute, createAssetAttribute) \
   ROW(CMD_UPDATE_ASSET_ATTRIBUTE, updateAssetAttribute, updateAssetAttribute) \
   ROW(CMD_DELETE_ASSET_ATTRIBUTE, deleteAssetAttribute, deleteAssetAttribute) \
   ROW(CMD_SET_ASSET_PROPERTY, setAssetProperty, setAssetProperty) \
   ROW(CMD_DELETE_ASSET_PROPERTY, deleteAssetProperty, deleteAssetProperty) \
   ROW(CMD_LINK_ASSET, linkAsset, linkAsset) \
   ROW(CMD_UNLINK_ASSET, unlinkAsset, unlinkAsset) \
   FN(CMD_GET_USER_SESSIONS, getUserSessions, HandleGetUserSessions) \
   FN(CMD_GET_ARP_CACHE, getArpCache, HandleGetArpCache) \
   FN(CMD_COPY_USER_VARIABLE, copyUserVariable, HandleCopyUserVariable) \
   FN(CMD_RESOLVE_DCI_NAMES, resolveDCINames, HandleResolveDCINames) \
   ROW(CMD_GET_CONFIG_FOR_AGENT, sendConfigForAgent, sendConfigForAgent) \
   ROW(CMD_GET_AGENT_CONFIGURATION_LIST, getAgentConfigurationList, getAgentConfigurationList) \
   ROW(CMD_GET_AGENT_CONFIGURATION, getAgentConfiguration, getAgentConfiguration) \
   ROW(CMD_UPDATE_AGENT_CONFIGURATION, updateAgentConfiguration, updateAgentConfiguration) \
   ROW(CMD_DELETE_AGENT_CONFIGURATION, deleteAgentConfiguration, deleteAgentConfiguration) \
   ROW(CMD_SWAP_AGENT_CONFIGURATIONS, swapAgentConfigurations, swapAgentConfigurations) \
   ROW_ARG(CMD_TERMINATE_ALARM, resolveAlarm, resolveAlarm, true) \
   ROW(CMD_STOP_SCRIPT, stopScript, stopScript) \
   FN(CMD_UPDATE_OBJECT_COMMENTS, updateObjectComments, HandleUpdateObjectComments) \
   FN(CMD_PUSH_DCI_DATA, pushDCIData, HandlePushDCIData) \
   FN(CMD_GET_ADDR_LIST, getAddrList, HandleGetAddrList) \
   FN(CMD_SET_ADDR_LIST, setAddrList, HandleSetAddrList) \
   FN(CMD_RESET_COMPONENT, resetComponent, HandleResetComponent) \
   FN(CMD_GET_RELATED_EVENT_LIST, getRelatedEventList, HandleGetRelatedEventList) \
   ROW(CMD_EXPORT_CONFIGURATION, exportConfiguration, exportConfiguration) \
   ROW(CMD_IMPORT_CONFIGURATION, importConfiguration, importConfiguration) \
   FN(CMD_GET_TRAP_MAPPING_LIST, sendAllTraps2, HandleSendAllTraps2) \
   ROW(CMD_GET_GRAPH_LIST, getGraphList, getGraphList) \
   ROW(CMD_SAVE_GRAPH, saveGraph, saveGraph) \
   ROW(CMD_DELETE_GRAPH, deleteGraph, deleteGraph) \
   FN(CMD_GET_PERF_TAB_DCI_LIST, getPerfTabDCIList, HandleGetPerfTabDCIList) \
   ROW(CMD_GET_OBJECT_CATEGORIES, getObjectCategories, getObjectCategories) \
   ROW(CMD_MODIFY_OBJECT_CATEGORY, modifyObjectCategory, modifyObjectCategory) \
   ROW(CMD_DELETE_OBJECT_CATEGORY, deleteObjectCategory, deleteObjectCategory) \
   FN(CMD_QUERY_L2_TOPOLOGY, queryL2Topology, HandleQueryL2Topology) \
   FN(CMD_SEND_NOTIFICATION, sendNotification, HandleSendNotification) \
   FN(CMD_GET_COMMUNITY_LIST, getNetworkCredentials, HandleGetNetworkCredentials) \
   FN(CMD_UPDATE_COMMUNITY_LIST, updateCommunityList, HandleUpdateCommunityList) \
   FN(CMD_GET_PERSISTENT_STORAGE, getPersistantStorage, HandleGetPersistantStorage) \
   FN(CMD_DELETE_PSTORAGE_VALUE, deletePstorageValue, HandleDeletePstorageValue) \
   FN(CMD_SET_PSTORAGE_VALUE, setPstorageValue, HandleSetPstorageValue) \
   ROW(CMD_GET_AGENT_TUNNELS, getAgentTunnels, getAgentTunnels) \
   ROW(CMD_BIND_AGENT_TUNNEL, bindAgentTunnel, bindAgentTunnel) \
   ROW(CMD_UPLOAD_FILE, receiveFile, receiveFile) \
   ROW(CMD_DELETE_FILE, deleteFile, deleteFile) \
   ROW(CMD_RENAME_FILE, renameFile, renameFile) \
   FN(CMD_CLONE_NETWORK_MAP, cloneNetworkMap, HandleCloneNetworkMap) \
   FN(CMD_FIND_VENDOR_BY_MAC, findVendorByMac, HandleFindVendorByMac) \
   ROW(CMD_SET_CONFIG_CLOB, setConfigCLOB, setConfigCLOB) \
   ROW(CMD_GET_CONFIG_CLOB, getConfigCLOB, getConfigCLOB) \
   ROW(CMD_CLEAR_DCI_DATA, clearDCIData, clearDCIData) \
   ROW(CMD_REGISTER_AGENT, registerAgent, registerAgent) \
   ROW(CMD_GET_SERVER_FILE, getServerFile, getServerFile) \
   FN(CMD_GET_USM_CREDENTIALS, getNetworkCredentials, HandleGetNetworkCredentials) \
   FN(CMD_UPDATE_USM_CREDENTIALS, updateUsmCredentials, HandleUpdateUsmCredentials) \
   FN(CMD_GET_DCI_THRESHOLDS, sendDCIThresholds, HandleSendDCIThresholds) \
   ROW(CMD_GET_LIBRARY_IMAGE, sendLibraryImage, sendLibraryImage) \
   ROW(CMD_CREATE_LIBRARY_IMAGE, updateLibraryImage, updateLibraryImage) \
   ROW(CMD_DELETE_LIBRARY_IMAGE, deleteLibraryImage, deleteLibraryImage) \
   ROW(CMD_MODIFY_LIBRARY_IMAGE, updateLibraryImage, updateLibraryImage) \
   ROW(CMD_LIST_LIBRARY_IMAGES, listLibraryImages, listLibraryImages) \
   ROW(CMD_LIST_SERVER_FILES, listServerFileStore, listServerFileStore) \
   ROW(CMD_QUERY_TABLE, queryTable, queryTable) \
   ROW(CMD_OPEN_CONSOLE, openConsole, openConsole) \
   ROW(CMD_CLOSE_CONSOLE, closeConsole, closeConsole) \
   ROW(CMD_GET_SELECTED_OBJECTS, getSelectedObjects, getSelectedObjects) \
   FN(CMD_GET_VLANS, getVlans, HandleGetVlans) \
   FN(CMD_CHANGE_OBJECT_ZONE, changeObjectZone, HandleChangeObjectZone) \
   ROW(CMD_GET_AGENT_FILE, getAgentFile, getAgentFile) \
   FN(CMD_GET_NODE_COMPONENTS, getNodeComponents, HandleGetNodeComponents) \
   ROW(CMD_UPDATE_ALARM_COMMENT, updateAlarmComment, updateAlarmComment) \
   ROW(CMD_GET_ALARM, getAlarm, getAlarm) \
   FN(CMD_GET_TABLE_LAST_VALUE, getTableLastValue, HandleGetTableLastValue) \
   ROW(CMD_GET_TABLE_COLLECTED_DATA, getTableCollectedData, getTableCollectedData) \
   FN(CMD_GET_THRESHOLD_SUMMARY, getThresholdSummary, HandleGetThresholdSummary) \
   ROW_ARG(CMD_RESOLVE_ALARM, resolveAlarm, resolveAlarm, false) \
   FN(CMD_FIND_IP_ADDRESS, findIpAddress, HandleFindIpAddress) \
   ROW(CMD_GET_ALARM_EVENTS, getAlarmEvents, getAlarmEvents) \
   FN(CMD_GET_MAPPING_TABLE, getMappingTable, HandleGetMappingTable) \
   FN(CMD_UPDATE_MAPPING_TABLE, updateMappingTable, HandleUpdateMappingTable) \
   FN(CMD_DELETE_MAPPING_TABLE, deleteMappingTable, HandleDeleteMappingTable) \
   FN(CMD_LIST_MAPPING_TABLES, listMappingTables, HandleListMappingTables) \
   FN(CMD_GET_NODE_SOFTWARE, getNodeSoftware, HandleGetNodeSoftware) \
   FN(CMD_GET_WIN_PERF_OBJECTS, getWinPerfObjects, HandleGetWinPerfObjects) \
   FN(CMD_GET_WIRELESS_STATIONS, getWirelessStations, HandleGetWirelessStations) \
   FN(CMD_GET_SUMMARY_TABLES, getSummaryTables, HandleGetSummaryTables) \
   FN(CMD_MODIFY_SUMMARY_TABLE, modifySummaryTable, HandleModifySummaryTable) \
   FN(CMD_DELETE_SUMMARY_TABLE, deleteSummaryTable, HandleDeleteSummaryTable) \
   FN(CMD_GET_SUMMARY_TABLE_DETAILS, getSummaryTableDetails, HandleGetSummaryTableDetails) \
   FN(CMD_QUERY_SUMMARY_TABLE, querySummaryTable, HandleQuerySummaryTable) \
   FN(CMD_GET_SUBNET_ADDRESS_MAP, getSubnetAddressMap, HandleGetSubnetAddressMap) \
   ROW(CMD_CANCEL_FILE_MONITORING, cancelFileMonitoring, cancelFileMonitoring) \
   ROW(CMD_CHANGE_OBJECT_TOOL_STATUS, changeObjectToolStatus, changeObjectToolStatus) \
   ROW(CMD_DELETE_ALARM_COMMENT, deleteAlarmComment, deleteAlarmComment) \
   FN(CMD_GET_EFFECTIVE_RIGHTS, getEffectiveRights, HandleGetEffectiveRights) \
   FN(CMD_GET_LAST_VALUES_BY_DCI_ID, getLastValuesByDciId, HandleGetLastValuesByDciId) \
   FN(CMD_GET_HELPDESK_URL, getHelpdeskUrl, HandleGetHelpdeskUrl) \
   FN(CMD_UNLINK_HELPDESK_ISSUE, unlinkHelpdeskIssue, HandleUnlinkHelpdeskIssue) \
   ROW(CMD_GET_AGENT_FOLDER_CONTENT, fileManagerControl, fileManagerControl) \
   ROW(CMD_DELETE_AGENT_FILE, fileManagerControl, fileManagerControl) \
   ROW(CMD_RENAME_AGENT_FILE, fileManagerControl, fileManagerControl) \
   ROW(CMD_MOVE_AGENT_FILE, fileManagerControl, fileManagerControl) \
   ROW(CMD_UPLOAD_USER_FILE_TO_AGENT, uploadUserFileToAgent, uploadUserFileToAgent) \
   FN(CMD_GET_SWITCH_FORWARDING_DATABASE, getSwitchForwardingDatabase, HandleGetSwitchForwardingDatabase) \
   FN(CMD_GET_LOCATION_HISTORY, getLocationHistory, HandleGetLocationHistory) \
   ROW(CMD_GET_SCREENSHOT, getScreenshot, getScreenshot) \
   ROW(CMD_EXECUTE_SCRIPT, executeScript, executeScript) \
   ROW(CMD_CREATE_AGENT_FOLDER, fileManagerControl, fileManagerControl) \
   FN(CMD_QUERY_AD_HOC_SUMMARY_TABLE, queryAdHocSummaryTable, HandleQueryAdHocSummaryTable) \
   ROW(CMD_FORCE_DCI_POLL, forceDCIPoll, forceDCIPoll) \
   ROW(CMD_GET_DCI_SCRIPT_LIST, getDCIScriptList, getDCIScriptList) \
   ROW(CMD_GET_PUBLIC_CONFIGURATION_VARIABLE, getPublicConfigurationVariable, getPublicConfigurationVariable) \
   FN(CMD_DETACH_LDAP_USER, detachLdapUser, HandleDetachLdapUser) \
   FN(CMD_VALIDATE_PASSWORD, validatePassword, HandleValidatePassword) \
   ROW(CMD_COMPILE_SCRIPT, compileScript, compileScript) \
   ROW(CMD_CLEAN_AGENT_DCI_CONFIGURATION, cleanAgentDciConfiguration, cleanAgentDciConfiguration) \
   ROW(CMD_RESYNC_AGENT_DCI_CONFIGURATION, resyncAgentDciConfiguration, resyncAgentDciConfiguration) \
   ROW(CMD_GET_SCHEDULER_TASK_HANDLERS, getSchedulerTaskHandlers, getSchedulerTaskHandlers) \
   ROW(CMD_GET_SCHEDULED_TASKS, getScheduledTasks, getScheduledTasks) \
   ROW(CMD_ADD_SCHEDULED_TASK, addScheduledTask, addScheduledTask) \
   ROW(CMD_UPDATE_SCHEDULED_TASK, updateScheduledTask, updateScheduledTask) \
   ROW(CMD_REMOVE_SCHEDULED_TASK, removeScheduledTask, removeScheduledTask) \
   FN(CMD_ENTER_MAINTENANCE_MODE, enterMaintenanceMode, HandleEnterMaintenanceMode) \
   FN(CMD_LEAVE_MAINTENANCE_MODE, leaveMaintenanceMode, HandleLeaveMaintenanceMode) \
   FN(CMD_GET_OBJECT_QUERIES, getObjectQueries, HandleGetObjectQueries) \
   FN(CMD_MODIFY_OBJECT_QUERY, modifyObjectQuery, HandleModifyObjectQuery) \
   FN(CMD_DELETE_OBJECT_QUERY, deleteObjectQuery, HandleDeleteObjectQuery) \
   ROW(CMD_GET_AGENT_FILE_INFO, fileManagerControl, fileManagerControl) \
   FN(CMD_GET_REPOSITORIES, getRepositories, HandleGetRepositories) \
   FN(CMD_ADD_REPOSITORY, addRepository, HandleAddRepository) \
   FN(CMD_MODIFY_REPOSITORY, modifyRepository, HandleModifyRepository) \
   FN(CMD_DELETE_REPOSITORY, deleteRepository, HandleDeleteRepository) \
   FN(CMD_GET_ALARM_CATEGORIES, getAlarmCategories, HandleGetAlarmCategories) \
   FN(CMD_MODIFY_ALARM_CATEGORY, modifyAlarmCategory, HandleModifyAlarmCategory) \
   FN(CMD_DELETE_ALARM_CATEGORY, deleteAlarmCategory, HandleDeleteAlarmCategory) \
   ROW_ARG(CMD_BULK_TERMINATE_ALARMS, bulkResolveAlarms, bulkResolveAlarms, true) \
   ROW_ARG(CMD_BULK_RESOLVE_ALARMS, bulkResolveAlarms, bulkResolveAlarms, false) \
   ROW(CMD_GET_AGENT_FOLDER_SIZE, fileManagerControl, fileManagerControl) \
   FN(CMD_FIND_HOSTNAME, findHostname, HandleFindHostname) \
   ROW(CMD_UNBIND_AGENT_TUNNEL, unbindAgentTunnel, unbindAgentTunnel) \
   ROW(CMD_EXPAND_MACROS, expandMacros, expandMacros) \
   ROW(CMD_COPY_AGENT_FILE, fileManagerControl, fileManagerControl) \
   FN(CMD_QUERY_OBJECTS, queryObjects, HandleQueryObjects) \
   FN(CMD_QUERY_OBJECT_DETAILS, queryObjectDetails, HandleQueryObjectDetails) \
   ROW(CMD_SETUP_TCP_PROXY, setupTcpProxy, setupTcpProxy) \
   ROW(CMD_CLOSE_TCP_PROXY, closeTcpProxy, closeTcpProxy) \
   ROW(CMD_GET_DEPENDENT_NODES, getDependentNodes, getDependentNodes) \
   ROW(CMD_DELETE_DCI_ENTRY, deleteDCIEntry, deleteDCIEntry) \
   FN(CMD_QUERY_INTERNAL_COMMUNICATION_TOPOLOGY, queryInternalCommunicationTopology, HandleQueryInternalCommunicationTopology) \
   ROW(CMD_GET_GRAPH, getGraph, getGraph) \
   ROW(CMD_UPDATE_POLICY, updatePolicy, updatePolicy) \
   ROW(CMD_DELETE_POLICY, deletePolicy, deletePolicy) \
   ROW(CMD_GET_POLICY_LIST, getPolicyList, getPolicyList) \
   ROW(CMD_POLICY_EDITOR_CLOSED, onPolicyEditorClose, onPolicyEditorClose) \
   ROW(CMD_FORCE_APPLY_POLICY, forceApplyPolicy, forceApplyPolicy) \
   FN(CMD_GET_NODE_HARDWARE, getNodeHardware, HandleGetNodeHardware) \
   ROW(CMD_GET_MATCHING_DCI, getMatchingDCI, getMatchingDCI) \
   FN(CMD_GET_USER_AGENT_NOTIFICATION, getUserAgentNotification, HandleGetUserAgentNotification) \
   FN(CMD_ADD_USER_AGENT_NOTIFICATION, addUserAgentNotification, HandleAddUserAgentNotification) \
   FN(CMD_RECALL_USER_AGENT_NOTIFICATION, recallUserAgentNotification, HandleRecallUserAgentNotification) \
   FN(CMD_GET_NOTIFICATION_CHANNELS, getNotificationChannels, HandleGetNotificationChannels) \
   FN(CMD_ADD_NOTIFICATION_CHANNEL, addNotificationChannel, HandleAddNotificationChannel) \
   FN(CMD_UPDATE_NOTIFICATION_CHANNEL, updateNotificationChannel, HandleUpdateNotificationChannel) \
   FN(CMD_REMOVE_NOTIFICATION_CHANNEL, removeNotificationChannel, HandleRemoveNotificationChannel) \
   FN(CMD_GET_NOTIFICATION_DRIVERS, getNotificationDrivers, HandleGetNotificationDrivers) \
   FN(CMD_RENAME_NOTIFICATION_CHANNEL, renameNotificationChannel, HandleRenameNotificationChannel) \
   ROW(CMD_GET_POLICY, getPolicy, getPolicy) \
   FN(CMD_START_ACTIVE_DISCOVERY, startActiveDiscovery, HandleStartActiveDiscovery) \
   FN(CMD_GET_PHYSICAL_LINKS, getPhysicalLinks, HandleGetPhysicalLinks) \
   FN(CMD_UPDATE_PHYSICAL_LINK, updatePhysicalLink, HandleUpdatePhysicalLink) \
   FN(CMD_DELETE_PHYSICAL_LINK, deletePhysicalLink, HandleDeletePhysicalLink) \
   ROW(CMD_IMPORT_CONFIGURATION_FROM_FILE, importConfigurationFromFile, importConfigurationFromFile) \
   FN(CMD_GET_DEVICE_VIEW, getDeviceView, HandleGetDeviceView) \
   FN(CMD_UPDATE_NETWORK_MAP_ELEMENT_LOCATION, updateNetworkMapElementLocaiton, HandleUpdateNetworkMapElementLocaiton) \
   FN(CMD_GET_BACKGROUND_TASK_STATE, getBackgroundTaskState, HandleGetBackgroundTaskState) \
   ROW(CMD_GET_WEB_SERVICES, getWebServices, getWebServices) \
   ROW(CMD_MODIFY_WEB_SERVICE, modifyWebService, modifyWebService) \
   ROW(CMD_DELETE_WEB_SERVICE, deleteWebService, deleteWebService) \
   FN(CMD_GET_SHARED_SECRET_LIST, getNetworkCredentials, HandleGetNetworkCredentials) \
   FN(CMD_UPDATE_SHARED_SECRET_LIST, updateSharedSecretList, HandleUpdateSharedSecretList) \
   FN(CMD_GET_WELL_KNOWN_PORT_LIST, getNetworkCredentials, HandleGetNetworkCredentials) \
   FN(CMD_UPDATE_WELL_KNOWN_PORT_LIST, updateWellKnownPortList, HandleUpdateWellKnownPortList) \
   ROW(CMD_GET_SERVER_LOG_RECORD_DETAILS, getServerLogRecordDetails, getServerLogRecordDetails) \
   FN(CMD_GET_LAST_VALUE, getLastValue, HandleGetLastValue) \
   ROW(CMD_GET_GEO_AREAS, getGeoAreas, getGeoAreas) \
   ROW(CMD_MODIFY_GEO_AREA, modifyGeoArea, modifyGeoArea) \
   ROW(CMD_DELETE_GEO_AREA, deleteGeoArea, deleteGeoArea) \
   ROW(CMD_FIND_PROXY_FOR_NODE, findProxyForNode, findProxyForNode) \
   ROW(CMD_BULK_DCI_UPDATE, bulkDCIUpdate, bulkDCIUpdate) \
   ROW(CMD_GET_SCHEDULED_REPORTING_TASKS, getScheduledReportingTasks, getScheduledReportingTasks) \
   FN(CMD_GET_SSH_KEYS, getSshKeys, HandleGetSshKeys) \
   FN(CMD_DELETE_SSH_KEY, deleteSshKey, HandleDeleteSshKey) \
   FN(CMD_UPDATE_SSH_KEY, updateSshKey, HandleUpdateSshKey) \
   FN(CMD_GENERATE_SSH_KEY, generateSshKey, HandleGenerateSshKey) \
   FN(CMD_GET_TOOLTIP_LAST_VALUES, getTooltipLastValues, HandleGetTooltipLastValues) \
   ROW(CMD_PREPARE_2FA_CHALLENGE, prepare2FAChallenge, prepare2FAChallenge) \
   ROW(CMD_VALIDATE_2FA_RESPONSE, validate2FAResponse, validate2FAResponse) \
   FN(CMD_GET_2FA_METHODS, get2FAMethods, HandleGet2FAMethods) \
   FN(CMD_GET_OSPF_DATA, getOspfData, HandleGetOspfData) \
   FN(CMD_MODIFY_2FA_METHOD, modify2FAMethod, HandleModify2FAMethod) \
   FN(CMD_DELETE_2FA_METHOD, delete2FAMethod, HandleDelete2FAMethod) \
   FN(CMD_GET_USER_2FA_BINDINGS, getUser2FABindings, HandleGetUser2FABindings) \
   FN(CMD_MODIFY_USER_2FA_BINDING, modifyUser2FABinding, HandleModifyUser2FABinding) \
   FN(CMD_DELETE_USER_2FA_BINDING, deleteUser2FABinding, HandleDeleteUser2FABinding) \
   ROW(CMD_WEB_SERVICE_CUSTOM_REQUEST, queryWebService, queryWebService) \
   FN(CMD_QUERY_OSPF_TOPOLOGY, queryOSPFTopology, HandleQueryOSPFTopology) \
   FN(CMD_GET_BUSINESS_SERVICE_CHECK_LIST, getBusinessServiceCheckList, HandleGetBusinessServiceCheckList) \
   FN(CMD_MODIFY_BUSINESS_SERVICE_CHECK, modifyBusinessServiceCheck, HandleModifyBusinessServiceCheck) \
   FN(CMD_DELETE_BUSINESS_SERVICE_CHECK, deleteBusinessServiceCheck, HandleDeleteBusinessServiceCheck) \
   FN(CMD_GET_BUSINESS_SERVICE_UPTIME, getBusinessServiceUptime, HandleGetBusinessServiceUptime) \
   FN(CMD_GET_BUSINESS_SERVICE_TICKETS, getBusinessServiceTickets, HandleGetBusinessServiceTickets) \
   FN(CMD_EXECUTE_SSH_COMMAND, executeSshCommand, HandleExecuteSshCommand) \
   FN(CMD_FIND_DCI, findDci, HandleFindDci) \
   ROW(CMD_UPDATE_PACKAGE_METADATA, updatePackageMetadata, updatePackageMetadata) \
   FN(CMD_GET_EVENT_REFERENCES, getEventRefences, HandleGetEventRefences) \
   FN(CMD_READ_MAINTENANCE_JOURNAL, readMaintenanceJournal, HandleReadMaintenanceJournal) \
   FN(CMD_WRITE_MAINTENANCE_JOURNAL, writeMaintenanceJournal, HandleWriteMaintenanceJournal) \
   FN(CMD_UPDATE_MAINTENANCE_JOURNAL, updateMaintenanceJournal, HandleUpdateMaintenanceJournal) \
   FN(CMD_GET_SSH_CREDENTIALS, getNetworkCredentials, HandleGetNetworkCredentials) \
   FN(CMD_UPDATE_SSH_CREDENTIALS, updateSshCredentials, HandleUpdateSshCredentials) \
   FN(CMD_UPDATE_RESPONSIBLE_USERS, updateResponsibleUsers, HandleUpdateResponsibleUsers) \
   ROW(CMD_REVOKE_AUTH_TOKEN, revokeAuthToken, revokeAuthToken) \
   ROW(CMD_GET_AUTH_TOKENS, getAuthTokens, getAuthTokens) \
   FN(CMD_ENABLE_ANONYMOUS_OBJECT_ACCESS, enableAnonymousObjectAccess, HandleEnableAnonymousObjectAccess) \
   FN(CMD_ADD_WIRELESS_DOMAIN_CONTROLLER, addWirelessDomainController, HandleAddWirelessDomainController) \
   FN(CMD_COMPILE_MIBS, compileMibs, HandleCompileMibs) \
   ROW(CMD_EXECUTE_DASHBOARD_SCRIPT, executeDashboardScript, executeDashboardScript) \
   FN(CMD_UPDATE_PEER_INTERFACE, updatePeerInterface, HandleUpdatePeerInterface) \
   FN(CMD_CLEAR_PEER_INTERFACE, clearPeerInterface, HandleClearPeerInterface) \
   ROW(CMD_GET_PACKAGE_DEPLOYMENT_JOBS, getPackageDeploymentJobs, getPackageDeploymentJobs) \
   ROW(CMD_CANCEL_PACKAGE_DEPLOYMENT_JOB, cancelPackageDeploymentJob, cancelPackageDeploymentJob) \
   FN(CMD_QUERY_AI_ASSISTANT, queryAiAssistant, HandleQueryAiAssistant) \
   FN(CMD_GET_SMCLP_PROPERTIES, getSmclpProperties, HandleGetSmclpProperties) \
   FN(CMD_GET_INTERFACE_TRAFFIC_DCIS, getInterfaceTrafficDcis, HandleGetInterfaceTrafficDcis) \
   FN(CMD_CLEAR_AI_ASSISTANT_CHAT, clearAiAssistantChat, HandleClearAiAssistantChat) \
   FN(CMD_AUTO_CONNECT_NETWORK_MAP_NODES, autoConnectNetworkMapNodes, HandleAutoConnectNetworkMapNodes) \
   ROW(CMD_GET_DC_OBJECT, getDCObject, getDCObject) \
   ROW(CMD_START_REAL_TIME_DCI_READ, startRealTimeDciRead, startRealTimeDciRead) \
   ROW(CMD_STOP_REAL_TIME_DCI_READ, stopRealTimeDciRead, stopRealTimeDciRead) \
   FN(CMD_GET_AI_AGENT_TASKS, getAiAgentTasks, HandleGetAiAgentTasks) \
   FN(CMD_DELETE_AI_AGENT_TASK, deleteAiAgentTask, HandleDeleteAiAgentTask) \
   FN(CMD_ADD_AI_AGENT_TASK, addAiAgentTask, HandleAddAiAgentTask) \
   FN(CMD_CREATE_AI_ASSISTANT_CHAT, createAiAssistantChat, HandleCreateAiAssistantChat) \
   FN(CMD_DELETE_AI_ASSISTANT_CHAT, deleteAiAssistantChat, HandleDeleteAiAssistantChat) \
   FN(CMD_CLEAR_NOTIFICATION_CHANNEL_QUEUE, clearNotificationChannelQueue, HandleClearNotificationChannelQueue) \
   FN(CMD_DECOMMISSION_NODE, decommissionNode, HandleDecommissionNode) \
   FN(CMD_GET_INCIDENTS, getIncidents, HandleGetIncidents) \
   FN(CMD_GET_INCIDENT_DETAILS, getIncidentDetails, HandleGetIncidentDetails) \
   FN(CMD_CREATE_INCIDENT, createIncident, HandleCreateIncident) \
   FN(CMD_UPDATE_INCIDENT, updateIncident, HandleUpdateIncident) \
   FN(CMD_CHANGE_INCIDENT_STATE, changeIncidentState, HandleChangeIncidentState) \
   FN(CMD_ASSIGN_INCIDENT, assignIncident, HandleAssignIncident) \
   FN(CMD_LINK_ALARM_TO_INCIDENT, linkAlarmToIncident, HandleLinkAlarmToIncident) \
   FN(CMD_UNLINK_ALARM_FROM_INCIDENT, unlinkAlarmFromIncident, HandleUnlinkAlarmFromIncident) \
   FN(CMD_ADD_INCIDENT_COMMENT, addIncidentComment, HandleAddIncidentComment) \
   FN(CMD_GET_INCIDENT_ACTIVITY, getIncidentActivity, HandleGetIncidentActivity) \
   FN(CMD_HANDLE_AI_QUESTION_RESPONSE, handleAiQuestionResponse, HandleAiQuestionResponse) \
   FN(CMD_GET_AI_MESSAGES, getAIMessages, HandleGetAIMessages) \
   FN(CMD_SET_AI_MESSAGE_STATUS, setAIMessageStatus, HandleSetAIMessageStatus) \
   FN(CMD_DELETE_AI_MESSAGE, deleteAIMessage, HandleDeleteAIMessage) \
   ROW(CMD_GET_SERVER_LOG_QUERY_SQL, getServerLogQuerySql, getServerLogQuerySql) \
   ROW(CMD_GET_LISTS_LIST, getListsList, getListsList) \
   ROW(CMD_QUERY_LIST, queryList, queryList) \
   ROW(CMD_GET_EPP_SCRIPT_LIST, getEPPScriptList, getEPPScriptList) \
   FN(CMD_GET_STATUS_EXPLANATION, getStatusExplanation, HandleGetStatusExplanation) \
   FN(CMD_GET_DEVICE_CONFIG_BACKUPS, getDeviceConfigBackups, HandleGetDeviceConfigBackups) \
   FN(CMD_GET_DEVICE_CONFIG_BACKUP, getDeviceConfigBackup, HandleGetDeviceConfigBackup) \
   FN(CMD_GET_L2_NETWORK_PATH, getL2NetworkPath, HandleGetL2NetworkPath) \
   FN(CMD_GET_CLOUD_CONNECTOR_NAMES, getCloudConnectorNames, HandleGetCloudConnectorNames) \
   FN(CMD_GET_CONNECTION_HISTORY, getConnectionHistory, HandleGetConnectionHistory) \
   FN(CMD_GET_AI_SKILLS_AND_FUNCTIONS, getAiSkillsAndFunctions, HandleGetAiSkillsAndFunctions) \
   FN(CMD_MODIFY_AI_DISABLED_LIST, modifyAiDisabledList, HandleModifyAiDisabledList) \
   ROW(CMD_GET_POLICY_FILE, getPolicyFile, getPolicyFile) \
   FN(CMD_SCAN_NETWORK_RANGE, scanNetworkRange, HandleScanNetworkRange) \
   FN(CMD_GET_EVENT_FORWARDERS, getEventForwarders, HandleGetEventForwarders) \
   FN(CMD_ADD_EVENT_FORWARDER, addEventForwarder, HandleAddEventForwarder) \
   FN(CMD_UPDATE_EVENT_FORWARDER, updateEventForwarder, HandleUpdateEventForwarder) \
   FN(CMD_REMOVE_EVENT_FORWARDER, removeEventForwarder, HandleRemoveEventForwarder) \
   FN(CMD_RENAME_EVENT_FORWARDER, renameEventForwarder, HandleRenameEventForwarder) \
   FN(CMD_GET_EVENT_FORWARDER_DRIVERS, getEventForwarderDrivers, HandleGetEventForwarderDrivers) \
   FN(CMD_GET_RECONCILIATION_STATUS, getReconciliationStatus, HandleGetReconciliationStatus) \
   FN(CMD_GET_AI_OPERATORS, getAiOperators, HandleGetAiOperators) \
   FN(CMD_MODIFY_AI_OPERATOR, modifyAiOperator, HandleModifyAiOperator) \
   FN(CMD_DELETE_AI_OPERATOR, deleteAiOperator, HandleDeleteAiOperator) \
   FN(CMD_RESET_AI_OPERATOR, resetAiOperator, HandleResetAiOperator) \
   FN(CMD_SET_AI_OBSERVATION_STATE, setAiObservationState, HandleSetAiObservationState) \
   FN(CMD_RESTORE_DEVICE_CONFIG, restoreDeviceConfig, HandleRestoreDeviceConfig) \
   FN(CMD_GET_TRAFFIC_CONNECTORS, getTrafficConnectors, HandleGetTrafficConnectors) \
   FN(CMD_GET_TRAFFIC_METRIC_DEFINITIONS, getTrafficMetricDefinitions, HandleGetTrafficMetricDefinitions) \
   FN(CMD_QUERY_TRAFFIC_DATA, queryTrafficData, HandleQueryTrafficData) \
   ROW(CMD_GET_NETCONF_QUERIES, getNetconfQueries, getNetconfQueries) \
   ROW(CMD_MODIFY_NETCONF_QUERY, modifyNetconfQuery, modifyNetconfQuery) \
   ROW(CMD_DELETE_NETCONF_QUERY, deleteNetconfQuery, deleteNetconfQuery) \
   FN(CMD_GET_CHAT_BOTS, getChatBots, HandleGetChatBots) \
   FN(CMD_CREATE_CHAT_BOT, createChatBot, HandleCreateChatBot) \
   FN(CMD_UPDATE_CHAT_BOT, updateChatBot, HandleUpdateChatBot) \
   FN(CMD_DELETE_CHAT_BOT, deleteChatBot, HandleDeleteChatBot) \
   FN(CMD_RENAME_CHAT_BOT, renameChatBot, HandleRenameChatBot) \
   FN(CMD_GET_CHAT_BOT_DRIVERS, getChatBotDrivers, HandleGetChatBotDrivers) \
   FN(CMD_GET_AI_OPERATOR_CHECKS, getAiOperatorChecks, HandleGetAiOperatorChecks) \
   FN(CMD_MODIFY_AI_OPERATOR_CHECK, modifyAiOperatorCheck, HandleModifyAiOperatorCheck) \
   FN(CMD_DELETE_AI_OPERATOR_CHECK, deleteAiOperatorCheck, HandleDeleteAiOperatorCheck) \
   FN(CMD_GET_AI_OPERATOR_INSTRUCTIONS_HISTORY, getAiOperatorInstructionsHistory, HandleGetAiOperatorInstructionsHistory) \
   FN(CMD_CREATE_EPP_CHAIN, createEppChain, HandleCreateEppChain) \
   FN(CMD_MODIFY_EPP_CHAIN, modifyEppChain, HandleModifyEppChain) \
   FN(CMD_DELETE_EPP_CHAIN, deleteEppChain, HandleDeleteEppChain) \
   FN(CMD_GET_EPP_CHAIN_CALLERS, getEppChainCallers, HandleGetEppChainCallers) \
   FN(CMD_GET_AI_MEMORY, getAiMemory, HandleGetAiMemory) \
   FN(CMD_MODIFY_AI_MEMORY_ENTRY, modifyAiMemoryEntry, HandleModifyAiMemoryEntry) \
   FN(CMD_DELETE_AI_MEMORY_ENTRY, deleteAiMemoryEntry, HandleDeleteAiMemoryEntry) \
   ROW_ARG(CMD_READ_EFFECTIVE_AGENT_CONFIG, readAgentConfiguration, readAgentConfiguration, true) \
   FN(CMD_EXPORT_DCI_DATA, exportDciData, HandleExportDciData) \
   FN(CMD_GET_DCI_DATA_EXPORT_FILE, getDciDataExportFile, HandleGetDciDataExportFile) \
   FN(CMD_GET_DCI_DATA_EXPORT_METRICS, getDciDataExportMetrics, HandleGetDciDataExportMetrics) \
   ROW(CMD_RS_UPLOAD_REPORT_DEFINITION, uploadReportDefinition, uploadReportDefinition)
// clang-format on

template <typename Argument>
void InvokeWith(ClientSession *session, void (ClientSession::*method)(const OVCPMessage &, Argument), const OVCPMessage &request,
                Argument argument)
{
   (session->*method)(request, argument);
}

// A row whose handler is not built yet drops its argument.
template <typename Argument>
void InvokeWith(ClientSession *session, void (ClientSession::*method)(const OVCPMessage &), const OVCPMessage &request, Argument)
{
   (session->*method)(request);
}

struct Row
{
   uint16_t code;
   ClientCommand command;
};

#define COMMAND_ROW(code, name, method)                                                                                                    \
   {code, {L## #name, nullptr, [](ClientSession *session, const OVCPMessage &request) { session->method(request); }}},
#define COMMAND_ROW_ARG(code, name, method, argument)                                                                                      \
   {code, {L## #name, L## #argument, [](ClientSession *session, const OVCPMessage &request) {                                              \
              InvokeWith(session, &ClientSession::method, request, argument);                                                              \
           }}},

#define FUNCTION_ROW(code, name, function)                                                                                                 \
   {code, {L## #name, nullptr, [](ClientSession *session, const OVCPMessage &request) { function(*session, request); }}},
#define FUNCTION_ROW_ARG(code, name, function, argument)                                                                                   \
   {code, {L## #name, L## #argument, [](ClientSession *session, const OVCPMessage &request) { function(*session, request, argument); }}},

constexpr Row s_rows[] = {CLIENT_COMMANDS(COMMAND_ROW, COMMAND_ROW_ARG, FUNCTION_ROW, FUNCTION_ROW_ARG)};

constexpr uint16_t DENSE_CODES = 570;

constexpr std::array<ClientCommand, DENSE_CODES> MakeDenseTable()
{
   std::array<ClientCommand, DENSE_CODES> table{};
   for (const Row &row : s_rows)
   {
      if (row.code < DENSE_CODES)
         table[row.code] = row.command;
   }
   return table;
}

constexpr const ClientCommand *FindRow(uint16_t code)
{
   for (const Row &row : s_rows)
   {
      if (row.code == code)
         return &row.command;
   }
   return nullptr;
}

constexpr std::array<ClientCommand, DENSE_CODES> s_table = MakeDenseTable();
constexpr const ClientCommand *s_reportDefinitionUpload = FindRow(CMD_RS_UPLOAD_REPORT_DEFINITION);

constexpr bool OnlyReportDefinitionUploadOutsideDenseRange()
{
   for (const Row &row : s_rows)
   {
      if ((row.code >= DENSE_CODES) && (row.code != CMD_RS_UPLOAD_REPORT_DEFINITION))
         return false;
   }
   return true;
}
static_assert(OnlyReportDefinitionUploadOutsideDenseRange());

// A second row of a code would silently replace the first in the table.
constexpr bool EveryCodeOnce()
{
   for (size_t i = 0; i < std::size(s_rows); i++)
      for (size_t j = i + 1; j < std::size(s_rows); j++)
         if (s_rows[i].code == s_rows[j].code)
            return false;
   return true;
}
static_assert(EveryCodeOnce());
} // namespace

const ClientCommand *FindClientCommand(uint16_t code)
{
   if (code < DENSE_CODES)
      return (s_table[code].invoke != nullptr) ? &s_table[code] : nullptr;
   return (code == CMD_RS_UPLOAD_REPORT_DEFINITION) ? s_reportDefinitionUpload : nullptr;
}
