// A channel's storage held in memory, shared by the drivers made on it; the
// driver tests and the drivers' fuzz targets keep what drivers store in it.
//
// Thread-safety: any thread.
#pragma once

#include <ovsrv-nc.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>

class MemoryStorage : public NCDriverStorageManager
{
   std::mutex m_lock;
   std::map<std::string, std::string> m_entries;

 public:
   char *get(const char *name) override
   {
      std::lock_guard<std::mutex> guard(m_lock);
      auto entry = m_entries.find(name);
      return (entry != m_entries.end()) ? MemCopyStringA(entry->second.c_str()) : nullptr;
   }
   void getAll(std::function<void(const char *, const char *)> callback) override
   {
      std::lock_guard<std::mutex> guard(m_lock);
      for (const auto &entry : m_entries)
         callback(entry.first.c_str(), entry.second.c_str());
   }
   void set(const char *name, const char *value) override
   {
      std::lock_guard<std::mutex> guard(m_lock);
      m_entries[name] = value;
   }
   void clear(const char *name) override
   {
      std::lock_guard<std::mutex> guard(m_lock);
      m_entries.erase(name);
   }
   std::map<std::string, std::string> entries()
   {
      std::lock_guard<std::mutex> guard(m_lock);
      return m_entries;
   }
};
