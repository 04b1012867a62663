// The checker's collected-data checks (-d): samples with timestamps in the
// future and samples of DCIs that no longer exist, for whichever layout the
// database keeps (storage-class tables, single tables or per-object tables),
// then the DCI sample attributes.
#include "checker.h"
#include <ovterminal.h>

namespace
{
// The kind doubles as a name prefix: "idata" yields the table idata, the per-object table idata_12
// and the column idata_timestamp. This maps it to the configuration table its DCIs are looked up
// in. The text is compared, not the pointer, and any kind other than "idata" falls through to
// dc_tables.
const wchar_t *DciTableOfKind(const wchar_t *kind)
{
   return !wcscmp(kind, L"idata") ? L"items" : L"dc_tables";
}

// The count and the deletion must carry the same condition, otherwise the user would agree to
// remove other rows than the ones counted. The id fills a placeholder in the question; callers
// whose text has none pass 0.
void OfferFutureDeletion(const String &count, const String &deletion, const wchar_t *question, uint32_t id)
{
   if (SelectCount(count) <= 0)
      return;
   g_dbCheckErrors++;
   if (GetYesNoEx(question, id))
      RepairWith(deletion);
}

void CheckStorageClassTables(const wchar_t *kind, const wchar_t *stageName)
{
   StartStage(stageName, static_cast<int32_t>(g_storageClassCount));
   // Seconds are needed here because to_timestamp takes seconds since the epoch, while the other
   // layouts compare plain millisecond numbers. The value is taken once, so that the storage
   // classes are measured against the same moment.
   long long now = CheckTimeSeconds();
   for (size_t i = 0; i < g_storageClassCount; i++)
   {
      const wchar_t *sc = g_storageClasses[i];
      OfferFutureDeletion(String::format(L"SELECT count(*) FROM %ls_sc_%ls WHERE %ls_timestamp > to_timestamp(%lld)", kind, sc, kind, now),
                          String::format(L"DELETE FROM %ls_sc_%ls WHERE %ls_timestamp > to_timestamp(%lld)", kind, sc, kind, now),
                          L"Found collected data with timestamp in the future. Delete invalid records?", 0);
      UpdateStageProgress(1);
   }
   EndStage();
}

void CheckSingleTable(const wchar_t *kind, const wchar_t *stageName)
{
   // Two units of work: the timestamp check and the search for samples without a DCI.
   StartStage(stageName, 2);
   long long now = CheckTimeMs();
   OfferFutureDeletion(String::format(L"SELECT count(*) FROM %ls WHERE %ls_timestamp>%lld", kind, kind, now),
                       String::format(L"DELETE FROM %ls WHERE %ls_timestamp>%lld", kind, kind, now),
                       L"Found collected data with timestamp in the future. Delete invalid records?", 0);
   UpdateStageProgress(1);
   // The next question is about something else, so a bulk answer given to the timestamp question
   // must not decide it.
   ResetBulkYesNo();
   db_result_t *items = GuardedSelect(String::format(L"SELECT distinct(item_id) FROM %ls", kind));
   if (items != nullptr)
   {
      for (int row = 0; (row < DBGetNumRows(items)) && CheckGuard(); row++)
      {
         uint32_t item = DBGetFieldUInt32(items, row, 0);
         // The sample table does not tell the node, hence the 0. The guard is asked again after
         // the lookup, so that an item is not counted as missing once the check has to stop.
         if (IsDciExist(item, 0, DciTableOfKind(kind)) || !CheckGuard())
            continue;
         g_dbCheckErrors++;
         if (GetYesNoEx(L"Found collected data for non-existing DCI [%u]. Delete invalid records?", item) && CheckGuard())
            RepairWith(String::format(L"DELETE FROM %ls WHERE item_id=%d", kind, item));
      }
      DBFreeResult(items);
   }
   UpdateStageProgress(1);
   EndStage();
}

// Looks for the pair of target and item in dci_delete_list through a statement the caller prepares
// once and reuses for many items. A missing statement or a failed select reads as "not listed".
bool IsDeletionPending(db_statement_t *pending, uint32_t target, uint32_t item)
{
   if (pending == nullptr)
      return false;
   DBBind(pending, 1, DB_SQLTYPE_INTEGER, target);
   DBBind(pending, 2, DB_SQLTYPE_INTEGER, item);
   db_result_t *result = DBSelectPrepared(pending);
   if (result == nullptr)
      return false;
   bool listed = DBGetNumRows(result) > 0;
   DBFreeResult(result);
   return listed;
}

void CheckTargetItems(const wchar_t *kind, uint32_t target, db_statement_t *pending)
{
   db_result_t *items = GuardedSelect(String::format(L"SELECT distinct(item_id) FROM %ls_%u", kind, target));
   if (items == nullptr)
      return;
   for (int row = 0; (row < DBGetNumRows(items)) && CheckGuard(); row++)
   {
      uint32_t item = DBGetFieldUInt32(items, row, 0);
      // A DCI that is gone from the configuration may still have its samples waiting for removal.
      // If item 40 of target 12 is missing but listed for deletion as (12, 40), its rows in
      // idata_12 are expected and no error is counted.
      if (IsDciExist(item, target, DciTableOfKind(kind)) || IsDeletionPending(pending, target, item) || !CheckGuard())
         continue;
      g_dbCheckErrors++;
      // The guard is tested after the answer as well, because the state may have changed while the
      // question was open.
      if (GetYesNoEx(L"Found collected data for non-existing DCI [%u] on node [%u]. Delete invalid records?", item, target) && CheckGuard())
         RepairWith(String::format(L"DELETE FROM %ls_%u WHERE item_id=%u", kind, target, item));
   }
   DBFreeResult(items);
}

void CheckPerObjectTables(const wchar_t *kind, const wchar_t *stageName)
{
   StartStage(stageName, 1);
   std::vector<uint32_t> all, targets;
   GetDataCollectionTargets(&all);
   // The doubled percent sign survives this first formatting: kind "idata" gives "idata_%u", which
   // is then combined with an object id for the existence test.
   String format = String::format(L"%ls_%%u", kind);
   for (uint32_t id : all)
   {
      if (IsCheckAborted())
         break;
      if (IsDataTableExist(format, id) && !IsCheckAborted())
         targets.push_back(id);
   }
   // An aborted scan leaves the target list incomplete, so nothing is checked from it, but the
   // stage must still be closed.
   if (IsCheckAborted())
   {
      EndStage();
      return;
   }
   // The stage opened with a provisional total of 1, since the number of existing tables is known
   // only now. Progress advances in the second loop, once per target.
   SetStageWorkTotal(static_cast<int32_t>(targets.size()));
   // Per-object tables stamp their samples in milliseconds, as the single tables do.
   long long now = CheckTimeMs();
   for (uint32_t target : targets)
   {
      if (!CheckGuard())
         break;
      if (SelectCount(String::format(L"SELECT count(*) FROM %ls_%d WHERE %ls_timestamp>%lld", kind, target, kind, now)) > 0)
      {
         g_dbCheckErrors++;
         if (GetYesNoEx(L"Found collected data for node [%u] with timestamp in the future. Delete invalid records?", target) &&
             CheckGuard())
            RepairWith(String::format(L"DELETE FROM %ls_%d WHERE %ls_timestamp>%lld", kind, target, kind, now));
      }
   }
   ResetBulkYesNo();
   db_statement_t *pending = DBPrepare(g_dbHandle, L"SELECT type FROM dci_delete_list WHERE node_id=? AND dci_id=?", true);
   for (uint32_t target : targets)
   {
      if (!CheckGuard())
         break;
      CheckTargetItems(kind, target, pending);
      UpdateStageProgress(1);
   }
   if (pending != nullptr)
      DBFreeStatement(pending);
   EndStage();
}
} // namespace

void CheckCollectedData(const wchar_t *kind, const wchar_t *stageName)
{
   // The layout flag is tested before the database syntax, so a TSDB database with per-object
   // tables takes the first branch. An absent flag reads as 0 and means per-object tables too.
   if (DBMgrMetaDataReadInt32(L"SingleTablePerfData", 0) == 0)
      CheckPerObjectTables(kind, stageName);
   else if (g_dbSyntax == DB_SYNTAX_TSDB)
      CheckStorageClassTables(kind, stageName);
   else
      CheckSingleTable(kind, stageName);
}

void CheckSampleAttributes()
{
   // Three units of work: future timestamps, missing DCIs and missing computation methods.
   StartStage(L"DCI sample attributes", 3);
   long long now = CheckTimeMs();
   OfferFutureDeletion(String::format(L"SELECT count(*) FROM dci_sample_attributes WHERE sample_timestamp>%lld", now),
                       String::format(L"DELETE FROM dci_sample_attributes WHERE sample_timestamp>%lld", now),
                       L"Found DCI sample attributes with timestamp in the future. Delete invalid records?", 0);
   UpdateStageProgress(1);

   ResetBulkYesNo();
   db_result_t *items = SQLSelect(L"SELECT distinct(item_id) FROM dci_sample_attributes");
   if (items != nullptr)
   {
      for (int row = 0; row < DBGetNumRows(items); row++)
      {
         uint32_t item = DBGetFieldUInt32(items, row, 0);
         if (IsDciExist(item, 0, L"items"))
            continue;
         g_dbCheckErrors++;
         if (GetYesNoEx(L"Found sample attributes for non-existing DCI [%u]. Delete invalid records?", item))
            RepairWith(String::format(L"DELETE FROM dci_sample_attributes WHERE item_id=%u", item));
      }
      DBFreeResult(items);
   }
   UpdateStageProgress(1);

   ResetBulkYesNo();
   // Zero means that no method is referenced, so it is left out. The repair writes the same zero,
   // which keeps the sample row and takes it out of this query's result.
   db_result_t *methods = SQLSelect(
       L"SELECT distinct(method_id) FROM dci_sample_attributes WHERE method_id<>0 AND method_id NOT IN (SELECT id FROM kpi_methods)");
   if (methods != nullptr)
   {
      for (int row = 0; row < DBGetNumRows(methods); row++)
      {
         uint32_t method = DBGetFieldUInt32(methods, row, 0);
         g_dbCheckErrors++;
         if (GetYesNoEx(
                 L"Found sample attributes referencing non-existing computation method [%u]. Reset method reference in those records?",
                 method))
            RepairWith(String::format(L"UPDATE dci_sample_attributes SET method_id=0 WHERE method_id=%u", method));
      }
      DBFreeResult(methods);
   }
   UpdateStageProgress(1);
   EndStage();
}
