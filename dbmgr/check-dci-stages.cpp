// Checker stages over data collection and events: DCIs of deleted objects,
// source nodes and template bindings that name nothing, interface peers and
// path check results of deleted objects, event codes that no longer exist,
// raw values and thresholds of deleted DCIs.
#include "checker.h"
#include <ovterminal.h>

namespace
{
// One column that stores event codes, and the code that replaces a broken one. Each rule is
// handled by CheckEventCodeRule(), so covering another column takes one more row in the table
// below.
struct EventCodeRule
{
   // Plural wording, since it follows a count in the messages.
   const wchar_t *description;
   const wchar_t *table;
   const wchar_t *column;
   uint32_t defaultCode;
   // True where zero in the column is a valid "no event" and must not be reported.
   bool zeroSkipped;
};

const EventCodeRule s_eventCodeRules[] = {
    {L"threshold activation events", L"thresholds", L"event_code", 17, false},
    {L"threshold rearm events", L"thresholds", L"rearm_event_code", 18, false},
    {L"table threshold activation events", L"dct_thresholds", L"activation_event", 69, false},
    {L"table threshold deactivation events", L"dct_thresholds", L"deactivation_event", 70, false},
    {L"condition activation events", L"conditions", L"activation_event", 34, false},
    {L"condition deactivation events", L"conditions", L"deactivation_event", 35, false},
    {L"SNMP trap mappings", L"snmp_trap_cfg", L"event_code", 500, false},
    {L"rule alarm timeout events", L"event_policy", L"alarm_timeout_event", 43, true},
};

// Columns of a peer reference pair and how a broken pair is reset.
struct PeerReference
{
   const wchar_t *table;
   const wchar_t *objectColumn;
   const wchar_t *interfaceColumn;
   const wchar_t *kind;
   const wchar_t *thing;
   // The assignments that clear the pair, including the columns that describe it, so that no
   // detail of the old reference remains.
   const wchar_t *resetList;
};

// The table name drives the search while tableDci picks the deletions, so the two arguments must
// agree. The question needs placeholders for the DCI and its object, in that order.
void CheckOrphanDcis(const wchar_t *table, const wchar_t *question, bool tableDci)
{
   db_result_t *rows =
       SQLSelect(String::format(L"SELECT item_id,node_id FROM %ls WHERE node_id NOT IN (SELECT object_id FROM object_properties)", table));
   if (rows == nullptr)
      return;
   for (int row = 0; row < DBGetNumRows(rows); row++)
   {
      uint32_t item = DBGetFieldUInt32(rows, row, 0);
      g_dbCheckErrors++;
      if (!GetYesNoEx(question, item, DBGetFieldUInt32(rows, row, 1)))
         continue;
      // The dependent rows go together with the DCI. Left behind, they would themselves refer to a
      // DCI that does not exist, which is what the raw value and threshold stages search for.
      if (tableDci)
         RepairWithAll({String::format(L"DELETE FROM dc_tables WHERE item_id=%u", item),
                        String::format(L"DELETE FROM dc_table_columns WHERE table_id=%u", item)});
      else
         RepairWithAll({String::format(L"DELETE FROM items WHERE item_id=%u", item),
                        String::format(L"DELETE FROM thresholds WHERE item_id=%u", item),
                        String::format(L"DELETE FROM raw_dci_values WHERE item_id=%u", item)});
   }
   DBFreeResult(rows);
}

// Zero in proxy_node means that no source node is set, so those rows are not read. The repair
// writes this zero and leaves the DCI otherwise unchanged.
void CheckSourceNodes(const wchar_t *table, const wchar_t *question, bool reportProgress)
{
   db_result_t *rows = SQLSelect(String::format(L"SELECT item_id,node_id,proxy_node FROM %ls WHERE proxy_node<>0", table));
   if (rows == nullptr)
      return;
   // Two calls share one stage, and only one of them may set the total and advance the progress,
   // or the second would overwrite the count of the first.
   if (reportProgress)
      SetStageWorkTotal(DBGetNumRows(rows));
   for (int row = 0; row < DBGetNumRows(rows); row++)
   {
      uint32_t item = DBGetFieldUInt32(rows, row, 0);
      uint32_t proxy = DBGetFieldUInt32(rows, row, 2);
      if (!IsDatabaseRecordExist(g_dbHandle, L"nodes", L"id", proxy))
      {
         g_dbCheckErrors++;
         if (GetYesNoEx(question, item, DBGetFieldUInt32(rows, row, 1), proxy))
            RepairWith(String::format(L"UPDATE %ls SET proxy_node=0 WHERE item_id=%u", table, item));
      }
      if (reportProgress)
         UpdateStageProgress(1);
   }
   DBFreeResult(rows);
}

// One query joins each bound DCI with everything its template id might name, and the loop then
// sorts out which it was. Bindings that contradict an existing object are only reported; the one
// repair offered is to unbind a DCI whose template id names no object at all.
void CheckTemplateBindings(const wchar_t *table, const wchar_t *kind)
{
   db_result_t *rows = GuardedSelect(String::format(
       L"SELECT d.item_id,d.node_id,d.template_id,d.template_item_id,r.item_id,c.id,t.id,p.object_id,cm.node_id,nm.node_id FROM %ls d LEFT "
       L"OUTER "
       L"JOIN %ls r ON r.item_id=d.template_item_id AND r.node_id=d.node_id LEFT OUTER JOIN clusters c ON c.id=d.template_id LEFT OUTER "
       L"JOIN "
       L"templates t ON t.id=d.template_id LEFT OUTER JOIN object_properties p ON p.object_id=d.template_id LEFT OUTER JOIN "
       L"cluster_members cm ON "
       L"cm.cluster_id=d.template_id AND cm.node_id=d.node_id LEFT OUTER JOIN dct_node_map nm ON nm.template_id=d.template_id AND "
       L"nm.node_id=d.node_id WHERE d.template_id<>0 ORDER BY d.item_id",
       table, table));
   if (rows == nullptr)
      return;
   SetStageWorkTotal(DBGetNumRows(rows));
   for (int row = 0; (row < DBGetNumRows(rows)) && CheckGuard(); row++)
   {
      // The indexes follow the select list: 4 is the discovery root found on the same object, 5 a
      // cluster, 6 a template, 7 any object with the id, 8 the cluster membership and 9 the
      // template mapping. An outer join without a match gives NULL, which is read as zero here, so
      // zero means "not found". A change to the select list must be repeated here.
      uint32_t v[10];
      for (int column = 0; column < 10; column++)
         v[column] = DBGetFieldUInt32(rows, row, column);
      uint32_t item = v[0], owner = v[1], templateId = v[2], templateItem = v[3];
      // A DCI bound to its own object was created by instance discovery, and its template item is
      // another DCI there. Item 50 on object 7 with template 7 and template item 40 needs item 40
      // on object 7. This case comes first because the later ones would judge the owner's id as a
      // template or cluster.
      if (templateId == owner)
      {
         if (v[4] == 0)
         {
            g_dbCheckErrors++;
            WriteToTerminalEx(L"\n%ls [%u] on object [%u] has instance discovery root [%u] which does not exist on that object\n", kind,
                              item, owner, templateItem);
         }
      }
      else if (v[5] != 0)
      {
         // The cluster exists, so the object must be listed among its members.
         if (v[8] == 0)
         {
            g_dbCheckErrors++;
            WriteToTerminalEx(L"\n%ls [%u] on object [%u] is bound to cluster [%u] but the object is not a member of that cluster\n", kind,
                              item, owner, templateId);
         }
      }
      else if (v[6] != 0)
      {
         // The template exists, so there must be a mapping of it to this object.
         if (v[9] == 0)
         {
            g_dbCheckErrors++;
            WriteToTerminalEx(L"\n%ls [%u] on object [%u] is bound to template [%u] which is not applied to that object\n", kind, item,
                              owner, templateId);
         }
      }
      else
      {
         g_dbCheckErrors++;
         // The id belongs to some other type of object. The choice of repair is not clear from the
         // data, so this is a report without a question.
         if (v[7] != 0)
            WriteToTerminalEx(L"\n%ls [%u] on object [%u] is bound to object [%u] which is neither a template nor a cluster\n", kind, item,
                              owner, templateId);
         else if (GetYesNoEx(L"%ls [%u] on object [%u] is bound to non-existing template [%u]. Unbind?", kind, item, owner, templateId) &&
                  CheckGuard())
            RepairWith(String::format(L"UPDATE %ls SET template_id=0,template_item_id=0 WHERE item_id=%u", table, item));
      }
      UpdateStageProgress(1);
   }
   DBFreeResult(rows);
}

void CheckPeerReferences(const PeerReference &r, const wchar_t *stageName)
{
   StartStage(stageName, 1);
   // The outer joins find the object and the interface separately, and the condition keeps just
   // the rows where a nonzero id has no match. Zero ids mean "no reference" and are not broken.
   db_result_t *rows = GuardedSelect(String::format(L"SELECT t.id,t.%ls,t.%ls,po.object_id,pi.object_id FROM %ls t LEFT OUTER JOIN "
                                                    L"object_properties po ON po.object_id=t.%ls LEFT OUTER JOIN "
                                                    L"object_properties pi ON pi.object_id=t.%ls WHERE (t.%ls<>0 AND po.object_id IS NULL) "
                                                    L"OR (t.%ls<>0 AND pi.object_id IS NULL) ORDER BY t.id",
                                                    r.objectColumn, r.interfaceColumn, r.table, r.objectColumn, r.interfaceColumn,
                                                    r.objectColumn, r.interfaceColumn));
   if (rows != nullptr)
   {
      SetStageWorkTotal(DBGetNumRows(rows));
      for (int row = 0; (row < DBGetNumRows(rows)) && CheckGuard(); row++)
      {
         uint32_t id = DBGetFieldUInt32(rows, row, 0);
         uint32_t object = DBGetFieldUInt32(rows, row, 1);
         uint32_t iface = DBGetFieldUInt32(rows, row, 2);
         // The same conditions as in the query are applied again, because a returned row does not
         // tell which half is broken. If object 12 is missing and interface 30 exists, the text
         // names only object 12.
         bool objectBroken = (object != 0) && DBIsNull(rows, row, 3);
         bool interfaceBroken = (iface != 0) && DBIsNull(rows, row, 4);
         // A row is returned only when at least one half is broken, so the last choice is reached
         // just for a broken interface.
         String description = (objectBroken && interfaceBroken) ? String::format(L"object [%u] and interface [%u]", object, iface)
                              : objectBroken                    ? String::format(L"object [%u]", object)
                                                                : String::format(L"interface [%u]", iface);
         g_dbCheckErrors++;
         // One broken half resets the whole pair, since the two ids describe a single peer or
         // result.
         if (GetYesNoEx(L"%ls [%u] %ls refers to non-existing %ls. Reset it?", r.kind, id, r.thing, description.cstr()) && CheckGuard())
            RepairWith(String::format(L"UPDATE %ls SET %ls WHERE id=%u", r.table, r.resetList, id));
         UpdateStageProgress(1);
      }
      DBFreeResult(rows);
   }
   EndStage();
}

void CheckEventCodeRule(const EventCodeRule &r)
{
   // The rules share one stage but concern different columns, so a bulk answer must not pass from
   // one rule to the next.
   ResetBulkYesNo();
   // Becomes part of the WHERE clause, which is why it ends with AND. Without the flag it is
   // empty, and a zero is tested like any other code.
   String zeroFilter = r.zeroSkipped ? String::format(L"t.%ls<>0 AND ", r.column) : String();
   // Grouping gives one row per missing code with the number of its uses, so the user is asked
   // once per code and not once per record.
   db_result_t *rows =
       GuardedSelect(String::format(L"SELECT t.%ls,count(*) FROM %ls t LEFT OUTER JOIN event_cfg e ON e.event_code=t.%ls WHERE %ls"
                                    L"e.event_code IS NULL GROUP BY t.%ls",
                                    r.column, r.table, r.column, zeroFilter.cstr(), r.column));
   if (rows == nullptr)
      return;
   bool defaultExists = false;
   // The default code is looked up once per rule, and only if there is something to reset.
   if (DBGetNumRows(rows) > 0 && CheckGuard())
   {
      db_result_t *found = SQLSelect(String::format(L"SELECT event_code FROM event_cfg WHERE event_code=%u", r.defaultCode));
      if (found != nullptr)
      {
         defaultExists = DBGetNumRows(found) > 0;
         DBFreeResult(found);
      }
   }
   for (int row = 0; (row < DBGetNumRows(rows)) && CheckGuard(); row++)
   {
      uint32_t code = DBGetFieldUInt32(rows, row, 0);
      int32_t count = DBGetFieldInt32(rows, row, 1);
      g_dbCheckErrors++;
      // Replacing one missing code with another would repair nothing, so without the default event
      // the problem is only reported. This also covers the case where the missing code is the
      // default itself.
      if (!defaultExists)
         WriteToTerminalEx(L"\n%d %ls refer to non-existing event code %u (%ls.%ls) and default event %u does not exist either\n", count,
                           r.description, code, r.table, r.column, r.defaultCode);
      else if (GetYesNoEx(L"%d %ls refer to non-existing event code %u (%ls.%ls). Reset to default event %u (EPP behavior may change)?",
                          count, r.description, code, r.table, r.column, r.defaultCode) &&
               CheckGuard())
         RepairWith(String::format(L"UPDATE %ls SET %ls=%u WHERE %ls=%u", r.table, r.column, r.defaultCode, r.column, code));
   }
   DBFreeResult(rows);
}
} // namespace

void CheckDciConfiguration()
{
   StartStage(L"DCI configuration", 1);
   CheckOrphanDcis(L"items", L"DCI [%u] belongs to non-existing object [%u]. Delete?", false);
   // The wording changes from DCIs to table DCIs, so the earlier bulk answer is dropped.
   ResetBulkYesNo();
   CheckOrphanDcis(L"dc_tables", L"Table DCI [%u] belongs to non-existing object [%u]. Delete?", true);
   EndStage();
}

void CheckDciSourceNodes()
{
   StartStage(L"DCI source nodes", 1);
   CheckSourceNodes(L"items", L"DCI [%u] on node [%u] refers to non-existing source node [%u]. Reset source node to none?", true);
   ResetBulkYesNo();
   CheckSourceNodes(L"dc_tables", L"Table DCI [%u] on node [%u] refers to non-existing source node [%u]. Reset source node to none?",
                    false);
   EndStage();
}

void CheckDciTemplateBindings()
{
   StartStage(L"DCI template bindings", 1);
   CheckTemplateBindings(L"items", L"DCI");
   EndStage();
   // The first stage is already closed here, so returning leaves no stage open.
   if (!CheckGuard())
      return;
   StartStage(L"Table DCI template bindings", 1);
   CheckTemplateBindings(L"dc_tables", L"Table DCI");
   EndStage();
}

void CheckInterfacePeers()
{
   CheckPeerReferences({L"interfaces", L"peer_node_id", L"peer_if_id", L"Interface", L"peer",
                        L"peer_node_id=0,peer_if_id=0,peer_proto=0,peer_last_updated=0"},
                       L"Interface peers");
}

void CheckNodePathCheckResults()
{
   CheckPeerReferences({L"nodes", L"path_check_node_id", L"path_check_iface_id", L"Node", L"path check result",
                        L"path_check_reason=0,path_check_node_id=0,path_check_iface_id=0"},
                       L"Node path check results");
}

void CheckEventCodeReferences()
{
   // The total is computed from the table, so it follows when rules are added or removed.
   StartStage(L"Event code references", sizeof(s_eventCodeRules) / sizeof(s_eventCodeRules[0]));
   for (const EventCodeRule &r : s_eventCodeRules)
   {
      if (!CheckGuard())
         break;
      CheckEventCodeRule(r);
      UpdateStageProgress(1);
   }
   EndStage();
}

void CheckNotificationChannelReferences()
{
   StartStage(L"Notification channel references", 1);
   // In LIKE, the underscore stands for exactly one character, so '_%' requires a name of at least
   // one character. Actions without a channel name are thereby skipped.
   db_result_t *rows =
       GuardedSelect(L"SELECT a.action_id,a.action_name,a.channel_name FROM actions a LEFT OUTER JOIN notification_channels c ON "
                     L"c.name=a.channel_name WHERE a.action_type=3 AND a.channel_name LIKE '_%' AND c.name IS NULL ORDER BY a.action_id");
   if (rows != nullptr)
   {
      for (int row = 0; row < DBGetNumRows(rows); row++)
      {
         wchar_t name[64], channel[64];
         DBGetField(rows, row, 1, name, 64);
         DBGetField(rows, row, 2, channel, 64);
         g_dbCheckErrors++;
         // Which channel was meant cannot be derived from the data, so the stage reports without
         // offering a repair.
         WriteToTerminalEx(L"\nNotification action [%u] (\"%ls\") uses non-existing notification channel \"%ls\"\n",
                           DBGetFieldUInt32(rows, row, 0), name, channel);
      }
      DBFreeResult(rows);
   }
   EndStage();
}

void CheckRawDciValues()
{
   StartStage(L"Raw DCI values table", 1);
   // Taken once, so that the count and the later update use the same limit in milliseconds.
   int64_t now = CheckTimeMs();
   db_result_t *rows = SQLSelect(L"SELECT item_id FROM raw_dci_values");
   if (rows != nullptr)
   {
      // The extra unit belongs to the timestamp check after the loop: 200 rows give a total of
      // 201. If the select fails, the initial total of 1 still matches that single step.
      SetStageWorkTotal(DBGetNumRows(rows) + 1);
      for (int row = 0; row < DBGetNumRows(rows); row++)
      {
         uint32_t item = DBGetFieldUInt32(rows, row, 0);
         if (!IsDciExist(item, 0, L"items"))
         {
            g_dbCheckErrors++;
            if (GetYesNoEx(L"Found raw value record for non-existing DCI [%u]. Delete it?", item))
               RepairWith(String::format(L"DELETE FROM raw_dci_values WHERE item_id=%d", item));
         }
         UpdateStageProgress(1);
      }
      DBFreeResult(rows);
   }
   ResetBulkYesNo();
   if (SelectCount(String::format(L"SELECT count(*) FROM raw_dci_values WHERE last_poll_time>%lld", static_cast<long long>(now))) > 0)
   {
      g_dbCheckErrors++;
      // Records from the future are set to the current time and not deleted, because the DCI
      // itself may be valid. One question covers all of them.
      if (GetYesNoEx(L"Found DCIs with last poll timestamp in the future. Fix it?"))
         RepairWith(String::format(L"UPDATE raw_dci_values SET last_poll_time=%lld WHERE last_poll_time>%lld", static_cast<long long>(now),
                                   static_cast<long long>(now)));
   }
   UpdateStageProgress(1);
   EndStage();
}

void CheckDciThresholds()
{
   StartStage(L"DCI thresholds", 1);
   db_result_t *rows = SQLSelect(L"SELECT threshold_id,item_id FROM thresholds");
   if (rows != nullptr)
   {
      SetStageWorkTotal(DBGetNumRows(rows));
      for (int row = 0; row < DBGetNumRows(rows); row++)
      {
         uint32_t item = DBGetFieldUInt32(rows, row, 1);
         if (!IsDciExist(item, 0, L"items"))
         {
            g_dbCheckErrors++;
            if (GetYesNoEx(L"Found threshold configuration for non-existing DCI [%d]. Delete?", item))
               RepairWith(
                   String::format(L"DELETE FROM thresholds WHERE threshold_id=%d AND item_id=%d", DBGetFieldUInt32(rows, row, 0), item));
         }
         UpdateStageProgress(1);
      }
      DBFreeResult(rows);
   }
   EndStage();
}

void CheckTableDciThresholds()
{
   StartStage(L"Table DCI thresholds", 1);
   db_result_t *rows = SQLSelect(L"SELECT id,table_id FROM dct_thresholds");
   if (rows != nullptr)
   {
      SetStageWorkTotal(DBGetNumRows(rows));
      for (int row = 0; row < DBGetNumRows(rows); row++)
      {
         uint32_t id = DBGetFieldUInt32(rows, row, 0);
         uint32_t table = DBGetFieldUInt32(rows, row, 1);
         // The table_id column holds the id of a table DCI, so the lookup goes to dc_tables and
         // not to items.
         if (!IsDciExist(table, 0, L"dc_tables"))
         {
            g_dbCheckErrors++;
            if (GetYesNoEx(L"Found threshold configuration for non-existing table DCI [%d]. Delete?", table))
               RepairWithAll({String::format(L"DELETE FROM dct_threshold_instances WHERE threshold_id=%d", id),
                              String::format(L"DELETE FROM dct_threshold_conditions WHERE threshold_id=%d", id),
                              String::format(L"DELETE FROM dct_thresholds WHERE id=%d", id)});
         }
         UpdateStageProgress(1);
      }
      DBFreeResult(rows);
   }
   EndStage();
}
