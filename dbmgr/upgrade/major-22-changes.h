// The changes that steps of major 22 make and steps of major 30 repeat for
// databases that never passed through 22, with the changes of major 21 that
// steps of both repeat. Each is a list of guarded statements of the calling
// step, which records its own version and levels.
#pragma once

#include "../dbmgr.h"

// Columns of the last SNMP and agent failure times of nodes.
bool AddFailTimeColumns();
// The failure times 0 where missing, then not null; major 21 lets rows that
// cannot take the constraint keep the columns nullable, major 30 does not.
bool FillFailTimes(StatementKind notNullKind);
// The administrators' ACL entries (user -2147483647) that hold the first
// right also get the three rights above 0xFFFF.
bool GrantAdministratorsHighAclRights();
// The rack orientation of nodes and chassis.
bool AddRackOrientation();

// Its sizes; the largest is at least the old number of data collectors.
bool AddDataCollectorThreadPool();
bool AddMaxRecordsPerTransactionSetting();
bool AddDciAccessTable();
// Per-DCI retention of missing instances and its server default.
bool AddInstanceRetentionTime();
bool AddRackPassiveElements();
bool SetDefaultEncryptionPolicy();
// Front and rear rack images of nodes and chassis.
bool AddRearRackImages();
bool WidenLldpId();
// The thread pool settings under their new names, and the agent, main and scheduler pools.
bool MoveThreadPoolSettings();
// The start time under its new name and the throttling watermarks.
bool AddHousekeeperThrottling();
// Events 90 and 91 of agent policies deployed or uninstalled by autodeploy rules.
bool CreatePolicyAutodeployEvents();
// Alarms ended with their DCI, and the inactivity time before a user account is blocked.
bool AddDciDeleteAlarmTermination();
// The file I/O switch and the container functions switch under its new name.
bool MoveScriptFunctionSettings();
// The two majors give the interval its units apart.
bool AddScriptErrorReportInterval(const wchar_t *units);
bool AddDataQueuesSetting();
// The two majors give the interval its units apart.
bool AddRawDataFlushInterval(const wchar_t *units);
bool AddSyncerThreadPool();
// Descriptions of the interface alias, node name and topology settings.
bool CorrectSettingDescriptions();
// The zone columns of the logs, filled later by a background upgrade.
bool AddLogZones();
bool AddIgnoreHelpdeskStateSetting();
// Object and threshold state before maintenance, and threshold instances keyed with their maintenance copy.
bool AddMaintenanceCopies();
bool RenameThresholdInstanceRow();
bool AddActionGuids();
// The certificate action log, the agent ID and certificate subject of nodes
// and event 93 of a changed agent ID.
bool AddCertificateLogAndAgentIdentity();
// The alarm list limit under its new name and the object browser filter
// settings; the two majors describe the filter delay apart.
bool AddObjectBrowserFilterSettings(const wchar_t *filterDelayDescription);
bool AddHypervisorInfo();
bool AddInterfaceVlanList();
// Library scripts 17 and 18, the hooks of discovery polls and object creation.
bool AddDiscoveryAndObjectCreateHooks();
// Timers of event processing actions and the table of their cancellations.
bool AddActionTimers();
bool AddRawEventDataAndTaskKey();
// The tunnel listen port under its new name and topology based event correlation.
bool AddTunnelPortAndTopologyCorrelation();
// Columns of maintenance state, rack ports and threshold rows 0 where missing, then not null.
bool SetMaintenanceAndPortColumnsNotNull();
bool AddServerStartedEvent();
// The single LDAP mapping becomes the user mapping, and the new group mapping
// starts with its value; the two majors give the setting its flag and
// description apart.
bool CopyLdapMappingToGroups(bool needsRestart, const wchar_t *groupMappingDescription);
bool AddGracePeriodStart();
bool RenameThresholdRowNumber();
// Address lists keyed by zone and proxy as well.
bool AddAddressListZonesAndProxies();
bool AddParallelDiscoverySettings();
bool AddMergeDuplicateNodesSetting();
bool AddResolvedAlarmExpiration();
// The tables of collected data for all objects (hypertables on TimescaleDB)
// and the layout row.
bool CreateSingleDataTables();
bool RenameTopologySettings();
bool AddImportConfigurationChoices();
bool UpdateMaintenanceEventDescription();
bool AddLastCheckedValue();
bool AddNodeComponents();
bool DropPossibleValuesColumn();
// Threshold instances keyed by a number of their own (1 upwards in read
// order), so that two that differ only in their maintenance copy stay apart.
bool NumberThresholdInstances();
// Library script 19, the hook of subnet creation.
bool AddCreateSubnetHook();
// Every zone's proxy, also 0, moves into a table that holds several per zone.
bool MoveZoneProxies();
bool DropAlarmListDisplayLimit();
bool WidenDciInstances();
bool DescribeExpectedStateAuto();
