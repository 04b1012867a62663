// The changes of major 22 that major 30 repeats, and those of major 21 that
// both repeat (major-22-changes.h): thread pools and other settings, rack
// columns, threshold instances with a maintenance copy, agent identity, hook
// scripts, address lists per zone and the single tables of collected data.
#include "major-22-changes.h"
#include "major-30-helpers.h"
#include "step-helpers.h"
#include <ovdbmgr.h>
#include <algorithm>
#include <initializer_list>

namespace
{
// An event description as the steps of major 22 write it: its lines joined
// by CR LF, without a line break at the end.
String DescriptionLines(std::initializer_list<const wchar_t *> lines)
{
   StringBuffer text;
   for (const wchar_t *line : lines)
   {
      // The break goes before a line, not after it, so that the text does not end in one: "a" and
      // "b" give "a", CR LF, "b". The test looks at the text so far, so an empty first line would
      // leave no break behind it.
      if (!text.isEmpty())
         text.append(L"\r\n");
      text.append(line);
   }
   return text;
}

String PolicyAutodeployDescription(const wchar_t *firstLine)
{
   // The two autodeploy events pass the same four parameters and differ in the first line alone.
   // The numbers match the placeholders in their messages: %2 is the node name and %4 the policy
   // name.
   return DescriptionLines({firstLine, L"Parameters:", L"   1) Node ID", L"   2) Node name", L"   3) Policy ID", L"   4) Policy name"});
}

bool CreateHookScript(uint32_t id, const wchar_t *guid, const wchar_t *name, const wchar_t *code)
{
   // The lambda copies the id and the pointers, not the texts behind them; the callers here pass
   // string literals, which last as long as the program.
   return RunUnderSavepoint([=] { return CreateLibraryScript(id, guid, name, code); });
}

// The column added to both tables, set to the value in every row, then not null.
bool AddFilledColumn(const wchar_t *firstTable, const wchar_t *secondTable, const wchar_t *column, const wchar_t *type,
                     const wchar_t *value)
{
   // The batch holds one statement per line. The column starts nullable because existing rows have
   // no value for it, and the constraint follows once both updates have filled it. The value is
   // placed in the SQL as written, so a text value would have to bring its own quotes; the callers
   // here pass 0.
   String batch =
       String::format(L"ALTER TABLE %ls ADD %ls %ls\nALTER TABLE %ls ADD %ls %ls\nUPDATE %ls SET %ls=%ls\nUPDATE %ls SET %ls=%ls\n",
                      firstTable, column, type, secondTable, column, type, firstTable, column, value, secondTable, column, value);
   return RunStepBatch(batch.cstr()) && SetStepNotNull(firstTable, column) && SetStepNotNull(secondTable, column);
}
} // namespace

bool AddFailTimeColumns()
{
   // The columns stay nullable and empty here. FillFailTimes gives them values and constraints,
   // and has to run after this.
   return RunStepBatch(L"ALTER TABLE nodes ADD fail_time_snmp integer\n"
                       L"ALTER TABLE nodes ADD fail_time_agent integer\n");
}

bool FillFailTimes(StatementKind notNullKind)
{
   // The IS NULL tests keep failure times that have been recorded since the columns were added.
   // The kind given by the caller governs the two constraints alone; a failed update is handled
   // the same way for every caller.
   return RunStepBatch(L"UPDATE nodes SET fail_time_snmp=0 WHERE fail_time_snmp IS NULL\n"
                       L"UPDATE nodes SET fail_time_agent=0 WHERE fail_time_agent IS NULL\n") &&
          RunUnderSavepoint([] { return DBSetNotNullConstraint(g_dbHandle, L"nodes", L"fail_time_snmp"); }, notNullKind) &&
          RunUnderSavepoint([] { return DBSetNotNullConstraint(g_dbHandle, L"nodes", L"fail_time_agent"); }, notNullKind);
}

bool GrantAdministratorsHighAclRights()
{
   // The user id -2147483647 is 0x80000001 read as a signed number. Rows with bit 0 of the rights
   // set gain bits 16 to 18: 0x1 becomes 0x70001. Since the bits are set with OR, a second run
   // leaves the same rights, which matters because more than one major's path includes this
   // change.
   return UpdateEachRow(L"SELECT access_rights,object_id FROM acl WHERE user_id=-2147483647 AND " + BitAndTest(L"access_rights", L"1") +
                            L"<>0",
                        L"UPDATE acl SET access_rights=? WHERE user_id=-2147483647 AND object_id=? ",
                        [](db_statement_t *update, db_result_t *rows, int row)
                        {
                           // The column is a signed 32-bit integer: the same bits bound signed keep
                           // rights with bit 31 set in its range.
                           DBBind(update, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(DBGetFieldUInt32(rows, row, 0) | 0x70000));
                           // The id is read unsigned and bound signed, so that it equals the
                           // stored number again: 0xFFFFFFFF goes back as -1.
                           DBBind(update, 2, DB_SQLTYPE_INTEGER, static_cast<int32_t>(DBGetFieldUInt32(rows, row, 1)));
                        });
}

bool AddRackOrientation()
{
   return AddFilledColumn(L"nodes", L"chassis", L"rack_orientation", L"integer", L"0");
}

bool AddDataCollectorThreadPool()
{
   // The old setting is carried over but never below 250: a stored 100 gives 250, a stored 400
   // stays 400, and a missing one gives 250. It has to be read before the last statement below
   // deletes it.
   int32_t collectors = std::max(DBMgrConfigReadInt32(L"NumberOfDataCollectors", 250), 250);
   // Kept in a named variable because the list below holds a bare pointer into it, which must stay
   // valid until the variables are created.
   String maxSize = String::format(L"%d", collectors);
   // The maximum is created with the carried-over number, so the update that follows sets its
   // default to 250 whatever that number was. The old variable goes last, after its replacement
   // exists.
   return CreateStepVariables(
              {{L"DataCollector.ThreadPool.BaseSize", L"10", 'I', nullptr, true, L"Base size for data collector thread pool."},
               {L"DataCollector.ThreadPool.MaxSize", maxSize.cstr(), 'I', nullptr, true,
                L"Maximum size for data collector thread pool."}}) &&
          RunStepQuery(L"UPDATE config SET default_value='250' WHERE var_name='DataCollector.ThreadPool.MaxSize'") &&
          RunStepQuery(L"DELETE FROM config WHERE var_name='NumberOfDataCollectors'");
}

bool AddMaxRecordsPerTransactionSetting()
{
   return CreateStepVariables({{L"DBWriter.MaxRecordsPerTransaction", L"1000", 'I', nullptr, true,
                                L"Maximum number of records per one transaction for delayed database writes."}});
}

bool AddDciAccessTable()
{
   // The composite key allows many users for a DCI and many DCIs for a user, but refuses the same
   // pair twice.
   return CreateStepTable(
       L"CREATE TABLE dci_access (   dci_id integer not null,   user_id integer not null,   PRIMARY KEY(dci_id,user_id))");
}

bool AddInstanceRetentionTime()
{
   // Existing items and tables all get -1 before the constraints are set, while the server-wide
   // setting starts at 0. The constraints come after the batch because they would be refused on
   // the empty columns.
   return RunStepBatch(
              L"ALTER TABLE items ADD instance_retention_time integer\n"
              L"ALTER TABLE dc_tables ADD instance_retention_time integer\n"
              L"UPDATE items SET instance_retention_time=-1\n"
              L"UPDATE dc_tables SET instance_retention_time=-1\n"
              L"INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) "
              L"VALUES ('InstanceRetentionTime','0','0',1,1,'Y','I','Default retention time (in days) for missing DCI instances')\n") &&
          SetStepNotNull(L"items", L"instance_retention_time") && SetStepNotNull(L"dc_tables", L"instance_retention_time");
}

bool AddRackPassiveElements()
{
   // A single statement, yet sent as a batch: in these steps the $SQL:TEXT placeholder is written
   // in batches and table creations, not in plain step queries. The column stays nullable.
   return RunStepBatch(L"ALTER TABLE racks ADD passive_elements $SQL:TEXT\n");
}

bool SetDefaultEncryptionPolicy()
{
   // The default changes in any case, the value unless it is 3: a stored 0 or 1 becomes 2, and 3
   // stays 3.
   return RunStepBatch(L"UPDATE config SET default_value='2' WHERE var_name='DefaultEncryptionPolicy'\n"
                       L"UPDATE config SET var_value='2' WHERE var_name='DefaultEncryptionPolicy' AND var_value!='3'\n");
}

bool AddRearRackImages()
{
   // The existing rack_image becomes the front image by a rename, so images already chosen are
   // kept. The rear column gets the same starting text in every row and, unlike the rack
   // orientation, no not-null constraint.
   return RunStepBatch(L"ALTER TABLE nodes ADD rack_image_rear varchar(36)\n"
                       L"ALTER TABLE chassis ADD rack_image_rear varchar(36)\n"
                       L"UPDATE nodes SET rack_image_rear='00000000-0000-0000-0000-000000000000'\n"
                       L"UPDATE chassis SET rack_image_rear='00000000-0000-0000-0000-000000000000'\n") &&
          RenameStepColumn(L"nodes", L"rack_image", L"rack_image_front") &&
          RenameStepColumn(L"chassis", L"rack_image", L"rack_image_front");
}

bool WidenLldpId()
{
   return ResizeStepColumn(L"nodes", L"lldp_id", 255, true);
}

bool MoveThreadPoolSettings()
{
   // Renaming the rows instead of creating new ones keeps the values an administrator has set. The
   // first two updates look for the names that AddDataCollectorThreadPool creates, so that change
   // has to come first; where an old name is absent its update touches nothing. The agent, main
   // and scheduler pools have no earlier setting to rename here and start from fixed sizes.
   return RunStepBatch(
              L"UPDATE config SET var_name='ThreadPool.DataCollector.BaseSize' WHERE var_name='DataCollector.ThreadPool.BaseSize'\n"
              L"UPDATE config SET var_name='ThreadPool.DataCollector.MaxSize' WHERE var_name='DataCollector.ThreadPool.MaxSize'\n"
              L"UPDATE config SET var_name='ThreadPool.Poller.BaseSize',description='Base size for poller thread pool' WHERE "
              L"var_name='PollerThreadPoolBaseSize'\n"
              L"UPDATE config SET var_name='ThreadPool.Poller.MaxSize',description='Maximum size for poller thread pool' WHERE "
              L"var_name='PollerThreadPoolMaxSize'\n") &&
          CreateStepVariables({{L"ThreadPool.Agent.BaseSize", L"4", 'I', nullptr, true, L"Base size for agent connector thread pool"},
                               {L"ThreadPool.Agent.MaxSize", L"256", 'I', nullptr, true, L"Maximum size for agent connector thread pool"},
                               {L"ThreadPool.Main.BaseSize", L"8", 'I', nullptr, true, L"Base size for main server thread pool"},
                               {L"ThreadPool.Main.MaxSize", L"256", 'I', nullptr, true, L"Maximum size for main server thread pool"},
                               {L"ThreadPool.Scheduler.BaseSize", L"1", 'I', nullptr, true, L"Base size for scheduler thread pool"},
                               {L"ThreadPool.Scheduler.MaxSize", L"64", 'I', nullptr, true, L"Maximum size for scheduler thread pool"}});
}

bool AddHousekeeperThrottling()
{
   // The start time moves to its new name with its value. The two watermarks are new, and the low
   // one has to stay below the high one, here 50000 against 250000.
   return RunStepQuery(L"UPDATE config SET var_name='Housekeeper.StartTime' WHERE var_name='HousekeeperStartTime'") &&
          CreateStepVariables(
              {{L"Housekeeper.Throttle.HighWatermark", L"250000", 'I', nullptr, false, L"High watermark for housekeeper throttling"},
               {L"Housekeeper.Throttle.LowWatermark", L"50000", 'I', nullptr, false, L"Low watermark for housekeeper throttling"}});
}

bool CreatePolicyAutodeployEvents()
{
   // The event codes 90 and 91 and the GUIDs are fixed, so both events have the same identity in
   // every database. The second is not attempted when the first fails.
   return CreateStepEventTemplate(90, L"SYS_POLICY_AUTODEPLOY", 0, L"f26d70b3-d48d-472c-b2ec-bfa7c20958ea",
                                  L"Agent policy %4 automatically deployed to node %2",
                                  PolicyAutodeployDescription(L"Generated when agent policy deployed to node by autodeploy rule.")) &&
          CreateStepEventTemplate(91, L"SYS_POLICY_AUTOUNINSTALL", 0, L"2fbac886-2cfa-489f-bef1-364a38fa7062",
                                  L"Agent policy %4 automatically uninstalled from node %2",
                                  PolicyAutodeployDescription(L"Generated when agent policy uninstalled from node by autodeploy rule."));
}

bool AddDciDeleteAlarmTermination()
{
   // The update of BlockInactiveUserAccounts changes its type and description and leaves the value
   // as it was.
   return CreateStepVariables({{L"DataCollection.OnDCIDelete.TerminateRelatedAlarms", L"1", 'B', nullptr, false,
                                L"Enable/disable automatic termination of related alarms when data collection item is deleted."}}) &&
          RunStepQuery(L"UPDATE config SET data_type='I',description='Inactivity time after which user account will be blocked (0 to "
                       L"disable blocking).' WHERE var_name='BlockInactiveUserAccounts'");
}

bool MoveScriptFunctionSettings()
{
   // File functions start disabled. The setting for container functions is renamed in place, so a
   // choice already made for it carries over to the new name.
   return CreateStepVariables({{L"OVSL.EnableFileIOFunctions", L"0", 'B', nullptr, true,
                                L"Enable/disable server-side OVSL functions for file I/O (such as OpenFile, DeleteFile, etc.)."}}) &&
          RunStepQuery(L"UPDATE config SET var_name='OVSL.EnableContainerFunctions',description='Enable/disable server-side OVSL functions "
                       L"for container management (such as CreateContainer, RemoveContainer, BindObject, UnbindObject).' WHERE "
                       L"var_name='EnableOVSLContainerFunctions'");
}

bool AddScriptErrorReportInterval(const wchar_t *units)
{
   // The units text is left to the caller, so that the majors sharing this change can record it
   // differently; the value 86400 is the same for all of them.
   return CreateStepVariables({{L"DataCollection.ScriptErrorReportInterval", L"86400", 'I', units, false,
                                L"Minimal interval between reporting errors in data collection related script."}});
}

bool AddDataQueuesSetting()
{
   return CreateStepVariables({{L"DBWriter.DataQueues", L"1", 'I', nullptr, true, L"Number of queues for DCI data writer."}});
}

bool AddRawDataFlushInterval(const wchar_t *units)
{
   // As with the script error interval, the caller supplies the units and the value is fixed at
   // 30.
   return CreateStepVariables(
       {{L"DBWriter.RawDataFlushInterval", L"30", 'I', units, true, L"Interval between writes of accumulated raw DCI data to database."}});
}

bool AddSyncerThreadPool()
{
   // Both sizes start at 1, and by the setting's own description a maximum of 1 means that no pool
   // is created. Raising the maximum is what turns it on.
   return CreateStepVariables({{L"ThreadPool.Syncer.BaseSize", L"1", 'I', nullptr, true, L"Base size for syncer thread pool."},
                               {L"ThreadPool.Syncer.MaxSize", L"1", 'I', nullptr, true,
                                L"Maximum size for syncer thread pool (value of 1 will disable pool creation)."}});
}

bool CorrectSettingDescriptions()
{
   // The doubled quotes are SQL escapes, so "Don''t" is stored as "Don't". Descriptions alone
   // change here. The last two updates look for the topology settings under their old names, so
   // they have an effect only before RenameTopologySettings.
   return RunStepQuery(L"UPDATE config_values SET var_description='Don''t use aliases' WHERE var_name='UseInterfaceAliases' AND "
                       L"var_value='0'") &&
          RunStepQuery(L"UPDATE config SET description='Resolve node name using DNS, SNMP system name, or host name if current node name "
                       L"is it''s IP address.' WHERE var_name='ResolveNodeNames'") &&
          RunStepQuery(L"UPDATE config SET description='Number of hops from seed node to be added to topology map.' WHERE "
                       L"var_name='TopologyDiscoveryRadius'") &&
          RunStepQuery(L"UPDATE config SET description='Network topology information expiration time. Server will use cached topology "
                       L"information if it is newer than given interval.' WHERE var_name='TopologyExpirationTime'");
}

// The columns stay empty until the background upgrade fills them, so a
// registration that fails fails the step: otherwise nothing would ever fill them.
bool AddLogZones()
{
   // The columns are added before the registration, so the background work never finds a table
   // without its zone_uin column.
   return RunStepBatch(L"ALTER TABLE alarms ADD zone_uin integer\n"
                       L"ALTER TABLE event_log ADD zone_uin integer\n"
                       L"ALTER TABLE snmp_trap_log ADD zone_uin integer\n"
                       L"ALTER TABLE syslog ADD zone_uin integer\n") &&
          RunUnderSavepoint([] { return RegisterOnlineUpgrade(22, 21); });
}

bool AddIgnoreHelpdeskStateSetting()
{
   return CreateStepVariables({{L"Alarms.IgnoreHelpdeskState", L"0", 'B', nullptr, false,
                                L"If set alarm helpdesk state will be ignored when resolving or terminating."}});
}

bool AddMaintenanceCopies()
{
   // The old primary key has to go before maint_copy can join a new one, and the column must be
   // filled and not null by then, as a key column cannot be null. Every existing row gets '0', so
   // the new key holds only if threshold_id and instance together were already unique. maint_mode
   // is dropped without being copied. row_number and both state_before_maint columns stay nullable
   // here.
   return RunStepBatch(L"ALTER TABLE object_properties ADD state_before_maint integer\n"
                       L"ALTER TABLE dct_threshold_instances ADD row_number integer\n"
                       L"ALTER TABLE dct_threshold_instances ADD maint_copy char(1)\n"
                       L"ALTER TABLE thresholds ADD state_before_maint char(1)\n") &&
          DropStepColumn(L"object_properties", L"maint_mode") &&
          RunStepQuery(L"UPDATE dct_threshold_instances SET maint_copy='0'") &&
          RunUnderSavepoint([] { return DBDropPrimaryKey(g_dbHandle, L"dct_threshold_instances"); }) &&
          SetStepNotNull(L"dct_threshold_instances", L"maint_copy") &&
          RunUnderSavepoint([] { return DBAddPrimaryKey(g_dbHandle, L"dct_threshold_instances", L"threshold_id,instance,maint_copy"); });
}

bool RenameThresholdInstanceRow()
{
   // The target name has to be free. AddMaintenanceCopies adds a row_number column of its own, so
   // on a table it has just changed this rename would collide.
   return RenameStepColumn(L"dct_threshold_instances", L"row", L"row_number");
}

bool AddActionGuids()
{
   // The GUIDs are generated row by row, found by action_id, between adding the column and
   // constraining it. The constraint is unguarded: where it is refused the column stays nullable
   // and the step goes on.
   return RunStepQuery(L"ALTER TABLE actions ADD guid varchar(36)") &&
          RunUnderSavepoint([] { return GenerateGUID(L"actions", L"action_id", L"guid", nullptr); }) &&
          RunUnderSavepoint([] { return DBSetNotNullConstraint(g_dbHandle, L"actions", L"guid"); }, StatementKind::Unguarded);
}

bool AddCertificateLogAndAgentIdentity()
{
   // The log's timestamp column is the one that UpgradeJournalAndCertificateLog later renames to
   // operation_timestamp or rebuilds. The two agent columns stay nullable, so nodes have no
   // identity until one is written.
   return CreateStepTable(L"CREATE TABLE certificate_action_log (record_id integer not null, timestamp integer not null, operation "
                          L"integer not null, user_id integer not null, node_id integer not null, node_guid varchar(36) null, "
                          L"cert_type integer not null, subject varchar(255) null, serial integer null, PRIMARY KEY(record_id))") &&
          RunStepQuery(L"ALTER TABLE nodes ADD agent_id varchar(36)") &&
          RunStepQuery(L"ALTER TABLE nodes ADD agent_cert_subject varchar(500)") &&
          CreateStepEventTemplate(93, L"SYS_AGENT_ID_CHANGED", 1, L"741f0abc-1e69-46e4-adbc-bf1c4ed8549a",
                                  L"Agent ID changed from %1 to %2",
                                  DescriptionLines({L"Generated when agent ID change detected.", L"Parameters:", L"   1) Old agent ID",
                                                    L"   2) New agent ID"}));
}

bool AddObjectBrowserFilterSettings(const wchar_t *filterDelayDescription)
{
   // The display limit keeps its value under the new name. After this DropAlarmListDisplayLimit
   // finds nothing to delete, since it looks for the old name.
   return RunStepQuery(L"UPDATE config SET var_name='Client.AlarmList.DisplayLimit' WHERE var_name='AlarmListDisplayLimit'") &&
          CreateStepVariables({{L"Client.ObjectBrowser.AutoApplyFilter", L"1", 'B', nullptr, false,
                                L"Enable or disable object browser's filter applying as user types (if disabled, user has to press ENTER "
                                L"to apply filter)."},
                               {L"Client.ObjectBrowser.FilterDelay", L"300", 'I', L"milliseconds", false, filterDelayDescription},
                               {L"Client.ObjectBrowser.MinFilterStringLength", L"1", 'I', L"characters", false,
                                L"Minimal length of filter string in object browser required for automatic apply."}});
}

bool AddHypervisorInfo()
{
   // Both columns stay null in existing rows; no value is filled in here.
   return RunStepQuery(L"ALTER TABLE nodes ADD hypervisor_type varchar(31)") &&
          RunStepQuery(L"ALTER TABLE nodes ADD hypervisor_info varchar(255)");
}

bool AddInterfaceVlanList()
{
   return CreateStepTable(L"CREATE TABLE interface_vlan_list (   iface_id integer not null,   vlan_id integer not null,   PRIMARY "
                          L"KEY(iface_id,vlan_id))");
}

bool AddDiscoveryAndObjectCreateHooks()
{
   // Both scripts consist of a comment and no statement, so they do nothing until someone adds
   // code. The ids 17 and 18 and the GUIDs are fixed, like the 19 of the subnet hook further down.
   return CreateHookScript(17, L"ee6dd107-982b-4ad1-980b-fc0cc7a03911", L"Hook::DiscoveryPoll",
                           L"/* Available global variables:\r\n"
                           L" *  $node - current node, object of 'Node' type\r\n"
                           L" *\r\n"
                           L" * Expected return value:\r\n"
                           L" *  none - returned value is ignored\r\n"
                           L" */\r\n") &&
          CreateHookScript(18, L"a02ea666-e1e9-4f98-a746-1c3ce19428e9", L"Hook::PostObjectCreate",
                           L"/* Available global variables:\r\n"
                           L" *  $object - current object, one of 'NetObj' subclasses\r\n"
                           L" *  $node - current object if it is 'Node' class\r\n"
                           L" *\r\n"
                           L" * Expected return value:\r\n"
                           L" *  none - returned value is ignored\r\n"
                           L" */\r\n");
}

bool AddActionTimers()
{
   // Existing actions get a delay of 0 before the constraint is set, while timer_key may stay
   // null. In the cancellation list a rule can name several timer keys, but not the same one
   // twice.
   return RunStepBatch(L"ALTER TABLE policy_action_list ADD timer_delay integer\n"
                       L"ALTER TABLE policy_action_list ADD timer_key varchar(127)\n"
                       L"UPDATE policy_action_list SET timer_delay=0\n") &&
          SetStepNotNull(L"policy_action_list", L"timer_delay") &&
          CreateStepTable(L"CREATE TABLE policy_timer_cancellation_list (   rule_id integer not null,   timer_key varchar(127) not null,   "
                          L"PRIMARY KEY(rule_id,timer_key))");
}

bool AddRawEventDataAndTaskKey()
{
   // Neither column is filled or constrained, so older events and tasks keep null in them.
   return RunStepBatch(L"ALTER TABLE event_log ADD raw_data $SQL:TEXT\n"
                       L"ALTER TABLE scheduled_tasks ADD task_key varchar(255)\n");
}

// A renamed old variable keeps its value; the create then finds it and adds nothing.
bool AddTunnelPortAndTopologyCorrelation()
{
   // A port of 5000 set under the old name stays 5000 and gets 4703 as its default. Where the old
   // variable is missing the update touches nothing, and the create adds the new one with 4703.
   return RunStepQuery(L"UPDATE config SET var_name='AgentTunnels.ListenPort',default_value='4703',description='TCP port number to listen "
                       L"on for incoming agent tunnel connections.' WHERE var_name='AgentTunnelListenPort'") &&
          CreateStepVariables(
              {{L"AgentTunnels.ListenPort", L"4703", 'I', nullptr, true,
                L"TCP port number to listen on for incoming agent tunnel connections."},
               {L"Events.Correlation.TopologyBased", L"1", 'B', nullptr, false, L"Enable/disable topology based event correlation."}});
}

bool SetMaintenanceAndPortColumnsNotNull()
{
   // Only nulls are replaced, so states and port layouts already stored survive. This closes the
   // columns that AddMaintenanceCopies left nullable in object_properties and
   // dct_threshold_instances, and it must run while the column is still called row_number, before
   // RenameThresholdRowNumber.
   return RunStepBatch(L"UPDATE object_properties SET state_before_maint=0 WHERE state_before_maint IS NULL\n"
                       L"UPDATE nodes SET port_rows=0 WHERE port_rows IS NULL\n"
                       L"UPDATE nodes SET port_numbering_scheme=0 WHERE port_numbering_scheme IS NULL\n"
                       L"UPDATE dct_threshold_instances SET row_number=0 WHERE row_number IS NULL\n") &&
          SetStepNotNull(L"object_properties", L"state_before_maint") && SetStepNotNull(L"nodes", L"port_rows") &&
          SetStepNotNull(L"nodes", L"port_numbering_scheme") && SetStepNotNull(L"dct_threshold_instances", L"row_number");
}

bool AddServerStartedEvent()
{
   return CreateStepEventTemplate(97, L"SYS_SERVER_STARTED", 0, L"32f3305b-1c1b-4597-9eb5-b74eca54330d", L"Server started",
                                  L"Generated when server initialization is completed.");
}

bool CopyLdapMappingToGroups(bool needsRestart, const wchar_t *groupMappingDescription)
{
   // The mapping is read first because the rename below removes the name it is looked up by. The
   // result of the read is not tested, so a failed read does not by itself stop the step.
   String userMapping;
   ReadFirstValue(L"SELECT var_value from config WHERE var_name='LdapMappingName'", &userMapping);
   // The user mapping keeps its value under the new name, and the group mapping is created empty
   // and then given the same text. That text is bound, not written into the SQL, so quotes in it
   // do no harm. DB_BIND_STATIC makes the statement use the buffer in place, which works because
   // userMapping outlives the call.
   return RunStepQuery(L"UPDATE config SET var_name='LdapUserMappingName' WHERE var_name='LdapMappingName'") &&
          CreateStepVariables({{L"LdapGroupMappingName", L"", 'S', nullptr, needsRestart, groupMappingDescription}}) &&
          RunBoundStatement(L"UPDATE config SET var_value=? WHERE var_name='LdapGroupMappingName'",
                            [&userMapping](db_statement_t *update) { DBBind(update, 1, DB_SQLTYPE_TEXT, userMapping.cstr(), DB_BIND_STATIC); });
}

bool AddGracePeriodStart()
{
   // Items and tables start alike with 0 in every row, through the same add, fill and constrain
   // sequence as the rack orientation.
   return AddFilledColumn(L"items", L"dc_tables", L"grace_period_start", L"integer", L"0");
}

bool RenameThresholdRowNumber()
{
   // Changes that speak of row_number, such as SetMaintenanceAndPortColumnsNotNull, have to run
   // before this one.
   return RenameStepColumn(L"dct_threshold_instances", L"row_number", L"tt_row_number");
}

bool AddAddressListZonesAndProxies()
{
   // The old key goes first, to be replaced by one that includes zone_uin, so the same address can
   // be listed once per zone. Existing entries all move to zone 0 and proxy 0, and the columns are
   // made not null before the key is built. proxy_id is not in the key: two entries that differ in
   // the proxy alone are refused.
   return RunUnderSavepoint([] { return DBDropPrimaryKey(g_dbHandle, L"address_lists"); }) &&
          RunStepBatch(L"ALTER TABLE address_lists ADD zone_uin integer\n"
                       L"ALTER TABLE address_lists ADD proxy_id integer\n"
                       L"UPDATE address_lists SET zone_uin=0,proxy_id=0\n") &&
          SetStepNotNull(L"address_lists", L"proxy_id") && SetStepNotNull(L"address_lists", L"zone_uin") &&
          RunUnderSavepoint(
              [] { return DBAddPrimaryKey(g_dbHandle, L"address_lists", L"list_type,community_id,zone_uin,addr_type,addr1,addr2"); });
}

bool AddParallelDiscoverySettings()
{
   // Parallel processing starts switched off, but the pool sizes are created at once so that they
   // can be set beforehand.
   return CreateStepVariables(
       {{L"NetworkDiscovery.EnableParallelProcessing", L"0", 'B', nullptr, false,
         L"Enable/disable parallel processing of discovered addresses."},
        {L"ThreadPool.Discovery.BaseSize", L"1", 'I', nullptr, true, L"Base size for network discovery thread pool."},
        {L"ThreadPool.Discovery.MaxSize", L"16", 'I', nullptr, true, L"Maximum size for network discovery thread pool."}});
}

bool AddMergeDuplicateNodesSetting()
{
   return CreateStepVariables({{L"NetworkDiscovery.MergeDuplicateNodes", L"0", 'B', nullptr, false,
                                L"Enable/disable merge of duplicate nodes. When enabled, configuration of duplicate node(s) will be merged "
                                L"into original node and duplicate(s) will be deleted."}});
}

bool AddResolvedAlarmExpiration()
{
   // With the value 0 resolved alarms do not expire, so an upgraded server behaves as before until
   // the setting is changed.
   return CreateStepVariables({{L"Alarms.ResolveExpirationTime", L"0", 'I', L"seconds", false,
                                L"Expiration time (in seconds) for resolved alarms. If set to non-zero, resolved and untouched alarms will "
                                L"be terminated automatically after given timeout."}});
}

bool CreateSingleDataTables()
{
   // Both keys contain node_id and the timestamp, the two columns the hypertables below are
   // partitioned by; TimescaleDB refuses a unique index that leaves one of them out.
   if (!CreateStepTable(L"CREATE TABLE idata (node_id integer not null, item_id integer not null, idata_timestamp integer not null, "
                        L"idata_value varchar(255) null, raw_value varchar(255) null, PRIMARY KEY(node_id,item_id,idata_timestamp))") ||
       !CreateStepTable(L"CREATE TABLE tdata (node_id integer not null, item_id integer not null, tdata_timestamp integer not null, "
                        L"tdata_value $SQL:TEXT null, PRIMARY KEY(node_id,item_id,tdata_timestamp))"))
      return false;
   // The timestamps are plain integers, so the chunk length is a number too: 604800 is 7 * 86400,
   // a week in seconds. Within a chunk's time range the rows are spread by node_id over 100
   // partitions. Other dialects keep ordinary tables.
   if ((g_dbSyntax == DB_SYNTAX_TSDB) &&
       (!RunStepQuery(L"SELECT create_hypertable('idata', 'idata_timestamp', 'node_id', chunk_time_interval => 604800, number_partitions "
                      L"=> 100, migrate_data => true)") ||
        !RunStepQuery(L"SELECT create_hypertable('tdata', 'tdata_timestamp', 'node_id', chunk_time_interval => 604800, number_partitions "
                      L"=> 100, migrate_data => true)")))
      return false;
   // Written last, so that the entry appears only after both tables have been made.
   return RunStepQuery(L"INSERT INTO metadata (var_name,var_value) VALUES ('SingeTablePerfData','0')");
}

bool RenameTopologySettings()
{
   // The default radius becomes 5, but a radius already set is kept, as are the other two values.
   // Once this has run the old names are gone, so anything that looks for them, such as
   // CorrectSettingDescriptions, has to come earlier.
   return RunStepQuery(L"UPDATE config SET var_name='Topology.AdHocRequest.ExpirationTime',description='Ad-hoc network topology request "
                       L"expiration time. Server will use cached result of previous request if it is newer than given interval.' WHERE "
                       L"var_name='TopologyExpirationTime'") &&
          RunStepQuery(
              L"UPDATE config SET var_name='Topology.DefaultDiscoveryRadius',default_value='5',description='Default number of hops "
              L"from seed node to be added to topology map.' WHERE var_name='TopologyDiscoveryRadius'") &&
          RunStepQuery(L"UPDATE config SET var_name='Topology.PollingInterval' WHERE var_name='TopologyPollingInterval'");
}

bool AddImportConfigurationChoices()
{
   // The three choices are in place before the setting's type turns into 'C'. Its current value is
   // not touched, so it should already be one of 0, 1 or 2.
   return RunStepBatch(
       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('ImportConfigurationOnStartup','0','Never')\n"
       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES "
       L"('ImportConfigurationOnStartup','1','Only missing elements')\n"
       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('ImportConfigurationOnStartup','2','Always')\n"
       L"UPDATE config SET data_type='C' WHERE var_name='ImportConfigurationOnStartup'\n");
}

bool UpdateMaintenanceEventDescription()
{
   // The event is found by its GUID, which holds even if its name was changed. The text contains
   // real line breaks, so it goes out as a single query: a batch takes a line break as the end of
   // a statement.
   return RunStepQuery(L"UPDATE event_cfg SET description='Generated when node, cluster, or mobile device entered maintenance "
                       L"mode.\r\nParameters:\r\n   1) Comments' WHERE guid='5f6c8b1c-f162-413e-8028-80e7ad2c362d'");
}

bool AddLastCheckedValue()
{
   // Existing thresholds have null here, as no last value is known for them.
   return RunStepQuery(L"ALTER TABLE thresholds ADD last_checked_value varchar(255)");
}

bool AddNodeComponents()
{
   // Component indexes count within a node: the key lets two nodes both have a component 1, but
   // not one node twice.
   return CreateStepTable(L"CREATE TABLE node_components (node_id integer not null, component_index integer not null, parent_index "
                          L"integer not null, position integer not null, component_class integer not null, if_index integer not null, "
                          L"name varchar(255) null, description varchar(255) null, model varchar(255) null, serial_number varchar(63) "
                          L"null, vendor varchar(63) null, firmware varchar(127) null, PRIMARY KEY(node_id,component_index))");
}

bool DropPossibleValuesColumn()
{
   return DropStepColumn(L"config", L"possible_values");
}

bool NumberThresholdInstances()
{
   // The instance text is replaced in the key by a number. The update finds a row by threshold,
   // instance and maintenance copy, the key that AddMaintenanceCopies builds, so that change has
   // to come first. Numbers are given before the column becomes not null and joins the new key.
   return RunStepQuery(L"ALTER TABLE dct_threshold_instances ADD instance_id integer") &&
          UpdateEachRow(L"SELECT threshold_id,instance,maint_copy FROM dct_threshold_instances",
                        L"UPDATE dct_threshold_instances SET instance_id=? WHERE threshold_id=? AND instance=? AND maint_copy=?",
                        [](db_statement_t *update, db_result_t *rows, int row)
                        {
                           // Numbers run from 1 through the whole table and do not restart for a
                           // new threshold: three rows get 1, 2 and 3 even if they belong to two
                           // thresholds. The select has no ORDER BY, so which row gets which
                           // number is open, and nothing should rely on it.
                           DBBind(update, 1, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(row + 1));
                           DBBind(update, 2, DB_SQLTYPE_INTEGER, DBGetFieldUInt32(rows, row, 0));
                           // The whole instance, so that the row is found however long it is.
                           DBBind(update, 3, DB_SQLTYPE_VARCHAR, DBGetField(rows, row, 1, nullptr, 0), DB_BIND_DYNAMIC);
                           // The flag is a char(1) column, so it is compared as text. The two
                           // literals outlive the statement and need no copy, unlike the instance
                           // above, whose buffer is handed over to the statement to free.
                           DBBind(update, 4, DB_SQLTYPE_VARCHAR, (DBGetFieldInt32(rows, row, 2) != 0) ? L"1" : L"0", DB_BIND_STATIC);
                        }) &&
          SetStepNotNull(L"dct_threshold_instances", L"instance_id") &&
          ReplaceStepPrimaryKey(L"dct_threshold_instances", L"threshold_id,instance_id");
}

// A plain insert: unlike the script helper it does not look for the script first.
bool AddCreateSubnetHook()
{
   // The script is a quoted SQL literal, hence the doubled quotes around the class names. Its line
   // breaks are part of the text, so it cannot go through a batch, which splits at them. As
   // delivered it returns true, so every subnet is created until the script is edited.
   return RunStepQuery(L"INSERT INTO script_library (guid,script_id,script_name,script_code) VALUES "
                       L"('4ec1a7bc-d46f-4df3-b846-e9dfd66571dc',19,'Hook::CreateSubnet','/* Available global variables:\r\n"
                       L" *  $node - current node, object of ''Node'' class\r\n"
                       L" *  $1 - current subnet, object of ''Subnet'' class\r\n"
                       L" *\r\n"
                       L" * Expected return value:\r\n"
                       L" *  true/false - boolean - whether subnet should be created\r\n"
                       L" */\r\n"
                       L"return true;\r\n')");
}

bool MoveZoneProxies()
{
   // The proxies are copied before the old column is dropped, and a failed insert stops the chain
   // with the column still there. The select has no condition, so a zone whose proxy_node is 0
   // gets a row as well. The key allows several proxies for a zone from here on.
   return CreateStepTable(L"CREATE TABLE zone_proxies (object_id integer not null, proxy_node integer not null, PRIMARY "
                          L"KEY(object_id,proxy_node))") &&
          UpdateEachRow(L"SELECT id,proxy_node FROM zones", L"INSERT INTO zone_proxies (object_id,proxy_node) VALUES (?,?)",
                        [](db_statement_t *insert, db_result_t *rows, int row)
                        {
                           DBBind(insert, 1, DB_SQLTYPE_INTEGER, DBGetFieldUInt32(rows, row, 0));
                           DBBind(insert, 2, DB_SQLTYPE_INTEGER, DBGetFieldUInt32(rows, row, 1));
                        }) &&
          DropStepColumn(L"zones", L"proxy_node");
}

bool DropAlarmListDisplayLimit()
{
   // This removes the setting together with its value. It matters for databases where the old name
   // is still present; after the rename in AddObjectBrowserFilterSettings it deletes nothing.
   return RunStepQuery(L"DELETE FROM config WHERE var_name='AlarmListDisplayLimit'");
}

bool WidenDciInstances()
{
   // The instance and its discovery data are widened to 1023 in both tables together, since items
   // and tables carry the same pair of columns.
   const struct
   {
      const wchar_t *table, *column;
   } columns[] = {{L"items", L"instance"}, {L"items", L"instd_data"}, {L"dc_tables", L"instance"}, {L"dc_tables", L"instd_data"}};
   for (const auto &c : columns)
   {
      // The first failure ends the loop, and the columns after it keep their old width.
      if (!ResizeStepColumn(c.table, c.column, 1023, true))
         return false;
   }
   return true;
}

bool DescribeExpectedStateAuto()
{
   // Only the label shown for choice 1 changes; interfaces and the stored setting keep the number.
   return RunStepQuery(L"UPDATE config_values SET var_description='AUTO' WHERE var_name='DefaultInterfaceExpectedState' AND var_value='1'");
}
