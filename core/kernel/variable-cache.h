// In-memory copy of a name/value table (configuration variables, metadata)
// behind a writer-preferring lock. Values are copied out while the lock is
// held, so callers never see a value another thread is replacing.
#pragma once

#include "cache-lock.h"

#include <ovtypes.h>

#include <atomic>
#include <string>
#include <unordered_map>

class VariableCache
{
   CacheLock m_lock;
   std::unordered_map<std::wstring, std::wstring> m_values;
   std::atomic<bool> m_loaded{false};

 public:
   // Copies a cached value into the buffer, cut to its size.
   bool lookup(const wchar_t *name, wchar_t *buffer, size_t size);
   // A cached value as UTF-8 in the buffer, never cut inside a character.
   bool lookupUTF8(const wchar_t *name, char *buffer, size_t size);
   void store(const wchar_t *name, const wchar_t *value);
   void remove(const wchar_t *name);
   // Replaces the whole content and marks the cache loaded.
   void replaceAll(std::unordered_map<std::wstring, std::wstring> &&values);
   bool isLoaded() const { return m_loaded; }

   // The callback runs under the read lock.
   template <typename F> void forEach(F callback)
   {
      CacheReadGuard guard(m_lock);
      for (const auto &entry : m_values)
         callback(entry.first, entry.second);
   }
   // The callback runs under the write lock with the map itself.
   template <typename F> void update(F callback)
   {
      CacheWriteGuard guard(m_lock);
      callback(m_values);
   }
};

// Fills the cache from a query giving name and value per row, over a pooled
// connection; false (cache unchanged) when the query fails.
bool LoadVariableCache(VariableCache &cache, const wchar_t *query);

// Copies UTF-8 text of a wide value into a byte buffer, cutting before a
// character that would not fit whole.
void CopyAsUTF8(const wchar_t *value, char *buffer, size_t size);
