// Steps 61.19 to 61.37 of major version 61: switch and map columns, the
// minimum SNMP version, the alarm rule for disabled interfaces expected
// down, rate limit units, rule details in the action logs, the discovery
// filter hook, new system rights, AI tables, the failed action event and the
// timestamp index of per-object data tables.
#include "../dbmgr.h"
#include "major-60-steps.h"
#include "major-61-steps.h"
#include "step-helpers.h"
#include "steps-61-62.h"
#include <ovdbmgr.h>
#include <ovterminal.h>
#include <cwchar>

namespace
{
// The name is used both to insert the hook and to find it again in CopyOldFilterScript. If the two
// spellings differed, the UPDATE would match no row, and the old filter would be lost without an
// error.
const wchar_t *const DISCOVERY_FILTER_HOOK = L"Hook::DiscoveryFilter";

// The source of the library script of that name, if there is one; false when it cannot be read.
bool ReadLibraryScriptSource(const wchar_t *name, String *source, bool *found)
{
   // If the statement cannot be prepared, the function returns false and leaves both outputs
   // untouched. Callers therefore have to check the result before they look at found.
   db_statement_t *select = PrepareForStep(L"SELECT script_code FROM script_library WHERE script_name = ?", false);
   if (select == nullptr)
      return false;
   DBBind(select, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   db_result_t *rows = nullptr;
   // The result of RunUnderSavepoint is not used. The lambda stores the result set in rows by
   // reference, and rows stays null if the query fails, so that pointer alone decides what
   // follows.
   RunUnderSavepoint([&rows, select] { return (rows = DBSelectPrepared(select)) != nullptr; }, StatementKind::Unguarded);
   // A query that finds no script still gives a result set, so read is true and found is false.
   // This keeps "no such script" apart from "could not be read", which the caller treats
   // differently.
   bool read = (rows != nullptr);
   if (read)
   {
      *found = (DBGetNumRows(rows) > 0) && (DBGetFieldUTF8View(rows, 0, 0) != nullptr);
      // A row whose script_code is null counts as not found, just like a missing row. The source
      // is then left as the caller passed it.
      if (*found)
         *source = DBGetFieldAsString(rows, 0, 0);
      DBFreeResult(rows);
   }
   // Reached whether the query worked or not, so the statement is released on both paths, after
   // the result set that came from it.
   DBFreeStatement(select);
   return read;
}

// The hook takes over the source of the script the old filter setting named.
// A script that cannot be read stops the step unless -X is set: the setting
// that names it is removed next.
bool CopyOldFilterScript()
{
   // "none" is also the fallback passed to the read, so a missing setting takes the same path as
   // one that names no script. The size passed to the call must match the array.
   wchar_t scriptName[2000];
   DBMgrConfigReadStr(L"NetworkDiscovery.Filter.Script", scriptName, 2000, L"none");
   // With an empty name, or "none" in any letter case, there is nothing to copy. The hook keeps
   // the source it was inserted with, "return true;".
   if ((scriptName[0] == 0) || !wcscasecmp(scriptName, L"none"))
      return true;
   String source;
   bool found = false;
   // When errors are ignored, this returns true, the hook keeps its initial source, and the step
   // goes on to remove the old setting.
   if (!ReadLibraryScriptSource(scriptName, &source, &found))
      return g_ignoreErrors;
   // The setting may name a script that is no longer in the library. That is not a failure: the
   // hook simply keeps its initial source.
   if (!found)
      return true;
   // Overwrites the row that the calling step has just inserted, so the hook must exist before
   // this runs. The script that the setting named stays in the library unchanged. The lambda holds
   // source by reference, which works because the local variable outlives the call.
   return RunBoundStatement(L"UPDATE script_library SET script_code = ? WHERE script_name = ?",
                            [&source](db_statement_t *update)
                            {
                               DBBind(update, 1, DB_SQLTYPE_TEXT, source.cstr(), DB_BIND_STATIC);
                               DBBind(update, 2, DB_SQLTYPE_VARCHAR, DISCOVERY_FILTER_HOOK, DB_BIND_STATIC);
                            });
}

// Rewrites event 168, created at 61.19, so that it also covers moves between switches. A move now
// reads like "moved from sw1/port3 to sw2/port7", and switchName means the new switch. The two new
// parameters are added at the end, so the first six keep their positions.
bool ReplaceMacMovedEvent()
{
   String description = EventDescription(L"Generated when a MAC address moves between ports on the same or different switches.",
                                         {{L"macAddress", L"MAC address"},
                                          {L"switchName", L"New switch name"},
                                          {L"oldPortName", L"Previous port name"},
                                          {L"newPortName", L"New port name"},
                                          {L"ipAddress", L"IP address (if known)"},
                                          {L"vlanId", L"VLAN ID"},
                                          {L"oldSwitchName", L"Previous switch name"},
                                          {L"oldSwitchId", L"Previous switch object ID"}});
   return RunStepBoundQuery(L"UPDATE event_cfg SET message=?,description=? WHERE event_code=?",
                            {L"MAC address %<macAddress> moved from %<oldSwitchName>/%<oldPortName> to %<switchName>/%<newPortName>",
                             description.cstr(), 168});
}

// Replaces only the descriptions of events 87, 88 and 89; the codes must stay paired with the
// texts for found, changed and removed.
bool DescribePackageEvents()
{
   const EventParameter user = {L"user", L"User name (empty for system-wide packages)"};
   String found = EventDescription(L"Generated when new software package is found.",
                                   {{L"name", L"Package name"}, {L"version", L"Package version"}, user});
   // This list has previousVersion in third place, so user comes fourth here but third in the
   // other two events. Anything that refers to parameters by position has to allow for that.
   String changed = EventDescription(L"Generated when software package version change is detected.",
                                     {{L"name", L"Package name"}, {L"version", L"New package version"}, {L"previousVersion", L"Old package version"}, user});
   String removed = EventDescription(L"Generated when software package removal is detected.",
                                     {{L"name", L"Package name"}, {L"version", L"Last known package version"}, user});
   return ReplaceEventDescription(87, found) && ReplaceEventDescription(88, changed) && ReplaceEventDescription(89, removed);
}
} // namespace

// Existing rows get 0, so a last_modified of 0 means that no change has been recorded since the
// upgrade.
bool UpgradeFrom61_19To61_20()
{
   return RunStepBatch(L"ALTER TABLE ap_common ADD last_modified integer\nUPDATE ap_common SET last_modified=0\n") &&
          SetStepNotNull(L"ap_common", L"last_modified") && RecordStepMinor(20);
}

bool UpgradeFrom61_20To61_21()
{
   return RunStepBatch(L"ALTER TABLE network_maps ADD link_color_source integer\nUPDATE network_maps SET link_color_source=0\n") &&
          SetStepNotNull(L"network_maps", L"link_color_source") && RecordStepMinor(21);
}

// The type 'C' goes with rows in config_values that list the allowed choices. The values are the
// version numbers used in SNMP messages: 0 for SNMPv1, 1 for SNMPv2c and 3 for SNMPv3, which is
// why there is no 2. The default of 0 admits all three, so the upgrade cuts off no node.
bool UpgradeFrom61_21To61_22()
{
   return CreateStepVariables({{L"SNMP.MinVersion", L"0", 'C', nullptr, false,
                                L"Minimum allowed SNMP version for node communication. Can be overridden per node using "
                                L"SysConfig:SNMP.MinVersion custom attribute."}}) &&
          RunStepBatch(L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('SNMP.MinVersion','0','SNMPv1')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('SNMP.MinVersion','1','SNMPv2c')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('SNMP.MinVersion','3','SNMPv3')\n") &&
          RecordStepMinor(22);
}

// The rule's script looks up the interface named by event parameter 5 and matches only if it
// exists and its expectedState is 1. For an interface that cannot be found it returns false, and
// the alarm is left alone.
bool UpgradeFrom61_22To61_23()
{
   // The alarm key ends in %5, the same parameter that the script reads. If parameter 5 is 12, the
   // script checks interface 12 and the key ends in "_12". The two have to stay in step, or the
   // rule would test one interface and address the alarm of another.
   return CreateStepAlarmRule({L"abced820-4a67-4a52-8f0c-59c787e34128",
                               L"Terminate unexpected up alarm when interface with expected state DOWN is administratively disabled", 6,
                               L"IF_UNEXP_UP_%i_%5",
                               L"interface = GetInterfaceObject($node, $event->parameters[5]);\r\n\r\n"
                               L"// if interface not found or interface expected state is not DOWN, do not match\r\n"
                               L"// otherwise (if interface expected state is DOWN), match\r\n"
                               L"return (interface != null && interface->expectedState == 1);",
                               46}) &&
          RecordStepMinor(23);
}

bool UpgradeFrom61_23To61_24()
{
   return RunStepQuery(L"ALTER TABLE templates ADD exclusion_group varchar(63)") && RecordStepMinor(24);
}

// The column stays null for existing nodes. 48 characters are enough for an IPv6 address in text
// form, which takes at most 45.
bool UpgradeFrom61_24To61_25()
{
   return RunStepQuery(L"ALTER TABLE nodes ADD eip_address varchar(48)") && RecordStepMinor(25);
}

// Completes the two unit settings that step 61.9 to 61.10 created as free strings. The choices are
// added along with the type change, and their values have the lower-case spelling of the default,
// "minute". The stored var_value is not touched.
bool UpgradeFrom61_25To61_26()
{
   return RunStepBatch(
              L"UPDATE config SET data_type='C' WHERE var_name='NotificationChannels.RateLimit.ChannelRateUnit'\n"
              L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('NotificationChannels.RateLimit.ChannelRateUnit','second','Second')\n"
              L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('NotificationChannels.RateLimit.ChannelRateUnit','minute','Minute')\n"
              L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('NotificationChannels.RateLimit.ChannelRateUnit','hour','Hour')\n"
              L"UPDATE config SET data_type='C' WHERE var_name='NotificationChannels.RateLimit.RecipientRateUnit'\n"
              L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('NotificationChannels.RateLimit.RecipientRateUnit','second','Second')\n"
              L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('NotificationChannels.RateLimit.RecipientRateUnit','minute','Minute')\n"
              L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('NotificationChannels.RateLimit.RecipientRateUnit','hour','Hour')\n") &&
          RecordStepMinor(26);
}

bool UpgradeFrom61_26To61_27()
{
   return ReplaceMacMovedEvent() && RecordStepMinor(27);
}

bool UpgradeFrom61_27To61_28()
{
   return DescribePackageEvents() && RecordStepMinor(28);
}

// The columns stay nullable, so log rows written before this step have no rule details. In
// notification_log this step adds the description but no GUID.
bool UpgradeFrom61_28To61_29()
{
   return RunStepBatch(L"ALTER TABLE server_action_execution_log ADD rule_guid varchar(36)\n"
                       L"ALTER TABLE server_action_execution_log ADD rule_description varchar(255)\n"
                       L"ALTER TABLE notification_log ADD rule_description varchar(255)\n") &&
          RecordStepMinor(29);
}

// Moves the discovery filter from a named script to the hook. The order is fixed: the hook must
// exist before its source is replaced, and the setting that names the old script must be read
// before it is deleted.
bool UpgradeFrom61_29To61_30()
{
   // Clears the bit with value 4 and keeps the others: 7 becomes 3, 5 becomes 1, and 3 stays 3. A
   // missing setting is read as 0, and the UPDATE below then finds no row to change.
   uint32_t flags = DBMgrConfigReadUInt32(L"NetworkDiscovery.Filter.Flags", 0) & ~static_cast<uint32_t>(4);
   return InsertLibraryScript(29, L"748237d9-01cd-49ee-b066-6ff115ae5a8b", DISCOVERY_FILTER_HOOK, L"return true;\r\n") &&
          CopyOldFilterScript() &&
          RunStepQuery(String::format(L"UPDATE config SET var_value='%u' WHERE var_name='NetworkDiscovery.Filter.Flags'", flags).cstr()) &&
          RunStepQuery(L"DELETE FROM config WHERE var_name='NetworkDiscovery.Filter.Script'") && RecordStepMinor(30);
}

// The bit is passed as decimal text: 9007199254740992 is 2 to the power of 53, a single bit that
// does not fit in 32 bits. Both groups receive it.
bool UpgradeFrom61_30To61_31()
{
   return GrantSystemAccessBit(L"user_groups", L"id=1073741824", L"9007199254740992") &&
          GrantSystemAccessBit(L"user_groups", L"id=1073741825", L"9007199254740992") && RecordStepMinor(31);
}

// The key is the pair of type and name, so the same name may be listed once under each item type.
// The bit granted here is 2 to the power of 54, the next one after that of the previous step, and
// it goes to group 1073741825 but not to 1073741824.
bool UpgradeFrom61_31To61_32()
{
   return CreateStepTable(L"CREATE TABLE ai_disabled_items (item_type char(1) not null, item_name varchar(127) not null, "
                          L"PRIMARY KEY(item_type,item_name))") &&
          GrantSystemAccessBit(L"user_groups", L"id=1073741825", L"18014398509481984") && RecordStepMinor(32);
}

// The message names the action and its type. The other five parameters link the failure to the
// rule and to the event that triggered the action, and appear only in the description.
bool UpgradeFrom61_32To61_33()
{
   return CreateStepEventTemplate(169, L"SYS_ACTION_EXECUTION_FAILURE", 1, L"3337d969-4fe3-4b48-9f22-4bb83abed368",
                                  L"Execution of action \"%<actionName>\" (type: %<actionType>) failed",
                                  EventDescription(L"Generated when server action execution fails.",
                                                   {{L"actionName", L"Action name"},
                                                    {L"actionType", L"Action type"},
                                                    {L"actionData", L"Action data (command, script name, etc.)"},
                                                    {L"ruleDescription", L"Event processing policy rule that triggered the action"},
                                                    {L"ruleGuid", L"Event processing policy rule GUID"},
                                                    {L"eventCode", L"Original event code that triggered the action"},
                                                    {L"eventId", L"Original event ID that triggered the action"}})) &&
          RecordStepMinor(33);
}

// Names are not unique, even for one user, so a prompt has to be identified by its id. The index
// serves the search for the prompts of one user.
bool UpgradeFrom61_33To61_34()
{
   return CreateStepTable(L"CREATE TABLE ai_saved_prompts (id integer not null, user_id integer not null, name varchar(255) not null, "
                          L"description varchar(2000) null, prompt_text $SQL:TEXT not null, PRIMARY KEY(id))") &&
          RunStepQuery(L"CREATE INDEX idx_ai_saved_prompts_user ON ai_saved_prompts(user_id)") && RecordStepMinor(34);
}

// The three key columns allow a single row for each combination of parser type, rule and object. A
// later match therefore has to update the existing row, since a second insert would be refused.
bool UpgradeFrom61_34To61_35()
{
   return CreateStepTable(L"CREATE TABLE lp_absence_state (parser_type char(1) not null, rule_guid varchar(36) not null, "
                          L"object_id integer not null, last_match_time integer not null, last_alert_time integer not null, "
                          L"PRIMARY KEY(parser_type,rule_guid,object_id))") &&
          RecordStepMinor(35);
}

bool UpgradeFrom61_35To61_36()
{
   return IndexDataTablesByTimestamp() && RecordStepMinor(36);
}

// Major 60 does this work at 60.38, so a database that came from there reaches it a second time
// here. As with the other back-ports, the level is passed along with the function.
bool UpgradeFrom61_36To61_37()
{
   return RunBackPortedWork(60, 38, CreateMissingDataTablesOnOracle) && RecordStepMinor(37);
}

// Changes no tables. The major number changes here, so the version is set as the pair 62 and 0 and
// not through RecordStepMinor, which takes only a minor.
bool UpgradeFrom61_37To62_0()
{
   return RunUnderSavepoint([] { return SetMajorSchemaVersion(62, 0); });
}
