// The asset change log: every change of an asset's properties and every
// link or unlink of an asset, as records for the table asset_change_log.
//
// The table is not in the database yet, so the records wait in
// g_assetChangeLogQueue, in the order the changes were logged, for the
// writer that will number and insert them.
//
// Ownership: the queue owns the records; whoever takes one deletes it.
// Thread-safety: any thread logs; the queue locks itself.
#pragma once

#include <ovqueue.h>
#include <ovsharedstring.h>

#include <cstdint>
#include <ctime>

enum AssetOperation : int32_t
{
   ASSET_OPERATION_CREATE = 0,
   ASSET_OPERATION_DELETE = 1,
   ASSET_OPERATION_UPDATE = 2,
   ASSET_OPERATION_LINK = 3,
   ASSET_OPERATION_UNLINK = 4
};

struct AssetChangeLogRecord
{
   uint32_t assetId;
   int32_t operation;
   time_t timestamp;           // when the change was logged
   SharedString attributeName; // null for links and unlinks
   SharedString oldValue;
   SharedString newValue;
   uint32_t userId; // 0 for the system
   uint32_t linkedObjectId;
};

extern ObjectQueue<AssetChangeLogRecord> g_assetChangeLogQueue;

// The texts are copied; null stays null.
void LogAssetChange(uint32_t assetId, const wchar_t *attributeName, int32_t operation, const wchar_t *oldValue, const wchar_t *newValue,
                    uint32_t userId, uint32_t linkedObjectId);
