// The time limit of standing check runs: one thread of its own that stops a
// run's VM when its limit passes. A task on the operators' pool would wait
// behind the very scripts it is meant to stop once they fill every worker.
#include "ovcore-ai-checks.h"

#include <ovsl-vm.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <thread>

namespace
{
class CheckWatchdog
{
 public:
   ~CheckWatchdog()
   {
      {
         std::lock_guard<std::mutex> lock(m_lock);
         m_stopping = true;
      }
      m_wake.notify_all();
      if (m_thread.joinable())
         m_thread.join();
   }

   void watch(const std::shared_ptr<AICheckRunToken> &token, uint32_t milliseconds)
   {
      {
         std::lock_guard<std::mutex> lock(m_lock);
         m_deadlines.emplace(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds), token);
         if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
      }
      m_wake.notify_all();
   }

   size_t queueLength()
   {
      std::lock_guard<std::mutex> lock(m_lock);
      return m_deadlines.size();
   }

 private:
   void run()
   {
      std::unique_lock<std::mutex> lock(m_lock);
      while (!m_stopping)
      {
         if (m_deadlines.empty())
         {
            m_wake.wait(lock);
            continue;
         }
         auto next = m_deadlines.begin();
         if (std::chrono::steady_clock::now() < next->first)
         {
            m_wake.wait_until(lock, next->first);
            continue;
         }
         std::shared_ptr<AICheckRunToken> token = next->second;
         m_deadlines.erase(next);
         lock.unlock();
         stop(*token);
         lock.lock();
      }
   }

   static void stop(AICheckRunToken &token)
   {
      std::lock_guard<std::mutex> lock(token.lock);
      if (token.vm != nullptr)
         token.vm->stop();
   }

   std::mutex m_lock;
   std::condition_variable m_wake;
   std::multimap<std::chrono::steady_clock::time_point, std::shared_ptr<AICheckRunToken>> m_deadlines;
   std::thread m_thread;
   bool m_stopping = false;
};

CheckWatchdog &Watchdog()
{
   static CheckWatchdog watchdog;
   return watchdog;
}
} // namespace

void WatchAICheckRun(const std::shared_ptr<AICheckRunToken> &token, uint32_t milliseconds)
{
   Watchdog().watch(token, milliseconds);
}

size_t GetAICheckWatchdogQueueLength()
{
   return Watchdog().queueLength();
}
