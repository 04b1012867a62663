// The asset change log's queue: each logged change waits in it as a record for the writer.
#include "ovcore-business-asset-changes.h"

ObjectQueue<AssetChangeLogRecord> g_assetChangeLogQueue(64, Ownership::True);

void LogAssetChange(uint32_t assetId, const wchar_t *attributeName, int32_t operation, const wchar_t *oldValue, const wchar_t *newValue,
                    uint32_t userId, uint32_t linkedObjectId)
{
   g_assetChangeLogQueue.put(new AssetChangeLogRecord{assetId, operation, time(nullptr), SharedString(attributeName),
                                                      SharedString(oldValue), SharedString(newValue), userId, linkedObjectId});
}
