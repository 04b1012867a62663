// The record counters of the assistant's tables start above what the
// tables hold, also when the part that owns them has not been started (the
// assistant off, while clients and MCP still write).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

// The single number a "SELECT max(...)" query gives; 0 for an empty table
// or a failed query.
int64_t ReadLargestAIRecordId(const wchar_t *query);

// Runs a counter's load once; a start-up loads again (reload).
class AICounterLoader
{
 public:
   template <typename Load> void reload(Load load)
   {
      std::lock_guard<std::mutex> guard(m_lock);
      load();
      m_loaded.store(true, std::memory_order_release);
   }

   template <typename Load> void ensure(Load load)
   {
      if (m_loaded.load(std::memory_order_acquire))
         return;
      std::lock_guard<std::mutex> guard(m_lock);
      if (!m_loaded.load(std::memory_order_relaxed))
      {
         load();
         m_loaded.store(true, std::memory_order_release);
      }
   }

 private:
   std::atomic<bool> m_loaded{false};
   std::mutex m_lock;
};
