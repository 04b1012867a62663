#include "sqlite-write-turn.h"

#include <chrono>
#include <map>
#include <string>

// A turn is held for tens of microseconds; waking a sleeping writer takes
// about as long again, so a writer first watches the turn for a while.
static constexpr auto SPIN_TIME = std::chrono::microseconds(100);

static inline void PauseWhileSpinning()
{
#if defined(__x86_64__) || defined(__i386__)
   __builtin_ia32_pause();
#elif defined(__aarch64__)
   asm volatile("yield");
#endif
}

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

bool SQLiteWriteTurn::tryTake()
{
   return !m_taken.load(std::memory_order_relaxed) && !m_taken.exchange(true, std::memory_order_acquire);
}

bool SQLiteWriteTurn::spinFor()
{
   auto end = std::chrono::steady_clock::now() + SPIN_TIME;
   do
   {
      for (int i = 0; i < 64; i++)
      {
         if (tryTake())
            return true;
         PauseWhileSpinning();
      }
   } while (std::chrono::steady_clock::now() < end);
   return false;
}

bool SQLiteWriteTurn::take(int timeoutMs)
{
   if (tryTake() || spinFor())
      return true;
   std::unique_lock<std::mutex> lock(m_mutex);
   m_sleepers++;
   bool taken = m_given.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return tryTake(); });
   m_sleepers--;
   return taken;
}

// The store comes before the look at the sleepers under their mutex: a
// writer about to sleep either sees the turn free or is counted and woken.
void SQLiteWriteTurn::give()
{
   m_taken.store(false, std::memory_order_release);
   std::lock_guard<std::mutex> lock(m_mutex);
   if (m_sleepers > 0)
      m_given.notify_one();
}
