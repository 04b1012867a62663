// Checker stages over the event processing policy and network maps: rule
// elements of deleted rules, source filters naming deleted objects, event
// filters naming deleted events, actions that no longer exist, and map
// links whose element is gone. A filter whose removal would widen what its
// rule matches is reported, never removed.
#include "checker.h"
#include <ovterminal.h>

namespace
{
// A table whose rows belong to a policy rule through chain_id and rule_id. CheckRuleElements uses
// both column names for each entry, so a table without them cannot be listed here.
struct RuleElementTable
{
   const wchar_t *table;
   const wchar_t *description;
};

const RuleElementTable s_ruleElementTables[] = {
    {L"policy_action_list", L"rule actions"},
    {L"policy_timer_cancellation_list", L"rule timer cancellations"},
    {L"policy_event_list", L"rule event filters"},
    {L"policy_time_frame_list", L"rule time frames"},
    {L"policy_source_list", L"rule source filters"},
    {L"policy_pstorage_actions", L"rule persistent storage actions"},
    {L"policy_cattr_actions", L"rule custom attribute actions"},
    {L"alarm_category_map", L"rule alarm category mappings"},
    {L"policy_chain_call_list", L"rule chain calls"},
};

// A rule is identified by chain and rule number together, so rule 5 of chain 1 does not keep alive
// elements of rule 5 in chain 2. Grouping gives one question for each missing rule, with the
// number of its leftover rows, and one DELETE that removes them all.
void CheckRuleElements(const RuleElementTable &t)
{
   ResetBulkYesNo();
   db_result_t *rows =
       GuardedSelect(String::format(L"SELECT c.chain_id,c.rule_id,count(*) FROM %ls c LEFT OUTER JOIN event_policy p ON "
                                    L"p.chain_id=c.chain_id AND p.rule_id=c.rule_id WHERE p.rule_id IS NULL GROUP BY c.chain_id,c.rule_id",
                                    t.table));
   if (rows == nullptr)
      return;
   for (int row = 0; (row < DBGetNumRows(rows)) && CheckGuard(); row++)
   {
      uint32_t chain = DBGetFieldUInt32(rows, row, 0);
      uint32_t rule = DBGetFieldUInt32(rows, row, 1);
      g_dbCheckErrors++;
      if (GetYesNoEx(L"%d %ls refer to non-existing rule [chain %u, rule %u] (%ls). Delete them?", DBGetFieldInt32(rows, row, 2),
                     t.description, chain, rule, t.table) &&
          CheckGuard())
         RepairWith(String::format(L"DELETE FROM %ls WHERE chain_id=%u AND rule_id=%u", t.table, chain, rule));
   }
   DBFreeResult(rows);
}

// False when a count could not be read, which ends the stage.
bool CheckSourceFilter(uint32_t chain, uint32_t rule, uint32_t object, bool exclusion)
{
   // The counts are read anew for each filter, because a deletion made for an earlier row changes
   // them. If a rule has two inclusions and both objects are gone, the first sees 2 and may be
   // deleted; the second then sees 1 and is only reported.
   if (!CheckGuard())
      return false;
   int64_t inclusions = SelectCount(
       String::format(L"SELECT count(*) FROM policy_source_list WHERE chain_id=%u AND rule_id=%u AND exclusion='0'", chain, rule));
   if (inclusions < 0 || !CheckGuard())
      return false;
   int64_t exclusions = SelectCount(
       String::format(L"SELECT count(*) FROM policy_source_list WHERE chain_id=%u AND rule_id=%u AND exclusion='1'", chain, rule));
   if (exclusions < 0)
      return false;
   g_dbCheckErrors++;
   // An exclusion may go whenever an inclusion remains, since the rule is then still limited by
   // that inclusion. With no inclusions, one of two exclusions may go, but the last one is only
   // reported.
   if (!exclusion && inclusions <= 1)
   {
      WriteToTerminalEx(
          L"\nInvalid object ID %u is the last source inclusion of policy rule [chain %u, rule %u], deleting it would make the rule "
          L"match all sources\n",
          object, chain, rule);
   }
   else if (exclusion && inclusions == 0 && exclusions <= 1)
   {
      WriteToTerminalEx(
          L"\nInvalid object ID %u is the only source filter of policy rule [chain %u, rule %u], deleting it would change how the "
          L"rule matches sources\n",
          object, chain, rule);
   }
   else if (GetYesNoEx(L"Invalid object ID %u used in policy rule [chain %u, rule %u]. Delete it from this rule?", object, chain, rule) &&
            CheckGuard())
   {
      // The exclusion value is part of the key, so an entry of the other kind for the same object
      // is kept.
      RepairWith(String::format(L"DELETE FROM policy_source_list WHERE chain_id=%u AND rule_id=%u AND object_id=%u AND exclusion='%ls'",
                                chain, rule, object, exclusion ? L"1" : L"0"));
   }
   // A reported filter or a declined question is also a success: the caller goes on to the next
   // row.
   return true;
}

// The loop has no guard check of its own, because CheckSourceFilter makes one before it reads
// anything and its false result ends the loop.
void CheckSourceFilters()
{
   db_result_t *rows =
       GuardedSelect(L"SELECT s.chain_id,s.rule_id,s.object_id,s.exclusion FROM policy_source_list s LEFT OUTER JOIN "
                     L"object_properties p ON p.object_id=s.object_id WHERE p.object_id IS NULL ORDER BY s.chain_id,s.rule_id,s.object_id");
   if (rows == nullptr)
      return;
   for (int row = 0; row < DBGetNumRows(rows); row++)
   {
      uint32_t object = DBGetFieldUInt32(rows, row, 2);
      // A built-in object may lack a properties row, so a filter naming it is still valid.
      if (IsBuiltInObject(object))
         continue;
      if (!CheckSourceFilter(DBGetFieldUInt32(rows, row, 0), DBGetFieldUInt32(rows, row, 1), object,
                             DBGetFieldAsString(rows, row, 3) == L"1"))
         break;
   }
   DBFreeResult(rows);
}

void CheckEventFilters()
{
   db_result_t *rows = GuardedSelect(L"SELECT e.chain_id,e.rule_id,e.event_code FROM policy_event_list e LEFT OUTER JOIN event_cfg c ON "
                                     L"c.event_code=e.event_code WHERE c.event_code IS NULL ORDER BY e.chain_id,e.rule_id,e.event_code");
   if (rows == nullptr)
      return;
   for (int row = 0; (row < DBGetNumRows(rows)) && CheckGuard(); row++)
   {
      uint32_t chain = DBGetFieldUInt32(rows, row, 0);
      uint32_t rule = DBGetFieldUInt32(rows, row, 1);
      uint32_t code = DBGetFieldUInt32(rows, row, 2);
      // The count includes the invalid code itself and is taken for each row, after earlier
      // deletions. Of two invalid codes in one rule, the second is only reported once the first is
      // deleted.
      int64_t events = SelectCount(String::format(L"SELECT count(*) FROM policy_event_list WHERE chain_id=%u AND rule_id=%u", chain, rule));
      if (events < 0)
         break;
      g_dbCheckErrors++;
      // Below 2, this code is the rule's whole event filter, and a rule with no event rows matches
      // all events.
      if (events < 2)
         WriteToTerminalEx(
             L"\nInvalid event code 0x%08X is the last event of policy rule [chain %u, rule %u], deleting it would make the rule match all "
             L"events\n",
             code, chain, rule);
      else if (GetYesNoEx(L"Invalid event code 0x%08X referenced in policy rule [chain %u, rule %u]. Delete this reference?", code, chain,
                          rule) &&
               CheckGuard())
         RepairWith(String::format(L"DELETE FROM policy_event_list WHERE chain_id=%u AND rule_id=%u AND event_code=%u", chain, rule, code));
   }
   DBFreeResult(rows);
}

void CheckPolicyActions()
{
   db_result_t *rows = SQLSelect(L"SELECT action_id FROM policy_action_list");
   if (rows == nullptr)
      return;
   for (int row = 0; row < DBGetNumRows(rows); row++)
   {
      uint32_t action = DBGetFieldUInt32(rows, row, 0);
      // Only a count of exactly 0 proves the action missing. The -1 of a failed count passes as
      // existing, so a read error never leads to a deletion.
      if (SelectCount(String::format(L"SELECT count(*) FROM actions WHERE action_id=%u", action)) != 0)
         continue;
      g_dbCheckErrors++;
      // The DELETE names only the action, so one yes removes it from all rules that use it.
      if (GetYesNoEx(L"Invalid action ID %d referenced in policy. Delete this reference?", action))
         RepairWith(String::format(L"DELETE FROM policy_action_list WHERE action_id=%u", action));
   }
   DBFreeResult(rows);
}
} // namespace

// This stage finds the elements left behind when rules are deleted, so it also catches those of
// rules removed by CheckPolicyReferences, provided it runs after that stage.
void CheckPolicyRuleReferences()
{
   StartStage(L"Event processing policy rule references", sizeof(s_ruleElementTables) / sizeof(s_ruleElementTables[0]));
   for (const RuleElementTable &t : s_ruleElementTables)
   {
      if (!CheckGuard())
         break;
      CheckRuleElements(t);
      UpdateStageProgress(1);
   }
   EndStage();
}

void CheckEventProcessingPolicy()
{
   StartStage(L"Event processing policy", 1);
   CheckSourceFilters();
   // The three parts share one stage. Each later part is skipped if the guard has failed, but the
   // stage is still closed.
   if (CheckGuard())
   {
      ResetBulkYesNo();
      CheckEventFilters();
   }
   if (CheckGuard())
   {
      ResetBulkYesNo();
      CheckPolicyActions();
   }
   EndStage();
}

void CheckNetworkMapLinks()
{
   StartStage(L"Network map links", 1);
   // Pass 1 checks element1 of each link and pass 2 checks element2. The second query runs after
   // the repairs of the first pass, so a deleted link that lacked both ends is not found again.
   for (int side = 1; side <= 2; side++)
   {
      // Elements are matched by map and element id together: element 3 of another map does not
      // make a link to element 3 valid.
      db_result_t *rows = SQLSelect(String::format(
          L"SELECT network_map_links.map_id,network_map_links.element1,network_map_links.element2 FROM network_map_links LEFT OUTER JOIN "
          L"network_map_elements ON    network_map_links.map_id = network_map_elements.map_id AND    network_map_links.element%d = "
          L"network_map_elements.element_id WHERE network_map_elements.element_id IS NULL",
          side));
      // A failed query for one end still lets the other end be checked.
      if (rows == nullptr)
         continue;
      for (int row = 0; row < DBGetNumRows(rows); row++)
      {
         uint32_t map = DBGetFieldUInt32(rows, row, 0);
         g_dbCheckErrors++;
         // The deletion names the map and both ends, so other links of the element that still
         // exists are kept.
         if (GetYesNoEx(L"Invalid link on network map %ls [%d]. Delete?", ObjectNameOrId(map).cstr(), map))
            RepairWith(String::format(L"DELETE FROM network_map_links WHERE map_id=%d AND element1=%d AND element2=%d", map,
                                      DBGetFieldInt32(rows, row, 1), DBGetFieldInt32(rows, row, 2)));
      }
      DBFreeResult(rows);
   }
   EndStage();
}
