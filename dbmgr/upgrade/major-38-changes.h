// The changes that steps of major 38 make and steps of major 40 repeat for
// databases created at 40 that never passed through 38. Each is a list of
// guarded statements of the calling step, which records its own version.
#pragma once

// The job scheduler tables and two report tables, each where it exists.
bool DropSchedulerAndReportTables();
bool DropReportNotifications();
bool DropReportResults();
// The key store, a key reference on every node and the right of group 1073741825 to it.
bool AddSshKeys();
bool AddTunnelHostMismatchEvent();
bool AddActionSnoozeTime();
bool DropJobHistory();
bool AddRawValueCacheTimestamp();
bool DropJobHistoryRetentionSetting();
bool AddLastKnownInterfaceStates();
// Nodes without the agent capability (bit value 2) lose their last agent contact time.
bool ClearAgentTimeOfNodesWithoutAgent();
bool AddPolicyValidationEvent();
bool AddPolicyValidationAlarmRule();
bool AddAgentRestartWaitTime();
// Resolving the host name on status polls becomes one of three choices, with an interval.
bool AddDnsResolveChoices();
// The event and its alarm rule.
bool AddTunnelSetupErrorEvent();
// Each alarm gets the one-line comment of the rule that raised it.
bool AddAlarmRuleDescriptions();
