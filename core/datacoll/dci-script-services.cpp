// What scripts read of a live item through its descriptor: the item itself,
// its last value, aggregates and stored history, and the anomaly scores of
// its history.
#include "ovcore-datacoll-anomaly.h"
#include "ovcore-datacoll-script-services.h"

#include "../kernel/pooled-connection.h"
#include "ovcore-datacoll-history.h"
#include "ovcore-datacoll-info.h"
#include "ovcore-datacoll-storage.h"
#include "ovcore-datacoll-table.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-datacoll-dci-script.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovsl-array.h>
#include <ovsl-table.h>
#include <ovsl-vm.h>


namespace
{
constexpr size_t ScriptVALUE_TEXT_SIZE = 256;

std::shared_ptr<DataCollectionTarget> ScriptTargetById(uint32_t id)
{
   std::shared_ptr<NetObj> object = FindObjectById(id);
   if ((object == nullptr) || !object->isDataCollectionTarget())
      return nullptr;
   return std::static_pointer_cast<DataCollectionTarget>(object);
}

uint32_t ScriptAggregateTableFlags(const DataCollectionTarget &owner)
{
   return (owner.hasAggregateTable(true) ? ODF_HAS_IDATA_1H_TABLE : 0) | (owner.hasAggregateTable(false) ? ODF_HAS_IDATA_1D_TABLE : 0);
}

// rawValues: the values as collected rather than as transformed.
db_statement_t *ScriptPrepareHistoryRead(db_handle_t *hdb, const DCItem &dci, const DataCollectionTarget &owner, DciTier tier,
                                         DciAggregationFunction aggregation, bool rawValues)
{
   constexpr HistoryTimeBounds RANGE{true, true};
   if (tier == DciTier::RAW)
      return PrepareDataSelect(hdb, owner.getId(), DCO_TYPE_ITEM, dci.getStorageClass(), HISTORY_MAX_ROWS,
                               rawValues ? HistoricalDataType::RAW : HistoricalDataType::PROCESSED, RANGE);
   return PrepareTieredDataSelect(hdb, owner.getId(), tier, aggregation, HISTORY_MAX_ROWS, RANGE);
}

// The item's values of both tables of an owner that still holds history of
// the previous format, newest first. Binds 1 the item's ID, 2 and 3 from
// and to (ms), 4 the item's ID, 5 and 6 from and to (s).
String V5HistoryQuery(uint32_t ownerId, bool rawValues)
{
   return String::format(L"SELECT idata_timestamp,%ls FROM (SELECT idata_timestamp,idata_value,raw_value FROM idata_%u "
                         L"WHERE item_id=? AND idata_timestamp BETWEEN ? AND ? UNION ALL SELECT %ls,idata_value,raw_value FROM idata_v5_%u "
                         L"WHERE item_id=? AND idata_timestamp BETWEEN ? AND ?) d ORDER BY idata_timestamp DESC",
                         rawValues ? L"raw_value" : L"idata_value", ownerId, V5TimestampInMilliseconds(g_dbSyntax, L"idata_timestamp").cstr(),
                         ownerId);
}

// The raw tier of an owner that still holds history of the previous
// format: both tables at once, read row by row so that no more than a
// history read's rows are taken.
OVSL_Value *ReadRawHistoryWithV5ForOVSL(OVSL_VM *vm, db_handle_t *hdb, const DCItem &dci, const DataCollectionTarget &owner, int64_t fromMs,
                                       int64_t toMs, bool rawValues, bool withTimestamps)
{
   db_statement_t *statement = DBPrepare(hdb, V5HistoryQuery(owner.getId(), rawValues).cstr());
   if (statement == nullptr)
      return vm->createValue();
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, dci.getId());
   DBBind(statement, 2, DB_SQLTYPE_BIGINT, fromMs);
   DBBind(statement, 3, DB_SQLTYPE_BIGINT, toMs);
   DBBind(statement, 4, DB_SQLTYPE_INTEGER, dci.getId());
   DBBind(statement, 5, DB_SQLTYPE_BIGINT, fromMs / 1000);
   DBBind(statement, 6, DB_SQLTYPE_BIGINT, toMs / 1000);
   db_unbuffered_result_t *rows = DBSelectPreparedUnbuffered(statement);
   if (rows == nullptr)
   {
      DBFreeStatement(statement);
      return vm->createValue();
   }
   auto array = new OVSL_Array(vm);
   for (uint32_t count = 0; (count < HISTORY_MAX_ROWS) && DBFetch(rows); count++)
   {
      wchar_t text[ScriptVALUE_TEXT_SIZE];
      DBGetField(rows, 1, text, ScriptVALUE_TEXT_SIZE);
      array->append(withTimestamps ? CreateDataPointScriptObject(vm, DBGetFieldInt64(rows, 0), text) : vm->createValue(text));
   }
   DBFreeResult(rows);
   DBFreeStatement(statement);
   return vm->createValue(array);
}

OVSL_Value *ScriptHistoryRowsForOVSL(OVSL_VM *vm, db_result_t *rows, bool withTimestamps)
{
   auto array = new OVSL_Array(vm);
   int count = DBGetNumRows(rows);
   for (int row = 0; row < count; row++)
   {
      wchar_t text[ScriptVALUE_TEXT_SIZE];
      DBGetField(rows, row, 1, text, ScriptVALUE_TEXT_SIZE);
      array->append(withTimestamps ? CreateDataPointScriptObject(vm, DBGetFieldInt64(rows, row, 0), text) : vm->createValue(text));
   }
   return vm->createValue(array);
}
} // namespace

std::shared_ptr<DCObject> FindDCObjectByInfo(const DCObjectInfo *info, uint32_t userId, std::shared_ptr<DataCollectionTarget> *owner)
{
   if (info == nullptr)
      return nullptr;
   std::shared_ptr<DataCollectionTarget> target = ScriptTargetById(info->getOwnerId());
   if (target == nullptr)
      return nullptr;
   std::shared_ptr<DCObject> dci = target->getDCObjectById(info->getId(), userId, true);
   if ((dci != nullptr) && (owner != nullptr))
      *owner = std::move(target);
   return dci;
}

OVSL_Value *LiveDCIScriptObject(OVSL_VM *vm, uint32_t ownerId, uint32_t dciId)
{
   std::shared_ptr<DataCollectionTarget> owner = (dciId != 0) ? ScriptTargetById(ownerId) : nullptr;
   if ((owner == nullptr) || !vm->validateAccess(0, OBJECT_ACCESS_READ, static_cast<NetObj *>(owner.get())))
      return vm->createValue();
   OVSL_SecurityContext *context = vm->getSecurityContext();
   std::shared_ptr<DCObject> dci = owner->getDCObjectById(dciId, (context != nullptr) ? context->getUserId() : 0, true);
   return (dci != nullptr) ? dci->createOVSLObject(vm) : vm->createValue();
}

OVSL_Value *GetDCIValueForScript(OVSL_VM *vm, const DCObject &dci, bool raw)
{
   if (dci.getType() == DCO_TYPE_ITEM)
   {
      auto &item = const_cast<DCItem &>(static_cast<const DCItem &>(dci));
      return raw ? item.getRawValueForOVSL(vm) : item.getValueForOVSL(vm, DCItem::SCRIPT_LAST, 1);
   }
   if (dci.getType() == DCO_TYPE_TABLE)
   {
      std::shared_ptr<Table> table = static_cast<const DCTable &>(dci).getLastValue();
      return (table != nullptr) ? OVSL_TableClass::createValue(vm, table) : vm->createValue();
   }
   return vm->createValue();
}

bool IsDCIValueCurrent(const DCObject &dci)
{
   return (dci.getStatus() == ITEM_STATUS_ACTIVE) && (dci.getErrorCount() == 0);
}

OVSL_Value *GetAggregateValueForScript(OVSL_VM *vm, const DCObject &dci, int function, time_t from, time_t to)
{
   if (dci.getType() != DCO_TYPE_ITEM)
      return vm->createValue();
   SharedString value = static_cast<const DCItem &>(dci).getAggregateValue(static_cast<AggregationFunction>(function), from, to);
   return (!value.isNull() && !value.isEmpty()) ? vm->createValue(value.cstr()) : vm->createValue();
}

OVSL_Value *ReadDCIDataForScript(OVSL_VM *vm, const DCObject &dci, const DataCollectionTarget &owner, time_t from, time_t to, bool raw,
                                 int tier, int aggregation, bool withTimestamps)
{
   if (dci.getType() != DCO_TYPE_ITEM)
      return vm->createValue();
   const auto &item = static_cast<const DCItem &>(dci);
   int64_t fromMs = ClampedMilliseconds(from);
   int64_t toMs = ClampedMilliseconds(to);
   DciTier resolved = raw ? DciTier::RAW
                          : ResolveDciTier(static_cast<DciTier>(tier), dci, DCO_TYPE_ITEM, fromMs, toMs, ScriptAggregateTableFlags(owner),
                                           ConfigReadInt(L"DataCollection.Aggregation.MaxAutoSelectPoints", 5000));
   PooledConnection hdb;
   if ((hdb.get() != nullptr) && (resolved == DciTier::RAW) && owner.hasV5DataTable() && (CurrentStorageLayout() == StorageLayout::PerObject))
      return ReadRawHistoryWithV5ForOVSL(vm, hdb.get(), item, owner, fromMs, toMs, raw, withTimestamps);
   db_statement_t *statement =
       (hdb.get() != nullptr)
           ? ScriptPrepareHistoryRead(hdb.get(), item, owner, resolved, static_cast<DciAggregationFunction>(aggregation), raw)
           : nullptr;
   if (statement == nullptr)
      return vm->createValue();
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, dci.getId());
   DBBind(statement, 2, DB_SQLTYPE_BIGINT, fromMs);
   DBBind(statement, 3, DB_SQLTYPE_BIGINT, toMs);
   db_result_t *rows = DBSelectPrepared(statement);
   DBFreeStatement(statement);
   if (rows == nullptr)
      return vm->createValue();
   OVSL_Value *values = ScriptHistoryRowsForOVSL(vm, rows, withTimestamps);
   DBFreeResult(rows);
   return values;
}

OVSL_Value *DetectAnomaliesForScript(OVSL_VM *vm, const DataCollectionTarget &owner, uint32_t dciId, time_t from, time_t to,
                                     double threshold)
{
   std::unique_ptr<StructArray<ScoredDciValue>> scored(
       DetectAnomalies(owner, dciId, static_cast<int64_t>(from), static_cast<int64_t>(to), threshold));
   if (scored == nullptr)
      return vm->createValue();
   auto array = new OVSL_Array(vm);
   for (int i = 0; i < scored->size(); i++)
   {
      const ScoredDciValue *value = scored->get(i);
      array->append(CreateScoredDciValueScriptObject(vm, value->timestamp, value->value, value->score));
   }
   return vm->createValue(array);
}
