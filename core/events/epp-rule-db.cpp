// A rule's rows: one in event_policy and its lists in nine tables keyed by
// chain and rule ID. Every list is read with its own query, so one that
// fails still leaves the others read.
#include "ovcore-events-rule.h"

#include <ovdb.h>

#include <functional>

// Builds a rule from database rows and writes it back. Loading takes two steps: the constructor
// reads the event_policy row and sets chain and rule ID, then loadFromDB uses those IDs to fill
// the lists through ReadList. Saving inserts the event_policy row first and then calls saveLists,
// where InsertRows does the work for each list table. Loading goes on after a failed list, while
// saving stops at the first failure. Neither direction opens a transaction or deletes rows, so the
// caller has to see to both.
static SharedString Text(db_result_t *result, int row, int column)
{
   return DBGetFieldAsSharedString(result, row, column);
}

// Columns are taken by position, so the caller's SELECT must list them in exactly this order, from
// 0 for the chain ID to 24 for the category script. It is not the order of the INSERT in saveToDB:
// the alarm impact is column 12 here and parameter 6 there. The lists stay unread until
// loadFromDB.
EPRule::EPRule(db_result_t *result, int row, const wchar_t *chainName)
{
   // The defaults go in first, so that the values read below replace them.
   initDefaults(DBGetFieldUInt32(result, row, 1));
   m_chainId = DBGetFieldUInt32(result, row, 0);
   m_chainName = chainName;
   m_guid = DBGetFieldGUID(result, row, 2);
   m_flags = DBGetFieldUInt32(result, row, 3);
   m_comments = Text(result, row, 4);
   m_alarmMessage = Text(result, row, 5);
   m_alarmSeverity = DBGetFieldInt32(result, row, 6);
   m_alarmKey = Text(result, row, 7);
   m_filterScriptSource = Text(result, row, 8);
   m_alarmTimeout = DBGetFieldUInt32(result, row, 9);
   m_alarmTimeoutEvent = DBGetFieldUInt32(result, row, 10);
   m_rcaScriptName = Text(result, row, 11);
   m_alarmImpact = Text(result, row, 12);
   m_actionScriptSource = Text(result, row, 13);
   DBGetField(result, row, 14, m_downtimeTag, MAX_DOWNTIME_TAG_LENGTH);
   m_aiAgentInstructions = Text(result, row, 15);
   m_incidentDelay = DBGetFieldUInt32(result, row, 16);
   m_incidentTitle = Text(result, row, 17);
   m_incidentDescription = Text(result, row, 18);
   m_incidentAIAnalysisDepth = DBGetFieldInt32(result, row, 19);
   m_incidentAIPrompt = Text(result, row, 20);
   m_modifiedByGuid = DBGetFieldGUID(result, row, 21);
   m_modifiedByName = DBGetFieldAsString(result, row, 22);
   m_modificationTime = DBGetFieldUInt32(result, row, 23);
   m_alarmCategoryScript = Text(result, row, 24);
   // Needs the script sources from columns 8 and 13, so it comes after them.
   compileScripts(true);
}

// Runs the list query for this rule and hands each row to the reader; false
// when the query fails.
static bool ReadList(db_handle_t *hdb, const wchar_t *query, uint32_t chainId, uint32_t ruleId,
                     const std::function<void(db_result_t *, int)> &readRow)
{
   // Each list query must have the chain ID as its first placeholder and the rule ID as its
   // second.
   db_statement_t *statement = DBPrepare(hdb, query);
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, chainId);
   DBBind(statement, 2, DB_SQLTYPE_INTEGER, ruleId);
   db_result_t *result = DBSelectPrepared(statement);
   DBFreeStatement(statement);
   return DBReadRows(result, readRow);
}

// Action 1 sets a key to a value, action 2 deletes the key; others are ignored.
static void ReadStorageAction(db_result_t *result, int row, StringMap *set, StringList *deleted)
{
   // The value column is read for action 1 alone; saved deletions have none.
   int action = DBGetFieldInt32(result, row, 0);
   wchar_t key[256];
   DBGetField(result, row, 1, key, 256);
   if (action == 1)
      set->set(key, DBGetFieldAsString(result, row, 2));
   else if (action == 2)
      deleted->add(key);
}

// Call once on a rule fresh from the row constructor: the lists are appended to, so a second call
// would double the sources, time frames and actions. False means that at least one query failed,
// and the rule then holds the rows of the others.
bool EPRule::loadFromDB(db_handle_t *hdb)
{
   bool success = true;
   // Success is only ever set to false here, so a later good query cannot hide an earlier failure.
   auto read = [&](const wchar_t *query, const std::function<void(db_result_t *, int)> &readRow)
   {
      if (!ReadList(hdb, query, m_chainId, m_id, readRow))
         success = false;
   };
   read(L"SELECT object_id,exclusion FROM policy_source_list WHERE chain_id=? AND rule_id=?",
        [this](db_result_t *r, int i)
        {
           // One character and its terminator. Rows with '1' go to the exclusions, any other value
           // to the sources.
           wchar_t exclusion[2];
           DBGetField(r, i, 1, exclusion, 2);
           (exclusion[0] == L'1' ? m_sourceExclusions : m_sources).push_back(DBGetFieldUInt32(r, i, 0));
        });
   // The codes are gathered first because setEvents takes the whole list at once.
   std::vector<uint32_t> events;
   read(L"SELECT event_code FROM policy_event_list WHERE chain_id=? AND rule_id=?",
        [&events](db_result_t *r, int i) { events.push_back(DBGetFieldUInt32(r, i, 0)); });
   setEvents(events);
   read(L"SELECT time_filter,date_filter FROM policy_time_frame_list WHERE chain_id=? AND rule_id=?",
        [this](db_result_t *r, int i) { m_timeFrames.emplace_back(DBGetFieldUInt32(r, i, 0), DBGetFieldUInt64(r, i, 1)); });
   read(L"SELECT action_id,timer_delay,timer_key,blocking_timer_key,snooze_time,active FROM policy_action_list WHERE chain_id=? AND "
        L"rule_id=?",
        [this](db_result_t *r, int i)
        {
           ActionExecutionConfiguration action;
           action.actionId = DBGetFieldUInt32(r, i, 0);
           action.timerDelay = Text(r, i, 1);
           action.timerKey = Text(r, i, 2);
           action.blockingTimerKey = Text(r, i, 3);
           action.snoozeTime = Text(r, i, 4);
           wchar_t active[2];
           DBGetField(r, i, 5, active, 2);
           action.active = (active[0] == L'1');
           m_actions.push_back(action);
        });
   read(L"SELECT timer_key FROM policy_timer_cancellation_list WHERE chain_id=? AND rule_id=?",
        [this](db_result_t *r, int i) { m_timerCancellations.add(DBGetFieldAsString(r, i, 0)); });
   read(L"SELECT action,ps_key,value FROM policy_pstorage_actions WHERE chain_id=? AND rule_id=?",
        [this](db_result_t *r, int i) { ReadStorageAction(r, i, &m_pstorageSetActions, &m_pstorageDeleteActions); });
   read(L"SELECT action,attribute_name,value FROM policy_cattr_actions WHERE chain_id=? AND rule_id=?",
        [this](db_result_t *r, int i) { ReadStorageAction(r, i, &m_customAttributeSetActions, &m_customAttributeDeleteActions); });
   read(L"SELECT category_id FROM alarm_category_map WHERE chain_id=? AND rule_id=?",
        [this](db_result_t *r, int i) { m_alarmCategories.push_back(DBGetFieldUInt32(r, i, 0)); });
   // Chain calls are the list read with an ORDER BY: sequence_number is the index written by
   // saveLists, so the calls come back in the order they were saved.
   read(L"SELECT target_chain_id FROM policy_chain_call_list WHERE chain_id=? AND rule_id=? ORDER BY sequence_number",
        [this](db_result_t *r, int i) { addChainCall(DBGetFieldUInt32(r, i, 0)); });
   return success;
}

// Saves the rule under the chain and ID it already has; the longer form can put it elsewhere
// without changing the object.
bool EPRule::saveToDB(db_handle_t *hdb, const uuid &userGuid, const wchar_t *userName, time_t saveTime) const
{
   return saveToDB(hdb, m_chainId, m_id, userGuid, userName, saveTime);
}

// The position becomes the rule_id of the row and of each list row, so a rule with m_id 5 saved at
// position 2 is stored as rule 2 while the object still says 5. User and time come from the
// arguments, not from the rule's own modification fields.
bool EPRule::saveToDB(db_handle_t *hdb, uint32_t chainId, uint32_t position, const uuid &userGuid, const wchar_t *userName,
                      time_t saveTime) const
{
   // Parameters follow the column list, with chain_id last as number 25; a new column needs its
   // placeholder and its bind at the same place, and a read in the constructor.
   db_statement_t *statement = DBPrepare(
       hdb, L"INSERT INTO event_policy (rule_id,rule_guid,flags,comments,alarm_message,alarm_impact,alarm_severity,alarm_key,filter_script,"
            L"alarm_timeout,alarm_timeout_event,rca_script_name,action_script,downtime_tag,ai_instructions,incident_delay,incident_title,"
            L"incident_description,incident_ai_depth,incident_ai_prompt,modified_by_guid,modified_by_name,modification_time,"
            L"alarm_category_script,chain_id) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, position);
   DBBind(statement, 2, DB_SQLTYPE_VARCHAR, m_guid);
   // Signed columns keep the high bits; readers take them back unsigned.
   DBBind(statement, 3, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_flags));
   // Statically bound texts belong to the rule or the caller, so they live past DBExecute.
   DBBind(statement, 4, DB_SQLTYPE_TEXT, m_comments.cstrOrNull(), DB_BIND_STATIC);
   DBBind(statement, 5, DB_SQLTYPE_VARCHAR, m_alarmMessage.cstrOrNull(), DB_BIND_STATIC, 2000);
   DBBind(statement, 6, DB_SQLTYPE_VARCHAR, m_alarmImpact.cstrOrNull(), DB_BIND_STATIC, 1000);
   DBBind(statement, 7, DB_SQLTYPE_INTEGER, m_alarmSeverity);
   DBBind(statement, 8, DB_SQLTYPE_VARCHAR, m_alarmKey.cstrOrNull(), DB_BIND_STATIC, 256);
   DBBind(statement, 9, DB_SQLTYPE_TEXT, m_filterScriptSource.cstrOrNull(), DB_BIND_STATIC);
   DBBind(statement, 10, DB_SQLTYPE_INTEGER, m_alarmTimeout);
   DBBind(statement, 11, DB_SQLTYPE_INTEGER, m_alarmTimeoutEvent);
   DBBind(statement, 12, DB_SQLTYPE_VARCHAR, m_rcaScriptName.cstrOrNull(), DB_BIND_STATIC, 256);
   DBBind(statement, 13, DB_SQLTYPE_TEXT, m_actionScriptSource.cstrOrNull(), DB_BIND_STATIC);
   DBBind(statement, 14, DB_SQLTYPE_VARCHAR, m_downtimeTag, DB_BIND_STATIC);
   DBBind(statement, 15, DB_SQLTYPE_TEXT, m_aiAgentInstructions.cstrOrNull(), DB_BIND_STATIC);
   DBBind(statement, 16, DB_SQLTYPE_INTEGER, m_incidentDelay);
   DBBind(statement, 17, DB_SQLTYPE_VARCHAR, m_incidentTitle.cstrOrNull(), DB_BIND_STATIC, 255);
   DBBind(statement, 18, DB_SQLTYPE_VARCHAR, m_incidentDescription.cstrOrNull(), DB_BIND_STATIC, 2000);
   DBBind(statement, 19, DB_SQLTYPE_INTEGER, m_incidentAIAnalysisDepth);
   DBBind(statement, 20, DB_SQLTYPE_VARCHAR, m_incidentAIPrompt.cstrOrNull(), DB_BIND_STATIC, 2000);
   DBBind(statement, 21, DB_SQLTYPE_VARCHAR, userGuid);
   DBBind(statement, 22, DB_SQLTYPE_VARCHAR, userName, DB_BIND_STATIC, 63);
   // The time is cut to 32 bits and bound as signed: 2147483648 is stored as -2147483648, and the
   // unsigned read in the constructor gives 2147483648 again.
   DBBind(statement, 23, DB_SQLTYPE_INTEGER, static_cast<int32_t>(static_cast<uint32_t>(saveTime)));
   DBBind(statement, 24, DB_SQLTYPE_VARCHAR, m_alarmCategoryScript.cstrOrNull(), DB_BIND_STATIC, 256);
   DBBind(statement, 25, DB_SQLTYPE_INTEGER, chainId);
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   // The list rows are written after the main row and only when that went in.
   return success && saveLists(hdb, chainId, position);
}

// One prepared insert for count rows whose first two parameters are the
// rule's chain and ID; bindRow binds the rest of row i. Nothing to insert
// is success.
static bool InsertRows(db_handle_t *hdb, const wchar_t *query, uint32_t chainId, uint32_t ruleId, size_t count,
                       const std::function<void(db_statement_t *, size_t)> &bindRow)
{
   if (count == 0)
      return true;
   // The last argument tells whether the statement will be run more than once.
   db_statement_t *statement = DBPrepare(hdb, query, count > 1);
   if (statement == nullptr)
      return false;
   bool success = true;
   // Stops at the first failed row; the rows before it stay inserted unless the caller rolls back.
   for (size_t i = 0; (i < count) && success; i++)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, chainId);
      DBBind(statement, 2, DB_SQLTYPE_INTEGER, ruleId);
      bindRow(statement, i);
      success = DBExecute(statement);
   }
   DBFreeStatement(statement);
   return success;
}

// The query must have the ID as its third and last placeholder; further columns are literals, like
// the exclusion mark in policy_source_list.
static bool InsertIds(db_handle_t *hdb, const wchar_t *query, uint32_t chainId, uint32_t ruleId, const std::vector<uint32_t> &ids)
{
   return InsertRows(hdb, query, chainId, ruleId, ids.size(),
                     [&ids](db_statement_t *s, size_t i) { DBBind(s, 3, DB_SQLTYPE_INTEGER, ids[i]); });
}

// Set entries as action 1 with their value, then deleted keys as action 2.
static bool InsertStorageActions(db_handle_t *hdb, const wchar_t *query, uint32_t chainId, uint32_t ruleId, const StringMap &set,
                                 const StringList &deleted)
{
   // The pairs hold pointers into set and deleted, which must stay unchanged until InsertRows
   // returns.
   std::vector<std::pair<const wchar_t *, const wchar_t *>> rows;
   for (auto entry : set)
      rows.emplace_back(entry.key, entry.value);
   // Marks where deletions begin. Two set entries and one deleted key give setCount 2: rows 0 and
   // 1 are written as action 1, row 2 as action 2 with a null value.
   size_t setCount = rows.size();
   for (const wchar_t *key : deleted)
      rows.emplace_back(key, nullptr);
   return InsertRows(hdb, query, chainId, ruleId, rows.size(),
                     [&rows, setCount](db_statement_t *s, size_t i)
                     {
                        DBBind(s, 3, DB_SQLTYPE_INTEGER, static_cast<int32_t>((i < setCount) ? 1 : 2));
                        DBBind(s, 4, DB_SQLTYPE_VARCHAR, rows[i].first, DB_BIND_STATIC, 127);
                        DBBind(s, 5, DB_SQLTYPE_TEXT, rows[i].second, DB_BIND_STATIC);
                     });
}

// Each step runs only if those before it succeeded, so false can leave some tables written and the
// rest not. An empty list counts as success. The record_id, time_frame_id and sequence_number
// columns take the index in the list and begin at 0 for each rule.
bool EPRule::saveLists(db_handle_t *hdb, uint32_t chainId, uint32_t ruleId) const
{
   bool success =
       InsertRows(hdb,
                  L"INSERT INTO policy_action_list (chain_id,rule_id,action_id,timer_delay,timer_key,blocking_timer_key,snooze_time,"
                  L"active,record_id) VALUES (?,?,?,?,?,?,?,?,?)",
                  chainId, ruleId, m_actions.size(),
                  [this](db_statement_t *s, size_t i)
                  {
                     // A reference, since the texts are bound from it and must still exist when
                     // InsertRows executes the row; a local copy would be gone by then.
                     const ActionExecutionConfiguration &a = m_actions[i];
                     DBBind(s, 3, DB_SQLTYPE_INTEGER, a.actionId);
                     DBBind(s, 4, DB_SQLTYPE_VARCHAR, a.timerDelay.cstrOrNull(), DB_BIND_STATIC, 127);
                     DBBind(s, 5, DB_SQLTYPE_VARCHAR, a.timerKey.cstrOrNull(), DB_BIND_STATIC, 127);
                     DBBind(s, 6, DB_SQLTYPE_VARCHAR, a.blockingTimerKey.cstrOrNull(), DB_BIND_STATIC, 127);
                     DBBind(s, 7, DB_SQLTYPE_VARCHAR, a.snoozeTime.cstrOrNull(), DB_BIND_STATIC, 127);
                     DBBind(s, 8, DB_SQLTYPE_VARCHAR, a.active ? L"1" : L"0", DB_BIND_STATIC);
                     DBBind(s, 9, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(i));
                  });
   success = success && InsertRows(hdb, L"INSERT INTO policy_timer_cancellation_list (chain_id,rule_id,timer_key) VALUES (?,?,?)", chainId,
                                   ruleId, m_timerCancellations.size(),
                                   [this](db_statement_t *s, size_t i) {
                                      DBBind(s, 3, DB_SQLTYPE_VARCHAR, m_timerCancellations.get(static_cast<int>(i)), DB_BIND_STATIC, 127);
                                   });
   success =
       success && InsertIds(hdb, L"INSERT INTO policy_event_list (chain_id,rule_id,event_code) VALUES (?,?,?)", chainId, ruleId, m_events);
   success =
       success &&
       InsertRows(hdb, L"INSERT INTO policy_time_frame_list (chain_id,rule_id,time_frame_id,time_filter,date_filter) VALUES (?,?,?,?,?)",
                  chainId, ruleId, m_timeFrames.size(),
                  [this](db_statement_t *s, size_t i)
                  {
                     DBBind(s, 3, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(i));
                     DBBind(s, 4, DB_SQLTYPE_INTEGER, m_timeFrames[i].timeFilter);
                     DBBind(s, 5, DB_SQLTYPE_BIGINT, m_timeFrames[i].dateFilter);
                  });
   // Sources and exclusions share one table, told apart by the literal '0' or '1' that loadFromDB
   // tests.
   success = success && InsertIds(hdb, L"INSERT INTO policy_source_list (chain_id,rule_id,object_id,exclusion) VALUES (?,?,?,'0')", chainId,
                                  ruleId, m_sources);
   success = success && InsertIds(hdb, L"INSERT INTO policy_source_list (chain_id,rule_id,object_id,exclusion) VALUES (?,?,?,'1')", chainId,
                                  ruleId, m_sourceExclusions);
   success = success &&
             InsertStorageActions(hdb, L"INSERT INTO policy_pstorage_actions (chain_id,rule_id,action,ps_key,value) VALUES (?,?,?,?,?)",
                                  chainId, ruleId, m_pstorageSetActions, m_pstorageDeleteActions);
   success = success && InsertStorageActions(
                            hdb, L"INSERT INTO policy_cattr_actions (chain_id,rule_id,action,attribute_name,value) VALUES (?,?,?,?,?)",
                            chainId, ruleId, m_customAttributeSetActions, m_customAttributeDeleteActions);
   success = success && InsertIds(hdb, L"INSERT INTO alarm_category_map (chain_id,rule_id,category_id) VALUES (?,?,?)", chainId, ruleId,
                                  m_alarmCategories);
   return success &&
          InsertRows(hdb, L"INSERT INTO policy_chain_call_list (chain_id,rule_id,target_chain_id,sequence_number) VALUES (?,?,?,?)",
                     chainId, ruleId, m_chainCalls.size(),
                     [this](db_statement_t *s, size_t i)
                     {
                        // Only the target's ID is stored; addChainCall builds the entry again on
                        // loading.
                        DBBind(s, 3, DB_SQLTYPE_INTEGER, m_chainCalls[i]->targetChainId);
                        DBBind(s, 4, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(i));
                     });
}
