// Filling an item's value cache from its stored history. The select runs
// without the item's lock; its rows are merged by timestamp with what the
// cache holds when they are applied, because the newest values may still
// wait in the writers' queues, and values may arrive during the select.
// Values that already left the cache are waited for in the writers.
#include "dc-item-cache-internal.h"
#include "ovcore-datacoll-item.h"

#include "ovcore-datacoll-storage.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-datacoll-writer.h"

#include <ovdb.h>
#include <ovlog.h>

#include <algorithm>

static const size_t VALUE_SIZE = 256;

void (*g_cacheReloadWait)(uint32_t targetId, int storageClass) = WaitForQueuedValues;

// The table part of the statement (with its item condition): the
// per-object table, with the older-layout table of the target beside it,
// or the single table.
static String HistorySource(uint32_t ownerId, uint32_t itemId, bool singleTable, bool legacy)
{
   if (singleTable)
      return String::format(L"idata WHERE item_id=%u", itemId);
   if (!legacy)
      return String::format(L"idata_%u WHERE item_id=%u", ownerId, itemId);
   return V5UnionSource(g_dbSyntax, L"idata", ownerId, itemId);
}

// The newest values first, at most limit rows where the database has a row limit.
static String LimitedHistoryQuery(const String &source, uint32_t limit)
{
   switch (g_dbSyntax)
   {
   case DB_SYNTAX_MYSQL:
   case DB_SYNTAX_PGSQL:
   case DB_SYNTAX_SQLITE:
   case DB_SYNTAX_TSDB:
      return String::format(L"SELECT idata_value,idata_timestamp FROM %ls ORDER BY idata_timestamp DESC LIMIT %u", source.cstr(), limit);
   case DB_SYNTAX_MSSQL:
      return String::format(L"SELECT TOP %u idata_value,idata_timestamp FROM %ls ORDER BY idata_timestamp DESC", limit, source.cstr());
   case DB_SYNTAX_ORACLE:
      return String::format(L"SELECT * FROM (SELECT idata_value,idata_timestamp FROM %ls ORDER BY idata_timestamp DESC) WHERE ROWNUM <= %u",
                            source.cstr(), limit);
   case DB_SYNTAX_DB2:
      return String::format(L"SELECT idata_value,idata_timestamp FROM %ls ORDER BY idata_timestamp DESC FETCH FIRST %u ROWS ONLY",
                            source.cstr(), limit);
   default:
      return String::format(L"SELECT idata_value,idata_timestamp FROM %ls ORDER BY idata_timestamp DESC", source.cstr());
   }
}

String DCItem::buildCacheLoadQuery(const DataCollectionOwner &owner, uint32_t limit) const
{
   StorageLayout layout = CurrentStorageLayout();
   if (layout == StorageLayout::StorageClasses)
      return String::format(
          L"SELECT idata_value,timestamptz_to_ms(idata_timestamp) FROM idata_sc_%ls WHERE item_id=%u AND idata_timestamp >= "
          L"(SELECT ms_to_timestamptz(cache_timestamp) FROM raw_dci_values WHERE item_id=%u) ORDER BY idata_timestamp DESC LIMIT %u",
          getStorageClassName(getStorageClass()), m_id, m_id, limit);
   bool legacy = owner.isDataCollectionTarget() && static_cast<const DataCollectionTarget &>(owner).hasV5DataTable();
   String source = HistorySource(owner.getId(), m_id, layout == StorageLayout::SingleTable, legacy);
   return LimitedHistoryQuery(source, limit);
}

// Newest first, at most limit; an empty list when the select fails.
static std::vector<std::unique_ptr<ItemValue>> ReadHistory(const String &query, uint32_t limit)
{
   std::vector<std::unique_ptr<ItemValue>> values;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_unbuffered_result_t *result = DBSelectUnbuffered(hdb, query.cstr());
   if (result != nullptr)
   {
      wchar_t text[VALUE_SIZE];
      while (values.size() < limit && DBFetch(result))
      {
         DBGetField(result, 0, text, VALUE_SIZE);
         values.push_back(std::make_unique<ItemValue>(text, Timestamp::fromMilliseconds(DBGetFieldInt64(result, 1)), false));
      }
      DBFreeResult(result);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return values;
}

// Newest first, one value per timestamp (the held one wins over its stored
// copy), at most limit.
static std::vector<std::unique_ptr<ItemValue>> MergeByTimestamp(std::vector<std::unique_ptr<ItemValue>> held,
                                                                std::vector<std::unique_ptr<ItemValue>> stored, size_t limit)
{
   std::vector<std::unique_ptr<ItemValue>> merged = std::move(held);
   merged.erase(std::remove_if(merged.begin(), merged.end(), [](const auto &value) { return value->isPlaceholder(); }), merged.end());
   for (auto &value : stored)
      merged.push_back(std::move(value));
   std::stable_sort(merged.begin(), merged.end(),
                    [](const auto &a, const auto &b) { return a->getTimestamp().asMilliseconds() > b->getTimestamp().asMilliseconds(); });
   merged.erase(std::unique(merged.begin(), merged.end(),
                            [](const auto &a, const auto &b)
                            { return a->getTimestamp().asMilliseconds() == b->getTimestamp().asMilliseconds(); }),
                merged.end());
   if (merged.size() > limit)
      merged.resize(limit);
   return merged;
}

void DCItem::reloadCache(bool force)
{
   std::shared_ptr<DataCollectionOwner> owner = m_owner.lock();
   if (owner == nullptr)
      return;
   uint32_t limit;
   bool mayBeQueued;
   {
      LockGuardT<LightRecursiveMutex> lock(m_mutex);
      if (!force && m_cacheLoaded && m_cache.size() == m_requiredCacheSize)
         return;
      limit = m_requiredCacheSize;
      mayBeQueued = m_cacheDroppedValues;
   }

   // A value that left the cache before it grew is in neither the cache nor,
   // while the writers hold it, the table.
   if (mayBeQueued)
      g_cacheReloadWait(owner->getId(), static_cast<int>(getStorageClass()));
   std::vector<std::unique_ptr<ItemValue>> stored = ReadHistory(buildCacheLoadQuery(*owner, limit), limit);

   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   if (!force && m_cacheLoaded && m_cache.size() == m_requiredCacheSize)
      return;
   ovlog_debug_tag(DEBUG_TAG_CACHE, 8, L"DCItem::reloadCache(dci=\"%ls\", node=%ls [%d]): requiredSize=%d cacheSize=%d", m_name.cstr(),
                   owner->getName(), owner->getId(), m_requiredCacheSize, static_cast<int>(m_cache.size()));
   m_cache = MergeByTimestamp(std::move(m_cache), std::move(stored), m_requiredCacheSize);
   if (m_cache.size() < m_requiredCacheSize)
   {
      ovlog_debug_tag(DEBUG_TAG_CACHE, 8, L"DCItem::reloadCache(dci=\"%ls\", node=%ls [%u]): %d values missing in DB", m_name.cstr(),
                      owner->getName(), owner->getId(), static_cast<int>(m_requiredCacheSize - m_cache.size()));
      fillCacheWithPlaceholders();
   }
   m_cacheLoaded = true;
}
