// The asset change log: every change of an asset's properties and every
// link or unlink of an asset, as rows of the table asset_change_log.
//
// LogAssetChange returns at once: the record goes to the "MAIN" pool under
// the serialized key "AssetChangeLogWriter", whose one writer at a time
// numbers and inserts the records in the order they were logged. Without
// that pool (a tool, a test) the record is written before the call returns.
// A record that cannot be written is logged and dropped; the change it
// describes stands.
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>

enum AssetOperation : int32_t
{
   ASSET_OPERATION_CREATE = 0,
   ASSET_OPERATION_DELETE = 1,
   ASSET_OPERATION_UPDATE = 2,
   ASSET_OPERATION_LINK = 3,
   ASSET_OPERATION_UNLINK = 4
};

// The texts are copied (null stays null) and cut to the columns' widths
// when written; the time is taken now. userId 0 is the system.
void LogAssetChange(uint32_t assetId, const wchar_t *attributeName, int32_t operation, const wchar_t *oldValue, const wchar_t *newValue,
                    uint32_t userId, uint32_t linkedObjectId);
