// Checker stages over business services and assets: checks and tickets of
// deleted services, ticket hierarchies, checks still holding closed
// tickets, downtimes left open, and asset links that do not match from
// both sides.
#include "checker.h"
#include <algorithm>

namespace
{
// Loads the ids of a table once so that callers can test many references without a query for each.
// The list is sorted because Contains does a binary search. A table that does not exist gives an
// empty list.
std::vector<uint32_t> CollectIds(const wchar_t *table)
{
   std::vector<uint32_t> ids;
   int exists = DBIsTableExist(g_dbHandle, table);
   // Here -1 means that the existence test itself failed, which differs from a missing table: the
   // check is marked as aborted.
   if (exists == -1)
      SetCheckAborted();
   if (exists != 1)
      return ids;
   db_result_t *result = SQLSelect(String::format(L"SELECT id FROM %ls", table));
   if (result != nullptr)
   {
      for (int row = 0; row < DBGetNumRows(result); row++)
         ids.push_back(DBGetFieldUInt32(result, row, 0));
      DBFreeResult(result);
   }
   std::sort(ids.begin(), ids.end());
   return ids;
}

// Needs ids in ascending order, as CollectIds returns them; on an unsorted list the search could
// miss an id that is present.
bool Contains(const std::vector<uint32_t> &ids, uint32_t id)
{
   return std::binary_search(ids.begin(), ids.end(), id);
}

// Counts the fix itself, and only when the delete succeeded. Callers add the error before they
// ask.
void DeleteTicket(uint32_t ticket)
{
   if (DBMgrExecuteQueryOnObject(ticket, L"DELETE FROM business_service_tickets WHERE ticket_id=?"))
      g_dbCheckFixes++;
}

// A failed select gives false, the same as finding rows, so the asset stages do not report a
// mismatch they could not confirm.
bool HasNoRows(const String &query)
{
   db_result_t *result = SQLSelect(query);
   if (result == nullptr)
      return false;
   bool none = DBGetNumRows(result) == 0;
   DBFreeResult(result);
   return none;
}

// Tests each linked asset in a fixed order: the object must exist, then an asset without a
// component serial must be named back by that object, while one with a serial must point to a
// node. At most one question is asked per asset, and all three share the same repair. Uses answers
// 0 to 2.
void CheckAssetToNode(BulkAnswer *answers)
{
   StartStage(L"Asset to node links", 1);
   db_result_t *rows = SQLSelect(L"SELECT id,linked_object_id,component_serial FROM assets WHERE linked_object_id!=0");
   if (rows != nullptr)
   {
      SetStageWorkTotal(DBGetNumRows(rows));
      for (int row = 0; row < DBGetNumRows(rows); row++)
      {
         uint32_t asset = DBGetFieldUInt32(rows, row, 0);
         uint32_t object = DBGetFieldUInt32(rows, row, 1);
         // Starts empty so that a missing serial reads as no component, which selects the check of
         // the reverse link below.
         wchar_t component[64] = L"";
         DBGetField(rows, row, 2, component, 64);
         bool ask = false;
         if (!IsDatabaseRecordExist(g_dbHandle, L"object_properties", L"object_id", object))
         {
            g_dbCheckErrors++;
            ask = GetYesNoEx(answers[2], L"Asset %u [%ls] linked to non-existent node %d. Delete this mapping?", asset,
                             ObjectNameOrId(asset).cstr(), object);
         }
         else if (component[0] == 0)
         {
            // The link must match from both sides: if asset 7 names object 12, object 12 must
            // carry asset_id 7, otherwise the mapping is offered for removal.
            if (HasNoRows(String::format(L"SELECT object_id FROM object_properties WHERE asset_id=%u and object_id=%u", asset, object)))
            {
               g_dbCheckErrors++;
               ask = GetYesNoEx(answers[0], L"Found possibly misplaced asset linking %u to object %u. Fix it?", asset, object);
            }
         }
         else if (!IsDatabaseRecordExist(g_dbHandle, L"nodes", L"id", object))
         {
            // For a component the reverse link is not tested, only that the object has a row in
            // nodes.
            g_dbCheckErrors++;
            ask = GetYesNoEx(answers[1], L"Asset %u [%ls] linked to component \"%ls\" of object %u which is not a node. Fix it?", asset,
                             ObjectNameOrId(asset).cstr(), component, object);
         }
         // The serial is cleared together with the object id, since it only has meaning within the
         // linked object.
         if (ask)
            RepairWith(String::format(L"UPDATE assets SET linked_object_id=0,component_serial=NULL WHERE id=%u", asset));
         UpdateStageProgress(1);
      }
      DBFreeResult(rows);
   }
   EndStage();
}

// The reverse direction of CheckAssetToNode, using answers 3 and 4. Its queries see repairs made
// there: if asset 7 pointed to object 15 and was unlinked, object 12 still carrying asset_id 7
// finds no asset pointing back and is offered for clearing.
void CheckNodeToAsset(BulkAnswer *answers)
{
   StartStage(L"Node to asset links", 1);
   db_result_t *rows = SQLSelect(L"SELECT object_id,asset_id FROM object_properties WHERE asset_id!=0");
   if (rows != nullptr)
   {
      SetStageWorkTotal(DBGetNumRows(rows));
      for (int row = 0; row < DBGetNumRows(rows); row++)
      {
         uint32_t object = DBGetFieldUInt32(rows, row, 0);
         uint32_t asset = DBGetFieldUInt32(rows, row, 1);
         bool ask = false;
         if (!IsDatabaseRecordExist(g_dbHandle, L"assets", L"id", asset))
         {
            g_dbCheckErrors++;
            ask = GetYesNoEx(answers[4], L"Node %u [%ls] linked to non-existent asset %d. Delete this mapping?", object,
                             ObjectNameOrId(object).cstr(), asset);
         }
         else if (HasNoRows(String::format(L"SELECT id FROM assets WHERE id=%u and linked_object_id=%u", asset, object)))
         {
            g_dbCheckErrors++;
            ask = GetYesNoEx(answers[3], L"Found possibly misplaced object linking %u to asset %u. Fix it?", object, asset);
         }
         // Only the object's reference is reset; the asset row is not touched, even when it names
         // a different object.
         if (ask)
            RepairWith(String::format(L"UPDATE object_properties SET asset_id=0 WHERE object_id=%u", object));
         UpdateStageProgress(1);
      }
      DBFreeResult(rows);
   }
   EndStage();
}
} // namespace

// A check may belong to a service or to a prototype, so both joins must come back empty before it
// is reported. A check with service_id 30 stays if 30 is found in either table.
void CheckBusinessServiceCheckBindings()
{
   StartStage(L"Business service checks - service bindings", 1);
   db_result_t *rows =
       SQLSelect(L"SELECT c.id, c.service_id FROM business_service_checks c LEFT OUTER JOIN business_services s ON s.id = "
                 L"c.service_id LEFT OUTER JOIN business_service_prototypes p ON p.id = c.service_id WHERE s.id IS NULL AND p.id IS NULL");
   if (rows != nullptr)
   {
      SetStageWorkTotal(DBGetNumRows(rows));
      for (int row = 0; row < DBGetNumRows(rows); row++)
      {
         uint32_t check = DBGetFieldUInt32(rows, row, 0);
         g_dbCheckErrors++;
         if (GetYesNoEx(L"Business service check %u refers to non-existing business service %u. Fix it?", check,
                        DBGetFieldUInt32(rows, row, 1)))
            RepairWith(String::format(L"DELETE FROM business_service_checks WHERE id=%u", check));
         UpdateStageProgress(1);
      }
      DBFreeResult(rows);
   }
   EndStage();
}

// Goes over the same rows twice. The first pass offers to delete tickets whose own service is
// gone; the second offers to close open tickets whose original service is gone. Running them apart
// keeps questions of one kind together.
void CheckBusinessServiceTicketServices()
{
   StartStage(L"Business service tickets - service bindings", 1);
   std::vector<uint32_t> services = CollectIds(L"business_services");
   db_result_t *rows = SQLSelect(L"SELECT ticket_id,service_id,original_service_id,close_timestamp FROM business_service_tickets");
   if (rows != nullptr)
   {
      int count = DBGetNumRows(rows);
      // Each ticket is counted once in each pass, so 30 tickets make a total of 60.
      SetStageWorkTotal(count * 2);
      for (int row = 0; row < count; row++)
      {
         uint32_t ticket = DBGetFieldUInt32(rows, row, 0);
         uint32_t service = DBGetFieldUInt32(rows, row, 1);
         if (!Contains(services, service))
         {
            g_dbCheckErrors++;
            if (GetYesNoEx(L"Business service ticket %u refers to non-existing business service %u. Delete it?", ticket, service))
               DeleteTicket(ticket);
         }
         UpdateStageProgress(1);
      }
      // The next pass asks a different question, so a bulk answer to the delete question must not
      // apply to it.
      ResetBulkYesNo();
      for (int row = 0; row < count; row++)
      {
         uint32_t ticket = DBGetFieldUInt32(rows, row, 0);
         uint32_t original = DBGetFieldUInt32(rows, row, 2);
         // Requiring the ticket's own service to exist leaves out tickets already handled by the
         // first pass. An original id of 0 means there is none to check, and a ticket with a close
         // time is skipped. For example, an open ticket of existing service 20 with missing
         // original 31 is offered for closing.
         if ((original != 0) && Contains(services, DBGetFieldUInt32(rows, row, 1)) && !Contains(services, original) &&
             (DBGetFieldInt64(rows, row, 3) == 0))
         {
            g_dbCheckErrors++;
            if (GetYesNoEx(L"Open business service ticket %u refers to non-existing original business service %u. Close it?", ticket,
                           original))
               RepairWith(String::format(L"UPDATE business_service_tickets SET close_timestamp=%u WHERE ticket_id=%u",
                                         static_cast<uint32_t>(CheckTimeSeconds()), ticket));
         }
         UpdateStageProgress(1);
      }
      DBFreeResult(rows);
   }
   EndStage();
}

// Reads the ticket table again, so tickets deleted by a stage run earlier do not come up here.
void CheckBusinessServiceTicketChecks()
{
   StartStage(L"Business service tickets - check bindings", 1);
   std::vector<uint32_t> checks = CollectIds(L"business_service_checks");
   db_result_t *rows = SQLSelect(L"SELECT ticket_id,check_id FROM business_service_tickets");
   if (rows != nullptr)
   {
      SetStageWorkTotal(DBGetNumRows(rows));
      for (int row = 0; row < DBGetNumRows(rows); row++)
      {
         uint32_t ticket = DBGetFieldUInt32(rows, row, 0);
         uint32_t check = DBGetFieldUInt32(rows, row, 1);
         if (!Contains(checks, check))
         {
            g_dbCheckErrors++;
            if (GetYesNoEx(L"Business service ticket %u refers to non-existing business service check %u. Fix it?", ticket, check))
               DeleteTicket(ticket);
         }
         UpdateStageProgress(1);
      }
      DBFreeResult(rows);
   }
   EndStage();
}

void CheckBusinessServiceTicketHierarchy()
{
   StartStage(L"Business service tickets - hierarchy", 1);
   // Two kinds of questions alternate within one loop, so each keeps its own bulk answer; agreeing
   // to delete all orphans does not also agree to close tickets.
   BulkAnswer missingParent, closedParent;
   db_result_t *rows = SQLSelect(L"SELECT ticket_id,original_ticket_id,close_timestamp FROM business_service_tickets");
   if (rows != nullptr)
   {
      SetStageWorkTotal(DBGetNumRows(rows));
      for (int row = 0; row < DBGetNumRows(rows); row++)
      {
         uint32_t ticket = DBGetFieldUInt32(rows, row, 0);
         uint32_t original = DBGetFieldUInt32(rows, row, 1);
         // Reported before the early exits below, so that tickets without a parent and failed
         // lookups also count as progress.
         UpdateStageProgress(1);
         if (original == 0)
            continue;
         // The parent is read afresh instead of from the rows above, so a parent deleted or closed
         // earlier in this loop is seen in its new state.
         db_result_t *parent =
             SQLSelect(String::format(L"SELECT close_timestamp FROM business_service_tickets WHERE ticket_id=%u", original));
         if (parent == nullptr)
            continue;
         bool exists = DBGetNumRows(parent) > 0;
         // The value is taken before the result is freed. The 0 used for a missing parent never
         // reaches the closed test, as that case is handled first.
         int64_t parentClosed = exists ? DBGetFieldInt64(parent, 0, 0) : 0;
         DBFreeResult(parent);
         if (!exists)
         {
            g_dbCheckErrors++;
            if (GetYesNoEx(
                    missingParent,
                    L"Business service ticket %u refers to non-existing parent business service ticket %u as original ticket. Fix it?",
                    ticket, original))
               DeleteTicket(ticket);
         }
         else if ((DBGetFieldInt64(rows, row, 2) == 0) && (parentClosed != 0))
         {
            // The ticket takes over its parent's close time, not the current time: with a parent
            // closed at 5000, the open ticket also gets 5000.
            g_dbCheckErrors++;
            if (GetYesNoEx(closedParent, L"Opened business service ticket %u refers to closed parent business service ticket %u. Fix it?",
                           ticket, original))
               RepairWith(String::format(L"UPDATE business_service_tickets SET close_timestamp=%d WHERE ticket_id=%d",
                                         static_cast<int32_t>(parentClosed), ticket));
         }
      }
      DBFreeResult(rows);
   }
   EndStage();
}

// Starts from the closed tickets and looks for a check that still names one as current. The repair
// resets both current_ticket and status, so the check does not keep the state the ticket had given
// it.
void CheckBusinessServiceCheckStates()
{
   StartStage(L"Business service checks - state", 1);
   db_result_t *rows = SQLSelect(L"SELECT ticket_id FROM business_service_tickets WHERE close_timestamp<>0");
   if (rows != nullptr)
   {
      SetStageWorkTotal(DBGetNumRows(rows));
      for (int row = 0; row < DBGetNumRows(rows); row++)
      {
         uint32_t ticket = DBGetFieldUInt32(rows, row, 0);
         db_result_t *checks = SQLSelect(String::format(L"SELECT id FROM business_service_checks WHERE current_ticket=%u", ticket));
         if (checks != nullptr)
         {
            if (DBGetNumRows(checks) > 0)
            {
               uint32_t check = DBGetFieldUInt32(checks, 0, 0);
               g_dbCheckErrors++;
               if (GetYesNoEx(L"Business service check %u refers to closed business service ticket %u. Fix it?", check, ticket) &&
                   DBMgrExecuteQueryOnObject(check, L"UPDATE business_service_checks SET current_ticket=0,status=0 WHERE id=?"))
                  g_dbCheckFixes++;
            }
            DBFreeResult(checks);
         }
         UpdateStageProgress(1);
      }
      DBFreeResult(rows);
   }
   EndStage();
}

// An open downtime has to_timestamp 0 and is expected to go with at least one open ticket. With
// none left, the downtime is offered for closing at the check time.
void CheckBusinessServiceDowntime()
{
   StartStage(L"Business service downtime", 1);
   db_result_t *rows =
       SQLSelect(L"SELECT id FROM business_services s INNER JOIN business_service_downtime d ON s.id=d.service_id WHERE to_timestamp=0");
   if (rows != nullptr)
   {
      SetStageWorkTotal(DBGetNumRows(rows));
      for (int row = 0; row < DBGetNumRows(rows); row++)
      {
         uint32_t service = DBGetFieldUInt32(rows, row, 0);
         if (SelectCount(
                 String::format(L"SELECT count(*) FROM business_service_tickets WHERE service_id=%u AND close_timestamp=0", service)) == 0)
         {
            g_dbCheckErrors++;
            // The update repeats the to_timestamp=0 condition so that finished downtimes of the
            // same service keep their recorded end.
            if (GetYesNoEx(L"Business service %u has no opened tickets and active downtime. Fix it?", service))
               RepairWith(String::format(L"UPDATE business_service_downtime SET to_timestamp=%u WHERE service_id=%u AND to_timestamp=0",
                                         static_cast<uint32_t>(CheckTimeSeconds()), service));
         }
         UpdateStageProgress(1);
      }
      DBFreeResult(rows);
   }
   EndStage();
}

// The five answers span both passes, one for each kind of question. The asset side runs first, so
// the object side is compared with the links that remain after its repairs.
void CheckAssetLinks()
{
   BulkAnswer answers[5];
   CheckAssetToNode(answers);
   CheckNodeToAsset(answers);
}
