// The asset change log's writer: each logged change is numbered and inserted by one serialized
// task at a time on the "MAIN" pool, in the order the changes were logged.
#include "ovcore-business-asset-changes.h"
#include "ovcore-business-asset-counter.h"

#include "business-service-internal.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovsharedstring.h>

#include <ctime>
#include <memory>

namespace
{
// Every write is queued under this one key, which is what keeps the writes in order and one at a
// time.
const wchar_t *const WRITER_KEY = L"AssetChangeLogWriter";
// Length limits handed to DBBind for the text columns; the old and the new value share the second
// one.
constexpr int ATTRIBUTE_NAME_WIDTH = 63;
constexpr int VALUE_WIDTH = 2000;

struct AssetChangeLogRecord
{
   uint32_t assetId;
   int32_t operation;
   time_t timestamp; // when the change was logged, not when it is written
   SharedString attributeName;
   SharedString oldValue;
   SharedString newValue;
   uint32_t userId;
   // Zero when the change involves no linked object, as in the records RecordNewAsset logs for a
   // new asset.
   uint32_t linkedObjectId;
};

// Both texts take the same nine parameters in the same order, so one set of binds serves either.
// They differ only in the timestamp, which TSDB has to convert from seconds with to_timestamp.
const wchar_t *InsertText()
{
   return (g_dbSyntax == DB_SYNTAX_TSDB)
              ? L"INSERT INTO asset_change_log (record_id,operation_timestamp,asset_id,attribute_name,operation,old_value,new_value,user_id,"
                L"linked_object_id) VALUES (?,to_timestamp(?),?,?,?,?,?,?,?)"
              : L"INSERT INTO asset_change_log (record_id,operation_timestamp,asset_id,attribute_name,operation,old_value,new_value,user_id,"
                L"linked_object_id) VALUES (?,?,?,?,?,?,?,?,?)";
}

// Runs on the pool, after LogAssetChange has returned, so a failure can't reach the code that made
// the change. The record is then lost apart from the warning; there is no second attempt.
void WriteAssetChangeLogRecord(const AssetChangeLogRecord &record)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   // Stays 0 in the warning below if the binding step was not reached.
   int64_t recordId = 0;
   bool written = DBExecuteBound(hdb, InsertText(),
                                 [&](db_statement_t *stmt)
                                 {
                                    // The number is taken while binding, so none is used up if
                                    // that step is not reached. An insert that fails afterwards
                                    // leaves a gap in the numbering.
                                    recordId = TakeNextAssetChangeLogRecordId();
                                    DBBind(stmt, 1, DB_SQLTYPE_BIGINT, recordId);
                                    DBBind(stmt, 2, DB_SQLTYPE_BIGINT, static_cast<int64_t>(record.timestamp));
                                    DBBind(stmt, 3, DB_SQLTYPE_INTEGER, record.assetId);
                                    // The bound texts belong to the record, so it has to stay
                                    // alive until the insert is finished; the queued task's shared
                                    // pointer sees to that.
                                    DBBind(stmt, 4, DB_SQLTYPE_VARCHAR, record.attributeName.cstrOrNull(), DB_BIND_STATIC, ATTRIBUTE_NAME_WIDTH);
                                    DBBind(stmt, 5, DB_SQLTYPE_INTEGER, record.operation);
                                    // A creation has no old value, since RecordNewAsset passes
                                    // null, hence the accessor that allows for null.
                                    DBBind(stmt, 6, DB_SQLTYPE_VARCHAR, record.oldValue.cstrOrNull(), DB_BIND_STATIC, VALUE_WIDTH);
                                    DBBind(stmt, 7, DB_SQLTYPE_VARCHAR, record.newValue.cstrOrNull(), DB_BIND_STATIC, VALUE_WIDTH);
                                    DBBind(stmt, 8, DB_SQLTYPE_INTEGER, record.userId);
                                    DBBind(stmt, 9, DB_SQLTYPE_INTEGER, record.linkedObjectId);
                                 });
   DBConnectionPoolReleaseConnection(hdb);
   if (!written)
      ovlog_write_tag(OVLOG_WARNING, L"am", L"Asset change log record %lld (asset [%u], operation %d) could not be written", recordId,
                      record.assetId, record.operation);
}
} // namespace

void LogAssetChange(uint32_t assetId, const wchar_t *attributeName, int32_t operation, const wchar_t *oldValue, const wchar_t *newValue,
                    uint32_t userId, uint32_t linkedObjectId)
{
   auto record = std::make_shared<AssetChangeLogRecord>(AssetChangeLogRecord{assetId, operation, time(nullptr), SharedString(attributeName),
                                                                             SharedString(oldValue), SharedString(newValue), userId,
                                                                             linkedObjectId});
   // The task holds its own reference to the record, because this function returns without waiting
   // for the write.
   RunOnMainPool(WRITER_KEY, [record] { WriteAssetChangeLogRecord(*record); });
}
