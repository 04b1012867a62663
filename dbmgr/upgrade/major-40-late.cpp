// Steps 40.70 to 40.88 of major version 40: the poll timestamps of data
// collection targets in a table of their own, events and alarm rules for
// business service states and ICMP reachability, the status of business
// service checks, dotted names for about a hundred settings, code pages of
// syslog and SNMP, and the region and agent package columns of major 39 for
// databases that did not get them there.
#include "../dbmgr.h"
#include "major-40-late.h"
#include "shared-routines.h"
#include "step-helpers.h"
#include <ovdbmgr.h>

namespace
{
// Step 40.75 creates the rule under this GUID and step 40.79 finds it again by the same GUID to
// add event 124, so both must use this one constant.
const wchar_t *const BUSINESS_SERVICE_ALARM_RULE = L"aa188673-049f-4c4d-8767-c1cf443c9547";

// An alarm rule and the rule that ends its alarm, under the two rule numbers
// after the highest one, for the events that raise and end it.
struct AlarmRulePair
{
   // Goes into both rules unchanged. The ending rule must carry the very key that the raising rule
   // gave the alarm, or the alarm would stay open.
   const wchar_t *alarmKey;
   const wchar_t *raiseGuid, *raiseComments;
   // Code of the event that raises the alarm. The steps create the templates of both events before
   // they add the pair.
   int32_t raiseEvent;
   const wchar_t *endGuid, *endComments;
   // Code of the event that ends the alarm. Swapping it with raiseEvent would raise alarms on
   // recovery and end them on failure.
   int32_t endEvent;
};

// Returns false as soon as one insert fails. The ending rule is not tried when the raising rule
// could not be added.
bool AddAlarmRulePair(const AlarmRulePair &rules)
{
   // The number is asked for once and the second is counted from it: if 58 is free, the raising
   // rule gets 58 and the ending rule 59.
   uint32_t ruleId = NextFreeEPPruleID();
   // The two calls differ in GUID, comment, event and the fourth argument, which is 5 for the rule
   // that raises the alarm and 6 for the one that ends it.
   return InsertStepAlarmRule(ruleId, rules.raiseGuid, rules.raiseComments, 5, rules.alarmKey, rules.raiseEvent) &&
          InsertStepAlarmRule(ruleId + 1, rules.endGuid, rules.endComments, 6, rules.alarmKey, rules.endEvent);
}

// One entry of the table below. The old name serves both as the search key of DottedName and as
// the condition of the UPDATE, so it must match the stored name exactly.
struct Rename
{
   const wchar_t *from;
   const wchar_t *to;
};

// The settings that take dotted names, in the order they are renamed.
const Rename s_dottedNames[] = {
    {L"AgentCommandTimeout", L"Agent.CommandTimeout"},
    {L"DefaultAgentCacheMode", L"Agent.DefaultCacheMode"},
    {L"DefaultEncryptionPolicy", L"Agent.DefaultEncryptionPolicy"},
    {L"DefaultAgentProtocolCompressionMode", L"Agent.DefaultProtocolCompressionMode"},
    {L"EnableAgentRegistration", L"Agent.EnableRegistration"},
    {L"NumberOfUpgradeThreads", L"Agent.Upgrade.NumberOfThreads"},
    {L"AgentUpgradeWaitTime", L"Agent.Upgrade.WaitTime"},
    {L"DeleteAlarmsOfDeletedObject", L"Alarms.DeleteAlarmsOfDeletedObject"},
    {L"EnableTimedAlarmAck", L"Alarms.EnableTimedAck"},
    {L"AlarmHistoryRetentionTime", L"Alarms.HistoryRetentionTime"},
    {L"StrictAlarmStatusFlow", L"Alarms.StrictStatusFlow"},
    {L"EnableAlarmSummaryEmails", L"Alarms.SummaryEmail.Enable"},
    {L"AlarmSummaryEmailRecipients", L"Alarms.SummaryEmail.Recipients"},
    {L"AlarmSummaryEmailSchedule", L"Alarms.SummaryEmail.Schedule"},
    {L"ExternalAuditFacility", L"AuditLog.External.Facility"},
    {L"ExternalAuditPort", L"AuditLog.External.Port"},
    {L"ExternalAuditServer", L"AuditLog.External.Server"},
    {L"ExternalAuditSeverity", L"AuditLog.External.Severity"},
    {L"ExternalAuditTag", L"AuditLog.External.Tag"},
    {L"AuditLogRetentionTime", L"AuditLog.RetentionTime"},
    {L"DashboardDataExportEnableInterpolation", L"Client.DashboardDataExport.EnableInterpolation"},
    {L"DefaultConsoleDateFormat", L"Client.DefaultConsoleDateFormat"},
    {L"DefaultConsoleShortTimeFormat", L"Client.DefaultConsoleShortTimeFormat"},
    {L"DefaultConsoleTimeFormat", L"Client.DefaultConsoleTimeFormat"},
    {L"KeepAliveInterval", L"Client.KeepAliveInterval"},
    {L"ClientListenerPort", L"Client.ListenerPort"},
    {L"TileServerURL", L"Client.TileServerURL"},
    {L"ApplyDCIFromTemplateToDisabledDCI", L"DataCollection.ApplyDCIFromTemplateToDisabledDCI"},
    {L"DefaultDCIPollingInterval", L"DataCollection.DefaultDCIPollingInterval"},
    {L"DefaultDCIRetentionTime", L"DataCollection.DefaultDCIRetentionTime"},
    {L"InstancePollingInterval", L"DataCollection.InstancePollingInterval"},
    {L"OfflineDataRelevanceTime", L"DataCollection.OfflineDataRelevanceTime"},
    {L"ThresholdRepeatInterval", L"DataCollection.ThresholdRepeatInterval"},
    {L"DeleteEventsOfDeletedObject", L"Events.DeleteEventsOfDeletedObject"},
    {L"EventLogRetentionTime", L"Events.LogRetentionTime"},
    {L"ReceiveForwardedEvents", L"Events.ReceiveForwardedEvents"},
    {L"DiscoveryFilterFlags", L"NetworkDiscovery.FilterFlags"},
    {L"DiscoveryFilter", L"NetworkDiscovery.Filter"},
    {L"UseDNSNameForDiscoveredNodes", L"NetworkDiscovery.UseDNSNameForDiscoveredNodes"},
    {L"UseFQDNForNodeNames", L"NetworkDiscovery.UseFQDNForNodeNames"},
    {L"UseSNMPTrapsForDiscovery", L"NetworkDiscovery.UseSNMPTraps"},
    {L"UseSyslogForDiscovery", L"NetworkDiscovery.UseSyslog"},
    {L"ConditionPollingInterval", L"Objects.Conditions.PollingInterval"},
    {L"ConfigurationPollingInterval", L"Objects.ConfigurationPollingInterval"},
    {L"DeleteUnreachableNodesPeriod", L"Objects.DeleteUnreachableNodesPeriod"},
    {L"EnableZoning", L"Objects.EnableZoning"},
    {L"DefaultMapBackgroundColor", L"Objects.NetworkMaps.DefaultBackgroundColor"},
    {L"PollCountForStatusChange", L"Objects.PollCountForStatusChange"},
    {L"StatusCalculationAlgorithm", L"Objects.StatusCalculation.CalculationAlgorithm"},
    {L"FixedStatusValue", L"Objects.StatusCalculation.FixedStatusValue"},
    {L"StatusPropagationAlgorithm", L"Objects.StatusCalculation.PropagationAlgorithm"},
    {L"StatusShift", L"Objects.StatusCalculation.Shift"},
    {L"StatusSingleThreshold", L"Objects.StatusCalculation.SingleThreshold"},
    {L"StatusThresholds", L"Objects.StatusCalculation.Thresholds"},
    {L"StatusTranslation", L"Objects.StatusCalculation.Translation"},
    {L"StatusPollingInterval", L"Objects.StatusPollingInterval"},
    {L"DefaultSubnetMaskIPv4", L"Objects.Subnets.DefaultSubnetMaskIPv4"},
    {L"DefaultSubnetMaskIPv6", L"Objects.Subnets.DefaultSubnetMaskIPv6"},
    {L"DeleteEmptySubnets", L"Objects.Subnets.DeleteEmpty"},
    {L"SyncInterval", L"Objects.SyncInterval"},
    {L"RADIUSAuthMethod", L"RADIUS.AuthMethod"},
    {L"RADIUSNumRetries", L"RADIUS.NumRetries"},
    {L"RADIUSPort", L"RADIUS.Port"},
    {L"RADIUSSecondaryPort", L"RADIUS.SecondaryPort"},
    {L"RADIUSSecondarySecret", L"RADIUS.SecondarySecret"},
    {L"RADIUSSecondaryServer", L"RADIUS.SecondaryServer"},
    {L"RADIUSSecret", L"RADIUS.Secret"},
    {L"RADIUSServer", L"RADIUS.Server"},
    {L"RADIUSTimeout", L"RADIUS.Timeout"},
    {L"EnableReportingServer", L"ReportingServer.Enable"},
    {L"ReportingServerHostname", L"ReportingServer.Hostname"},
    {L"ReportingServerPort", L"ReportingServer.Port"},
    {L"AllowedCiphers", L"Server.AllowedCiphers"},
    {L"ServerColor", L"Server.Color"},
    {L"ServerCommandOutputTimeout", L"Server.CommandOutputTimeout"},
    {L"EscapeLocalCommands", L"Server.EscapeLocalCommands"},
    {L"ImportConfigurationOnStartup", L"Server.ImportConfigurationOnStartup"},
    {L"MessageOfTheDay", L"Server.MessageOfTheDay"},
    {L"ServerName", L"Server.Name"},
    {L"RoamingServer", L"Server.RoamingMode"},
    {L"CaseInsensitiveLoginNames", L"Server.Security.CaseInsensitiveLoginNames"},
    {L"ExtendedLogQueryAccessControl", L"Server.Security.ExtendedLogQueryAccessControl"},
    {L"GraceLoginCount", L"Server.Security.GraceLoginCount"},
    {L"IntruderLockoutThreshold", L"Server.Security.IntruderLockoutThreshold"},
    {L"IntruderLockoutTime", L"Server.Security.IntruderLockoutTime"},
    {L"MinPasswordLength", L"Server.Security.MinPasswordLength"},
    {L"PasswordComplexity", L"Server.Security.PasswordComplexity"},
    {L"PasswordExpiration", L"Server.Security.PasswordExpiration"},
    {L"PasswordHistoryLength", L"Server.Security.PasswordHistoryLength"},
    {L"SNMPRequestTimeout", L"SNMP.RequestTimeout"},
    {L"SNMPTrapLogRetentionTime", L"SNMP.Traps.LogRetentionTime"},
    {L"TrapSourcesInAllZones", L"SNMP.Traps.SourcesInAllZones"},
    {L"RoutingTableUpdateInterval", L"Topology.RoutingTableUpdateInterval"},
    {L"EnableXMPPConnector", L"XMPP.Enable"},
    {L"XMPPLogin", L"XMPP.Login"},
    {L"XMPPPassword", L"XMPP.Password"},
    {L"XMPPPort", L"XMPP.Port"},
    {L"XMPPServer", L"XMPP.Server"},
};

// The renamed settings that have choices, in the order their choices are renamed.
const wchar_t *const s_settingsWithChoices[] = {L"DefaultAgentCacheMode",
                                                L"DefaultEncryptionPolicy",
                                                L"DefaultAgentProtocolCompressionMode",
                                                L"ExternalAuditPort",
                                                L"ClientListenerPort",
                                                L"StatusCalculationAlgorithm",
                                                L"StatusPropagationAlgorithm",
                                                L"RADIUSPort",
                                                L"RADIUSSecondaryPort",
                                                L"ReportingServerPort",
                                                L"AllowedCiphers",
                                                L"ImportConfigurationOnStartup",
                                                L"XMPPPort"};

// Looks up the new name of a setting, so that s_settingsWithChoices need not repeat it:
// "RADIUSPort" gives "RADIUS.Port". The result points into the constant table and must not be
// freed.
const wchar_t *DottedName(const wchar_t *oldName)
{
   for (const Rename &rename : s_dottedNames)
   {
      // The comparison covers the whole name and is case-sensitive, so "DiscoveryFilter" does not
      // match the entry for "DiscoveryFilterFlags".
      if (wcscmp(rename.from, oldName) == 0)
         return rename.to;
   }
   // Callers must not get here: RenameSettings puts the result into the SQL text without a test,
   // so a name added to s_settingsWithChoices needs an entry in s_dottedNames as well.
   return nullptr;
}

// Adds one UPDATE to the batch and ends it with the line break that separates statements there.
// The names go between the quotes as they are, so they must not contain a quote themselves.
void AppendRename(StringBuffer *batch, const wchar_t *table, const wchar_t *from, const wchar_t *to)
{
   // The new name comes before the old one in the arguments because SET precedes WHERE. For
   // RADIUSPort the line reads UPDATE config SET var_name='RADIUS.Port' WHERE
   // var_name='RADIUSPort'.
   batch->append(String::format(L"UPDATE %ls SET var_name='%ls' WHERE var_name='%ls'\n", table, to, from));
}

// A setting's name is stored in config and, where it has choices, in config_values too. Both must
// change together, or the choices would still belong to a name that no longer exists.
bool RenameSettings()
{
   StringBuffer settings;
   // One statement per table entry. Only var_name is set, so the values an administrator has
   // chosen are kept.
   for (const Rename &rename : s_dottedNames)
      AppendRename(&settings, L"config", rename.from, rename.to);
   StringBuffer choices;
   // Goes through the old names and takes the new ones from s_dottedNames, so the two tables
   // cannot end up with different spellings.
   for (const wchar_t *name : s_settingsWithChoices)
      AppendRename(&choices, L"config_values", name, DottedName(name));
   // The choices are renamed only if the batch for the settings succeeded.
   return RunStepBatch(settings.cstr()) && RunStepBatch(choices.cstr());
}
} // namespace

bool UpgradeFrom40_70To40_71()
{
   // A database without this setting has no row to delete, and the step still succeeds.
   return RunStepQuery(L"DELETE FROM config WHERE var_name='EnableObjectTransactions'") && RecordStepMinor(71);
}

bool UpgradeFrom40_71To40_72()
{
   // The timestamps are copied before their columns are dropped from dc_targets; the other way
   // round they would be lost. Each row of dc_targets gives one row with the same id in the new
   // table.
   return CreateStepTable(L"CREATE TABLE pollable_objects (id integer not null, config_poll_timestamp integer not null, "
                          L"instance_poll_timestamp integer not null, PRIMARY KEY(id))") &&
          RunStepBatch(L"INSERT INTO pollable_objects (id,config_poll_timestamp,instance_poll_timestamp) "
                       L"SELECT id,config_poll_timestamp,instance_poll_timestamp FROM dc_targets\n"
                       L"ALTER TABLE dc_targets DROP COLUMN config_poll_timestamp\n"
                       L"ALTER TABLE dc_targets DROP COLUMN instance_poll_timestamp\n") &&
          RecordStepMinor(72);
}

bool UpgradeFrom40_72To40_73()
{
   // The default of 134217728 bytes is 128 * 1024 * 1024, or 128 MB.
   return CreateStepVariables({{L"AgentPolicy.MaxFileSize", L"134217728", 'I', L"bytes", false,
                                L"Maximum file size for exported files in agent policies"}}) &&
          RecordStepMinor(73);
}

bool UpgradeFrom40_73To40_74()
{
   // This setting gets its dotted name here, along with a cleared restart flag, and is therefore
   // not in the table that step 40.82 works through.
   return RunStepQuery(L"UPDATE config SET var_name='Objects.Security.CheckTrustedNodes',need_server_restart=0 "
                       L"WHERE var_name='CheckTrustedNodes'") &&
          RecordStepMinor(74);
}

bool UpgradeFrom40_74To40_75()
{
   // Event 121 raises the alarm and 120 ends it. The raising rule takes the shared GUID constant
   // because step 40.79 adds the degraded event to that same rule.
   return CreateStepEventTemplate(120, L"SYS_BUSINESS_SERVICE_OPERATIONAL", 0, L"ffe557a4-f572-44a8-928e-020b3fbd07b0",
                                  L"Business service changed state to operational",
                                  L"Generated when business service state changes to operational.") &&
          CreateStepEventTemplate(121, L"SYS_BUSINESS_SERVICE_FAILED", 4, L"fc66c83f-c7e8-4635-ad2d-89589d8b0fc2",
                                  L"Business service changed state to failed",
                                  L"Generated when business service state changes to failed.") &&
          AddAlarmRulePair({L"BUSINESS_SERVICE_CRITICAL_%i", BUSINESS_SERVICE_ALARM_RULE,
                            L"Generated alarm when business service changes status to critical", 121,
                            L"af00706c-b92a-4335-b441-190609c2494f", L"Terminate alarm when business service status changes back to normal",
                            120}) &&
          RecordStepMinor(75);
}

bool UpgradeFrom40_75To40_76()
{
   // A rename keeps the stored values, so nothing has to be copied.
   return RenameStepColumn(L"network_services", L"check_responce", L"check_response") && RecordStepMinor(76);
}

bool UpgradeFrom40_76To40_77()
{
   // Here the higher code is the recovery: 122 raises the alarm and 123 ends it, whereas in step
   // 40.75 the higher code, 121, raises it.
   return CreateStepEventTemplate(123, L"SYS_ICMP_OK", 0, L"6c6f3d24-4cf0-40a1-a4c9-1686ff37533d", L"Node started responding to ICMP",
                                  L"Generated when node start responding to ICMP again") &&
          CreateStepEventTemplate(122, L"SYS_ICMP_UNREACHABLE", 3, L"5eaf0007-2018-44c7-8f83-d244279aca4f", L"Node is unreachable by ICMP",
                                  L"Generated when node is unreachable by ICMP.") &&
          AddAlarmRulePair({L"ICMP_UNREACHABLE_%i", L"9169a40b-cd9d-4328-b113-f690ef57773e",
                            L"Generated alarm when node is unreachable by ICMP.", 122, L"81320995-d6db-4a3c-9670-12400eba4fe6",
                            L"Terminate alarm when node started responding to ICMP again.", 123}) &&
          RecordStepMinor(77);
}

bool UpgradeFrom40_77To40_78()
{
   // The new column starts as a copy of comments. It stays nullable, so an object whose comments
   // are NULL needs no special care.
   return RunStepBatch(L"ALTER TABLE object_properties ADD comments_source $SQL:TEXT\n"
                       L"UPDATE object_properties SET comments_source=comments\n") &&
          RecordStepMinor(78);
}

// A check with an open ticket is failed, for the ticket's reason; a missing
// alarm rule leaves the degraded event bound to none.
bool UpgradeFrom40_78To40_79()
{
   // A check with current_ticket 37 gets status 4 and the reason of ticket 37; one with 0 gets
   // status 0 and a NULL reason. The reason also stays NULL if the ticket's row is gone, so that
   // column is not made NOT NULL, while status has a value in every row by then. Event 124 joins
   // the rule that raises the alarm for 121, so event 120 ends the alarm of a degraded service
   // too.
   return RunStepBatch(L"ALTER TABLE business_service_checks ADD status integer\n"
                       L"ALTER TABLE business_service_checks ADD failure_reason varchar(255)\n"
                       L"UPDATE business_service_checks SET status=(CASE WHEN current_ticket<>0 THEN 4 ELSE 0 END)\n"
                       L"UPDATE business_service_checks SET failure_reason=(SELECT reason FROM business_service_tickets "
                       L"WHERE business_service_tickets.ticket_id=business_service_checks.current_ticket) WHERE current_ticket<>0\n") &&
          SetStepNotNull(L"business_service_checks", L"status") &&
          CreateStepEventTemplate(124, L"SYS_BUSINESS_SERVICE_DEGRADED", 2, L"39bd18fc-bfd7-4c31-af9c-1e96ef3aef64",
                                  L"Business service changed state to degraded",
                                  L"Generated when business service state changes to degraded.") &&
          RunUnderSavepoint([] { return AddEventToEPPRule(BUSINESS_SERVICE_ALARM_RULE, 124); }, StatementKind::Unguarded) &&
          RecordStepMinor(79);
}

bool UpgradeFrom40_79To40_80()
{
   // The events are found by GUID, so the names are set whatever they were before. For events
   // created by steps 40.75 and 40.79 above, the same names are written again.
   return RunStepBatch(
              L"UPDATE event_cfg SET event_name='SYS_BUSINESS_SERVICE_OPERATIONAL' WHERE guid='ffe557a4-f572-44a8-928e-020b3fbd07b0'\n"
              L"UPDATE event_cfg SET event_name='SYS_BUSINESS_SERVICE_DEGRADED' WHERE guid='39bd18fc-bfd7-4c31-af9c-1e96ef3aef64'\n"
              L"UPDATE event_cfg SET event_name='SYS_BUSINESS_SERVICE_FAILED' WHERE guid='fc66c83f-c7e8-4635-ad2d-89589d8b0fc2'\n") &&
          RecordStepMinor(80);
}

bool UpgradeFrom40_80To40_81()
{
   // Existing rows get 0 as their web_service_proxy.
   return AddStepColumnWithValue(L"dc_targets", L"web_service_proxy", L"integer", L"0") && RecordStepMinor(81);
}

bool UpgradeFrom40_81To40_82()
{
   // In the LIKE pattern the dot stands for itself and % for any rest, so all settings that begin
   // with "SMTP." go. None of the settings deleted here is in the rename table, so the two parts
   // do not affect each other.
   return RunStepQuery(L"DELETE FROM config WHERE var_name='AgentDefaultSharedSecret' OR var_name='EnableAuditLog' OR "
                       L"var_name='MailEncoding' OR var_name LIKE 'SMTP.%'") &&
          RenameSettings() && RecordStepMinor(82);
}

bool UpgradeFrom40_82To40_83()
{
   // The column holds a node's own code page, at most 15 characters long, and is NULL for existing
   // nodes. The setting holds the server's default and starts empty.
   return RunStepQuery(L"ALTER TABLE nodes ADD syslog_codepage varchar(15)") &&
          CreateStepVariables({{L"Syslog.Codepage", L"", 'S', nullptr, false, L"Default server syslog codepage."}}) && RecordStepMinor(83);
}

bool UpgradeFrom40_83To40_84()
{
   // The value "0" leaves the processing of messages from unknown sources off after the upgrade,
   // until someone turns it on.
   return CreateStepVariables({{L"Syslog.AllowUnknownSources", L"0", 'B', nullptr, false,
                                L"Enable or disable processing of syslog messages from unknown sources"}}) &&
          RecordStepMinor(84);
}

bool UpgradeFrom40_85To40_86()
{
   // Built like step 40.83, with a nullable column for the node and an empty default for the
   // server, but for SNMP.
   return RunStepQuery(L"ALTER TABLE nodes ADD snmp_codepage varchar(15)") &&
          CreateStepVariables({{L"SNMP.Codepage", L"", 'S', nullptr, false, L"Default server SNMP codepage."}}) && RecordStepMinor(86);
}

bool UpgradeFrom40_86To40_87()
{
   // The GUID is the sole condition, so a description edited by an administrator is replaced as
   // well; the message and the other columns stay. The text contains line breaks, so it is sent as
   // a single query and not as a batch.
   return RunStepQuery(L"UPDATE event_cfg SET description='Generated when server encounters OVSL script execution error.\r\nParameters:\r\n"
                       L"   1) Script name\r\n   2) Error text\r\n   3) DCI ID if script is DCI related script, or 0 otherwise\r\n"
                       L"   4) Related object ID if applicable, or 0 otherwise\r\n   5) Context' "
                       L"WHERE guid='2cc78efe-357a-4278-932f-91e36754c775'") &&
          RecordStepMinor(87);
}
