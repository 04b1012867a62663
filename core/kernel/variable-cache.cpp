// The in-memory name/value cache of the configuration and metadata tables: lookups that copy values
// out under the read lock, stores, removals, wholesale replacement and the load from a query.
#include "variable-cache.h"
#include "pooled-connection.h"

#include <ovunicode-string.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <cstring>

// Keeps name/value pairs in a hash map under a read/write lock and hands out copies cut to the
// caller's buffer. Lookups share the read lock, while changes take the write lock.
// LoadVariableCache reads the whole query result before it touches the cache, so a failed query
// leaves the old content in place.
void CopyAsUTF8(const wchar_t *value, char *buffer, size_t size)
{
   if (size == 0)
      return;
   std::string utf8 = WideToUTF8Prefix(value, size - 1);
   memcpy(buffer, utf8.c_str(), utf8.size() + 1);
}

// A missing name returns false and leaves the buffer as it was.
bool VariableCache::lookup(const wchar_t *name, wchar_t *buffer, size_t size)
{
   CacheReadGuard guard(m_lock);
   auto it = m_values.find(name);
   if (it == m_values.end())
      return false;
   wcslcpy(buffer, it->second.c_str(), size);
   return true;
}

bool VariableCache::lookupUTF8(const wchar_t *name, char *buffer, size_t size)
{
   CacheReadGuard guard(m_lock);
   auto it = m_values.find(name);
   if (it == m_values.end())
      return false;
   CopyAsUTF8(it->second.c_str(), buffer, size);
   return true;
}

void VariableCache::store(const wchar_t *name, const wchar_t *value)
{
   CacheWriteGuard guard(m_lock);
   // Adds or overwrites. A null value is kept as an empty string, so a later lookup still finds
   // the name.
   m_values[name] = (value != nullptr) ? value : L"";
}

void VariableCache::remove(const wchar_t *name)
{
   CacheWriteGuard guard(m_lock);
   m_values.erase(name);
}

void VariableCache::replaceAll(std::unordered_map<std::wstring, std::wstring> &&values)
{
   CacheWriteGuard guard(m_lock);
   m_values = std::move(values);
   m_loaded = true;
}

bool LoadVariableCache(VariableCache &cache, const wchar_t *query)
{
   PooledConnection db;
   if (db.get() == nullptr)
      return false;
   db_result_t *result = DBSelect(db.get(), query);
   if (result == nullptr)
      return false;
   // Filled without the cache lock, so readers wait only for the final move. If a name occurs
   // twice, the later row wins.
   std::unordered_map<std::wstring, std::wstring> values;
   int rows = DBGetNumRows(result);
   for (int i = 0; i < rows; i++)
      values[DBGetFieldAsString(result, i, 0).cstr()] = DBGetFieldAsString(result, i, 1).cstr();
   DBFreeResult(result);
   cache.replaceAll(std::move(values));
   return true;
}
