#include "sqlite-write-turn.h"

#include <chrono>
#include <map>
#include <string>

std::shared_ptr<SQLiteWriteTurn> SQLiteWriteTurn::ofFile(const char *path)
{
   if (path == nullptr || *path == 0)
      return std::make_shared<SQLiteWriteTurn>();
   static std::mutex mutex;
   static std::map<std::string, std::weak_ptr<SQLiteWriteTurn>> turns;
   std::lock_guard<std::mutex> lock(mutex);
   auto found = turns.find(path);
   if (found != turns.end())
   {
      if (std::shared_ptr<SQLiteWriteTurn> turn = found->second.lock())
         return turn;
   }
   std::erase_if(turns, [](const auto &entry) { return entry.second.expired(); });
   auto turn = std::make_shared<SQLiteWriteTurn>();
   turns[path] = turn;
   return turn;
}

bool SQLiteWriteTurn::take(int timeoutMs)
{
   std::unique_lock<std::mutex> lock(m_mutex);
   if (!m_given.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_taken; }))
      return false;
   m_taken = true;
   return true;
}

void SQLiteWriteTurn::give()
{
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_taken = false;
   }
   m_given.notify_one();
}
