// Schema upgrades of major version 43: rule actions on custom attributes and
// persistent storage with one-character codes, the filter and action scripts
// of rules, exclusions in rule source lists, time frames, the threshold
// event texts, switches for protocol probes, trusted objects, the OSPF
// neighbor key, and the maintenance journal and certificate action log
// indexes (hypertables on TimescaleDB). The database at 43.0 goes straight
// to 43.2; the row of 43.1 serves databases that stand at 43.1.
#include "../dbmgr.h"
#include "shared-routines.h"
#include "step-helpers.h"
#include "upgrade-dispatchers.h"
#include <ovdbmgr.h>
#include <cwchar>

namespace
{
// The integer action codes 1 and 2 become '1' and '2'. Any other code is
// left null, so the NOT NULL that follows fails the routine. Each statement
// has its own guard inside the step's.
bool ConvertActionColumnToChar(const wchar_t *table, const wchar_t *primaryKey)
{
   // The primary key goes first because action is part of it, and a column in a key cannot simply
   // be dropped. The codes are copied into action_tmp while the old column still exists, then the
   // new column takes over the old name. A row with action 2 ends with '2'; a row with action 3
   // keeps a null and stops the chain at SetStepNotNull, before the key is rebuilt.
   return RunUnderSavepoint([table] { return DBDropPrimaryKey(g_dbHandle, table); }) &&
          RunUnderSavepoint([table] { return SQLQueryFormatted(L"ALTER TABLE %ls ADD action_tmp char(1)", table); }) &&
          RunUnderSavepoint([table] { return SQLQueryFormatted(L"UPDATE %ls SET action_tmp='1' WHERE action=1", table); }) &&
          RunUnderSavepoint([table] { return SQLQueryFormatted(L"UPDATE %ls SET action_tmp='2' WHERE action=2", table); }) &&
          DropStepColumn(table, L"action") &&
          RenameStepColumn(table, L"action_tmp", L"action") &&
          SetStepNotNull(table, L"action") && RunUnderSavepoint([table, primaryKey] { return DBAddPrimaryKey(g_dbHandle, table, primaryKey); });
}

bool ConvertActionColumn(const wchar_t *table, const wchar_t *primaryKey)
{
   // The outer guard makes the whole conversion a single piece of work for the calling step: a
   // failure in any of the inner statements is reported as the failure of the conversion. The
   // primaryKey list must name action, since the key is built again after the rename.
   return RunUnderSavepoint([table, primaryKey] { return ConvertActionColumnToChar(table, primaryKey); });
}

// Puts a line break between lines but none after the last, so {"a", "b"} gives "a\r\nb" and an
// empty list gives an empty text. This matters for the old texts: they are compared for equality
// with the stored ones, and one extra line break at the end would keep them from matching.
String JoinLines(std::initializer_list<const wchar_t *> lines)
{
   StringBuffer text;
   bool first = true;
   for (const wchar_t *line : lines)
   {
      if (!first)
         text.append(L"\r\n");
      text.append(line);
      first = false;
   }
   return text;
}

// Sets the column to the new text only where it still holds the old one, so texts users edited stay.
bool ReplaceEventText(const wchar_t *column, const String &oldText, const String &newText)
{
   // The name used in the comparison can differ from the name in SET. The description is a large
   // text column, which SQL Server's text type and Oracle's CLOB do not allow in an equality test,
   // so for these two it is converted first. SET keeps the plain column name, because an
   // expression cannot be assigned to.
   String compared = column;
   if (wcscmp(column, L"description") == 0)
   {
      if (g_dbSyntax == DB_SYNTAX_MSSQL)
         compared = L"CAST(description AS varchar(max))";
      else if (g_dbSyntax == DB_SYNTAX_ORACLE)
         compared = L"to_char(description)";
   }
   // The column name becomes part of the statement's text, since a placeholder cannot stand for a
   // column; callers must pass a fixed name and never outside input. No event code is given, so
   // every event whose text equals the old one is changed.
   String query = String::format(L"UPDATE event_cfg SET %ls=? WHERE %ls=?", column, compared.cstr());
   return RunBoundStatement(query.cstr(),
                            [&oldText, &newText](db_statement_t *update)
                            {
                               // The new text is parameter 1 because SET comes before WHERE.
                               // Swapping the two would look for the new text and put the old one
                               // back.
                               DBBind(update, 1, DB_SQLTYPE_VARCHAR, newText.cstr(), DB_BIND_STATIC);
                               DBBind(update, 2, DB_SQLTYPE_VARCHAR, oldText.cstr(), DB_BIND_STATIC);
                            });
}

bool ReplaceThresholdTexts()
{
   // The old texts have to repeat the stored wording character by character, including the three
   // leading spaces and the numbering. They serve only as search values, so improving their
   // wording would make the replacement miss its rows.
   String reachedDescriptionOld =
       JoinLines({L"Generated when threshold value reached for specific data collection item.", L"Parameters:", L"   1) Parameter name",
                  L"   2) Item description", L"   3) Threshold value", L"   4) Actual value", L"   5) Data collection item ID",
                  L"   6) Instance", L"   7) Repeat flag", L"   8) Current DCI value"});
   // JoinLines puts breaks only between its own lines, so the break between the lead and the
   // parameter list is added by hand.
   String reachedDescriptionNew =
       ThresholdEventLead(L"Generated when threshold value reached for specific data collection item.", true) + L"\r\n" +
       JoinLines({L"Parameters:", L"   dciName - Parameter name", L"   dciDescription - Item description",
                  L"   thresholdValue - Threshold value", L"   currentValue - Actual value which is compared to threshold value",
                  L"   dciId - Data collection item ID", L"   instance - Instance", L"   isRepeatedEvent - Repeat flag",
                  L"   dciValue - Last collected DCI value"});
   String rearmedDescriptionOld =
       JoinLines({L"Generated when threshold check is rearmed for specific data collection item.", L"Parameters:", L"   1) Parameter name",
                  L"   2) Item description", L"   3) Data collection item ID", L"   4) Instance", L"   5) Threshold value",
                  L"   6) Actual value", L"   7) Current DCI value"});
   // Oracle's copy of the text lacks the full stop of the line on the parameter syntax.
   String rearmedDescriptionNew =
       ThresholdEventLead(L"Generated when threshold check is rearmed for specific data collection item.", g_dbSyntax != DB_SYNTAX_ORACLE) +
       L"\r\n" +
       JoinLines({L"Parameters:", L"   dciName - Parameter name", L"   dciDescription - Item description",
                  L"   dciId - Data collection item ID", L"   instance - Instance", L"   thresholdValue - Threshold value",
                  L"   currentValue - Actual value which is compared to threshold value", L"   dciValue -  Last collected DCI value"});
   // The new messages refer to parameters by name where the old ones used positions: %2 becomes
   // %<dciDescription> and %1 becomes %<dciName>. In the first message, %3 and %4 become
   // thresholdValue and currentValue, each with the multipliers and units options. The four
   // replacements are independent of each other, but one that fails keeps the following ones from
   // running.
   return ReplaceEventText(
              L"message",
              L"Threshold reached for data collection item \"%2\" (Parameter: %1; Threshold value: %3; Actual value: %4)",
              L"Threshold reached for data collection item \"%<dciDescription>\" (Parameter: %<dciName>; Threshold value: "
              L"%<{multipliers, units}thresholdValue>; Actual value: %<{multipliers, units}currentValue>)") &&
          ReplaceEventText(L"message", L"Threshold rearmed for data collection item %2 (Parameter: %1)",
                           L"Threshold rearmed for data collection item %<dciDescription> (Parameter: %<dciName>)") &&
          ReplaceEventText(L"description", reachedDescriptionOld, reachedDescriptionNew) &&
          ReplaceEventText(L"description", rearmedDescriptionOld, rearmedDescriptionNew);
}

bool CopyTrustedNodes()
{
   // The columns come in the same order in the query and the INSERT, so field 0 goes to parameter
   // 1 and field 1 to parameter 2. The target's primary key spans both columns, so a pair can be
   // stored only once. The routine needs both tables, hence its place between the CREATE and the
   // DROP in step 43.6.
   return UpdateEachRow(L"SELECT source_object_id,target_node_id FROM trusted_nodes ORDER BY source_object_id",
                        L"INSERT INTO trusted_objects (object_id, trusted_object_id) VALUES (?, ?)", StatementKind::Checked,
                        [](db_statement_t *insert, db_result_t *rows, int row)
                        {
                           DBBind(insert, 1, DB_SQLTYPE_INTEGER, DBGetFieldUInt32(rows, row, 0));
                           DBBind(insert, 2, DB_SQLTYPE_INTEGER, DBGetFieldUInt32(rows, row, 1));
                           return true;
                        });
}

bool UpgradeFrom43_0To43_2()
{
   // The custom attribute table is new here and is created with a one-character action at once, so
   // only policy_pstorage_actions needs converting. The existing script column becomes
   // filter_script, which keeps its contents, and action_script starts out null in all rows.
   return CreateStepTable(L"CREATE TABLE policy_cattr_actions (rule_id integer not null, attribute_name varchar(127) not null, "
                          L"action char(1) not null, value $SQL:TEXT null, PRIMARY KEY(rule_id,attribute_name,action))") &&
          RunStepQuery(L"ALTER TABLE event_policy ADD action_script $SQL:TEXT") &&
          RenameStepColumn(L"event_policy", L"script", L"filter_script") &&
          ConvertActionColumn(L"policy_pstorage_actions", L"rule_id,ps_key,action") && RecordStepMinor(2);
}

bool UpgradeFrom43_1To43_2()
{
   // At 43.1 the custom attribute table already exists under a longer name and with integer codes,
   // so it is renamed first and then converted by its new name. Both this step and the one from
   // 43.0 end at minor 2 with a table called policy_cattr_actions that has the same key.
   return RunUnderSavepoint([] { return DBRenameTable(g_dbHandle, L"policy_cutom_attribute_actions", L"policy_cattr_actions"); }) &&
          ConvertActionColumn(L"policy_pstorage_actions", L"rule_id,ps_key,action") &&
          ConvertActionColumn(L"policy_cattr_actions", L"rule_id,attribute_name,action") && RecordStepMinor(2);
}

bool UpgradeFrom43_2To43_3()
{
   // Existing entries become '0'. The key is rebuilt because exclusion joins it: the same object
   // can then stand in one rule's list twice, once for each value of exclusion. The constraint
   // comes before the key, as key columns must not be null.
   return RunStepQuery(L"ALTER TABLE policy_source_list ADD exclusion char(1)") &&
          RunStepQuery(L"UPDATE policy_source_list SET exclusion='0'") && SetStepNotNull(L"policy_source_list", L"exclusion") &&
          RunUnderSavepoint([] { return DBDropPrimaryKey(g_dbHandle, L"policy_source_list"); }) &&
          RunUnderSavepoint([] { return DBAddPrimaryKey(g_dbHandle, L"policy_source_list", L"rule_id,object_id,exclusion"); }) &&
          RecordStepMinor(3);
}

bool UpgradeFrom43_3To43_4()
{
   return ReplaceThresholdTexts() && RecordStepMinor(4);
}

bool UpgradeFrom43_4To43_5()
{
   // The probe switches are worded as "disable", so their default of 0 leaves each probe switched
   // on.
   return CreateStepVariables(
              {{L"NetworkDiscovery.DisableProtocolProbe.Agent", L"0", 'B', nullptr, false,
                L"Disable probing discovered addresses for Orvane agent."},
               {L"NetworkDiscovery.DisableProtocolProbe.EtherNetIP", L"0", 'B', nullptr, false,
                L"Disable probing discovered addresses for EtherNet/IP support."},
               {L"NetworkDiscovery.DisableProtocolProbe.SNMP.V1", L"0", 'B', nullptr, false,
                L"Disable SNMP version 1 when probing discovered addresses for SNMP support."},
               {L"NetworkDiscovery.DisableProtocolProbe.SNMP.V2", L"0", 'B', nullptr, false,
                L"Disable SNMP version 2 when probing discovered addresses for SNMP support."},
               {L"NetworkDiscovery.DisableProtocolProbe.SNMP.V3", L"0", 'B', nullptr, false,
                L"Disable SNMP version 3 when probing discovered addresses for SNMP support."},
               {L"NetworkDiscovery.DisableProtocolProbe.SSH", L"0", 'B', nullptr, false,
                L"Disable probing discovered addresses for SSH support."},
               {L"SNMP.RetryCount", L"3", 'I', nullptr, true, L"Number of retries for SNMP requests sent by Orvane server."}}) &&
          RecordStepMinor(5);
}

bool UpgradeFrom43_5To43_6()
{
   // The setting is renamed in place and its var_value is left alone, so a check that was switched
   // on or off stays that way. The old table is dropped only after its rows have been copied; a
   // failed copy ends the chain before the DROP.
   return RunStepQuery(L"UPDATE config SET var_name='Objects.Security.CheckTrustedObjects',description='Enable/disable trusted objects check "
                       L"for cross-object access.' WHERE var_name='Objects.Security.CheckTrustedNodes'") &&
          CreateStepTable(L"CREATE TABLE trusted_objects (object_id integer not null, trusted_object_id integer not null, "
                          L"PRIMARY KEY(object_id,trusted_object_id))") &&
          CopyTrustedNodes() && RunStepQuery(L"DROP TABLE trusted_nodes") && RecordStepMinor(6);
}

bool UpgradeFrom43_6To43_7()
{
   return CreateStepTable(L"CREATE TABLE policy_time_frame_list (rule_id integer not null, time_frame_id integer not null, "
                          L"time_filter integer not null, date_filter $SQL:INT64 not null, PRIMARY KEY(rule_id,time_frame_id))") &&
          RecordStepMinor(7);
}

// The key takes is_virtual too: an ordinary and a virtual neighbour of one
// router, on no known interface, differ in nothing else, and the server
// stores both.
bool UpgradeFrom43_7To43_8()
{
   // Step 42.17 created ip_address as nullable, and a primary key takes no null columns, so the
   // constraint is set after the old key is gone and before the new one is added. With the address
   // in the key, one router can be stored several times on the same interface index, once for each
   // address.
   return RunUnderSavepoint([] { return DBDropPrimaryKey(g_dbHandle, L"ospf_neighbors"); }, StatementKind::Checked) &&
          RunUnderSavepoint([] { return DBSetNotNullConstraint(g_dbHandle, L"ospf_neighbors", L"ip_address"); }, StatementKind::Checked) &&
          RunUnderSavepoint([] { return DBAddPrimaryKey(g_dbHandle, L"ospf_neighbors", L"node_id,router_id,if_index,ip_address,is_virtual"); },
                            StatementKind::Checked) &&
          RecordStepMinor(8);
}

bool UpgradeFrom43_8To43_9()
{
   // The work lives in a shared routine that records no version for this step, so the minor is
   // recorded here, after the routine has succeeded.
   return UpgradeJournalAndCertificateLog() && RecordStepMinor(9);
}

bool UpgradeFrom43_9To44_0()
{
   // The move to 44.0 changes only the recorded version; the last table changes of this major
   // belong to step 43.9.
   return RunUnderSavepoint([] { return SetMajorSchemaVersion(44, 0); });
}

// 43.0 leads straight to 43.2, so the row of 43.1 serves only databases that stand there.
const UpgradeStep s_major43Steps[] = {
    {9, 44, 0, UpgradeFrom43_9To44_0}, {8, 43, 9, UpgradeFrom43_8To43_9}, {7, 43, 8, UpgradeFrom43_7To43_8},
    {6, 43, 7, UpgradeFrom43_6To43_7}, {5, 43, 6, UpgradeFrom43_5To43_6}, {4, 43, 5, UpgradeFrom43_4To43_5},
    {3, 43, 4, UpgradeFrom43_3To43_4}, {2, 43, 3, UpgradeFrom43_2To43_3}, {1, 43, 2, UpgradeFrom43_1To43_2},
    {0, 43, 2, UpgradeFrom43_0To43_2},
};
} // namespace

bool UpgradeFromV43()
{
   // The table and the number passed here must belong to the same major, because the rows name
   // their starting point by minor alone. The row count follows the array's size, so a new step
   // needs only its function and its row.
   return RunUpgradeSteps(43, s_major43Steps, sizeof(s_major43Steps) / sizeof(s_major43Steps[0]));
}
