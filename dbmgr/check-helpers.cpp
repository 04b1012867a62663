// Small pieces every checker stage uses: repairs that count a fix only when
// all their statements succeed, object names for messages, and the caches
// that tell which DCIs exist and who owns them.
#include "checker.h"
#include <algorithm>

namespace
{
struct DciOwner
{
   uint32_t item;
   uint32_t owner;
};

// Rows of one DCI table, kept in item order for the binary search in IsDciExist. A table that was
// read may be empty, so loaded, not entries, tells whether the reading took place.
struct DciCache
{
   std::vector<DciOwner> entries;
   bool loaded = false;
};

DciCache s_itemCache;
DciCache s_tableCache;

// The cache is marked loaded only once the rows are in and sorted. A failed query leaves it
// unloaded, so the next lookup tries again.
bool LoadDciCache(DciCache *cache, const wchar_t *table)
{
   db_result_t *result = SQLSelect(String::format(L"SELECT item_id,node_id FROM %ls ORDER BY item_id", table));
   if (result == nullptr)
      return false;
   int count = DBGetNumRows(result);
   cache->entries.resize(count);
   for (int row = 0; row < count; row++)
      cache->entries[row] = {DBGetFieldUInt32(result, row, 0), DBGetFieldUInt32(result, row, 1)};
   DBFreeResult(result);
   // Sorted here too: the database's text collation may not order the ids numerically.
   std::sort(cache->entries.begin(), cache->entries.end(), [](const DciOwner &a, const DciOwner &b) { return a.item < b.item; });
   cache->loaded = true;
   return true;
}
} // namespace

// Null means that the guard or the query failed; a caller that must tell them apart asks
// CheckGuard again, as CheckRule does.
db_result_t *GuardedSelect(const wchar_t *query)
{
   return CheckGuard() ? SQLSelect(query) : nullptr;
}

// A negative result means that no count could be read, which callers must keep apart from a real
// 0.
int64_t SelectCount(const wchar_t *query)
{
   db_result_t *result = SQLSelect(query);
   if (result == nullptr)
      return -1;
   int64_t count = (DBGetNumRows(result) > 0) ? DBGetFieldInt64(result, 0, 0) : -1;
   DBFreeResult(result);
   return count;
}

bool RepairWith(const wchar_t *query)
{
   if (!SQLQuery(query))
      return false;
   g_dbCheckFixes++;
   return true;
}

// Stops at the first failing statement; a complete list counts as one fix, however many statements
// it holds.
bool RepairWithAll(std::initializer_list<String> queries)
{
   for (const String &query : queries)
   {
      if (!SQLQuery(query))
         return false;
   }
   g_dbCheckFixes++;
   return true;
}

String JoinIds(const std::vector<uint32_t> &ids)
{
   StringBuffer text;
   for (uint32_t id : ids)
   {
      if (!text.isEmpty())
         text.append(L", ");
      text.append(String::toString(id));
   }
   return text;
}

bool IsBuiltInObject(uint32_t id)
{
   // 1 to 7 and 9 match; 8 does not.
   return ((id >= 1) && (id <= 7)) || (id == 9);
}

String ObjectNameOrId(uint32_t id)
{
   wchar_t name[64];
   return String(DBMgrGetObjectName(id, name, true));
}

bool IsDciExist(uint32_t item, uint32_t owner, const wchar_t *table)
{
   DciCache &cache = !wcscmp(table, L"dc_tables") ? s_tableCache : s_itemCache;
   if (!cache.loaded && !LoadDciCache(&cache, wcscmp(table, L"dc_tables") ? L"items" : L"dc_tables"))
      return false;
   auto entry =
       std::lower_bound(cache.entries.begin(), cache.entries.end(), item, [](const DciOwner &e, uint32_t id) { return e.item < id; });
   if ((entry == cache.entries.end()) || (entry->item != item))
      return false;
   // Owner 0 accepts the item whichever node owns it.
   return (owner == 0) || (entry->owner == owner);
}

void FreeDciCaches()
{
   // A fresh DciCache is not loaded, so the next IsDciExist reads the table again.
   s_itemCache = DciCache();
   s_tableCache = DciCache();
}
